#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The song sheet's model: the song's chords and lyrics laid out as a sheet, kept in a
    "SongSheet" tree of its own. Message thread only. */
class SongSheetDataModel
{
public:
    SongSheetDataModel();
    ~SongSheetDataModel();

    juce::ValueTree& GetTree() noexcept { return m_tree; }

private:
    juce::ValueTree m_tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongSheetDataModel)
};
