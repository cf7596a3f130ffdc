#pragma once

#include "net/SongInfoComponent.h"
#include "playlists/FileBrowser.h"
#include "playlists/PlaylistComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The workspace's side bar: the file browser, the current playlist and the song information, one tab
    each. It remembers the open tab across runs. Message thread only. */
class RightSidebarContent : public juce::TabbedComponent
{
public:
    /** Builds the pages from the registered models; throws the model store's text when one is missing. */
    RightSidebarContent();
    /** Stores the open tab in the settings. */
    ~RightSidebarContent() override;

    static constexpr int browserTab = 0, playlistTab = 1, songInfoTab = 2;

    FileBrowser fileBrowser;
    SongInfoComponent songInfo;
    PlaylistComponent playlist;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightSidebarContent)
};
