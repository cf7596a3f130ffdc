/*
 * Paints a horizontal pan slider by hand: a rounded track, a gradient bar from the zero position
 * to the value, a faint centre line, a zero marker and a 10-pixel thumb. The accent colour is
 * refreshed from the look-and-feel whenever it changes.
 */
#include "ui/main/PanSlider.h"

#include <cmath>

void PanSlider::lookAndFeelChanged()
{
    // The accent follows the theme's rotary fill colour, overwriting any accent set directly.
    accent = getLookAndFeel().findColour (juce::Slider::rotarySliderFillColourId);
    juce::Slider::lookAndFeelChanged();
}

void PanSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto cy = (float) (getHeight() / 2);

    g.setColour (track);
    g.fillRoundedRectangle (2.0f, cy - 3.5f, juce::jmax (0.0f, w - 4.0f), 7.0f, 3.5f);

    const auto proportion = [this] (double v)
    {
        const auto range = getRange();
        // An empty range places everything at the centre instead of dividing by zero.
        if (range.isEmpty())
            return 0.5;
        return (range.clipValue (v) - range.getStart()) / range.getLength();
    };
    // x positions run from 2 to w - 2. Example: range -1..1, width 104 and value 0.5 give
    // proportion 0.75 and x = 2 + 0.75 * 100 = 77, while zero sits at 52.
    const auto xAt = [&] (double v) { return juce::jlimit (2.0f, juce::jmax (2.0f, w - 2.0f), 2.0f + (float) proportion (v) * (w - 4.0f)); };

    const auto value = getValue();
    const auto x0 = xAt (0.0);
    const auto xv = xAt (value);
    const auto valueEnd = accent.brighter (0.2f);
    const auto zeroEnd = accent.darker (0.9f);

    // At zero no bar is drawn; otherwise the bar is darkest at zero and brightest at the value, on
    // whichever side the value lies.
    if (std::abs (value) > 1e-9)
    {
        const auto left = juce::jmin (x0, xv);
        const auto right = juce::jmax (x0, xv);
        const auto leftColour = value > 0 ? zeroEnd : valueEnd;
        const auto rightColour = value > 0 ? valueEnd : zeroEnd;
        g.setGradientFill (juce::ColourGradient (leftColour, left, cy, rightColour, right, cy, false));
        g.fillRect (left, cy - 3.5f, right - left, 7.0f);
    }

    g.setColour (valueEnd.withAlpha ((juce::uint8) 0x33));
    g.drawLine (7.0f, cy, w - 7.0f, cy, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.drawLine (x0, cy - 7.5f, x0, cy + 7.5f, 1.2f);

    auto k = xv - 5.0f;
    // Centres the 10-pixel thumb on the value, clamped so that it stays between 2 and w - 2.
    k = k < 2.0f ? 2.0f : juce::jmin (k, w - 12.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (k + 1.0f, cy - 8.6f, 10.0f, 20.0f, 1.5f);
    g.setGradientFill (juce::ColourGradient (thumb.brighter (0.18f), k + 5.0f, cy - 10.0f, thumb.darker (0.22f), k + 5.0f, cy + 10.0f, false));
    g.fillRoundedRectangle (k, cy - 10.0f, 10.0f, 20.0f, 1.5f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (k, cy - 10.0f, 10.0f, 20.0f, 1.5f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.fillRect (k + 4.7f, cy - 5.0f, 2.0f, 10.0f);
    g.setColour (valueEnd.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (k + 4.0f, cy - 5.0f, 2.0f, 10.0f);
}
