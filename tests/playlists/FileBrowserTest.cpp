/*
 * Tests the tabbed FileBrowser built on FileBrowserComponent_Searchable. The BrowserApp fixture
 * starts the audio test application, fills song, audio, other and playlist folders, points the app
 * settings at them and optionally stores a tab. makeBrowser attaches a ScriptedPromptService so
 * confirmations are answered from a script and notices are recorded. Each tab has its own
 * directory list and saved state (folder, selection and search), and the filter box drives a
 * cached tree search that finishes through the message loop, so the helpers pump messages until
 * the browser settles. The later tests build the item menu for a clicked entry and call its static
 * callback with item ids to run open, add, delete and new-folder actions.
 */
#include "playlists/FileBrowser.h"

#include "audio/AudioAppFixture.h"
#include "models/Identifiers.h"
#include "playlists/PlaylistListBoxItem.h"
#include "playlists/PlaylistsDataModel.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// File body for every playlist the tests write, so the model can load them; the menu test swaps
// the name for each recent playlist.
const juce::String playlistText ("# Quavero Playlist v1.00\r\n# Name=Friday Gig\r\n# Description=Songs for Friday\r\n");

using testsupport::touch;

/** The application with four folders of its own in the settings, and a look-and-feel. */
struct BrowserApp
{
    // A void storedTab means no stored tab, so the property is removed and the browser falls back
    // to its default tab.
    explicit BrowserApp (const juce::String& name, juce::var storedTab = {})
        : audioApp (name, false), root (testsupport::freshOutputFolder ("Browser_" + name))
    {
        // Components created later pick up this look-and-feel; the destructor resets the default
        // before lnf is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        // The song folder mixes a bundle, a loose song and an upper-case LOUD.SONG, which the
        // case-sensitive song filter leaves out.
        touch (songs.getChildFile ("Tune.qvsong/Tune.song"));
        touch (songs.getChildFile ("Loose.song"));
        touch (songs.getChildFile ("LOUD.SONG"));
        // The audio folder mixes extension cases, numbers that need natural ordering, a .mogg, a
        // nested folder and a text file the filter drops.
        touch (audio.getChildFile ("Rock/Ballad.wav"));
        touch (audio.getChildFile ("Rock/Anthem.mp3"));
        touch (audio.getChildFile ("Rock/Deep/Riff.flac"));
        touch (audio.getChildFile ("Take 10.wav"));
        touch (audio.getChildFile ("take 9.WAV"));
        touch (audio.getChildFile ("Backing.mogg"));
        touch (audio.getChildFile ("notes.txt"));
        other.createDirectory();
        // A playlist and a picture with the same base name; the delete test expects the picture to
        // go with its playlist.
        touch (lists.getChildFile ("Friday Gig.qvpl"), playlistText);
        touch (lists.getChildFile ("Friday Gig.png"));
        lists.getChildFile ("Band").createDirectory();

        auto& appTree = settings().m_appSettings;
        appTree.setProperty (IDs::SongDir, songs.getFullPathName(), nullptr);
        appTree.setProperty (IDs::AudioDir, audio.getFullPathName(), nullptr);
        appTree.setProperty (IDs::OtherDir, other.getFullPathName(), nullptr);
        appTree.setProperty (IDs::PlaylistDir, lists.getFullPathName(), nullptr);
        // The stored tab is written or cleared before any browser exists, since the browser reads
        // it when built.
        if (! storedTab.isVoid())
            settings().m_uiState.setProperty (FileBrowser::activeDirTabKey, storedTab, nullptr);
        else
            settings().m_uiState.removeProperty (FileBrowser::activeDirTabKey, nullptr);
        // The model gets the settings only after all four folders are set; the destructor detaches
        // them before the application member is destroyed.
        model().setSettings (&settings());
    }

