/*
 * Draws one song section as a filled, outlined block on the overview strip, with its name inside.
 * layOut maps the section's start and end times to x through the owning strip. drawBlock takes the
 * fill from the draw state, the outline from the strip's colours, and a black or white text colour
 * for contrast. drawBlock also resets the opacity on every draw, overriding the value set in the
 * constructor.
 */
#include "ui/workspace/OverViewSectionMarker.h"

#include "ui/workspace/OverviewWaveformComponent.h"

#include <cmath>

OverViewSectionMarker::OverViewSectionMarker (const juce::ValueTree& markerTree, OverviewWaveformComponent& owningStrip)
    : GenericMarker (markerTree, nullptr),
      strip (owningStrip)
{
    opacity = 0.8f;
    setTextJustification (juce::Justification::topLeft);
}

void OverViewSectionMarker::layOut (juce::Rectangle<int> area)
{
    const auto startX = (float) strip.timeToX (startTime.get());
    const auto endX = (float) strip.timeToX (endTime.get());
    // Reversed times still give a non-negative width. At 2 pixels per second, a section from 10 s
    // to 20 s spans x 30 to 50.
    x = juce::jmin (startX, endX);
    width = endX - x;
    y = (float) area.getY();
    height = (float) area.getHeight();
}

juce::Colour OverViewSectionMarker::blockFillColour() const
{
    const auto colour = markerColor.get();

    switch (drawState)
    {
        case normal: return colour.withAlpha ((juce::uint8) juce::roundToInt (opacity * 255.0f));
        case beingMoved: return colour.withAlpha ((juce::uint8) 0x4c);
        // The source of a reorder gets its colour channels scaled down, with the same translucent
        // alpha as a block being moved.
        case reorderSource:
        {
            const auto darker = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.71428573f); };
            return juce::Colour (darker (colour.getRed()), darker (colour.getGreen()), darker (colour.getBlue()), (juce::uint8) 0x4c);
        }
        default: return juce::Colours::transparentBlack;
    }
}

juce::Colour OverViewSectionMarker::textColourOver (juce::Colour fill)
{
    const auto r = fill.getFloatRed(), g = fill.getFloatGreen(), b = fill.getFloatBlue();
    // A white fill gives 1.0, so the text is black; a pure blue fill gives about 0.26, so the text
    // is white.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

float OverViewSectionMarker::fontHeightFor (float blockHeight, bool largeText)
{
    // Example: a block 36 high gives 28 with large text or 18 otherwise; 12.6 gives 13; anything
    // under 9 gives 9.
    if (blockHeight < 9.0f)
        return 9.0f;
    return std::round (juce::jmin (blockHeight, largeText ? 28.0f : 18.0f));
}

juce::Rectangle<int> OverViewSectionMarker::textArea (juce::Rectangle<float> block, bool largeText)
{
    const auto bx = block.getX(), by = block.getY(), bw = block.getWidth(), bh = block.getHeight();
    // Block (30, 2, 20, 26) with small text gives (34, 2, 12, 22); with large text the area starts
    // 2 pixels lower, at y 4.
    return { (int) (bx + 2.0f) + 2,
             (int) (largeText ? by : by - 2.0f) + 2,
             juce::jmax ((int) juce::jmax (bw - 4.0f, 0.0f) - 4, 0),
             juce::jmax ((int) juce::jmax (bh, 0.0f) - 4, 0) };
}

void OverViewSectionMarker::drawBlock (juce::Graphics& g, int colourId)
{
    if (! visible)
        return;

    const bool large = strip.largeSectionText;
    fontScale = 1.0f;
    // Over the waveform the blocks let it show through.
    opacity = strip.showWaveform ? 0.7f : 1.0f;

    const auto fill = blockFillColour();
    const auto block = getBounds();
    g.setColour (fill);
    g.fillRect (block);
    // The outline colour id is colourId + 2, or colourId + 3 when selected, falling back to orange
    // when selected or black otherwise.
    g.setColour (strip.colourOr (colourId + 2 + (selected ? 1 : 0), selected ? juce::Colours::orange : juce::Colours::black));
    g.drawRect (block, 1.0f);

    g.setColour (textColourOver (fill));
    g.setFont (strip.getMarkerFont ((int) fontHeightFor (height * fontScale, large)));
    g.drawFittedText (getText(), textArea (block, large),
                      large ? juce::Justification::centred : juce::Justification::topLeft, 3, 0.3f);
}
