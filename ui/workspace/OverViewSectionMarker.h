#pragma once

#include "ui/tracks/GenericMarker.h"

class OverviewWaveformComponent;

/** One section of the song as a block on the overview strip, with its name in the block's top-left
    corner (centred when the strip shows large section names). Message thread only. */
class OverViewSectionMarker : public GenericMarker
{
public:
    OverViewSectionMarker (const juce::ValueTree& markerTree, OverviewWaveformComponent& strip);

    /** Places the block over its time span inside the area, horizontally by the strip's time-to-x. */
    void layOut (juce::Rectangle<int> area);

    /** Draws the block and its name; colourId is the base of the outline colours. */
    void drawBlock (juce::Graphics& g, int colourId);

    /** The fill for the block's draw state and opacity. */
    juce::Colour blockFillColour() const;
    /** Opaque black over a fill whose perceived brightness is at least 0.5, else opaque white. */
    static juce::Colour textColourOver (juce::Colour fill);
    /** Whole-pixel font height for a block: at least 9, at most the largest for the text size. */
    static float fontHeightFor (float blockHeight, bool largeText);
    /** Where the name goes inside the block's bounds. */
    static juce::Rectangle<int> textArea (juce::Rectangle<float> block, bool largeText);

private:
    OverviewWaveformComponent& strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverViewSectionMarker)
};