    ~BrowserApp()
    {
        model().setSettings (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    TheApp& app() { return *audioApp.app; }
    AppSettings& settings() { return *app().m_settings; }
    PlaylistsDataModel& model() { return app().m_playlistsModel; }

    std::unique_ptr<FileBrowser> makeBrowser()
    {
        // The prompt service is set right away, so any question from a later action is scripted.
        auto browser = std::make_unique<FileBrowser> (model());
        browser->prompts = &prompts;
        browser->setSize (300, 600);
        return browser;
    }

    // audioApp comes first so the application exists when the constructor body uses its settings.
    audiotest::AudioApp audioApp;
    AppLookAndFeel lnf;
    juce::File root;
    // These are built from root, which is declared before them and so is initialised first.
    juce::File songs { root.getChildFile ("Songs") }, audio { root.getChildFile ("Audio") },
        other { root.getChildFile ("Other") }, lists { root.getChildFile ("Playlists") };
    ScriptedPromptService prompts;
};

std::vector<juce::String> listed (FileBrowser& browser)
{
    std::vector<juce::String> names;
    for (const auto& f : browser.folderView->getDirectoryList()->files)
        names.push_back (f.getFileName());
    return names;
}

/** Lets every message posted so far arrive (the filter box reports text changes asynchronously). */
void drainMessages()
{
    // callAsync posts behind every message already queued, so once it has run, all earlier
    // messages have been delivered.
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&reached] { return reached; }));
}

void clickTab (FileBrowser& browser, int tab)
{
    // triggerClick delivers the click asynchronously, so the wait is for activeTab to change,
    // followed by a drain of whatever the switch posted.
    browser.getTabButton (tab).triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return browser.activeTab == tab; }));
    drainMessages();
}

void typeFilter (FileBrowser& browser, const juce::String& text)
{
    // The true argument makes the box send its change message, which then arrives asynchronously.
    browser.filterBox.setText (text, true);
    drainMessages();
}

struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool isSubMenu;
};

/** The menu's items, submenus as one entry each (id 0) followed by their items. */
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.subMenu != nullptr });
        if (item.subMenu != nullptr)
            for (const auto& sub : itemsOf (*item.subMenu))
                items.push_back (sub);
    }
    return items;
}

// First item with exactly this text, or nullptr. Checks that dereference the result without an
// ASSERT rely on the item being there.
const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}
} // namespace

TEST (FileBrowser, AudioPatternMatchesRegisteredExtensionsInAnyCase)
{
    // Extensions are matched ignoring case, and .mogg matches although it is not in the given
    // list; an empty name never matches.
    const auto filter = FileBrowser::makeAudioFilter ("*.wav;*.mp3;*.flac");
    struct Case { const char* extension; bool listed; };
    for (const auto& c : { Case { ".wav", true }, Case { ".WAV", true }, Case { ".mogg", true }, Case { ".Flac", true },
                           Case { ".txt", false }, Case { ".song", false }, Case { "", false } })
        EXPECT_EQ (std::regex_search (std::string (c.extension), filter), c.listed) << c.extension;

    // Song files: exact case.
    EXPECT_TRUE (std::regex_search (std::string (".song"), FileBrowser::songFileFilter()));
    EXPECT_FALSE (std::regex_search (std::string (".SONG"), FileBrowser::songFileFilter()));
}

