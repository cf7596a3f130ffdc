#pragma once

#include "ui/tracks/MarkerTrack.h"

/** The chord lane: one contiguous row of chord boxes over a "Chords" tree, showing the progress of
    the chord analysis named after it ("Chord 1" for the first chord lane of a run). */
class ChordMarkerTrack : public MarkerTrack
{
public:
    /** The tree, the lane name, the view area, the snapping provider (the "Bars" model), the marker
        factory and the marker kind name; `initialise` then builds the markers. */
    ChordMarkerTrack (juce::ValueTree chordsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                      SnappingInterface* snapping, MarkerFactory factory, const juce::String& kindName);
    ~ChordMarkerTrack() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordMarkerTrack)
};
