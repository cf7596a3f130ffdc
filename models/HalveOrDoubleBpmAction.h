#pragma once

#include "models/BeatGridSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

class BeatsDataModel;

/** The undoable halving or doubling of the tempo: every second bar line dropped, or a line added between
    each two. Undo puts back the bar lines and time signatures of before exactly (neither operation can be
    undone by the other). An operation that changes nothing records no step. Message thread only. */
class HalveOrDoubleBpmAction : public juce::UndoableAction
{
public:
    HalveOrDoubleBpmAction (BeatsDataModel& beats, bool halve);

    bool perform() override;
    bool undo() override { return m_before.Restore (m_beats); }
    int getSizeInUnits() override { return m_before.GetSizeInUnits(); }

private:
    BeatsDataModel& m_beats;
    const bool m_halve;
    BeatGridSnapshot m_before;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalveOrDoubleBpmAction)
};
