#include "playlists/PlaylistsDataModel.h"

#include "audio/AudioTestFiles.h"
#include "models/Identifiers.h"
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

        EXPECT_EQ (playlists.getSongInfo (file.getFullPathName(), callback), nullptr);
        EXPECT_EQ (playlists.getSongInfo (file.getFullPathName(), callback), nullptr); // already asked
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return answered != nullptr; }));
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (answers, 1);
        EXPECT_EQ (answered->tags.title, "Track");

        EXPECT_EQ (playlists.getSongInfo (file.getFullPathName(), callback), answered);
        EXPECT_EQ (playlists.getSongInfo ("/no/such/file.wav", callback), nullptr);
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (answers, 1);
    }
    thread.stopThread (2000);
}

TEST (PlaylistsDataModel, WritesItsPlaybackOptionsToTheSettings)
{
    juce::ValueTree settings (IDs::AppSettings);
    PlaylistsDataModel playlists;
    playlists.setSettingsTree (settings);

    playlists.setRandomPlayback (true);
    playlists.setAutoAdvance (false);
    EXPECT_TRUE (playlists.isRandomPlayback());
    EXPECT_FALSE (playlists.isAutoAdvance());
    EXPECT_TRUE ((bool) settings[IDs::PLRandomize]);
    EXPECT_FALSE ((bool) settings[IDs::PLAutoAdvance]);
}
