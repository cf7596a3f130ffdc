#pragma once

#include "ui/tracks/GenericMarker.h"

/** A note pinned to a moment: a box as wide as its longest text line, with a tail from its lower left
    corner down to the note's time. The text may have several lines, centred in the lines the lane
    shows. Notes have no edges: they are hit anywhere and can only be moved. Message thread only. */
class NoteMarker : public GenericMarker
{
public:
    NoteMarker (const juce::ValueTree& markerTree, MarkerTrack* owner);
    ~NoteMarker() override;

    MarkerHit hitTest (juce::Point<int> point) override;
    void draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft) override;
    void updateBounds (juce::Rectangle<int> laneArea, bool positions, bool texts) override;
    /** The lane scale's 16 px, whatever the lane's height. */
    float getFontHeight() const override;

    /** The box and tail outline for the current bounds. */
    juce::Path makeOutline() const;

    /** Line feeds + 1. */
    static int countLines (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteMarker)
};
