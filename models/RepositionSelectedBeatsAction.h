#pragma once

#include "models/BeatGridSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

class BeatsDataModel;

/** The undoable drag of a run of bar lines: the selected lines move together so that the first lies at the
    new time. Undo puts back the bar lines and time signatures of before. Message thread only. */
class RepositionSelectedBeatsAction : public juce::UndoableAction
{
public:
    /** selection holds the first and last selected entry. */
    RepositionSelectedBeatsAction (BeatsDataModel& beats, std::array<int, 2> selection, float time);

    bool perform() override;
    bool undo() override { return m_before.Restore (m_beats); }
    int getSizeInUnits() override { return m_before.GetSizeInUnits(); }

private:
    BeatsDataModel& m_beats;
    const std::array<int, 2> m_selection; // as made, so that a redo repeats the first perform
    const float m_time;
    BeatGridSnapshot m_before;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepositionSelectedBeatsAction)
};
