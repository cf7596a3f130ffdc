#pragma once

#include "playlists/FileBrowserComponent_Searchable.h"

#include <functional>
#include <memory>

/** The picker of the playlist that songs are added to: a folder view of the playlists folder with playlist
    rows. Ok is offered only while the last clicked entry is an existing playlist file, so a folder never
    comes back as the choice. Message thread only. */
class PlaylistSelectDialog : public juce::Component, public juce::FileBrowserListener
{
public:
    /** result: 1 for Ok, 0 for Cancel, Escape or the close button. */
    using Callback = std::function<void (int result, juce::String path)>;

    explicit PlaylistSelectDialog (juce::File folder, ProgressMonitoredThreadPool* pool = nullptr);
    ~PlaylistSelectDialog() override;

    /** Opens the picker modally without blocking and returns its window, which deletes itself when dismissed. */
    static juce::DialogWindow* ShowDialog (juce::String title, juce::File folder, Callback callback);

    /** Whether a path may be the picker's Ok result: an existing playlist file. */
    static bool isPlaylistChoice (const juce::String& path);

    void selectionChanged() override {}
    void fileClicked (const juce::File& file, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    void resized() override;

    juce::String selectedPath;
    std::unique_ptr<FileBrowserComponent_Searchable> folderView;
    std::shared_ptr<DirectoryList_Searchable> directoryList;

private:
    void updateOkButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistSelectDialog)
};
