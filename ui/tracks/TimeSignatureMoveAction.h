#pragma once

#include <juce_data_structures/juce_data_structures.h>

class BeatsDataModel;
class MarkerTrack;
class TimeSignatureDataModel;

/** The drag of a time signature on its lane as one undo step: the marker moves from oldStart to
    newStart and its bar line goes with it when movesBar is set. Undo puts the signature back at its
    old start and takes away the bar line the move inserted. Message thread only. */
class TimeSignatureMoveAction : public juce::UndoableAction
{
public:
    TimeSignatureMoveAction (BeatsDataModel* beats, TimeSignatureDataModel* timeSigs, MarkerTrack* lane, float oldStart,
                             float newStart, bool movesBar);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    juce::ValueTree moveMarker (float from, float to, bool addedBar);

    BeatsDataModel* m_beats;
    TimeSignatureDataModel* m_timeSigs;
    MarkerTrack* m_lane;
    float m_oldStart, m_newStart;
    bool m_movesBar;
    bool m_addedBarAfterMove = true;
    bool m_addedBarBeforeMove = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSignatureMoveAction)
};
