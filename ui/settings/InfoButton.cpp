/*
 * Draws a round "?" button whose fill and outline follow the control colour and the hover or press
 * state, and on click opens its help text in a call-out box that is launched asynchronously.
 * getInfoWindowSize lays the text out with the same font, origin and 400-pixel line width that
 * InfoWindow::paint draws with, so the measured size fits the drawn text; the size is set before
 * the call-out box takes the window.
 */
#include "ui/settings/InfoButton.h"

#include "ui/look/AppLookAndFeel.h"

#include <cmath>

namespace
{
constexpr float infoFontHeight = 15.0f;
constexpr float infoTextX = 5.0f;
constexpr float infoBaselineY = 20.0f;
constexpr float infoLineWidth = 400.0f;

juce::Colour withChannels (juce::Colour c, float factor, bool towardsWhite)
{
    const auto channel = [&] (juce::uint8 v)
    {
        const auto f = towardsWhite ? 255.0f - (255.0f - (float) v) * factor : (float) v * factor;
        return (juce::uint8) juce::jlimit (0, 255, (int) f);
    };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

InfoButton::InfoButton (const juce::String& helpText)
    : juce::Button ({}), info (helpText)
{
}

void InfoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto primary = findColour (AppLookAndFeel::controlPrimaryColourId);
    const auto area = getLocalBounds().reduced (2).toFloat();
    auto outline = primary;

    if (down)
    {
        outline = primary;
    }
    else if (highlighted)
    {
        g.setColour (withChannels (primary, 0.625f, false));
        g.fillEllipse (area);
        outline = withChannels (primary, 0.7142857f, true);
    }
    else
    {
        outline = primary.withAlpha ((juce::uint8) 0xB2);
    }

    g.setColour (outline);
    g.drawEllipse (area, 1.0f);
    g.drawText ("?", getLocalBounds().reduced (4), juce::Justification::centred, false);
}

void InfoButton::clicked()
{
    showInfo();
}

void InfoButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    repaint();
}

juce::Rectangle<int> InfoButton::getInfoWindowSize (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (juce::Font (infoFontHeight), text, infoTextX, infoBaselineY, infoLineWidth,
                             juce::Justification::left);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    // Adds 20 px of width and 16 of height around the text; e.g. a box 300.2 wide gives ceil 301 +
    // 20 = 321.
    return { 0, 0, juce::jmax (0, (int) std::ceil (box.getWidth()) + 20), juce::jmax (0, (int) std::ceil (box.getHeight()) + 16) };
}

void InfoButton::showInfo()
{
    auto window = std::make_unique<InfoWindow> (info);
    const auto size = getInfoWindowSize (info);
    window->setSize (size.getWidth(), size.getHeight());
    juce::CallOutBox::launchAsynchronously (std::move (window), getScreenBounds(), nullptr);
}

void InfoButton::InfoWindow::paint (juce::Graphics& g)
{
    g.setColour (findColour (AppLookAndFeel::onTooltipColourId));
    g.setFont (juce::Font (infoFontHeight));
    // Wrapping at the width less 10 leaves 10 px of slack over the measured text.
    g.drawMultiLineText (info, (int) infoTextX, (int) infoBaselineY, juce::jmax (0, getWidth() - 10),
                         juce::Justification::left);
}
