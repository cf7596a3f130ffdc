#include "ui/tracks/ChordMarkerTrack.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
int nextInstanceNumber = 1;
}

ChordMarkerTrack::ChordMarkerTrack (juce::ValueTree chordsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                                    SnappingInterface* snapping, MarkerFactory factory, const juce::String& kindName)
    : MarkerTrack (std::move (chordsTree), name, viewArea, snapping, std::move (factory), AppLookAndFeel::chordLaneColourId,
                   kindName, true, "Chord " + juce::String (nextInstanceNumber++), "Analyzing Chords:")
{
}

ChordMarkerTrack::~ChordMarkerTrack() = default;
