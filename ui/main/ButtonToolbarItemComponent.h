#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A control-bar icon button. Its white icons are recoloured in place to the control bar's icon
    colour; a button with a dim amount draws its normal icon that much darker than its toggled one,
    so an "on" state reads brighter. Message thread only. */
class ButtonToolbarItemComponent : public juce::ToolbarButton
{
public:
    /** Takes ownership of both images; the toggled one may be null. */
    ButtonToolbarItemComponent (int id, const juce::String& name, std::unique_ptr<juce::Drawable> normal,
                                std::unique_ptr<juce::Drawable> toggled);
    ~ButtonToolbarItemComponent() override;

    /** Recolours both images from the colour they show now to the new one; the normal image is
        darkened by 1 / (1 + dim) while dim is not 0. */
    void setIconColour (juce::Colour colour, float dimAmount);

    juce::Colour getIconColour() const noexcept { return m_iconColour; }
    float getToggledIconDarkening() const noexcept { return m_dimAmount; }

    /** The item's width along the toolbar, whatever the toolbar's depth. */
    void setFixedSize (int pixels) noexcept { m_fixedSize = pixels; }

    /** Red, green and blue multiplied by the factor and truncated; alpha kept. */
    static juce::Colour scaled (juce::Colour colour, float factor) noexcept;

    void lookAndFeelChanged() override;
    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;

private:
    ButtonToolbarItemComponent (int id, const juce::String& name, juce::Drawable* normal, juce::Drawable* toggled);

    juce::Drawable* m_normalImage;
    juce::Drawable* m_toggledImage;
    juce::Colour m_iconColour { juce::Colours::white };
    float m_dimAmount = 0.0f;
    int m_fixedSize = 36;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonToolbarItemComponent)
};
