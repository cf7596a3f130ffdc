/*
 * Draws a direction arrow button. The constructor builds a 22-unit triangle once, turns it about
 * its centre by the given fraction of a full turn and rounds its corners. paintButton scales that
 * path into the square at the button's left and writes the optional label in the remaining width.
 * The arrow takes the button's on colour, or a dark grey derived from it when disabled, and the
 * label drops to half opacity when disabled.
 */
#include "playlists/ArrowButton2.h"

ArrowButton2::ArrowButton2 (const juce::String& tooltip, const juce::String& label, float direction)
    : juce::Button (juce::String()),
      m_label (label)
{
    setTooltip (tooltip);
    setWantsKeyboardFocus (false);

    juce::Path triangle;
    triangle.addTriangle (11.0f, 0.0f, 22.0f, 22.0f, 0.0f, 22.0f);
    // The turn is about the box centre (11, 11); a direction of 0.25 gives a quarter turn
    // clockwise, pointing right.
    triangle.applyTransform (juce::AffineTransform::rotation (direction * juce::MathConstants<float>::twoPi, 11.0f, 11.0f));
    m_arrow = triangle.createPathWithRoundedCorners (2.0f);
}

ArrowButton2::~ArrowButton2() = default;

juce::Rectangle<float> ArrowButton2::arrowArea (int width, int height) noexcept
{
    const auto s = (float) juce::jmin (width, height);
    // For a 30 by 20 button, s = 20 and side = 8, giving an 8-pixel square at (6, 6); below 12
    // pixels the area is empty and no arrow is drawn.
    const auto side = juce::jmax (0.0f, s - 2.0f * margin);
    return { margin, margin, side, side };
}

juce::Colour ArrowButton2::arrowColour (juce::Colour onColour, bool enabled) noexcept
{
    if (enabled)
        return onColour;

    // For (200, 100, 60) the mean is 120, and 120/1.3 gives 92, so the arrow is an opaque (92, 92,
    // 92).
    const auto grey = (float) (onColour.getRed() + onColour.getGreen() + onColour.getBlue()) / 3.0f;
    const auto level = (juce::uint8) (grey / 1.3f);
    return juce::Colour (level, level, level);
}

void ArrowButton2::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto background = findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    getLookAndFeel().drawButtonBackground (g, *this, background, highlighted, down);

    const bool enabled = isEnabled(); // false also when a parent is disabled
    const auto area = arrowArea (getWidth(), getHeight());
    if (! area.isEmpty())
    {
        g.setColour (arrowColour (findColour (juce::TextButton::buttonOnColourId), enabled));
        g.fillPath (m_arrow, m_arrow.getTransformToScaleToFit (area, false));
    }

    if (m_label.isNotEmpty())
    {
        const auto s = juce::jmin (getWidth(), getHeight());
        const auto labelColour = findColour (juce::Label::textColourId);
        g.setColour (labelColour.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
        g.setFont (juce::jmin (0.75f * (float) getHeight(), 15.0f));
        // The label starts at x = s, right of the arrow's square, and may wrap to two lines.
        g.drawFittedText (m_label, s, 0, getWidth() - s, getHeight(), juce::Justification::centredLeft, 2);
    }
}