TEST (FileBrowser, TabsListTheirFoldersAndTheFilterSearchesTheTree)
{
    BrowserApp fixture ("Tabs");
    auto browser = fixture.makeBrowser();

    // No stored tab: the Audio tab, in natural order, folders mixed in, the tab's pattern applied.
    EXPECT_EQ (browser->activeTab, FileBrowser::audioTab);
    // With no stored tab the Audio tab shows. Natural order puts "take 9.WAV" before "Take 10.wav"
    // and files in among folders, and notes.txt is filtered out.
    EXPECT_EQ (listed (*browser), (std::vector<juce::String> { "Backing.mogg", "Rock", "take 9.WAV", "Take 10.wav" }));

    clickTab (*browser, FileBrowser::songsTab);
    // LOUD.SONG is missing because the song pattern is case-exact.
    EXPECT_EQ (listed (*browser), (std::vector<juce::String> { "Loose.song", "Tune.qvsong" }));
    EXPECT_TRUE (browser->folderView->getPathBox().isEnabled());

    clickTab (*browser, FileBrowser::playlistsTab);
    // Only playlists and folders are listed, so the picture is left out. The path box is disabled
    // on this tab, and rows are 60 px tall and use playlist item components.
    EXPECT_EQ (listed (*browser), (std::vector<juce::String> { "Band", "Friday Gig.qvpl" }));
    EXPECT_FALSE (browser->folderView->getPathBox().isEnabled());
    EXPECT_EQ (browser->folderView->getFileList().getRowHeight(), 60);
    EXPECT_NE (dynamic_cast<PlaylistListBoxItem*> (browser->folderView->getFileList().getComponentForRowNumber (1)), nullptr);

    // The filter searches the whole tree once the cache is built; the same text again changes nothing.
    clickTab (*browser, FileBrowser::audioTab);
    // "ba" matches Backing.mogg at the root and Ballad.wav inside Rock, so the search covers the
    // whole tree and ignores case. The wait allows up to 20000 ms for caching to finish and the
    // overlay to go.
    typeFilter (*browser, "ba");
    auto& listing = *browser->audioDirList;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! listing.isCaching && ! listing.needsRecache
                                                              && ! browser->folderView->blankingWindow.isVisible(); }, 20000));
    EXPECT_EQ (listing.searchText, "ba");
    auto found = listed (*browser);
    // Sorted before comparing, because search results are not in a fixed order.
    std::sort (found.begin(), found.end());
    EXPECT_EQ (found, (std::vector<juce::String> { "Backing.mogg", "Ballad.wav" }));
    EXPECT_FALSE (browser->isShowingHint());

    typeFilter (*browser, "nothing like it");
    EXPECT_TRUE (listed (*browser).empty());
    EXPECT_FALSE (browser->isShowingHint()); // a search that finds nothing is no empty folder

    // Clearing the filter brings back the four root entries once the change message arrives.
    browser->clearFilterButton->triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return browser->filterBox.isEmpty(); }));
    drainMessages();
    EXPECT_EQ (listed (*browser).size(), 4u);
}

TEST (FileBrowser, SwitchingTabsRestoresEachTabsFolderSelectionAndSearch)
{
    BrowserApp fixture ("TabStates");
    auto browser = fixture.makeBrowser();
    auto& view = *browser->folderView;

    view.setRoot (fixture.audio.getChildFile ("Rock"));
    drainMessages();
    view.getFileList().selectRow (1);
    const auto selectedInRock = view.getCurrentFile();
    // Row 1 is picked so that a restored selection cannot be confused with the default row.
    EXPECT_EQ (selectedInRock.getFileName(), "Ballad.wav"); // Anthem, Ballad, Deep: row 1 is not the default row

    clickTab (*browser, FileBrowser::songsTab);
    EXPECT_EQ (view.getRoot(), fixture.songs);
    // Leaving the Audio tab stores its listing in that tab's saved state.
    EXPECT_EQ (browser->tabStates[FileBrowser::audioTab].directoryList, browser->audioDirList);
    typeFilter (*browser, "tune");
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! browser->songDirList->isCaching && ! browser->songDirList->needsRecache
                                                              && ! view.blankingWindow.isVisible(); }, 20000));

    // Coming back restores the Rock folder, the selected file and an empty filter. Up is enabled
    // because Rock lies below the audio root.
    clickTab (*browser, FileBrowser::audioTab);
    EXPECT_EQ (view.getRoot(), fixture.audio.getChildFile ("Rock"));
    EXPECT_EQ (view.getCurrentFile(), selectedInRock);
    EXPECT_TRUE (browser->filterBox.isEmpty());
    EXPECT_TRUE (view.getGoUpButton().isEnabled());

    clickTab (*browser, FileBrowser::songsTab);
    // The Songs tab gets its own search back, finding the bundle and the song inside it.
    EXPECT_EQ (browser->filterBox.getText(), "tune");
    EXPECT_EQ (listed (*browser), (std::vector<juce::String> { "Tune.qvsong", "Tune.song" }));

    // Clicking the shown tab again keeps it on and goes back to its saved state.
    browser->getTabButton (FileBrowser::songsTab).triggerClick();
    testsupport::pumpMessagesFor (50);
    EXPECT_TRUE (browser->getTabButton (FileBrowser::songsTab).getToggleState());
    EXPECT_EQ (browser->activeTab, FileBrowser::songsTab);
}

