#pragma once

#include "models/BeatTimings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

class BeatsDataModel;

/** The bar lines, the time-signature markers and the tempo of the beats model at one moment, so that an
    undo can put them back exactly. The markers come back as the same marker trees, so that whatever holds
    one (a lane's selection, an older undo step) still refers to the song's marker. Message thread only. */
class BeatGridSnapshot
{
public:
    /** An empty snapshot, which restores nothing. */
    BeatGridSnapshot() = default;

    /** Takes the state of the beats model and of its time-signature model. */
    explicit BeatGridSnapshot (const BeatsDataModel& beats);

    bool IsEmpty() const noexcept { return m_beatTimings == nullptr || m_beatTimings->empty(); }
    size_t GetNumEntries() const noexcept { return m_beatTimings != nullptr ? m_beatTimings->size() : 0; }

    /** Puts the markers back, then the list as it was, then the tempo, and tells the listeners; an empty
        snapshot restores nothing and returns false. */
    bool Restore (BeatsDataModel& beats) const;

    /** What an undo step holding the snapshot weighs, in the undo manager's units. */
    int GetSizeInUnits() const noexcept { return 24 * static_cast<int> (GetNumEntries()) + 50; }

private:
    void restoreMarkers() const;

    std::shared_ptr<const BeatTimings> m_beatTimings;
    juce::ValueTree m_timeSigsTree;            // the bound "TimeSigs" tree itself
    juce::ValueTree m_timeSigsCopy;            // a deep copy of it, for the values
    std::vector<juce::ValueTree> m_markers;    // its markers in order, for their identity
    float m_bpm = 0.0f;
};
