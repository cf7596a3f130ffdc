/*
 * Tests how PlaylistsDataModel reads track info once and caches it, stores and announces its
 * playback options, opens and remembers playlists, and steps through songs through a song opener
 * and a transport model. Each fixture gets a PlaylistFolders that supplies the model, its settings
 * and its folders. FakeOpener records each song it opens as the song's name, with " play" appended
 * when it is asked to play. The Recorder logs the listener callbacks as short texts, so one string
 * comparison checks both the order of events and what each one carried. The Playback tests give
 * the model its transport and opener before any playlist is opened. The last tests wire the model
 * into a running app.
 */
#include "playlists/PlaylistsDataModel.h"

#include "audio/AudioAppFixture.h"
#include "audio/AudioTestFiles.h"
#include "models/Identifiers.h"
#include "playlists/PlaylistFixture.h"
#include "app/PlaylistSongOpener.h"
#include "models/TransportModel.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Two askers of the same path must share one read and one cached record, which is filled in place
// once the reader finishes.
TEST (PlaylistsDataModel, AsksTheReaderOnceAndServesTheAnswerFromItsCache)
{
    const auto file = audiotest::writeToneWav (testsupport::freshOutputFolder ("PlaylistsInfo").getChildFile ("Track.wav"), 4410, 44100.0, 1, 16);
    // The reader reads on this thread. The model lives in the inner block, so the model and its
    // reader are destroyed before the thread is stopped.
    juce::TimeSliceThread thread ("tslice");
    thread.startThread();
    {
        PlaylistsDataModel playlists;
        playlists.setTrackInfoReader (std::make_unique<MusicTrackInfoReader> (thread));

        int answers = 0;
        std::shared_ptr<MusicTrackInfo> answered;
        // Both askers use this one callback, so answers counts calls from both, and answered keeps
        // the last record handed out.
        const auto callback = [&] (std::shared_ptr<MusicTrackInfo> info) { ++answers; answered = info; };

        const auto path = file.getFullPathName();
        // The first ask returns the record at once, before any read; an empty tags.path marks it
        // as not yet read.
        const auto record = playlists.getSongInfo (path, "", "", "", callback);
        ASSERT_NE (record, nullptr);
        EXPECT_TRUE (record->tags.path.isEmpty()) << "not read yet";

        // A second asker gets the same record at once, read or not, with the song's own texts in it.
        EXPECT_EQ (playlists.getSongInfo (path, "My Title", "", "Me", callback), record);
        // The second asker is answered at once with the cached record, while the first is still
        // waiting for the read.
        EXPECT_EQ (answers, 1);
        EXPECT_EQ (answered, record);

        // The finished read is delivered on the message thread. The extra pump then proves no
        // third answer follows, so the reader was asked only once.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return answers == 2; }));
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (answers, 2);
        EXPECT_EQ (answered, record) << "the cached record is updated in place";
        EXPECT_EQ (record->tags.path, path);
        // The title and artist given by the second ask replace what the file's tags say.
        EXPECT_EQ (record->tags.title, "My Title") << "the song's own texts win over the tags";
        EXPECT_EQ (record->tags.artist, "Me");
        EXPECT_GT (record->tags.sampleRate, 0.0f);

        // A path that does not exist yields no record and never calls back.
        EXPECT_EQ (playlists.getSongInfo ("/no/such/file.wav", "", "", "", callback), nullptr);
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (answers, 2);
    }
    thread.stopThread (2000);
}