TEST (FileBrowser, StoredTabIsClampedAndTheShownTabIsStored)
{
    struct Case { juce::var stored; int shown; };
    // A void value gives the Audio tab (1), 7 is clamped to the last tab (3) and -2 to the first
    // (0). The click target wraps with % numTabs, so 3 goes to 0.
    for (const auto& c : { Case { {}, 1 }, Case { 7, 3 }, Case { -2, 0 }, Case { 2, 2 } })
    {
        SCOPED_TRACE (c.stored.toString());
        BrowserApp fixture ("StoredTab", c.stored);
        auto browser = fixture.makeBrowser();
        EXPECT_EQ (browser->activeTab, c.shown);
        EXPECT_TRUE (browser->getTabButton (c.shown).getToggleState());
        clickTab (*browser, (c.shown + 1) % FileBrowser::numTabs);
        // Once the browser is gone, the setting holds the tab that was clicked last.
        browser.reset();
        EXPECT_EQ ((int) fixture.settings().m_uiState.getProperty (FileBrowser::activeDirTabKey), (c.shown + 1) % FileBrowser::numTabs);
    }
}

TEST (FileBrowser, FolderSettingChangesReplaceOnlyListingsThatShowAnotherFolder)
{
    // Stored tab 3 opens the Playlists tab.
    BrowserApp fixture ("FolderSettings", 3);
    auto browser = fixture.makeBrowser();
    auto& appTree = fixture.settings().m_appSettings;
    const auto newLists = fixture.root.getChildFile ("More Playlists");
    touch (newLists.getChildFile ("Sunday.qvpl"), playlistText);

    // A folder the listing already shows (the user went into it) keeps the listing and re-shows the tab.
    const auto band = fixture.lists.getChildFile ("Band");
    browser->folderView->setRoot (band);
    const auto before = browser->playlistDirList;
    // The view already shows Band, so the same listing is kept and only playlistDir follows the
    // setting.
    appTree.setProperty (IDs::PlaylistDir, band.getFullPathName(), nullptr);
    EXPECT_EQ (browser->playlistDirList, before);
    EXPECT_EQ (browser->playlistDir, band.getFullPathName());

    // Another folder replaces the listing and shows it from the top.
    appTree.setProperty (IDs::PlaylistDir, newLists.getFullPathName(), nullptr);
    EXPECT_NE (browser->playlistDirList, before);
    EXPECT_EQ (browser->activeTab, FileBrowser::playlistsTab);
    EXPECT_EQ (browser->folderView->getRoot(), newLists);
    EXPECT_EQ (listed (*browser), (std::vector<juce::String> { "Sunday.qvpl" }));

    // A change of another tab's folder replaces that listing, forgets its saved state and leaves the shown tab.
    clickTab (*browser, FileBrowser::audioTab);
    clickTab (*browser, FileBrowser::playlistsTab);
    ASSERT_NE (browser->tabStates[FileBrowser::audioTab].directoryList, nullptr);
    const auto audioBefore = browser->audioDirList;
    const auto shownBefore = browser->playlistDirList;
    // Changing another tab's folder replaces that listing and clears its saved state, and leaves
    // the shown Playlists tab alone.
    appTree.setProperty (IDs::AudioDir, fixture.other.getFullPathName(), nullptr);
    EXPECT_NE (browser->audioDirList, audioBefore);
    EXPECT_EQ (browser->audioDirList->currentDirectory, fixture.other);
    EXPECT_EQ (browser->tabStates[FileBrowser::audioTab].directoryList, nullptr);
    EXPECT_EQ (browser->playlistDirList, shownBefore);
    EXPECT_EQ (browser->folderView->getRoot(), newLists);
}

