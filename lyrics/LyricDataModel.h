#pragma once

#include "audio/AudioDataModel.h"
#include "models/TransportModel.h"

#include <juce_data_structures/juce_data_structures.h>

/** The song's lyrics, kept in a "Lyric" tree of its own. It follows the playhead and the loaded
    audio; the lines, their timing and the LRC import are added by the lyrics feature.
    Message thread only. */
class LyricDataModel : public TransportModel::Listener,
                       public AudioDataModel::Listener
{
public:
    LyricDataModel();
    ~LyricDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

private:
    juce::ValueTree m_tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricDataModel)
};