TEST (PlaylistsDataModel, WritesItsPlaybackOptionsToTheSettings)
{
    playlisttest::PlaylistFolders folders ("Options");
    auto& playlists = folders.model;
    const auto& settings = folders.settings->m_appSettings;

    // Only the option callbacks are logged here; each entry is the option's name followed by 1 or
    // 0.
    struct Recorder : PlaylistsDataModel::Listener
    {
        void randomPlaybackChanged (bool on) override { log.add ("random " + juce::String ((int) on)); }
        void autoAdvanceChanged (bool on) override { log.add ("advance " + juce::String ((int) on)); }
        juce::StringArray log;
    } recorder;
    playlists.addListener (&recorder);

    playlists.setRandomPlayback (true);
    // Setting the same value again is not announced, so the log holds a single "random 1".
    playlists.setRandomPlayback (true);
    playlists.setAutoAdvance (true);
    playlists.setAutoAdvance (false);
    playlists.removeListener (&recorder);

    EXPECT_EQ (recorder.log.joinIntoString (", "), "random 1, advance 1, advance 0");
    EXPECT_TRUE (playlists.isRandomPlayback());
    EXPECT_FALSE (playlists.isAutoAdvance());
    // The options persist in m_appSettings under the IDs keys, as well as in the model's getters.
    EXPECT_TRUE ((bool) settings[IDs::PLRandomize]);
    EXPECT_FALSE ((bool) settings[IDs::PLAutoAdvance]);
}

namespace
{
using playlisttest::FakeOpener;
using playlisttest::PlaylistFolders;
using PlayState = TransportModel::PlayState;


// Registers itself with the model on construction and unregisters on destruction, so it listens
// only while it is in scope.
struct Recorder : PlaylistsDataModel::Listener
{
    explicit Recorder (PlaylistsDataModel& m) : model (m) { model.addListener (this); }
    ~Recorder() override { model.removeListener (this); }

    void activePlaylistChanged (const std::shared_ptr<Playlist>& p) override
    {
        log.add ("active " + (p != nullptr ? p->getName() : juce::String ("none")));
    }

    // The index read back shows what a listener sees while it is told.
    void currentSongChanged (int index, bool play) override
    {
        // Reading getCurrentIndex inside the callback shows whether the model updated its index
        // before telling listeners, e.g. "song 1 @1".
        log.add ("song " + juce::String (index) + (play ? " play" : "") + " @" + juce::String (model.getCurrentIndex()));
    }

    void activePlaylistContentChanged() override { log.add ("content"); }

    // std::exchange empties the log as it is read, so each check sees only the events since the
    // previous take.
    juce::String take() { return std::exchange (log, {}).joinIntoString (", "); }

    PlaylistsDataModel& model;
    juce::StringArray log;
};

/** A playlist of songs A, B and C (C's bundle is given by the test), active, with a song loaded. */
struct Playback : ::testing::Test
{
    // Only A and B are written here. Each test writes C itself or leaves it out, so that it can
    // test a missing song file.
    Playback()
    {
        folders.writeSong ("A");
        folders.writeSong ("B");
        file = folders.writePlaylist ("abc.qvpl", "# Quavero Playlist v1.00\r\n# Name=ABC\r\n# Description=\r\n# Duration=0 mins 0 secs\r\n"
                                                  "A.qvsong/A.song\r\nB.qvsong/B.song\r\nC.qvsong/C.song\r\n");
        // A Stopped transport counts as having a loaded song; StepsThroughTheSongsInOrder shows
        // that NoSource blocks stepping.
        model.setTransportModel (&transport);
        model.setSongOpener (&opener);
        transport.playState = PlayState::Stopped;
    }

    // Each test's folders are named after the running test, so no two tests share files.
    PlaylistFolders folders { juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()) };
    PlaylistsDataModel& model = folders.model;
    TransportModel transport;
    FakeOpener opener;
    juce::File file;
};
} // namespace

