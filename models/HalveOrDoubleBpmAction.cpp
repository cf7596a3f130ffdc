#include "models/HalveOrDoubleBpmAction.h"

#include "models/BeatsDataModel.h"

HalveOrDoubleBpmAction::HalveOrDoubleBpmAction (BeatsDataModel& beats, bool halve)
    : m_beats (beats),
      m_halve (halve)
{
}

bool HalveOrDoubleBpmAction::perform()
{
    // Taken on every perform, so that a redo starts from the state its undo restored.
    m_before = BeatGridSnapshot (m_beats);
    return m_halve ? m_beats.HalveBpm (nullptr) : m_beats.DoubleBpm (nullptr);
}

bool HalveOrDoubleBpmAction::undo()
{
    if (m_before.IsEmpty())
        return false;

    m_before.Restore (m_beats);
    return true;
}

int HalveOrDoubleBpmAction::getSizeInUnits()
{
    return 24 * static_cast<int> (m_before.GetNumEntries()) + 50;
}
