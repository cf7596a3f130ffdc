#pragma once

#include "playlists/FileListBox_Searchable.h"

/** The rows of a playlists folder, for a file list's item factory: a folder row for folders, a playlist
    row for anything else. An existing row of the right kind is updated, any other is deleted and replaced. */
juce::Component* playlistRowFactory (FileListBox_Searchable& list, const juce::File& folder,
                                     const DirectoryList_Searchable::FileInfo* info, int row, bool selected,
                                     juce::Component* existing);
