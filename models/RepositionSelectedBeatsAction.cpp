/*
 * Moves the selected bar lines through the beats model and keeps a snapshot of the grid from just
 * before the move, which undo restores.
 */
#include "models/RepositionSelectedBeatsAction.h"

#include "models/BeatsDataModel.h"

RepositionSelectedBeatsAction::RepositionSelectedBeatsAction (BeatsDataModel& beats, std::array<int, 2> selection,
                                                              float time)
    : m_beats (beats),
      m_selection (selection),
      m_time (time)
{
}

bool RepositionSelectedBeatsAction::perform()
{
    // The snapshot is retaken on every perform, so a redo records the grid as it is at that
    // moment. The model gets a copy of the selection and no undo manager.
    m_before = BeatGridSnapshot (m_beats);
    auto selection = m_selection;
    m_beats.RepositionSelectedBeats (selection, nullptr, true, m_time);
    return true;
}
