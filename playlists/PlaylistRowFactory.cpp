/*
 * An item factory for playlist folder lists: each entry gets a folder row or a playlist row,
 * reusing the existing component when it is already the right kind.
 */
#include "playlists/PlaylistRowFactory.h"

#include "playlists/GroupListBoxItem.h"
#include "playlists/PlaylistListBoxItem.h"

juce::Component* playlistRowFactory (FileListBox_Searchable& list, const juce::File& folder,
                                     const DirectoryList_Searchable::FileInfo* info, int row, bool selected,
                                     juce::Component* existing)
{
    // With no entry the folder itself decides, so a directory then gets a folder row.
    const auto entry = info != nullptr ? folder.getChildFile (info->path) : folder;

    // An empty path is excluded before asking whether it is a directory.
    if (entry.getFullPathName().isNotEmpty() && entry.isDirectory())
    {
        auto* group = dynamic_cast<GroupListBoxItem*> (existing);
        if (group == nullptr)
        {
            // A row of the wrong kind is deleted here, so the caller must use the returned pointer
            // in its place.
            delete existing;
            group = new GroupListBoxItem (list);
        }
        group->update (folder, info, row, selected);
        return group;
    }

    auto* item = dynamic_cast<PlaylistListBoxItem*> (existing);
    if (item == nullptr)
    {
        delete existing;
        item = new PlaylistListBoxItem (list);
    }
    item->update (folder, info, row, selected);
    return item;
}
