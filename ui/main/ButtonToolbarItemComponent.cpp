/*
 * Builds a toolbar button that keeps raw pointers to the images it hands to the base, so it can
 * recolour them in place later. setIconColour swaps the colour the images show now for a new one,
 * and it relies on the stored colour and dim amount to know what is drawn, so those two fields
 * must match the images. A look-and-feel change runs it again with the control bar's icon colour
 * and the current dim amount.
 */
#include "ui/main/ButtonToolbarItemComponent.h"

#include "ui/look/AppLookAndFeel.h"

ButtonToolbarItemComponent::ButtonToolbarItemComponent (int id, const juce::String& name,
                                                        std::unique_ptr<juce::Drawable> normal,
                                                        std::unique_ptr<juce::Drawable> toggled)
    : ButtonToolbarItemComponent (id, name, normal.release(), toggled.release())
{
}

// The base owns the images but does not share them; the pointers are kept for recolouring.
ButtonToolbarItemComponent::ButtonToolbarItemComponent (int id, const juce::String& name, juce::Drawable* normal,
                                                        juce::Drawable* toggled)
    : juce::ToolbarButton (id, name, std::unique_ptr<juce::Drawable> (normal), std::unique_ptr<juce::Drawable> (toggled)),
      m_normalImage (normal),
      m_toggledImage (toggled)
{
}

ButtonToolbarItemComponent::~ButtonToolbarItemComponent() = default;

juce::Colour ButtonToolbarItemComponent::scaled (juce::Colour colour, float factor) noexcept
{
    // The clamp keeps factors above 1 from wrapping: 200 * 1.5 clamps to 255, and with 1 / 1.05 a
    // red of 200 becomes 190.
    const auto scale = [factor] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) c * factor); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()), colour.getAlpha());
}

void ButtonToolbarItemComponent::setIconColour (juce::Colour colour, float dimAmount)
{
    const auto oldColour = m_iconColour;
    const auto oldDimmed = scaled (oldColour, 1.0f / (1.0f + m_dimAmount));

    if (dimAmount != 0.0f)
    {
        // replaceColour matches exact colours, so the source is the shade drawn under the old dim
        // amount; with a previous dim of 0 it equals the old colour.
        if (m_normalImage != nullptr)
            m_normalImage->replaceColour (oldDimmed, scaled (colour, 1.0f / (1.0f + dimAmount)));
        if (m_toggledImage != nullptr)
            m_toggledImage->replaceColour (oldColour, colour);
    }
    else
    {
        if (m_normalImage != nullptr)
            m_normalImage->replaceColour (oldColour, colour);
        if (m_toggledImage != nullptr)
            m_toggledImage->replaceColour (oldDimmed, colour);
    }

    m_iconColour = colour;
    m_dimAmount = dimAmount;
    repaint();
}

void ButtonToolbarItemComponent::lookAndFeelChanged()
{
    juce::ToolbarButton::lookAndFeelChanged();

    const auto id = AppLookAndFeel::onControlBarColourId;
    const auto& lnf = getLookAndFeel();
    setIconColour (lnf.isColourSpecified (id) ? lnf.findColour (id) : juce::Colours::transparentBlack, m_dimAmount);
}

bool ButtonToolbarItemComponent::getToolbarItemSizes (int, bool, int& preferredSize, int& minSize, int& maxSize)
{
    preferredSize = minSize = maxSize = m_fixedSize;
    return true;
}
