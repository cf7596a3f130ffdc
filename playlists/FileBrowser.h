#pragma once

#include "playlists/FileBrowserComponent_Searchable.h"
#include "playlists/SongInfoPreviewComponent.h"

#include <array>
#include <functional>
#include <memory>
#include <regex>
#include <vector>

class AppSettings;
class PlaylistsDataModel;
class PromptService;
class SvgButton;

/** The side bar's file browser: the songs, audio, other-audio and playlists folders in four tabs, each
    with its own listing and saved list state, a filter box that searches the tab's folder tree, and a
    context menu that opens, adds to playlists, reveals and deletes entries. Follows the folder settings
    while it lives and remembers the shown tab. Message thread only. */
class FileBrowser : public juce::Component,
                    public juce::FileBrowserListener,
                    public juce::ValueTree::Listener
{
public:
    explicit FileBrowser (PlaylistsDataModel& playlists);
    ~FileBrowser() override;

    enum Tab
    {
        songsTab,
        audioTab,
        otherTab,
        playlistsTab,
        numTabs
    };

    /** Opens a file in the application; set by the side bar. */
    std::function<void (const juce::File&)> onOpenFile;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void selectionChanged() override {}
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override;
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    // The context menu.

    /** Fills the entries acted on and shows the menu at the mouse; the result comes to itemMenuCallback. */
    void showItemMenu (const juce::File& clicked, const juce::MouseEvent&);
    static void itemMenuCallback (int result, FileBrowser* browser);

    /** Fills menuFile and menuFiles from the click and the selection, and builds the menu for them. */
    juce::PopupMenu buildItemMenu (const juce::File& clicked);

    /** Items base + i (recent playlists), base + 6 (all playlists) and base + 8 (new playlist). */
    static juce::PopupMenu createAddToPlaylistMenu (PlaylistsDataModel& model, int baseId);

    /** Asks for the name of a new playlist folder beside the entry. */
    void createNewPlaylistFolder (juce::File clicked);

    /** What the new-folder dialog's Ok does; false (the user told) when the folder could not be made. */
    bool finishNewPlaylistFolder (const juce::File& proposal, const juce::String& name);

    /** The delete item's noun for these entries ("file", "folders", "items"...). */
    static juce::String deleteNoun (const std::vector<juce::File>& files, const juce::File& single);
    /** The question asked before deleting the entries. */
    static juce::String deleteMessage (const std::vector<juce::File>& files, const juce::String& noun);

    /** Moves menuFiles to the trash after asking; tells the user which entries stayed. */
    void deleteMenuFiles();

    /** Where deleted entries go; the framework's trash unless a test puts its own. True when moved. */
    std::function<bool (const juce::File&)> moveToTrash = [] (const juce::File& f) { return f.moveToTrash(); };
    /** Where questions and failures go; the application's when null. */
    PromptService* prompts = nullptr;

    //==============================================================================
    /** The tab shown for a stored "FB.ActiveDirTab" (missing: the Audio tab). */
    static int clampTab (const juce::var& stored);

    /** "\.(?:wav|mp3|...|mogg)" from a wildcard of audio formats ("*.wav;*.mp3"), case-insensitive. */
    static std::regex makeAudioFilter (const juce::String& wildcard);
    static const std::regex& songFileFilter();
    static std::regex playlistFileFilter();

    /** The tab buttons' bounds and whether they show full names, for a panel of this size. */
    struct TabRowLayout
    {
        std::array<juce::Rectangle<int>, numTabs> buttons;
        bool fullNames = true;
    };
    static TabRowLayout layoutTabRow (int width);

    /** The empty-folder hint of a tab. */
    static juce::String hintText (int tab);
    bool isShowingHint() const;

    void activateTab (int tab);
    juce::TextButton& getTabButton (int tab) { return *tabButtons[(size_t) tab]; }
    std::shared_ptr<DirectoryList_Searchable>& listingOf (int tab);

    static inline const juce::Identifier activeDirTabKey { "FB.ActiveDirTab" };

    //==============================================================================
    PlaylistsDataModel& playlistsModel;
    juce::String songDir, playlistDir, audioDir, otherDir;
    std::unique_ptr<std::regex> audioFileFilter;
    std::shared_ptr<DirectoryList_Searchable> songDirList, audioDirList, otherDirList, playlistDirList;
    std::vector<FileListState> tabStates;
    juce::File menuFile;
    std::vector<juce::File> menuFiles;
    int defaultRowHeight = 40;
    int activeTab = audioTab;
    std::array<std::unique_ptr<juce::TextButton>, numTabs> tabButtons;
    std::unique_ptr<FileBrowserComponent_Searchable> folderView;
    juce::TextEditor filterBox;
    juce::Label filterLabel { "Filter", "Filter:" };
    std::unique_ptr<juce::DrawableButton> clearFilterButton;
    std::unique_ptr<SvgButton> refreshButton;
    std::unique_ptr<SongInfoPreviewComponent> preview;

private:
    void tabClicked (int tab);
    void filterTextChanged();
    void refreshCache();
    PromptService* getPrompts() const;
    juce::ValueTree settingsTree (bool uiState) const;

    juce::ValueTree m_appSettingsTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowser)
};
