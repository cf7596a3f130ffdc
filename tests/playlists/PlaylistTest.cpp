/*
 * Tests the Playlist text format and the model around it: tolerant reading that keeps unknown
 * lines, byte-exact saving, making file names legal, running-time texts, song edits with their
 * listener events, and a running time built from a track-info reader. PlaylistFolders provides a
 * songs folder, a lists folder and a model. loadPlaylist returns null for any file it does not
 * accept as a playlist. Saved files use CRLF line ends, and the tests compare their bytes exactly.
 */
#include "playlists/Playlist.h"

#include "audio/AudioTestFiles.h"
#include "playlists/LegalFileName.h"
#include "playlists/PlaylistFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using playlisttest::PlaylistFolders;

namespace
{
juce::String songPaths (const Playlist& playlist)
{
    // The stored paths, joined with "|", let a whole song list be checked against one expected
    // string.
    juce::StringArray paths;
    for (const auto& song : playlist.getSongs())
        paths.add (song.path);
    return paths.joinIntoString ("|");
}
} // namespace

TEST (Playlist, ReadsTheFileTolerantlyAndKeepsWhatItDoesNotKnow)
{
    PlaylistFolders folders ("Read");
    folders.writeSong ("Rock/A");
    folders.writeSong ("Old/C");                                  // the legacy "Old/C.song" moved into its bundle
    const auto absolute = folders.songs.getChildFile ("Jazz/B.qvsong/B.song").getFullPathName();

    struct Case
    {
        const char* text;
        bool loads;
        const char* name = "";
        const char* duration = "";
        bool bundled = false;
        const char* songs = "";
        // Lines that were read but not understood, joined with "|" in file order.
        const char* kept = "";
    };

    const juce::String absoluteLine = absolute + "\r\n";
    // Traced rules: the header line must be first, with its exact case, and end with a line break;
    // a header with another version number still loads. Line ends may be CRLF, LF or CR. Keys
    // ignore case and surrounding spaces, and the value keeps any inner '='. A repeated Name uses
    // the last value. Only "1" (here with a trailing space) makes a playlist bundled. A legacy
    // "Old/C.song" becomes its bundle path. Song lines that are not a .song path, or that carry a
    // trailing space, are kept as unknown lines.
    const Case cases[] = {
        { "# Quavero Playlist v1.00", false },
        { "# Quavero Playlist v1.00\r\n", true },
        { "# quavero playlist v1.00\r\n# Name=x\r\n", false },
        { "", false },
        { "Rock/A.qvsong/A.song\r\n# Quavero Playlist v1.00\r\n", false },
        { "# Quavero Playlist v7.25\n# Name=Other version\n", true, "Other version" },
        { "# Quavero Playlist v1.00\r  #  NAME  =  My = List  \r# Duration= 2 mins 5 secs\r", true, "My = List", "2 mins 5 secs" },
        { "# Quavero Playlist v1.00\r\n# Name=a\r\n# name=b\r\n# just a comment\r\n# Colour=red\r\n", true, "b", "", false, "",
          "# just a comment|# Colour=red" },
        { "# Quavero Playlist v1.00\r\n# IsBundled=1 \r\n", true, "", "", true },
        { "# Quavero Playlist v1.00\r\n# IsBundled=0\r\n# IsBundled=yes\r\n", true },
        { "# Quavero Playlist v1.00\r\n\r\n   \r\nRock/A.qvsong/A.song\r\nOld/C.song\r\nRock/A.qvsong\r\nsong.mp3\r\nRock/A.qvsong/A.song \r\n",
          true, "", "", false, "Rock/A.qvsong/A.song|Old/C.qvsong/C.song", "Rock/A.qvsong|song.mp3|Rock/A.qvsong/A.song " },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        // Each case writes its own numbered file, so no result comes from an earlier case's
        // playlist.
        const auto file = folders.writePlaylist ("case" + juce::String (n++) + ".qvpl", c.text);
        const auto playlist = folders.model.loadPlaylist (file);
        ASSERT_EQ (playlist != nullptr, c.loads) << c.text;
        if (playlist == nullptr)
            continue;

        EXPECT_EQ (playlist->getName(), c.name) << c.text;
        EXPECT_EQ (playlist->getDurationText(), c.duration) << c.text;
        EXPECT_EQ (playlist->getIsBundled(), c.bundled) << c.text;
        EXPECT_EQ (songPaths (*playlist), c.songs) << c.text;
        EXPECT_EQ (playlist->getKeptLines().joinIntoString ("|"), c.kept) << c.text;
        EXPECT_EQ (playlist->getPlaylistFile(), file);
    }

    // An absolute line under the song folder is kept below it; the base folder is looked up at each use.
    const auto withAbsolute = folders.model.loadPlaylist (folders.writePlaylist ("abs.qvpl", "# Quavero Playlist v1.00\r\n" + absoluteLine));
    ASSERT_NE (withAbsolute, nullptr);
    // The absolute line is stored relative to the songs folder and rebuilt as an absolute path by
    // getSongFile.
    EXPECT_EQ (songPaths (*withAbsolute), "Jazz/B.qvsong/B.song");
    EXPECT_EQ (withAbsolute->getSongFile (0).getFullPathName(), absolute);

    // Bundled playlists resolve against their own folder.
    const auto bundled = folders.model.loadPlaylist (folders.writePlaylist ("bundled.qvpl", "# Quavero Playlist v1.00\r\n# IsBundled=1 \r\nX/Y.song\r\n"));
    ASSERT_NE (bundled, nullptr);
    EXPECT_EQ (bundled->getSongFile (0), folders.lists.getChildFile ("X/Y.song"));
    // An index past the end gives an empty File rather than failing.
    EXPECT_EQ (bundled->getSongFile (1), juce::File());
}