TEST_F (Playback, OpeningPlaylistsActivatesThemOnceReadAndRemembersTheActiveOne)
{
    folders.writeSong ("C");
    Recorder recorder (model);
    // The model keeps the active playlist's full path in the properties file under
    // "ActivePlaylist".
    const auto activePath = [this] { return folders.settings->m_propertiesFile->getValue ("ActivePlaylist"); };

    ASSERT_TRUE (model.openPlaylist (file));
    const auto playlist = model.getActivePlaylist();
    // Opening a playlist announces it as active, with no current song (-1).
    EXPECT_EQ (recorder.take(), "active ABC, song -1 @-1");
    EXPECT_EQ (activePath(), file.getFullPathName());

    // Read once per run: later changes on disk are not seen.
    file.replaceWithText ("# Quavero Playlist v1.00\r\n# Name=Changed\r\n");
    // loadPlaylist returns the object already read for this path, so the new file text is ignored.
    EXPECT_EQ (model.loadPlaylist (file), playlist);

    // A file that is not a playlist clears the active one.
    EXPECT_FALSE (model.openPlaylist (folders.writePlaylist ("bad.qvpl", "Not a playlist\r\n")));
    EXPECT_EQ (model.getActivePlaylist(), nullptr);
    EXPECT_EQ (recorder.take(), "active none, song -1 @-1");
    EXPECT_EQ (activePath(), "");
    EXPECT_FALSE (model.openPlaylist ({}));

    // Edits of the active playlist reach the model's listeners; a renamed file keeps its playlist.
    model.setActivePlaylist (playlist);
    // This discards the events caused by setActivePlaylist, so the next check sees only the edit.
    recorder.take();
    playlist->addSong ("A.qvsong/A.song", -1, false);
    EXPECT_EQ (recorder.take(), "content");

    model.addToRecentPlaylists (file);
    const auto renamed = folders.lists.getChildFile ("renamed.qvpl");
    ASSERT_TRUE (file.moveFileTo (renamed));
    // After setPlaylistFile, the same object is found under its new path, and both the stored
    // active path and the first recent entry follow the rename.
    playlist->setPlaylistFile (renamed);
    EXPECT_EQ (model.loadPlaylist (renamed), playlist);
    EXPECT_EQ (activePath(), renamed.getFullPathName());
    EXPECT_EQ (folders.settings->m_recentPlaylists.getFile (0), renamed);

    // The recent list gives the active playlist itself and skips files that are gone or not playlists.
    const auto other = folders.writePlaylist ("other.qvpl", "# Quavero Playlist v1.00\r\n# Name=Other\r\n");
    // The files are added in this order: gone, then other, then renamed. The renamed file comes
    // first, as the active playlist object itself; gone.qvpl is skipped, leaving two entries.
    model.addToRecentPlaylists (folders.lists.getChildFile ("gone.qvpl"));
    model.addToRecentPlaylists (other);
    model.addToRecentPlaylists (renamed);
    const auto recent = model.getRecentPlaylists();
    ASSERT_EQ (recent.size(), 2u);
    EXPECT_EQ (recent[0], playlist);
    EXPECT_EQ (recent[1]->getName(), "Other");
}