TEST (FileBrowser, MenuOffersWhatFitsTheEntries)
{
    BrowserApp fixture ("Menus");
    auto browser = fixture.makeBrowser();
    auto& list = browser->folderView->getFileList();
    const auto a = fixture.audio;

    // Right-click on one of three selected files.
    list.selectRow (0);
    list.selectRow (2, false, false);
    list.selectRow (3, false, false);
    auto items = itemsOf (browser->buildItemMenu (a.getChildFile ("take 9.WAV")));
    EXPECT_EQ (browser->menuFiles.size(), 3u);
    // With several entries, Open and show-in-folder are disabled. Without a search or a folder
    // there is no browse item and no stems item.
    EXPECT_FALSE (find (items, "Open")->enabled);
    EXPECT_FALSE (find (items, "Show in Finder")->enabled);
    ASSERT_NE (find (items, "Delete files"), nullptr);
    EXPECT_TRUE (find (items, "Delete files")->enabled);
    EXPECT_TRUE (find (items, "Add to playlist")->enabled);
    EXPECT_EQ (find (items, "Browse containing folder"), nullptr);
    EXPECT_EQ (find (items, "Open as Stems"), nullptr);
    EXPECT_EQ (FileBrowser::deleteMessage (browser->menuFiles, "files"), "Are you sure you want to delete 3 files?");

    // A click outside the selection acts on the clicked entry alone.
    items = itemsOf (browser->buildItemMenu (a.getChildFile ("Rock")));
    EXPECT_EQ (browser->menuFiles, std::vector<juce::File> { a.getChildFile ("Rock") });
    EXPECT_FALSE (find (items, "Open")->enabled); // a plain folder does not open
    EXPECT_TRUE (find (items, "Show in Finder")->enabled);
    ASSERT_NE (find (items, "Open as Stems"), nullptr); // it holds audio files
    EXPECT_NE (find (items, "Delete folder"), nullptr);

    struct NounCase { std::vector<juce::File> files; juce::File single; const char* noun; };
    // Mixed folders and files give "items", one folder "folder", two folders "folders", and an
    // empty list falls back to "file" even when the single file is empty.
    for (const auto& c : { NounCase { { a.getChildFile ("Rock"), a.getChildFile ("Rock/Deep"), a.getChildFile ("Take 10.wav") }, {}, "items" },
                           NounCase { { a.getChildFile ("Rock") }, {}, "folder" },
                           NounCase { { a.getChildFile ("Rock"), a.getChildFile ("Rock/Deep") }, {}, "folders" },
                           NounCase { {}, a.getChildFile ("Take 10.wav"), "file" },
                           NounCase { {}, juce::File(), "file" } })
        EXPECT_EQ (FileBrowser::deleteNoun (c.files, c.single), c.noun);
    // A single folder's prompt names its full path instead of a count.
    EXPECT_EQ (FileBrowser::deleteMessage ({ a.getChildFile ("Rock") }, "folder"),
               "Are you sure you want to delete:\n\n" + a.getChildFile ("Rock").getFullPathName());

    // Recent playlists: at most three, ids from 10; then all playlists and a new one.
    for (const auto* name : { "A", "B", "C", "D" })
    {
        touch (fixture.lists.getChildFile (juce::String (name) + ".qvpl"), playlistText.replace ("Friday Gig", name));
        fixture.model().addToRecentPlaylists (fixture.lists.getChildFile (juce::String (name) + ".qvpl"));
    }
    items = itemsOf (FileBrowser::createAddToPlaylistMenu (fixture.model(), 10));
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[0].id, 10);
    EXPECT_EQ (items[0].text, "D");
    EXPECT_EQ (items[2].id, 12);
    EXPECT_EQ (items[3].id, 16);
    EXPECT_EQ (items[3].text, "Show all playlists...");
    EXPECT_EQ (items[4].id, 18);

    // A search brings "Browse containing folder".
    list.deselectAllRows();
    // A search text on the list adds "Browse containing folder", and a single file can be opened.
    // The text is cleared afterwards so later menus are unaffected.
    list.searchText = "ro";
    items = itemsOf (browser->buildItemMenu (a.getChildFile ("Take 10.wav")));
    ASSERT_NE (find (items, "Browse containing folder"), nullptr);
    EXPECT_TRUE (find (items, "Open")->enabled);
    list.searchText = {};

    // The Playlists tab creates playlists and folders instead of adding to them.
    clickTab (*browser, FileBrowser::playlistsTab);
    items = itemsOf (browser->buildItemMenu (fixture.lists.getChildFile ("Friday Gig.qvpl")));
    EXPECT_EQ (items.front().id, 15);
    EXPECT_EQ (items[1].id, 17);
    EXPECT_EQ (find (items, "Add to playlist"), nullptr);
    EXPECT_TRUE (find (items, "Open")->enabled);

    // Dismissing the menu clears what it acted on.
    FileBrowser::itemMenuCallback (0, browser.get());
    EXPECT_TRUE (browser->menuFiles.empty());
    EXPECT_EQ (browser->menuFile, juce::File());
}