TEST (Playlist, ANonTextOrHugeFileIsNotAPlaylistAndIsLeftAlone)
{
    PlaylistFolders folders ("Corrupt");
    const auto file = folders.lists.getChildFile ("broken.qvpl");
    // The Name value holds bytes that are not valid UTF-8, so the file must be rejected as a
    // whole. sizeof - 1 leaves out the string's terminating zero.
    const char bytes[] = "# Quavero Playlist v1.00\r\n# Name=\xff\xfe\x80\r\nRock/A.qvsong/A.song\r\n";
    file.replaceWithData (bytes, sizeof (bytes) - 1);
    const auto before = file.getLastModificationTime();

    testsupport::LogCapture log;
    EXPECT_EQ (folders.model.loadPlaylist (file), nullptr);
    EXPECT_FALSE (folders.model.openPlaylist (file));
    EXPECT_EQ (folders.model.getActivePlaylist(), nullptr);
    EXPECT_TRUE (log.contains ("Playlist '" + file.getFullPathName() + "' is not readable UTF-8 text of a sensible size."));
    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    EXPECT_EQ (stored, juce::MemoryBlock (bytes, sizeof (bytes) - 1));
    // The unchanged bytes and modification time show that a rejected file is never rewritten.
    EXPECT_EQ (file.getLastModificationTime(), before);
}

