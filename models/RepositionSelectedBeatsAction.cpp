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
    m_before = BeatGridSnapshot (m_beats);
    auto selection = m_selection;
    m_beats.RepositionSelectedBeats (selection, nullptr, true, m_time);
    return true;
}

bool RepositionSelectedBeatsAction::undo()
{
    if (m_before.IsEmpty())
        return false;

    m_before.Restore (m_beats);
    return true;
}

int RepositionSelectedBeatsAction::getSizeInUnits()
{
    return 24 * static_cast<int> (m_before.GetNumEntries()) + 50;
}
