#pragma once

#include "jobs/ExtraMarkerTrack.h"
#include "models/ChordsDataModel.h"
#include "ui/tracks/ChordMarkerTrack.h"

#include <memory>

/** A chord reference lane: a "Tonal" tree of its own (not part of the song), a chords model on it and
    a chord lane, which its creator makes on the model's chords tree. */
class ChordReferenceMarkerTrack : public ExtraMarkerTrack
{
public:
    ChordReferenceMarkerTrack();
    ~ChordReferenceMarkerTrack() override;

    juce::Component* getTrack() override { return lane.get(); }

    juce::ValueTree tonalTree;
    ChordsDataModel chords;
    // Declared last so that it goes first: the lane is bound to the model's tree.
    std::unique_ptr<ChordMarkerTrack> lane;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordReferenceMarkerTrack)
};
