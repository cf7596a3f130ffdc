/*
 * Exercises the playlist panel and its menu helpers against a real playlists model that reads and
 * writes files on disk. Most tests build a Panel: five songs A..E in a fresh folder, a playlist
 * file that lists them, the model opened on that file with a recording opener and a stopped
 * transport, and a component tall enough for every row. Checks compare three things: the row trees
 * the list shows, the song order in the playlist file, and how many change notifications the
 * playlist sent. Together these show that each edit reaches both the UI data and the disk. Menu
 * checks read the built menu back by entry text.
 */
#include "playlists/PlaylistComponent.h"

#include "models/TransportModel.h"
#include "playlists/PlaylistMenuHelpers.h"
#include "ui/look/AppLookAndFeel.h"

#include "PlaylistFixture.h"
#include "audio/AudioAppFixture.h"

#include <gtest/gtest.h>

using playlisttest::FakeOpener;
using playlisttest::PlaylistFolders;

namespace
{
/** Counts the playlist's changes, one per write of a list edit. */
struct ChangeCounter : Playlist::Listener
{
    // Both arguments are ignored; tests compare only the running total with the number of rows an
    // edit touched.
    void playlistChanged (int, int) override { ++changes; }
    int changes = 0;
};

/** The panel on an active playlist of five songs A..E. */
struct Panel
{
    explicit Panel (const juce::String& name) : folders (name)
    {
        // The look and feel is installed before the component exists, and the destructor clears it
        // only after the panel is destroyed, so the panel never outlives the look it draws with.
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        // The Name header supplies the text "Friday" that the recent-playlists menu test looks up.
        juce::String text ("# Quavero Playlist v1.00\r\n# Name=Friday\r\n# Description=Five songs\r\n");
        for (const auto* id : { "A", "B", "C", "D", "E" })
        {
            folders.writeSong (id, {}, juce::String ("Song ") + id);
            // Each song line is the relative path "<id>.qvsong/<id>.song", which songsInFile later
            // reads back by its ".song" ending.
            text << id << ".qvsong/" << id << ".song\r\n";
        }
        playlistFile = folders.writePlaylist ("Friday.qvpl", text);

        folders.model.setTransportModel (&transport);
        folders.model.setSongOpener (&opener);
        transport.playState = TransportModel::PlayState::Stopped;
        EXPECT_TRUE (folders.model.openPlaylist (playlistFile));

        panel = std::make_unique<PlaylistComponent> (folders.model, &transport);
        // Height 418: a 90 header band, a 22 toolbar and five 60-pixel rows, plus 6 for margins.
        // By the layout rule checked below, the list gets 418 - 116 = 302 pixels.
        panel->setBounds (0, 0, 420, 90 + 22 + 5 * 60 + 6);
        // The listener is attached only after the playlist is opened and the panel is built, so
        // the counter starts at zero for each test's own edits.
        playlist()->addListener (&counter);
    }