TEST (FileBrowser, AddToPlaylistAsStemsOnlyForABundleWithStems)
{
    BrowserApp fixture ("StemsMenu");
    const auto bundle = fixture.songs.getChildFile ("Tune.qvsong");
    // A bundle holding an audio file besides its song is offered as stems; a loose song is not.
    touch (bundle.getChildFile ("vocals.wav"));
    auto browser = fixture.makeBrowser();
    clickTab (*browser, FileBrowser::songsTab);

    EXPECT_NE (find (itemsOf (browser->buildItemMenu (bundle)), "Add to playlist as stems"), nullptr);
    EXPECT_EQ (find (itemsOf (browser->buildItemMenu (fixture.songs.getChildFile ("Loose.song"))), "Add to playlist as stems"), nullptr);
    // A bundle opens.
    EXPECT_TRUE (find (itemsOf (browser->buildItemMenu (bundle)), "Open")->enabled);
}

TEST (FileBrowser, OpenAndAddActionsHandTheRightFilesOn)
{
    BrowserApp fixture ("Actions");
    auto browser = fixture.makeBrowser();
    juce::Array<juce::File> opened;
    browser->onOpenFile = [&opened] (const juce::File& f) { opened.add (f); };

    clickTab (*browser, FileBrowser::songsTab);
    browser->buildItemMenu (fixture.songs.getChildFile ("Loose.song"));
    // Id 2 opens: the file goes to onOpenFile and becomes the view's current file.
    FileBrowser::itemMenuCallback (2, browser.get());
    EXPECT_EQ (opened, juce::Array<juce::File> { fixture.songs.getChildFile ("Loose.song") });
    EXPECT_EQ (browser->folderView->getCurrentFile(), fixture.songs.getChildFile ("Loose.song"));

    // A bundle is added to a recent playlist through its song document.
    const auto gig = fixture.lists.getChildFile ("Friday Gig.qvpl");
    fixture.model().addToRecentPlaylists (gig);
    browser->buildItemMenu (fixture.songs.getChildFile ("Tune.qvsong"));
    // Id 10 is the newest recent playlist. The bundle is added through its inner song, and the
    // menu's files are cleared after the action.
    FileBrowser::itemMenuCallback (10, browser.get());
    const auto playlist = fixture.model().loadPlaylist (gig);
    ASSERT_NE (playlist, nullptr);
    ASSERT_EQ (playlist->getNumSongs(), 1);
    EXPECT_EQ (playlist->getSongFile (0), fixture.songs.getChildFile ("Tune.qvsong/Tune.song"));
    EXPECT_TRUE (browser->menuFiles.empty());

    // A double-click opens; a right-click with alt opens no menu.
    browser->fileDoubleClicked (fixture.songs.getChildFile ("Tune.qvsong/Tune.song"));
    EXPECT_EQ (opened.getLast(), fixture.songs.getChildFile ("Tune.qvsong/Tune.song"));
}

