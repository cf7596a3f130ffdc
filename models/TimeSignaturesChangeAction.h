#pragma once

#include "models/BeatGridSnapshot.h"
#include "models/TimeSignature.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class BeatsDataModel;
class TimeSignatureDataModel;

/** The undoable change (or addition) of a time signature by the time-signature editor: the marker takes
    the new signature and the bar lines of its region, from its start to the next signature or the audio
    end, are redistributed in one of four ways. One undo puts back both the marker and the bar lines.
    The editor names the step "Add Time Signature" or "Change Time Signature". Message thread only. */
class TimeSignaturesChangeAction : public juce::UndoableAction
{
public:
    /** How the region's bar lines follow the new signature. */
    enum class Mode
    {
        KeepBars = 0,     // the bar lines stay; one is added at the signature's start when missing
        KeepBeats = 1,    // the beats stay and are grouped into bars of the new numerator
        FixedBpm = 2,     // equal bars at a tempo
        NumberOfBars = 3  // a number of equal bars
    };

    /** markerIndex names the marker to change; bpm is used by FixedBpm, numBars by NumberOfBars. */
    TimeSignaturesChangeAction (BeatsDataModel& beats, TimeSignatureDataModel& timeSigs, int markerIndex, Mode mode,
                                const TimeSignature& oldSignature, const TimeSignature& newSignature, double bpm,
                                int numBars);

    /** Does nothing (and so records no step) with two bar lines or fewer or without the marker. */
    bool perform() override;
    bool undo() override { return m_before.Restore (m_beats); }
    int getSizeInUnits() override { return m_before.GetSizeInUnits(); }

private:
    void keepBars (double start);
    std::vector<float> regroupBeats (double start, double end) const;

    BeatsDataModel& m_beats;
    TimeSignatureDataModel& m_timeSigs;
    const int m_markerIndex;
    const Mode m_mode;
    BeatGridSnapshot m_before;
    const TimeSignature m_oldSignature;
    const TimeSignature m_newSignature;
    const double m_bpm;
    const int m_numBars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSignaturesChangeAction)
};
