#include "playlists/PlaylistsDataModel.h"

#include "audio/AudioTestFiles.h"
#include "models/Identifiers.h"
#include "playlists/PlaylistFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (PlaylistsDataModel, AsksTheReaderOnceAndServesTheAnswerFromItsCache)
{
    const auto file = audiotest::writeToneWav (testsupport::freshOutputFolder ("PlaylistsInfo").getChildFile ("Track.wav"), 4410, 44100.0, 1, 16);
    juce::TimeSliceThread thread ("tslice");
    thread.startThread();
    {
        PlaylistsDataModel playlists;
        playlists.setTrackInfoReader (std::make_unique<MusicTrackInfoReader> (thread));

        int answers = 0;
        std::shared_ptr<MusicTrackInfo> answered;
        const auto callback = [&] (std::shared_ptr<MusicTrackInfo> info) { ++answers; answered = info; };

        const auto path = file.getFullPathName();
        const auto record = playlists.getSongInfo (path, "", "", "", callback);
        ASSERT_NE (record, nullptr);
        EXPECT_TRUE (record->tags.path.isEmpty()) << "not read yet";

        // A second asker gets the same record at once, read or not, with the song's own texts in it.
        EXPECT_EQ (playlists.getSongInfo (path, "My Title", "", "Me", callback), record);
        EXPECT_EQ (answers, 1);
        EXPECT_EQ (answered, record);

        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return answers == 2; }));
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (answers, 2);
        EXPECT_EQ (answered, record) << "the cached record is updated in place";
        EXPECT_EQ (record->tags.path, path);
        EXPECT_EQ (record->tags.title, "My Title") << "the song's own texts win over the tags";
        EXPECT_EQ (record->tags.artist, "Me");
        EXPECT_GT (record->tags.sampleRate, 0.0f);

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

    struct Recorder : PlaylistsDataModel::Listener
    {
        void randomPlaybackChanged (bool on) override { log.add ("random " + juce::String ((int) on)); }
        void autoAdvanceChanged (bool on) override { log.add ("advance " + juce::String ((int) on)); }
        juce::StringArray log;
    } recorder;
    playlists.addListener (&recorder);

    playlists.setRandomPlayback (true);
    playlists.setRandomPlayback (true);
    playlists.setAutoAdvance (true);
    playlists.setAutoAdvance (false);
    playlists.removeListener (&recorder);

    EXPECT_EQ (recorder.log.joinIntoString (", "), "random 1, advance 1, advance 0");
    EXPECT_TRUE (playlists.isRandomPlayback());
    EXPECT_FALSE (playlists.isAutoAdvance());
    EXPECT_TRUE ((bool) settings[IDs::PLRandomize]);
    EXPECT_FALSE ((bool) settings[IDs::PLAutoAdvance]);
}