    ~Panel()
    {
        // The listener is detached and the panel destroyed while the model and the look and feel
        // still exist.
        playlist()->removeListener (&counter);
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    std::shared_ptr<Playlist> playlist() const { return folders.model.getActivePlaylist(); }
    PlaylistExtListboxData& data() { return panel->getListData(); }

    /** The song names in the playlist file, in its order. */
    juce::String songsInFile() const
    {
        juce::StringArray names;
        // Header lines start with "#" and are dropped by the ".song" filter. Each song line gives
        // its bare file name, so "A.qvsong/A.song" yields "A". Names are joined with no separator,
        // so the full list reads "ABCDE".
        for (const auto& line : juce::StringArray::fromLines (playlistFile.loadFileAsString()))
            if (line.endsWith (".song"))
                names.add (juce::File::createFileWithoutCheckingPath (line).getFileNameWithoutExtension());
        return names.joinIntoString ("");
    }

    juce::String rows()
    {
        juce::String names;
        // Each row's "uid" property is treated as a path and reduced to its bare file name, giving
        // the same letter form as songsInFile.
        for (const auto& row : data().m_rows)
            names << juce::File (row.getProperty ("uid").toString()).getFileNameWithoutExtension();
        return names;
    }

    static juce::SparseSet<int> rowsOf (std::initializer_list<int> indexes)
    {
        // Each index becomes the one-element range [i, i+1). SparseSet merges neighbours, so {1,
        // 2, 3} is held as [1, 4) and compares equal to a list selection of those rows.
        juce::SparseSet<int> set;
        for (auto i : indexes)
            set.addRange ({ i, i + 1 });
        return set;
    }

    AppLookAndFeel lnf;
    PlaylistFolders folders;
    TransportModel transport;
    FakeOpener opener;
    juce::File playlistFile;
    // The panel holds references into the model and the transport, so it is declared after them
    // and destroyed before them.
    std::unique_ptr<PlaylistComponent> panel;
    ChangeCounter counter;
};

/** The menu's entries by text: enabled or not. */
std::map<juce::String, bool> entriesOf (const juce::PopupMenu& menu)
{
    std::map<juce::String, bool> entries;
    // The iterator searches submenus too (second argument true), so entries inside "Add to
    // playlist" are included. If two entries share a text, the later one wins.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (! it.getItem().isSeparator)
            entries[it.getItem().text] = it.getItem().isEnabled;
    return entries;
}
} // namespace

TEST (PlaylistComponent, MenuEntriesFollowTheSelection)
{
    Panel p ("MenuEntries");

    juce::PopupMenu one;
    p.data().addPopupMenuItems (one, Panel::rowsOf ({ 1 }));
    auto entries = entriesOf (one);
    for (const auto* text : { "Open Song", "Play Song", "Remove Song from Playlist", "Show song in Finder",
                              "Show audio in Finder", "Add to playlist", "Create new playlist..." })
        EXPECT_TRUE (entries[text]) << text;
    // operator[] yields false for an entry that is absent, so this check passes whether the entry
    // is disabled or missing.
    EXPECT_FALSE (entries["Add Loaded Song to Playlist"]); // nothing is open

    juce::PopupMenu two;
    // Giving the opener an open file lets the model see a loaded song, which enables the
    // add-loaded entry.
    p.opener.open = p.playlist()->getSongFile (0);
    p.data().addPopupMenuItems (two, Panel::rowsOf ({ 2, 3 }));
    entries = entriesOf (two);
    for (const auto* text : { "Open Song", "Play Song", "Show song in Finder", "Show audio in Finder" })
        EXPECT_FALSE (entries[text]) << text;
    // count() is used here because operator[] would insert the entry and hide its absence.
    EXPECT_EQ (entries.count ("Remove Song from Playlist"), 0u);
    EXPECT_TRUE (entries["Remove Songs from Playlist"]);
    EXPECT_TRUE (entries["Add Loaded Song to Playlist"]);

    juce::PopupMenu none;
    // With an empty selection, the song entries must be disabled or absent.
    p.data().addPopupMenuItems (none, {});
    entries = entriesOf (none);
    EXPECT_FALSE (entries["Remove Song from Playlist"]);
    EXPECT_FALSE (entries["Add to playlist"]);
}

TEST (PlaylistComponent, RecentPlaylistEntriesNeverTakeTheFixedIds)
{
    Panel p ("RecentIds");
    const auto other = p.folders.writePlaylist ("Other.qvpl", "# Quavero Playlist v1.00\r\n# Name=Other\r\n");
    // Other is added first and Friday second, so both appear among the recent playlists in the
    // menu.
    p.folders.model.addToRecentPlaylists (other);
    p.folders.model.addToRecentPlaylists (p.playlistFile);

    juce::PopupMenu menu;
    p.data().addPopupMenuItems (menu, Panel::rowsOf ({ 0 }));
    std::map<juce::String, int> ids;
    // Entry texts map to their item ids, so the recent entries can be checked against the fixed
    // ids and then chosen by name.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        ids[it.getItem().text] = it.getItem().itemID;

    EXPECT_EQ (ids["Add to other playlist..."], PlaylistExtListboxData::otherPlaylistId);
    EXPECT_EQ (ids["Create new playlist..."], PlaylistExtListboxData::newPlaylistId);
    EXPECT_GE (ids["Friday"], PlaylistExtListboxData::firstRecentPlaylistId);

    // The list's own playlist does nothing; another gets the song, saved once.
    EXPECT_FALSE (p.data().handlePopupMenuResult (ids["Friday"], Panel::rowsOf ({ 0 })));
    EXPECT_EQ (p.songsInFile(), "ABCDE");
    EXPECT_FALSE (p.data().handlePopupMenuResult (ids["Other"], Panel::rowsOf ({ 0 })));
    EXPECT_EQ (p.folders.model.loadPlaylist (other)->getNumSongs(), 1);
    EXPECT_TRUE (other.loadFileAsString().contains ("A.song"));
}

TEST (PlaylistComponent, ListEditsAreWrittenRowByRowWithoutARebuild)
{
    Panel p ("WriteBack");
    // juce::ValueTree equality compares the shared underlying object, so this handle later shows
    // whether row E is still the same tree rather than a rebuilt copy.
    const auto kept = p.data().m_rows.getChild (4);

    // Removing three rows through the menu: three writes, and the remaining rows are the same trees.
    EXPECT_TRUE (p.data().handlePopupMenuResult (PlaylistExtListboxData::removeSongsId, Panel::rowsOf ({ 1, 2, 3 })));
    EXPECT_EQ (p.counter.changes, 3);
    EXPECT_EQ (p.songsInFile(), "AE");
    EXPECT_EQ (p.rows(), "AE");
    EXPECT_EQ (p.data().m_rows.getChild (1), kept);

    // One undo brings all three back, written once each.
    p.data().m_undoManager.undo();
    EXPECT_EQ (p.counter.changes, 6);
    EXPECT_EQ (p.songsInFile(), "ABCDE");
    EXPECT_EQ (p.data().m_rows.getChild (4), kept);

    // Dragging two rows moves them in one transaction; undo moves both back.
    p.data().m_undoManager.beginNewTransaction();
    p.data().m_rows.moveChild (0, 4, &p.data().m_undoManager);
    p.data().m_rows.moveChild (0, 4, &p.data().m_undoManager);
    EXPECT_EQ (p.songsInFile(), "CDEAB");
    EXPECT_EQ (p.counter.changes, 8);
    p.data().m_undoManager.undo();
    EXPECT_EQ (p.songsInFile(), "ABCDE");
    EXPECT_EQ (p.rows(), "ABCDE");
    EXPECT_EQ (p.counter.changes, 10);
}

TEST (PlaylistComponent, SongsAddedFromOutsideRebuildTheRowsAndSelectTheNewOne)
{
    Panel p ("OutsideAdd");
    const auto song = p.folders.writeSong ("F", {}, "Song F");
    // This add bypasses the panel, so the panel must pick up the playlist change itself, rebuild
    // its rows and select the new row, index 5.
    PlaylistMenuHelpers::addFileToPlaylist (song, p.playlist(), false, true);

    EXPECT_EQ (p.rows(), "ABCDEF");
    EXPECT_EQ (p.songsInFile(), "ABCDEF");
    EXPECT_EQ (p.panel->getList().getSelectedRows(), Panel::rowsOf ({ 5 }));
}

TEST (PlaylistComponent, ToolbarFollowsRandomAndAdvanceAndCurrentSongIsSelected)
{
    Panel p ("Toolbar");
    auto& bar = p.panel->getToolbar();
    EXPECT_TRUE (bar.m_previousButton.isVisible());
    // With random playback off, previous is shown and random-next is hidden. The toggle texts read
    // Off.
    EXPECT_FALSE (bar.m_randomNextButton.isVisible());
    EXPECT_EQ (bar.m_randomButton.getButtonText(), "Random: Off");
    EXPECT_EQ (bar.m_advanceButton.getButtonText(), "Advance: Off");

    // Turning random on swaps the buttons: previous and next are hidden, random-next is shown, and
    // the random toggle turns on.
    p.folders.model.setRandomPlayback (true);
    EXPECT_FALSE (bar.m_previousButton.isVisible());
    EXPECT_FALSE (bar.m_nextButton.isVisible());
    EXPECT_TRUE (bar.m_randomNextButton.isVisible());
    EXPECT_EQ (bar.m_randomButton.getButtonText(), "Random: On");
    EXPECT_TRUE (bar.m_randomButton.getToggleState());

    p.folders.model.setRandomPlayback (false);
    EXPECT_TRUE (bar.m_previousButton.isVisible());
    EXPECT_FALSE (bar.m_randomNextButton.isVisible());

    // juce::Button::triggerClick delivers the click through the message loop, so messages are
    // pumped before the model's auto-advance flag is checked.
    bar.m_advanceButton.triggerClick();
    testsupport::pumpMessagesFor (20);
    EXPECT_TRUE (p.folders.model.isAutoAdvance());
    EXPECT_EQ (bar.m_advanceButton.getButtonText(), "Advance: On");

    // Playing a song marks and selects its row.
    ASSERT_TRUE (p.folders.model.loadSongAt (2, true, true));
    EXPECT_EQ (p.panel->getCurrentSongRow(), 2);
    EXPECT_EQ (p.panel->getList().getSelectedRows(), Panel::rowsOf ({ 2 }));
    p.folders.model.setAutoAdvance (false);
}

TEST (PlaylistComponent, DoubleClickOpensAndPlaySongStarts)
{
    Panel p ("OpenPlay");
    // Loading without play records the bare name "B". The menu's play action then records "D
    // play", moves the current-song mark to row 3 and leaves the selection empty.
    p.data().openSongAtRow (1, false);
    EXPECT_EQ (p.opener.opened.joinIntoString (","), "B");

    EXPECT_FALSE (p.data().handlePopupMenuResult (PlaylistExtListboxData::playSongId, Panel::rowsOf ({ 3 })));
    EXPECT_EQ (p.opener.opened.joinIntoString (","), "B,D play");
    EXPECT_EQ (p.panel->getCurrentSongRow(), 3);
    EXPECT_TRUE (p.panel->getList().getSelectedRows().isEmpty());

    // The open song is not opened again.
    p.data().openSongAtRow (3, true);
    EXPECT_EQ (p.opener.opened.size(), 2);
    EXPECT_EQ (p.panel->getCurrentSongRow(), 3);
}

TEST (PlaylistComponent, LayoutGivesALowPanelToTheHeader)
{
    Panel p ("Layout");
    struct Case { int h; int toolbarY, toolbarH, listY, listH; };
    // For width 300, the header is min(h, 90) - 4 tall. The toolbar sits at x 4, width 292, from y
    // min(h, 90), clipped by the space left. The list starts 2 below the toolbar at x 2, width
    // 296, and leaves 2 below. At h 400: toolbar 90..112, list 114 with 400 - 114 - 2 = 284. At h
    // 100: toolbar height 10, list at 102 with height 0. At h 80: toolbar height 0, list at 82.
    for (const auto& c : { Case { 400, 90, 22, 114, 284 }, Case { 100, 90, 10, 102, 0 }, Case { 80, 80, 0, 82, 0 } })
    {
        p.panel->setSize (300, c.h);
        EXPECT_EQ (p.panel->getHeader().getHeight(), std::min (c.h, 90) - 4) << c.h;
        EXPECT_EQ (p.panel->getToolbar().getBounds(), juce::Rectangle<int> (4, c.toolbarY, 292, c.toolbarH)) << c.h;
        EXPECT_EQ (p.panel->getListHost().getBounds(), juce::Rectangle<int> (2, c.listY, 296, c.listH)) << c.h;
    }
}

TEST (PlaylistComponent, NewPlaylistsAreProposedNumberedAndOnlyActiveWhenWritten)
{
    Panel p ("NewPlaylist");
    const auto folder = p.folders.lists.getChildFile ("Sets");
    folder.createDirectory();

    // In an empty folder, the proposal is the plain "playlist.qvpl". Once that file exists, the
    // next proposal is numbered "playlist(2).qvpl".
    const auto first = PlaylistMenuHelpers::proposeNewPlaylistFile (p.folders.lists, folder);
    EXPECT_EQ (first, folder.getChildFile ("playlist.qvpl"));
    // Finishing the new playlist writes it with song A and makes it the active playlist. The panel
    // follows the model to the new playlist.
    ASSERT_TRUE (PlaylistMenuHelpers::finishNewPlaylist (p.folders.model, first, "playlist", "", { p.playlist()->getSongFile (0) }, true));
    EXPECT_EQ (p.folders.model.getActivePlaylist()->getPlaylistFile(), first);
    EXPECT_EQ (p.folders.model.getActivePlaylist()->getNumSongs(), 1);
    EXPECT_EQ (p.panel->getPlaylist(), p.folders.model.getActivePlaylist());

    EXPECT_EQ (PlaylistMenuHelpers::proposeNewPlaylistFile (p.folders.lists, folder).getFileName(), "playlist(2).qvpl");
    // A file proposes beside it; a missing folder falls back (and is made).
    EXPECT_EQ (PlaylistMenuHelpers::proposeNewPlaylistFile (p.folders.lists, first).getFullPathName(), folder.getChildFile ("playlist(2).qvpl").getFullPathName());
    const auto fallback = p.folders.root.getChildFile ("Fallback");
    EXPECT_EQ (PlaylistMenuHelpers::proposeNewPlaylistFile (fallback, p.folders.root.getChildFile ("Gone")),
               fallback.getChildFile ("playlist.qvpl"));
    EXPECT_TRUE (fallback.isDirectory());

    // A playlist that cannot be written is neither activated nor given songs.
    const auto blocker = p.folders.root.getChildFile ("Blocker");
    // A plain file where a folder should be means the new playlist cannot be written.
    blocker.replaceWithText ("a file, not a folder");
    const auto active = p.folders.model.getActivePlaylist();
    p.folders.prompts.answerWith ("OK");
    EXPECT_FALSE (PlaylistMenuHelpers::finishNewPlaylist (p.folders.model, blocker.getChildFile ("playlist.qvpl"), "Mine", "",
                                                          { p.playlist()->getSongFile (0) }, true));
    EXPECT_EQ (p.folders.model.getActivePlaylist(), active);
    // The failure prompt is asynchronous, so messages are pumped before checking that exactly one
    // question was asked.
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (p.folders.prompts.questions().size(), 1u);
}

TEST (PlaylistComponent, FoldersAreAddedOnlyWhenConfirmed)
{
    const auto folder = testsupport::freshOutputFolder ("PlaylistConfirm");
    const auto dir = folder.getChildFile ("Dir"), file = folder.getChildFile ("x.song");
    dir.createDirectory();
    file.replaceWithText ("<SongData/>");

    ScriptedPromptService prompts;
    // A list of plain files, or the second argument set to true, returns true without asking
    // anything.
    EXPECT_TRUE (PlaylistMenuHelpers::confirmAddingFolders ({ file }, false, &prompts));
    EXPECT_TRUE (PlaylistMenuHelpers::confirmAddingFolders ({ dir }, true, &prompts));
    EXPECT_TRUE (prompts.questions().empty());

    struct Case { std::vector<juce::File> files; const char* answer; bool result; const char* text; };
    // The question text depends on the mix of items: one folder, folders mixed with files, or
    // several folders. The scripted answer decides the result: "Yes" gives true and "No" gives
    // false. The title is the same in every case.
    const Case cases[] = {
        { { dir }, "Yes", true, "Are you sure you want to add ALL songs in this FOLDER to the playlist?" },
        { { dir, file }, "No", false, "Are you sure you want to add the selected files and ALL songs from the selected folders to the playlist?" },
        { { dir, dir }, "Yes", true, "Are you sure you want to add ALL songs from the selected folders to the playlist?" },
    };
    for (const auto& c : cases)
    {
        prompts.answerWith (c.answer);
        EXPECT_EQ (PlaylistMenuHelpers::confirmAddingFolders (c.files, false, &prompts), c.result) << c.text;
        EXPECT_EQ (prompts.questions().back().message, c.text);
        EXPECT_EQ (prompts.questions().back().title, "Add to Playlist");
    }
}

TEST (PlaylistComponent, FoldersAddSongsAndMakeSongsForBareAudio)
{
    audiotest::AudioApp app ("PlaylistAddFolder");
    PlaylistFolders folders ("AddFolder");
    const auto root = folders.root;
    // The song and audio folders are set on the app's settings; the made songs below are checked
    // under the song folder.
    app.app->m_settings->m_appSettings.setProperty (IDs::SongDir, folders.songs.getFullPathName(), nullptr);
    app.app->m_settings->m_appSettings.setProperty (IDs::AudioDir, root.getChildFile ("Audio").getFullPathName(), nullptr);

    const auto tree = root.getChildFile ("Audio/Tree");
    tree.getChildFile ("Deep").createDirectory();
    // The tree holds a bare audio file two levels deep, a text file, and a copy of an existing
    // song file.
    testsupport::writeSineWav (tree.getChildFile ("Deep/Tone.wav"), 440.0, 0.1);
    tree.getChildFile ("notes.txt").replaceWithText ("not a song");
    const auto song = folders.writeSong ("Kept");
    song.copyFileTo (tree.getChildFile ("Kept.song"));

    const auto file = folders.writePlaylist ("Mine.qvpl", "# Quavero Playlist v1.00\r\n# Name=Mine\r\n");
    const auto playlist = folders.model.loadPlaylist (file);
    ASSERT_NE (playlist, nullptr);

    // Song files only: the audio is passed over.
    PlaylistMenuHelpers::addFileToPlaylist (tree, playlist, false, true);
    ASSERT_EQ (playlist->getNumSongs(), 1);

    // With the last argument false, the audio also gets a song, made at the same relative path
    // under the song folder: Audio/Tree/Deep/Tone.wav becomes Songs/Tree/Deep/Tone.song. The count
    // grows from one to three, and the playlist file on disk names the new song.
    PlaylistMenuHelpers::addFileToPlaylist (tree, playlist, false, false);
    ASSERT_EQ (playlist->getNumSongs(), 3);
    const auto made = folders.songs.getChildFile ("Tree/Deep/Tone.song");
    EXPECT_TRUE (made.existsAsFile());
    EXPECT_GE (playlist->indexOfSongFile (made), 0);
    EXPECT_TRUE (file.loadFileAsString().contains ("Tone.song"));

    // A song that cannot be written is not added.
    const auto blocker = root.getChildFile ("Blocked");
    blocker.replaceWithText ("a file where the songs folder should be");
    // The song folder now lies under a plain file, so no song can be made for Other.wav and the
    // count stays at three.
    app.app->m_settings->m_appSettings.setProperty (IDs::SongDir, blocker.getChildFile ("songs").getFullPathName(), nullptr);
    const auto other = testsupport::writeSineWav (root.getChildFile ("Audio/Other.wav"), 440.0, 0.1);
    PlaylistMenuHelpers::addFileToPlaylist (other, playlist, false, false);
    EXPECT_EQ (playlist->getNumSongs(), 3);

    // Missing files and unreadable ones are skipped.
    PlaylistMenuHelpers::addFileToPlaylist (root.getChildFile ("Gone.song"), playlist, false, false);
    PlaylistMenuHelpers::addFileToPlaylist (tree.getChildFile ("notes.txt"), playlist, false, false);
    EXPECT_EQ (playlist->getNumSongs(), 3);
}

TEST (PlaylistComponent, Snapshot)
{
    Panel p ("Snapshot");
    // The panel is put on the desktop and made visible so the snapshot renders it, with row 1
    // loaded as the current song.
    p.panel->addToDesktop (0);
    p.panel->setVisible (true);
    p.folders.model.loadSongAt (1, true, true);
    testsupport::pumpMessagesFor (100);
    testsupport::saveSnapshot (*p.panel, "PlaylistComponent_Panel");

    // The second snapshot shows random playback and auto-advance on at 300 by 200. Both flags are
    // reset afterwards.
    p.folders.model.setRandomPlayback (true);
    p.folders.model.setAutoAdvance (true);
    p.panel->setSize (300, 200);
    testsupport::pumpMessagesFor (50);
    testsupport::saveSnapshot (*p.panel, "PlaylistComponent_RandomNarrow");
    p.folders.model.setRandomPlayback (false);
    p.folders.model.setAutoAdvance (false);
}
