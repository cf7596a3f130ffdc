/*
 * Captures and restores the beats model's list, tempo and time-signature markers. The constructor
 * keeps the list pointer the model returns, the marker tree itself, a deep copy for its values and
 * the marker trees in order for their identity. Restore rebuilds the live marker tree from those,
 * then hands the model a copy of the list and the tempo.
 */
#include "models/BeatGridSnapshot.h"

#include "models/BeatsDataModel.h"

#include <algorithm>

BeatGridSnapshot::BeatGridSnapshot (const BeatsDataModel& beats)
    : m_beatTimings (beats.GetBeatTimings()),
      m_bpm (beats.GetBpm())
{
    // Without a time-signature model the marker fields stay invalid, and restoreMarkers returns at
    // once.
    if (const auto* timeSigs = beats.GetTimeSignatureDataModel())
    {
        m_timeSigsTree = timeSigs->GetTree();
        m_timeSigsCopy = m_timeSigsTree.createCopy();

        for (const auto& marker : m_timeSigsTree)
            m_markers.push_back (marker);
    }
}

bool BeatGridSnapshot::Restore (BeatsDataModel& beats) const
{
    if (IsEmpty())
        return false;

    // The markers first: anchoring them to the restored list by bar number then leaves them as they were.
    restoreMarkers();
    // A copy is passed, so the snapshot's list stays as taken and can be restored again.
    beats.SetBeatTimingsAsIs (BeatsDataModel::CopyBeatTimings (*m_beatTimings), true, nullptr, true);
    beats.SetBpmValue (m_bpm, nullptr);
    return true;
}

void BeatGridSnapshot::restoreMarkers() const
{
    if (! m_timeSigsTree.isValid())
        return;

    auto tree = m_timeSigsTree;

    // Walks backwards so each removal leaves the indices still to visit unchanged; this drops
    // markers added after the snapshot.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (std::find (m_markers.begin(), m_markers.end(), tree.getChild (i)) == m_markers.end())
            tree.removeChild (i, nullptr);

    for (int i = 0; i < static_cast<int> (m_markers.size()); ++i)
    {
        auto marker = m_markers[static_cast<size_t> (i)];

        if (const auto index = tree.indexOf (marker); index < 0)
        {
            // A ValueTree child can have only one parent, so a marker held elsewhere is detached
            // first.
            if (auto parent = marker.getParent(); parent.isValid())
                parent.removeChild (marker, nullptr);

            tree.addChild (marker, i, nullptr);
        }
        else if (index != i)
        {
            tree.moveChild (index, i, nullptr);
        }

        // The copy is read by position, which matches because marker i has just been placed at
        // index i.
        marker.copyPropertiesFrom (m_timeSigsCopy.getChild (i), nullptr);
    }
}