TEST_F (Playback, StepsThroughTheSongsInOrder)
{
    folders.writeSong ("C");
    ASSERT_TRUE (model.openPlaylist (file));
    Recorder recorder (model);

    // Nothing opens while no song is loaded at all, except asking for a song by its index.
    transport.playState = PlayState::NoSource;
    model.playNextSong();
    model.playFirstSong();
    EXPECT_FALSE (model.canPlayNext());
    EXPECT_TRUE (opener.opened.isEmpty());
    EXPECT_TRUE (model.loadSongAt (1, false, false));
    EXPECT_EQ (recorder.take(), "song 1 @1") << "listeners see the new index while they are told";

    // From index 1 of 3: next opens C, next at the last song does nothing, previous opens B, first
    // opens A, and previous at the first song does nothing. The leading "B" comes from the earlier
    // loadSongAt call.
    transport.playState = PlayState::Stopped;
    EXPECT_TRUE (model.canPlayNext());
    EXPECT_TRUE (model.canPlayPrevious());
    model.playNextSong();
    EXPECT_FALSE (model.canPlayNext());
    model.playNextSong(); // at the last song
    model.playPreviousSong();
    model.playFirstSong();
    EXPECT_FALSE (model.canPlayPrevious());
    model.playPreviousSong(); // at the first song
    EXPECT_EQ (opener.opened.joinIntoString (", "), "B, C play, B play, A play");
    EXPECT_EQ (model.getCurrentIndex(), 0);

    // Asked for the open song, the model rewinds and plays it without telling anyone.
    recorder.take();
    // Asking for the current song again opens nothing. Instead the opener toggles once, the
    // playhead goes from 42 back to 0, and no listener is told.
    transport.playheadTime = 42.0;
    EXPECT_TRUE (model.loadSongAt (0, true, true));
    EXPECT_EQ (opener.opened.size(), 4);
    EXPECT_EQ (opener.toggles, 1);
    EXPECT_EQ (transport.playheadTime.get(), 0.0);
    EXPECT_NE (transport.playState.get(), PlayState::Playing);
    EXPECT_EQ (recorder.take(), "");

    // Refused while a song loads, and when the song cannot be opened.
    opener.loading = true;
    EXPECT_FALSE (model.loadSongAt (1, true, true));
    opener.loading = false;
    opener.refuse = true;
    EXPECT_FALSE (model.loadSongAt (1, true, true));
    EXPECT_EQ (model.getCurrentIndex(), 0);
    EXPECT_FALSE (model.loadSongAt (3, true, true));
}

TEST_F (Playback, NextWithoutACurrentSongOpensTheFirstOfAOneSongPlaylist)
{
    // The playlist is activated directly, without openPlaylist. With no current song, canPlayNext
    // is false, yet playNextSong still opens and plays the only song.
    const auto one = model.loadPlaylist (folders.writePlaylist ("one.qvpl", "# Quavero Playlist v1.00\r\nA.qvsong/A.song\r\n"));
    model.setActivePlaylist (one);
    EXPECT_FALSE (model.canPlayNext());
    model.playNextSong();
    EXPECT_EQ (opener.opened.joinIntoString (", "), "A play");
}

TEST_F (Playback, AMissingSongIsReportedAndBecomesTheCurrentOne)
{
    ASSERT_TRUE (model.openPlaylist (file));
    Recorder recorder (model);
    // Answers the alert the missing song raises in advance.
    folders.prompts.answerWith ("OK");
    testsupport::LogCapture log;

    const auto missing = folders.songs.getChildFile ("C.qvsong/C.song").getFullPathName();
    // C's file is absent, so loadSongAt fails. Even so, index 2 becomes current and listeners are
    // told "play". The message is logged at once, while the alert arrives later on the message
    // thread.
    EXPECT_FALSE (model.loadSongAt (2, true, true));
    EXPECT_EQ (model.getCurrentIndex(), 2);
    EXPECT_EQ (recorder.take(), "song 2 play @2");
    EXPECT_TRUE (log.contains ("Song file was not found.  Missing song file: " + missing));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! folders.prompts.questions().empty(); }));
    EXPECT_EQ (folders.prompts.questions()[0].title, "Song file was not found");
    EXPECT_EQ (folders.prompts.questions()[0].message, "Missing song file: " + missing);
    EXPECT_TRUE (opener.opened.isEmpty());

    // Previous goes on from there.
    model.playPreviousSong();
    // Previous steps back from the missing song at index 2 to B.
    EXPECT_EQ (opener.opened.joinIntoString (", "), "B play");
}