TEST (Playlist, SavesByteExactAndKeepsUnknownLines)
{
    PlaylistFolders folders ("Save");

    const juce::String written = "# Quavero Playlist v1.00\r\n# Name=Gig, first set\r\n# Description=Warm up = slow\r\n"
                                 "# Duration=1 hrs 2 mins\r\n# IsBundled=1 \r\nA/A.qvsong/A.song\r\n../Up.song\r\n"
                                 "# a note of the user's\r\nsome folder\r\n";
    const auto file = folders.writePlaylist ("gig.qvpl", written);
    const auto playlist = folders.model.loadPlaylist (file);
    ASSERT_NE (playlist, nullptr);
    ASSERT_TRUE (playlist->save());
    // The round trip keeps key order, the trailing space after IsBundled=1, and unknown lines
    // after the songs.
    EXPECT_EQ (PlaylistFolders::bytesOf (file), written);

    // Line breaks pasted into the texts stay inside their lines.
    playlist->setName ("Two\r\nlines");
    playlist->setDescription ("a\nb\rc");
    playlist->removeSong (7);  // out of range: nothing happens
    playlist->moveSong (1, 0);
    ASSERT_TRUE (playlist->save());
    // The expected bytes show each CR or LF in a text becoming one space, so "\r\n" becomes two
    // spaces. The move swapped the two songs, and the unknown lines stayed last.
    EXPECT_EQ (PlaylistFolders::bytesOf (file),
               "# Quavero Playlist v1.00\r\n# Name=Two  lines\r\n# Description=a b c\r\n# Duration=1 hrs 2 mins\r\n"
               "# IsBundled=1 \r\n../Up.song\r\nA/A.qvsong/A.song\r\n# a note of the user's\r\nsome folder\r\n");

    // A write that fails says so and leaves nothing half-written.
    testsupport::LogCapture log;
    const auto lost = folders.root.getChildFile ("gone/gig.qvpl");
    playlist->setPlaylistFile (lost);
    EXPECT_FALSE (playlist->save());
    EXPECT_TRUE (log.contains ("ERROR: Could not write the playlist file '" + lost.getFullPathName() + "'"));
    // After the failed save the missing folder still does not exist, so saving creates no folders.
    EXPECT_FALSE (lost.getParentDirectory().exists());
}

TEST (Playlist, ANewPlaylistFileIsWrittenOpenedAndRemembered)
{
    PlaylistFolders folders ("New");
    folders.lists.getChildFile ("Set list.qvpl").replaceWithText ("taken");

    // "Set: list?" becomes "Set list" both as the file name and as the stored name. Because "Set
    // list.qvpl" is taken, the number 2 is added to the file name.
    const auto file = folders.model.createNewPlaylist (folders.lists, "Set: list?", "Before the\r\nbreak");
    EXPECT_EQ (file, folders.lists.getChildFile ("Set list2.qvpl"));
    EXPECT_EQ (PlaylistFolders::bytesOf (file),
               "# Quavero Playlist v1.00\r\n# Name=Set list\r\n# Description=Before the  break\r\n# Duration=0.0\r\n");
    ASSERT_NE (folders.model.getActivePlaylist(), nullptr);
    EXPECT_EQ (folders.model.getActivePlaylist()->getPlaylistFile(), file);
    EXPECT_EQ (folders.settings->m_recentPlaylists.getFile (0), file);
    EXPECT_EQ (folders.model.getActivePlaylist()->getDurationText(), "0.0") << "an empty playlist computes no running time";

    // Where nothing can be written, the user hears of it and nothing is opened or remembered.
    folders.prompts.answerWith ("OK");
    testsupport::LogCapture log;
    EXPECT_EQ (folders.model.createNewPlaylist (folders.root.getChildFile ("missing"), "Other", ""), juce::File());
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! folders.prompts.questions().empty(); }));
    EXPECT_EQ (folders.prompts.questions()[0].title, "Could not create the playlist");
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("ERROR: Could not write the playlist file"));
    // After the failure the earlier playlist stays active, and the recent list still holds only
    // that one file.
    EXPECT_EQ (folders.model.getActivePlaylist()->getPlaylistFile(), file);
    EXPECT_EQ (folders.settings->m_recentPlaylists.getNumFiles(), 1);
}