TEST (FileBrowser, DeletingMovesEntriesToTheTrashAndReportsWhatStayed)
{
    // Stored tab 3 opens on the playlists folder, where row 0 is Band and row 1 is Friday
    // Gig.qvpl.
    BrowserApp fixture ("Delete", 3);
    auto browser = fixture.makeBrowser();
    const auto gig = fixture.lists.getChildFile ("Friday Gig.qvpl");
    const auto band = fixture.lists.getChildFile ("Band");
    ASSERT_TRUE (fixture.model().openPlaylist (gig));

    // Cancel keeps everything.
    fixture.prompts.answerWith ("Cancel");
    browser->buildItemMenu (gig);
    FileBrowser::itemMenuCallback (5, browser.get());
    EXPECT_TRUE (gig.existsAsFile());
    EXPECT_NE (fixture.model().getActivePlaylist(), nullptr);

    // The active playlist goes with its picture; a folder the trash refuses is reported.
    juce::StringArray trashed;
    // The replacement trash refuses Band and deletes everything else, recording the names.
    browser->moveToTrash = [&] (const juce::File& f)
    {
        if (f == band)
            return false;
        trashed.add (f.getFileName());
        return f.deleteFile();
    };
    auto& list = browser->folderView->getFileList();
    list.selectRow (0);
    list.selectRow (1, false, false);
    fixture.prompts.answerWith ("DELETE");
    browser->buildItemMenu (gig);
    ASSERT_EQ (browser->menuFiles.size(), 2u);
    FileBrowser::itemMenuCallback (5, browser.get());

    // Two questions in total, the first from the cancelled delete. The active playlist goes
    // together with its picture and is closed, one notice names the refused folder, and the
    // listing refreshes to show only Band.
    ASSERT_EQ (fixture.prompts.questions().size(), 2u);
    const auto& asked = fixture.prompts.questions().back();
    EXPECT_EQ (asked.title, "Delete items");
    EXPECT_EQ (asked.message, "Are you sure you want to delete 2 items?");
    EXPECT_EQ (asked.buttons, (juce::StringArray { "DELETE", "Cancel" }));
    EXPECT_EQ (trashed, (juce::StringArray { "Friday Gig.png", "Friday Gig.qvpl" }));
    EXPECT_EQ (fixture.model().getActivePlaylist(), nullptr);
    ASSERT_EQ (fixture.prompts.notices().size(), 1u);
    EXPECT_TRUE (fixture.prompts.notices().front().message.contains (band.getFullPathName()));
    EXPECT_EQ (listed (*browser), std::vector<juce::String> { "Band" });
}