TEST_F (Playback, ASongMovedIntoItsBundleIsFoundWhenOpened)
{
    // The playlist names the legacy file "D.song"; only the bundle "D.qvsong" is left.
    folders.writeSong ("D");
    // D's bundle exists when the playlist is read, so the entry "D.song" is rewritten to its
    // bundle path while loading.
    const auto legacy = model.loadPlaylist (folders.writePlaylist ("legacy.qvpl", "# Quavero Playlist v1.00\r\nD.song\r\n"));
    ASSERT_NE (legacy, nullptr);
    EXPECT_EQ (legacy->getSongs()[0].path, "D.qvsong/D.song") << "brought up to date when read";

    // A bundle made after the playlist was read is found at the opening.
    const auto later = model.loadPlaylist (folders.writePlaylist ("later.qvpl", "# Quavero Playlist v1.00\r\nE.song\r\n"));
    const auto bytes = PlaylistFolders::bytesOf (folders.lists.getChildFile ("later.qvpl"));
    folders.writeSong ("E");
    model.setActivePlaylist (later);
    // E's bundle appears only after the read, so the entry is resolved and updated in memory when
    // the song is opened. The playlist file's bytes stay the same.
    EXPECT_TRUE (model.loadSongAt (0, false, true));
    EXPECT_EQ (later->getSongs()[0].path, "E.qvsong/E.song");
    EXPECT_EQ (opener.open, folders.songs.getChildFile ("E.qvsong/E.song"));
    EXPECT_EQ (PlaylistFolders::bytesOf (folders.lists.getChildFile ("later.qvpl")), bytes) << "not saved for this";
}

TEST_F (Playback, RandomPlaybackPlaysEachSongOncePerCycle)
{
    folders.writeSong ("C");
    ASSERT_TRUE (model.openPlaylist (file));
    // A fixed seed makes the random picks repeatable. The opened names are sorted before
    // comparing, so the check does not depend on the pick order.
    model.setRandomSeed (1234);
    model.setRandomPlayback (true);
    folders.prompts.answerWith ("OK");

    EXPECT_TRUE (model.canPlayNext());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (model.playRandomSong()) << i;

    auto firstCycle = opener.opened;
    firstCycle.sort (false);
    EXPECT_EQ (firstCycle.joinIntoString (" "), "A play B play C play");
    // Once all three songs of the cycle have been played, neither next nor previous is possible.
    EXPECT_FALSE (model.canPlayNext());
    EXPECT_FALSE (model.canPlayPrevious());

    // A fourth pick fails, opens nothing and posts the alert that all songs have been played.
    EXPECT_FALSE (model.playRandomSong());
    EXPECT_EQ (opener.opened.size(), 3);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! folders.prompts.questions().empty(); }));
    EXPECT_EQ (folders.prompts.questions()[0].title, "Playlist: Random Song Playback");
    EXPECT_EQ (folders.prompts.questions()[0].message, "All songs have been played!");

    // A new cycle; previous also picks at random, and a song added starts the cycle afresh.
    EXPECT_TRUE (model.canPlayNext());
    model.playPreviousSong();
    model.playNextSong();
    // After the cycle ends, previous and next each pick a song. A pick that lands on the open song
    // toggles it rather than opening it again, so opens plus toggles add up to 5.
    EXPECT_EQ (opener.opened.size() + opener.toggles, 5) << "the open song is replayed rather than opened";
    // With four entries the cycle starts afresh: four picks succeed before canPlayNext turns
    // false.
    model.getActivePlaylist()->addSong ("A.qvsong/A.song", -1, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (model.playRandomSong()) << i;
    EXPECT_FALSE (model.canPlayNext());
}

