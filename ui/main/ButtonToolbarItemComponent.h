#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A control-bar button. A toggled item whose icon is darkened when on gets the toggled highlight. */
class ButtonToolbarItemComponent : public juce::ToolbarButton
{
public:
    using juce::ToolbarButton::ToolbarButton;

    /** The icon colour and how much the toggled icon is darkened (0: not at all). */
    void setIconColour (juce::Colour colour, float toggledDarkening)
    {
        m_iconColour = colour;
        m_toggledIconDarkening = toggledDarkening;
        repaint();
    }

    juce::Colour getIconColour() const noexcept { return m_iconColour; }

    /** The item's width along the toolbar, whatever the toolbar's depth. */
    void setFixedSize (int pixels) noexcept { m_fixedSize = pixels; }

    bool getToolbarItemSizes (int, bool, int& preferredSize, int& minSize, int& maxSize) override
    {
        preferredSize = minSize = maxSize = m_fixedSize;
        return true;
    }
    float getToggledIconDarkening() const noexcept { return m_toggledIconDarkening; }

private:
    juce::Colour m_iconColour { juce::Colours::white };
    float m_toggledIconDarkening = 0.0f;
    int m_fixedSize = 36;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonToolbarItemComponent)
};
