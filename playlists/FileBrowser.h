#pragma once

#include "playlists/PlaylistsDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The side bar's browser page: the user's song, audio and playlist folders with a search box.
    This first version is the empty page the side bar places; the folders come with the full browser. */
class FileBrowser : public juce::Component
{
public:
    explicit FileBrowser (PlaylistsDataModel& playlistsModel);
    ~FileBrowser() override;

    /** Called to open a file the user chose; the side bar sets it. */
    std::function<void (const juce::File&)> onOpenFile;

    PlaylistsDataModel& getPlaylistsModel() noexcept { return playlistsModel; }

private:
    PlaylistsDataModel& playlistsModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowser)
};