TEST (Playlist, FileNamesAndRunningTimeTexts)
{
    const auto longName = juce::String::repeatedString ("a", 135) + ".qvpl";
    struct NameCase { juce::String typed, legal; };
    // Every over-long name is cut to 128 characters. With 135 a's and ".qvpl", the stem is cut to
    // 123 and ".qvpl" kept; with 120 c's, "." and 19 d's, the part after the dot is cut to 7.
    for (const auto& c : { NameCase { "Rock/Pop: Best?", "RockPop Best" },
                           NameCase { "a\"#@:<>*^|?\\/b", "ab" },
                           NameCase { longName, juce::String::repeatedString ("a", 123) + ".qvpl" },
                           NameCase { juce::String::repeatedString ("b", 140), juce::String::repeatedString ("b", 128) },
                           NameCase { juce::String::repeatedString ("c", 120) + "." + juce::String::repeatedString ("d", 19),
                                      juce::String::repeatedString ("c", 120) + "." + juce::String::repeatedString ("d", 7) } })
        EXPECT_EQ (makeLegalFileName (c.typed), c.legal) << c.typed;

    // A playlist file name is never empty nor hidden.
    for (const auto& c : { NameCase { "", "playlist" }, NameCase { "..", "playlist" }, NameCase { "?/:", "playlist" },
                           NameCase { " . ", "playlist" }, NameCase { ".hidden", "hidden" }, NameCase { "Mine", "Mine" } })
        EXPECT_EQ (PlaylistsDataModel::makePlaylistFileName (c.typed), c.legal) << c.typed;

    struct TimeCase { float seconds; const char* text; };
    // From one hour up, the text shows hours and minutes and drops the seconds: 3725 gives "1 hrs
    // 2 mins". Below an hour it shows minutes and seconds, truncated: 125.7 gives "2 mins 5 secs".
    for (const auto& c : { TimeCase { 3725.0f, "1 hrs 2 mins" }, TimeCase { 125.7f, "2 mins 5 secs" }, TimeCase { 0.0f, "0 mins 0 secs" },
                           TimeCase { 3600.0f, "1 hrs 0 mins" }, TimeCase { 59.9f, "0 mins 59 secs" }, TimeCase { 36000.0f, "10 hrs 0 mins" } })
        EXPECT_EQ (Playlist::makeDurationText (c.seconds), c.text) << c.seconds;
}

TEST (Playlist, SongsAreFoundIgnoringCaseAndEditsTellTheListeners)
{
    PlaylistFolders folders ("Edits");
    const auto playlist = folders.model.loadPlaylist (folders.writePlaylist ("p.qvpl", "# Quavero Playlist v1.00\r\n"));
    ASSERT_NE (playlist, nullptr);

    struct Recorder : Playlist::Listener
    {
        void playlistChanged (int kind, int index) override { changes.add (juce::String (kind) + ":" + juce::String (index)); }
        juce::StringArray changes;
    } recorder;
    playlist->addListener (&recorder);

    playlist->addSong (folders.songs.getChildFile ("Rock/A.qvsong/A.song").getFullPathName(), -1, false);
    playlist->addSong ("Rock/B.qvsong/B.song", 0, false);
    playlist->addSong ("Rock/B.qvsong", 0, false);   // not a song file
    playlist->addSong ("~/elsewhere.song", 5, false);
    playlist->moveSong (2, 0);
    playlist->removeSong (1);
    playlist->removeSong (-1);
    playlist->removeListener (&recorder);

    // Trace: song A is appended at index 0 (0:0); B is inserted at 0 (0:0); "Rock/B.qvsong" is
    // refused with no event; index 5 is past the end, so the song is appended at 2 (0:2). Moving 2
    // to 0 gives 2:0, and removing B at index 1 gives 1:-1. removeSong(-1) sends no event.
    EXPECT_EQ (recorder.changes.joinIntoString (" "), "0:0 0:0 0:2 2:0 1:-1");
    EXPECT_EQ (playlist->getSongFile (0), juce::File ("~/elsewhere.song"));
    // A differs from the stored path only in case and is found at index 1; B was removed, so it
    // gives -1.
    EXPECT_EQ (playlist->indexOfSongFile (folders.songs.getChildFile ("ROCK/a.qvsong/A.SONG")), 1);
    EXPECT_EQ (playlist->indexOfSongFile (folders.songs.getChildFile ("Rock/B.qvsong/B.song")), -1);
    EXPECT_TRUE (playlist->coverNeedsUpdate);
}