TEST_F (Playback, AutoAdvanceFollowsOnlySongsThePlaylistStarted)
{
    folders.writeSong ("C");
    ASSERT_TRUE (model.openPlaylist (file));
    model.setAutoAdvance (true);
    Recorder recorder (model);

    // Loading song A with startedByPlaylist true and auto-advance on makes the end of A open B and
    // play it.
    model.loadSongAt (0, true, true);
    model.songEndReached();
    EXPECT_EQ (opener.opened.joinIntoString (", "), "A play, B play");
    recorder.take();

    // While the model opens a song, the audio change it causes is its own.
    model.audioFilenameChanged ("b.wav");
    EXPECT_EQ (recorder.take(), "");

    // A song of the playlist opened from elsewhere becomes current without playing; auto-advance stops.
    opener.open = folders.songs.getChildFile ("a.QVSONG/A.song");
    model.audioFilenameChanged ("a.wav");
    EXPECT_EQ (recorder.take(), "song 0 @0");
    model.songEndReached();
    EXPECT_EQ (opener.opened.size(), 2);

    // One that is not in the playlist leaves no current song.
    opener.open = folders.root.getChildFile ("Elsewhere.song");
    // An open song that is not in the playlist sets the current index to -1.
    model.audioFilenameChanged ("x.wav");
    EXPECT_EQ (recorder.take(), "song -1 @-1");

    // Without auto-advance, or for a song opened with startedByPlaylist false, the end is the end.
    model.loadSongAt (1, true, false);
    model.songEndReached();
    model.setAutoAdvance (false);
    model.loadSongAt (0, true, true);
    model.songEndReached();
    // Neither end added an opening: B was loaded with startedByPlaylist false, and A was loaded
    // after auto-advance was switched off.
    EXPECT_EQ (opener.opened.joinIntoString (", "), "A play, B play, B play, A play");
}

TEST (PlaylistsInTheApp, ADroppedPlaylistBecomesActiveAndRecentAndACorruptOneIsRefused)
{
    // The PlaylistFolders is declared after the app, so it is destroyed first. That is why the
    // model's settings are detached at the end.
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    PlaylistFolders folders ("Dropped");
    ScriptedPromptService alerts;
    app.m_alerts = &alerts;
    app.m_playlistsModel.setSettings (folders.settings.get());
    testsupport::LogCapture log;

    const auto good = folders.writePlaylist ("good.qvpl", "# Quavero Playlist v1.00\r\n# Name=Good\r\n");
    // Dropping a valid playlist on the app activates it, puts it first in the recent list and logs
    // its path.
    app.openFiles (good);
    ASSERT_NE (app.m_playlistsModel.getActivePlaylist(), nullptr);
    EXPECT_EQ (app.m_playlistsModel.getActivePlaylist()->getName(), "Good");
    EXPECT_EQ (folders.settings->m_recentPlaylists.getFile (0), good);
    EXPECT_TRUE (log.contains ("Opened and activated playlist: '" + good.getFullPathName()));

    const juce::String corruptText = "<SongData/>\r\n";
    const auto corrupt = folders.writePlaylist ("corrupt.qvpl", corruptText);
    alerts.answerWith ("OK");
    // A file without the header clears the active playlist, logs two lines and raises one alert.
    // The recent list stays at one entry, and the corrupt file is left byte for byte.
    app.openFiles (corrupt);
    EXPECT_EQ (app.m_playlistsModel.getActivePlaylist(), nullptr);
    EXPECT_TRUE (log.contains ("Failed opening (corrupted) playlist: '" + corrupt.getFullPathName()));
    EXPECT_TRUE (log.contains ("Playlist '" + corrupt.getFullPathName() + "' does not begin with the playlist file header."));
    ASSERT_EQ (alerts.questions().size(), 1u);
    EXPECT_EQ (alerts.questions()[0].title, "Playlist is not a valid Quavero Playlist file.");
    EXPECT_EQ (folders.settings->m_recentPlaylists.getNumFiles(), 1);
    EXPECT_EQ (PlaylistFolders::bytesOf (corrupt), corruptText);

    app.m_playlistsModel.setSettings (nullptr);
}

