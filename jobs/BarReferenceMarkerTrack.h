#pragma once

#include "jobs/ExtraMarkerTrack.h"
#include "models/BeatsDataModel.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/tracks/BarTrack.h"

#include <memory>

/** A bars reference lane: a "Beats" tree and beats model of its own, linked to a time-signature model
    of its own that starts with one 4/4 at 0 s, and a bars lane, which its creator makes on that beats
    model. The song's beats stay untouched. */
class BarReferenceMarkerTrack : public ExtraMarkerTrack
{
public:
    BarReferenceMarkerTrack();
    ~BarReferenceMarkerTrack() override;

    juce::Component* getTrack() override { return lane.get(); }

    juce::ValueTree beatsTree;
    // The beats model leaves the time-signature model's listeners when it goes, so it goes first.
    TimeSignatureDataModel timeSignatures;
    BeatsDataModel beats;
    // Declared last so that it goes first: the lane listens to the beats model.
    std::unique_ptr<BarTrack> lane;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarReferenceMarkerTrack)
};
