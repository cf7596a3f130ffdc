#pragma once

#include "ui/tracks/GenericMarker.h"

/** One time signature on the time-signature lane: a box just wide enough for its text, drawn red
    while a drag holds it where no signature may stand. It has no edges, so it is never resized.
    Message thread only. */
class TimeSigMarker : public GenericMarker
{
public:
    TimeSigMarker (const juce::ValueTree& markerTree, MarkerTrack* owner);

    /** The text as shown: a plain number n reads as n/4. */
    static juce::String displayText (const juce::String& markerText);

    /** A signature renumbered onto the first bar becomes fixed, and one moved off it free. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    MarkerHit hitTest (juce::Point<int> point) override;
    void draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft) override;
    void updateBounds (juce::Rectangle<int> laneArea, bool positions, bool texts) override;
};