TEST (PlaylistsInTheApp, TheAppOpensPlaylistSongsAsItsSongDocument)
{
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    ScriptedPromptService alerts;
    app.m_alerts = &alerts;
    // The song written below holds no audio reference, and the alert this raises is answered with
    // Cancel.
    alerts.answerWith ("Cancel"); // the song names no audio
    const auto song = testsupport::freshOutputFolder ("PlaylistOpener").getChildFile ("Tune.song");
    song.replaceWithText ("<SongData/>");
    testsupport::LogCapture log;

    PlaylistSongOpener opener (app);
    EXPECT_FALSE (opener.isSongLoading());
    EXPECT_EQ (opener.getOpenSongFile(), juce::File());
    // Opening an existing song file succeeds and makes it the open song; a file that does not
    // exist is refused.
    ASSERT_TRUE (opener.openSong (song, 0));
    EXPECT_EQ (opener.getOpenSongFile(), song);
    EXPECT_FALSE (opener.openSong (song.getSiblingFile ("none.song"), 0));

    app.m_transportModel.playState = TransportModel::PlayState::NoDevice;
    // With PlayState::NoDevice, toggling only logs that there is no audio device.
    opener.togglePlayPause();
    EXPECT_TRUE (log.contains ("Command play: No audio device"));

    // While the app is shutting down, the opener reports no open song.
    app.m_shuttingDown = true;
    EXPECT_EQ (opener.getOpenSongFile(), juce::File());
    app.m_shuttingDown = false;
}

TEST (PlaylistsInTheApp, TheEndOfASongReachesThePlaylistsThroughThePlayer)
{
    // Declared first, so that the application they are lent to goes before them.
    PlaylistFolders folders ("EndOfSong");
    FakeOpener opener;
    folders.writeSong ("A");
    folders.writeSong ("B");

    audiotest::AudioApp fixture ("PlaylistEndOfSong");
    auto& app = *fixture.app;
    // This creates m_player, whose end-of-song notice must reach the model.
    app.initialisePlayer();
    ASSERT_NE (app.m_player, nullptr);
    auto& model = app.m_playlistsModel;
    model.setSettings (folders.settings.get());
    model.setSongOpener (&opener);
    model.setTransportModel (&app.m_transportModel);
    model.setAutoAdvance (true);
    app.m_transportModel.playState = TransportModel::PlayState::Stopped;

    ASSERT_TRUE (model.openPlaylist (folders.writePlaylist ("ab.qvpl", "# Quavero Playlist v1.00\r\nA.qvsong/A.song\r\nB.qvsong/B.song\r\n")));
    ASSERT_TRUE (model.loadSongAt (0, true, true));
    // The player's end notice reaches the model, and with auto-advance on the model opens and
    // plays B.
    app.m_player->notifyEndOfSongReached();
    EXPECT_EQ (opener.opened.joinIntoString (", "), "A play, B play");
}

TEST (PlaylistsInTheApp, StartUpReopensTheActivePlaylistWithTheSavedOptions)
{
    audiotest::AudioApp fixture ("PlaylistStartUp");
    auto& app = *fixture.app;
    auto& settings = *app.m_settings;
    const auto file = fixture.home.getChildFile ("lists/last.qvpl");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("# Quavero Playlist v1.00\r\n# Name=Last\r\n");
    // The saved active path and randomize flag are set up before setUpPlaylists reads them.
    settings.m_propertiesFile->setValue ("ActivePlaylist", file.getFullPathName());
    settings.m_appSettings.setProperty (IDs::PLRandomize, true, nullptr);

    app.setUpPlaylists();
    const auto& model = app.m_playlistsModel;
    ASSERT_NE (model.getActivePlaylist(), nullptr);
    EXPECT_EQ (model.getActivePlaylist()->getName(), "Last");
    EXPECT_TRUE (model.isRandomPlayback());
    EXPECT_TRUE (model.isAutoAdvance());
    // Auto-advance comes up on and is stored again in the settings, and the playlist folder is
    // created.
    EXPECT_TRUE ((bool) settings.m_appSettings[IDs::PLAutoAdvance]) << "written back at every start";
    EXPECT_TRUE (juce::File (settings.getPlaylistDir()).isDirectory());
}
