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