TEST (Playlist, RunningTimeCountsSettledSongsAndIsSavedWhenItChanges)
{
    PlaylistFolders folders ("Duration");
    // The reader answers on this thread; the closing lines release the reader before stopping the
    // thread, so the reader is gone before its thread stops.
    juce::TimeSliceThread thread ("tslice");
    thread.startThread();
    {
        folders.model.setTrackInfoReader (std::make_unique<MusicTrackInfoReader> (thread));
        const auto wavA = audiotest::writeToneWav (folders.root.getChildFile ("a.wav"), 44100 * 3, 44100.0, 1, 16);
        const auto wavB = audiotest::writeToneWav (folders.root.getChildFile ("b.wav"), 44100 * 2, 44100.0, 1, 16);
        folders.writeSong ("A", wavA, "Song A");
        folders.writeSong ("B", wavB);
        folders.writeSong ("NoAudio", folders.root.getChildFile ("gone.wav"));

        const auto file = folders.writePlaylist ("d.qvpl", "# Quavero Playlist v1.00\r\n# Name=D\r\n# Description=\r\n# Duration=0.0\r\n"
                                                           "A.qvsong/A.song\r\nB.qvsong/B.song\r\nMissing.qvsong/Missing.song\r\n");
        const auto playlist = folders.model.loadPlaylist (file);
        ASSERT_NE (playlist, nullptr);

        // The song without a song file settles at once, the other two once read.
        folders.model.setActivePlaylist (playlist);
        // Three songs settle: A (3 s) and B (2 s) once read, and the song with no song file at
        // once. Their durations add up to 5 s.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return playlist->getResolvedInfoCount() == 3; }));
        EXPECT_EQ (playlist->getDurationText(), "0 mins 5 secs");
        // The changed running time is written back into the file.
        EXPECT_TRUE (PlaylistFolders::bytesOf (file).contains ("\r\n# Duration=0 mins 5 secs\r\n"));
        EXPECT_EQ (playlist->getSongInfo (0)->tags.title, "Song A") << "the song's own name wins over the tag";
        // B's song has no name of its own, so its title is "b".
        EXPECT_EQ (playlist->getSongInfo (1)->tags.title, "b");

        // A song whose audio is gone never settles; removing it does not lower the count of the others.
        playlist->addSong ("NoAudio.qvsong/NoAudio.song", -1, true);
        EXPECT_EQ (playlist->getResolvedInfoCount(), 3);
        // The song whose audio file is gone gets no record, so it never settles and leaves the
        // count at 3.
        EXPECT_EQ (playlist->getSongInfo (3), nullptr);
        playlist->removeSong (3);
        EXPECT_EQ (playlist->getResolvedInfoCount(), 3);

        // A song removed while its record is being read is not counted when the answer comes.
        const auto wavC = audiotest::writeToneWav (folders.root.getChildFile ("c.wav"), 44100, 44100.0, 1, 16);
        folders.writeSong ("C", wavC);
        playlist->addSong ("C.qvsong/C.song", -1, true);
        const auto pending = playlist->getSongs().back().info;
        ASSERT_NE (pending, nullptr);
        playlist->removeSong (3);
        // A non-empty tags.path shows the reader's answer has arrived. The extra pump lets any
        // message that follows it be handled before counting.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return pending->tags.path.isNotEmpty(); }));
        testsupport::pumpMessagesFor (20);
        EXPECT_EQ (playlist->getResolvedInfoCount(), 3);
        EXPECT_EQ (playlist->getNumSongs(), 3);
        folders.model.setActivePlaylist (nullptr);
    }
    folders.model.releaseTrackInfoReader();
    thread.stopThread (2000);
}