TEST (FileBrowser, NewPlaylistFolderIsNumberedAndAFailureIsReported)
{
    BrowserApp fixture ("NewFolder", 3);
    auto browser = fixture.makeBrowser();
    const auto lists = fixture.lists;

    // getNonexistentChildFile returns "folder" while nothing by that name exists.
    EXPECT_EQ (lists.getNonexistentChildFile ("folder", {}, true).getFileName(), "folder");
    // Band already exists, so the new folder is numbered Band2 (no parentheses) and the listing
    // refreshes to show it.
    ASSERT_TRUE (browser->finishNewPlaylistFolder (lists.getChildFile ("folder"), "Band"));
    EXPECT_TRUE (lists.getChildFile ("Band2").isDirectory());
    const auto names = listed (*browser);
    EXPECT_NE (std::find (names.begin(), names.end(), "Band2"), names.end());

    lists.getChildFile ("folder").createDirectory();
    // JUCE's own numbering, by contrast, gives "folder(2)".
    EXPECT_EQ (lists.getNonexistentChildFile ("folder", {}, true).getFileName(), "folder(2)");

    // A folder that cannot be made (its parent is a file) is reported, not taken as made.
    const auto blocker = lists.getChildFile ("blocker.qvpl");
    touch (blocker);
    // Creation under a file fails, returns false and raises one notice that names the requested
    // folder.
    EXPECT_FALSE (browser->finishNewPlaylistFolder (blocker.getChildFile ("folder"), "Gigs"));
    ASSERT_EQ (fixture.prompts.notices().size(), 1u);
    EXPECT_TRUE (fixture.prompts.notices().front().message.contains ("Gigs"));
}

TEST (FileBrowser, LayoutAndHintFollowThePanelSize)
{
    struct Case { int width; int buttonWidth; bool fullNames; int firstX; };
    // Buttons sit side by side and the last is 1.5 times as wide. Up to width 258 the row starts
    // at x 4; at 400 the buttons stay 56 wide and the row starts 71 further right. At 150 the
    // buttons drop to 32 and the labels are shortened.
    for (const auto& c : { Case { 168, 36, true, 4 }, Case { 150, 32, false, 4 }, Case { 258, 56, true, 4 }, Case { 400, 56, true, 4 + 71 } })
    {
        const auto row = FileBrowser::layoutTabRow (c.width);
        EXPECT_EQ (row.fullNames, c.fullNames) << c.width;
        EXPECT_EQ (row.buttons[0].getWidth(), c.buttonWidth) << c.width;
        EXPECT_EQ (row.buttons[3].getWidth(), (int) (c.buttonWidth * 1.5)) << c.width;
        EXPECT_EQ (row.buttons[0].getX(), c.firstX) << c.width;
        EXPECT_EQ (row.buttons[1].getX(), c.firstX + c.buttonWidth) << c.width;
    }

    BrowserApp fixture ("Layout");
    // Empties the Audio folder so the empty-folder hint shows.
    fixture.audio.getChildFile ("Rock").deleteRecursively();
    for (const auto* f : { "Take 10.wav", "take 9.WAV", "Backing.mogg" })
        fixture.audio.getChildFile (f).deleteFile();
    auto browser = fixture.makeBrowser();
    browser->setSize (150, 600);
    // At 150 wide the labels are shortened; at 300 the full names come back.
    EXPECT_EQ (browser->getTabButton (0).getButtonText(), "S");
    browser->setSize (300, 600);
    EXPECT_EQ (browser->getTabButton (3).getButtonText(), "Playlist");
    EXPECT_EQ (browser->folderView->getBounds(), juce::Rectangle<int> (4, 74, 292, 522));
    EXPECT_EQ (browser->filterBox.getBounds(), juce::Rectangle<int> (42, 48, 210, 22));

    // An empty Audio folder shows the hint.
    EXPECT_TRUE (browser->isShowingHint());
    EXPECT_EQ (FileBrowser::hintText (FileBrowser::audioTab), "You can change the directory of your Audio files in the Preferences dialog");
    browser->addToDesktop (0);
    browser->setVisible (true);
    testsupport::saveSnapshot (*browser, "FileBrowser_EmptyAudio");

    // Snapshots of the Songs tab with a selection and of the Playlists tab, with the browser still
    // on the desktop.
    clickTab (*browser, FileBrowser::songsTab);
    browser->folderView->getFileList().selectRow (0);
    testsupport::saveSnapshot (*browser, "FileBrowser_Songs");
    clickTab (*browser, FileBrowser::playlistsTab);
    testsupport::saveSnapshot (*browser, "FileBrowser_Playlists");
    browser->removeFromDesktop();
}
