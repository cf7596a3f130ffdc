/*
 * Tests the song-bundle functions that map an audio file to its song file. They mirror the audio's
 * folders below the songs folder, honour .qvsong bundles and strip illegal folder-name characters.
 * They also cover creating and writing new song documents, reading a song file's summary without
 * opening it, and opening audio through the application. The fixture points the audio, other,
 * songs and stem-cache settings at subfolders of a fresh folder named after the running test.
 * Helpers create parent folders before writing text or sine-wave files, and newDocument gives a
 * document with no file and a scripted prompt service.
 */
#include "audio/AudioAppFixture.h"
#include "audio/AudioTestFiles.h"
#include "document/SongBundles.h"
#include "document/SongDocument.h"
#include "models/Identifiers.h"
#include "support/ScriptedPromptService.h"

#include <gtest/gtest.h>

namespace
{
/** The application's folders (audio, other, songs, stem cache) inside a folder of the test's own. */
class SongBundles : public ::testing::Test
{
protected:
    // The output folder is named after the current test, so each test starts from its own empty
    // set of folders.
    void SetUp() override
    {
        folder = testsupport::freshOutputFolder ("SongBundles_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // key points at the setting's identifier and is dereferenced when the setting is written;
        // each folder is created before its path is stored.
        for (const auto& [key, name] : { std::pair { &IDs::AudioDir, "audio" }, std::pair { &IDs::OtherDir, "other" },
                                         std::pair { &IDs::SongDir, "songs" }, std::pair { &IDs::StemCacheDir, "stemcache" } })
        {
            folder.getChildFile (name).createDirectory();
            app.app->m_settings->m_appSettings.setProperty (*key, folder.getChildFile (name).getFullPathName(), nullptr);
        }
    }

    // The mirroring switch is stored in the UI state, not in the app settings that SetUp fills.
    void setMirroring (bool on) { app.app->m_settings->m_uiState.setProperty (IDs::MirrorAudioDirForSongs, on, nullptr); }

    juce::File at (const juce::String& path) const { return folder.getChildFile (path); }

    // Parent folders are created first, so a nested path such as
    // songs/Rock/Band/Song.qvsong/Song.song can be written in one call.
    juce::File write (const juce::String& path, const juce::String& text) const
    {
        const auto file = at (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Creates the parent folder and writes a short sine-wave file through the test support helper,
    // returning the written file.
    juce::File sine (const juce::String& path) const
    {
        at (path).getParentDirectory().createDirectory();
        return testsupport::writeSineWav (at (path), 440.0, 0.1);
    }

    // The document has no file and startPlayingMode 0, and its tree is not bound here; the create
    // functions or the test itself set it up.
    std::shared_ptr<SongDocument> newDocument()
    {
        auto document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->SetPromptService (&prompts);
        return document;
    }

    audiotest::AudioApp app { "SongBundles" };
    ScriptedPromptService prompts;
    juce::File folder;
};
} // namespace

// Each case pairs an audio file with the song path expected when no bundle exists. The folder
// match ignores case ("AUDIO"), the other-files folder is mirrored too, a root parent maps to the
// songs folder itself, and characters illegal in folder names are dropped ("My:Band?" becomes
// "MyBand").
TEST_F (SongBundles, NewSongsMirrorTheirAudioFolderBelowTheSongsFolder)
{
    EXPECT_TRUE (app.app->m_settings->getMirrorAudioDirForSongs()); // unset: on

    const struct
    {
        juce::File audio;
        juce::String song;
    } cases[] {
        { at ("audio/Rock/Band/Song.mp3"), "songs/Rock/Band/Song.song" },
        { at ("audio/Song.mp3"), "songs/Song.song" },
        { at ("AUDIO/Live/a.wav"), "songs/Live/a.song" },  // folders compared without regard to case
        { at ("other/X/b.flac"), "songs/X/b.song" },
        { juce::File ("/c.wav"), "songs/c.song" },         // a parent without a name
        { at ("elsewhere/My:Band?/d.wav"), "songs/MyBand/d.song" },
        { at ("elsewhere/a,b;#@<>*^|\"c/e.wav"), "songs/abc/e.song" },
    };

    // The audio path is streamed into the failure message so a failing case names its input.
    for (const auto& c : cases)
        EXPECT_EQ (getSongFileForAudioFile (c.audio), at (c.song)) << c.audio.getFullPathName();

    // Once the bundle exists, its song file; a bundle without one gives the bare path; a plain N.qvsong file is taken.
    const auto bundled = write ("songs/Rock/Band/Song.qvsong/Song.song", "<SongData/>");
    // Once the bundle folder holds Song.song, that file is returned instead of the bare
    // songs/Rock/Band/Song.song.
    EXPECT_EQ (getSongFileForAudioFile (at ("audio/Rock/Band/Song.mp3")), bundled);
    at ("songs/Empty.qvsong").createDirectory();
    // An empty Empty.qvsong folder is not used; the bare songs/Empty.song path comes back.
    EXPECT_EQ (getSongFileForAudioFile (at ("audio/Empty.wav")), at ("songs/Empty.song"));
    const auto plain = write ("songs/Plain.qvsong", "<SongData/>");
    EXPECT_EQ (getSongFileForAudioFile (at ("audio/Plain.wav")), plain);

    // A stem folder in the stem cache never maps to a bundle.
    at ("stemcache/A/Song.mp3.stems").createDirectory();
    write ("songs/A/Song.mp3.qvsong/Song.mp3.song", "<SongData/>");
    // A .stems folder inside the stem cache maps to the bare songs/A/Song.mp3.song, even though a
    // matching bundle holding that file exists.
    EXPECT_EQ (getSongFileForAudioFile (at ("stemcache/A/Song.mp3.stems")), at ("songs/A/Song.mp3.song"));

    // "C:" alone yields an empty name, while "C:Mine?" keeps "C:" and loses only the "?".
    EXPECT_EQ (makeLegalFolderName ("C:"), "");
    EXPECT_EQ (makeLegalFolderName ("C:Mine?"), "C:Mine");
}

// Without mirroring, songs go straight into the songs folder. Once songs/Song.song has been
// written for the first audio file, it still maps there, while a second audio file with the same
// name gets " (2)" added.
TEST_F (SongBundles, WithoutMirroringSameNamedAudioFilesGetSongsOfTheirOwn)
{
    setMirroring (false);
    const auto first = sine ("audio/Rock/Song.wav");
    const auto second = sine ("elsewhere/Song.wav");
    EXPECT_EQ (getSongFileForAudioFile (first), at ("songs/Song.song"));

    auto document = newDocument();
    // Both steps are needed: creating only fills the document, and the song file exists on disk
    // only after writeSongFile.
    ASSERT_TRUE (createSongFileForAudio (*document, first).wasOk());
    ASSERT_TRUE (document->writeSongFile().wasOk());

    EXPECT_EQ (getSongFileForAudioFile (first), at ("songs/Song.song"));
    EXPECT_EQ (getSongFileForAudioFile (second), at ("songs/Song (2).song"));
}

// A new song is marked new and changed. It stores its audio path relative to the audio folder
// ("Jazz/Take.wav") and gets a Beats child. Its mirrored song folder is not created until it is
// written. Writing makes a bare .song file, not a bundle, starting with an XML header ended by
// CRLF, clears the new flag and asks nothing.
TEST_F (SongBundles, ANewSongIsChangedAndWrittenAsABareFileWithoutQuestions)
{
    const auto audio = sine ("audio/Jazz/Take.wav");
    auto document = newDocument();
    ASSERT_TRUE (createSongFileForAudio (*document, audio).wasOk());

    EXPECT_TRUE (document->m_isNewSong);
    EXPECT_TRUE (document->hasChangedSinceSaved());
    EXPECT_FALSE ((bool) document->externalStem.get());
    EXPECT_EQ (document->audioFilename.get().toString(), "Jazz/Take.wav");
    EXPECT_EQ (document->getFile(), at ("songs/Jazz/Take.song"));
    EXPECT_TRUE (document->m_songTree.getChildWithName (IDs::Beats).isValid());
    EXPECT_FALSE (at ("songs/Jazz").exists());

    ASSERT_TRUE (document->writeSongFile().wasOk());
    EXPECT_FALSE (document->m_isNewSong);
    EXPECT_TRUE (at ("songs/Jazz/Take.song").existsAsFile());
    EXPECT_FALSE (at ("songs/Jazz/Take.qvsong").exists());
    const auto text = at ("songs/Jazz/Take.song").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("version=\"5.0.03\"") && text.contains ("songFormatVersion=\"1.0\""));
    EXPECT_TRUE (prompts.questions().empty());

    SongFileSummary summary;
    // The summary turns the stored relative audio path back into the full path of the audio file.
    EXPECT_EQ (readSongFileSummary (at ("songs/Jazz/Take.song"), &summary), audio.getFullPathName());

    // Stems: the folder is the song's audio.
    const auto stem = sine ("elsewhere/Mix/drums.wav");
    auto stems = newDocument();
    ASSERT_TRUE (createSongFileForExternalStems (*stems, { stem }).wasOk());
    EXPECT_TRUE ((bool) stems->externalStem.get());
    // Stems outside the audio folder keep their folder's full path as the audio filename, and the
    // song file mirrors that folder's path below songs, giving songs/elsewhere/Mix.song.
    EXPECT_EQ (stems->audioFilename.get().toString(), at ("elsewhere/Mix").getFullPathName());
    EXPECT_EQ (stems->getFile(), at ("songs/elsewhere/Mix.song"));
}

TEST_F (SongBundles, AFailedWriteIsReportedAndLeavesTheFileAsItWas)
{
    auto document = newDocument();
    document->bindSongTree();

    // Not new: the missing folder is not made, and nothing is written.
    document->setFile (at ("songs/Missing/A.song"));
    // The document is not new, so writing does not create the missing Missing folder and fails
    // with the generic message.
    EXPECT_EQ (document->writeSongFile().getErrorMessage(), "Couldn't write to the file");
    EXPECT_FALSE (at ("songs/Missing").exists());

    // The target cannot be replaced.
    write ("songs/Taken.song/inside.txt", "kept"); // a folder that holds something cannot be replaced
    document->setFile (at ("songs/Taken.song"));
    EXPECT_EQ (document->writeSongFile().getErrorMessage(), "Couldn't write to the file");
    EXPECT_TRUE (at ("songs/Taken.song/inside.txt").existsAsFile());
    // The failed write leaves no file of any kind directly inside songs.
    EXPECT_EQ (at ("songs").getNumberOfChildFiles (juce::File::findFiles), 0);

    // No tree.
    document->setFile (at ("songs/B.song"));
    // The document is detached as a listener from its bound tree before that tree is replaced with
    // an invalid one, which writeSongFile then refuses.
    document->m_songTree.removeListener (document.get());
    document->m_songTree = juce::ValueTree();
    EXPECT_EQ (document->writeSongFile().getErrorMessage(), "Couldn't write to the file");
    EXPECT_FALSE (at ("songs/B.song").exists());
}

// The root tag matches regardless of case ("songdata"). A field absent from the file overwrites
// the caller's value with an empty string. A relative audio path resolves against the audio
// folder, or against the bundle folder for a song inside a .qvsong. Every failing input returns ""
// and leaves the summary untouched.
TEST_F (SongBundles, ASummaryIsReadWithoutOpeningTheSong)
{
    const auto audio = sine ("audio/Folk/Tune.wav");
    const auto beside = sine ("songs/Beside.qvsong/Beside.wav");

    SongFileSummary summary { "keep", "keep", "keep" };
    EXPECT_EQ (readSongFileSummary (write ("songs/a.song", R"(<songdata audioFilename="Folk/Tune.wav" songName="Tune" artistNameMeta="Band"/>)"),
                                    &summary),
               audio.getFullPathName());
    EXPECT_EQ (summary.songName, "Tune");
    EXPECT_EQ (summary.albumName, "");
    EXPECT_EQ (summary.artistName, "Band");

    EXPECT_EQ (readSongFileSummary (write ("songs/Beside.qvsong/Beside.song", R"(<SongData audioFilename="Beside.wav"/>)")),
               beside.getFullPathName());

    SongFileSummary untouched { "keep", "keep", "keep" };
    // Wrong root element, text that is not XML, an empty file and truncated XML each fail the same
    // way.
    for (const auto* text : { "<Playlist songName=\"x\"/>", "not xml", "", "<SongData songName=\"x\"><Broken" })
    {
        EXPECT_EQ (readSongFileSummary (write ("songs/bad.song", text), &untouched), "") << text;
        EXPECT_EQ (untouched.songName, "keep") << text;
    }
    EXPECT_EQ (readSongFileSummary (at ("songs/none.song")), "");
    // A well-formed song whose audio file does not exist also yields an empty path.
    EXPECT_EQ (readSongFileSummary (write ("songs/gone.song", R"(<SongData audioFilename="Folk/Gone.wav"/>)")), "");
}

TEST_F (SongBundles, OpeningAnAudioFileOpensItsNewSong)
{
    ScriptedPromptService alerts;
    app.app->m_alerts = &alerts;
    // The answer is queued first because the load-failure alert is raised later, from the message
    // loop, not during openSongForAudio.
    alerts.answerWith ("Ok"); // the file only looks like audio
    const auto audio = write ("audio/Pop/fake.wav", "not audio");

    // The new document becomes the app's active song at the mirrored path songs/Pop/fake.song,
    // although its audio cannot be loaded.
    const auto document = app.app->openSongForAudio (audio, {});
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (app.app->m_songDocument, document);
    EXPECT_TRUE (document->m_isActive);
    EXPECT_EQ (document->getFile(), at ("songs/Pop/fake.song"));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! alerts.questions().empty(); }));
    EXPECT_EQ (alerts.questions().back().title, "Unable to load Audio file");

    // Nothing of the user's is in it: closing asks nothing, and the next song opens in its place.
    testsupport::pumpMessagesFor (50);
    EXPECT_FALSE (document->hasChangedSinceSaved());
    // With nothing changed, askToSaveChanges returns 0 without asking, so the alert count stays at
    // the one already raised.
    EXPECT_EQ (document->askToSaveChanges(), 0);

    alerts.answerWith ("Ok");
    const auto truncated = audiotest::writeWavHeader (at ("audio/Pop/cut.wav"), 2, 44100, 16, 400000, 40000);
    // A second file that also fails to load raises a second alert with the same title and leaves
    // its document unchanged.
    const auto cut = app.app->openSongForAudio (truncated, {});
    ASSERT_NE (cut, nullptr);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return alerts.questions().size() == 2; }));
    EXPECT_EQ (alerts.questions().back().title, "Unable to load Audio file");
    testsupport::pumpMessagesFor (50);
    EXPECT_FALSE (cut->hasChangedSinceSaved());

    // A real sine file opens in place of the failed song without any further alert, so the count
    // stays at 2 and both queued answers have been used.
    const auto next = app.app->openSongForAudio (sine ("audio/Pop/real.wav"), {});
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (app.app->m_songDocument, next);
    EXPECT_EQ (alerts.questions().size(), 2u);
    EXPECT_TRUE (alerts.allAnswersUsed());

    // The app's active document is deactivated and released here so that it is not still active
    // when the fixture is destroyed.
    app.app->m_songDocument->Deactivate();
    app.app->m_songDocument.reset();
}

// A loaded new song edited by the user (song name "Mine") stays changed after a replacement audio
// file fails to load. Closing it therefore asks "Closing document...", and answering "Discard
// changes" makes askToSaveChanges return 0.
TEST_F (SongBundles, ANewSongThatLoadedKeepsTheUsersEditsWhenItsReplacementAudioFails)
{
    ScriptedPromptService alerts;
    app.app->m_alerts = &alerts;
    const auto document = app.app->openSongForAudio (sine ("audio/Pop/real.wav"), {});
    ASSERT_NE (document, nullptr);
    // Waits until the audio load task is gone and no reset after load is pending, so the song name
    // edit lands on a fully loaded document.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return document->m_audioLoadTask == nullptr && ! document->m_resetAfterLoad; }));
    document->setSongName ("Mine", true);

    const auto broken = write ("audio/Pop/broken.wav", "not audio");
    // Replacing the chooser returns the broken file directly, so locateAudioFile opens no file
    // dialog.
    document->m_chooseAudioFile = [&] (const juce::String&, const juce::File&, const juce::String&) { return broken; };
    alerts.answerWith ("Ok");
    ASSERT_TRUE (document->locateAudioFile ("Select Audio file"));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! alerts.questions().empty(); }));
    EXPECT_EQ (alerts.questions().back().title, "Unable to load Audio file");

    EXPECT_TRUE (document->hasChangedSinceSaved());
    alerts.answerWith ("Discard changes");
    EXPECT_EQ (document->askToSaveChanges(), 0);
    EXPECT_EQ (alerts.questions().back().title, "Closing document...");

    app.app->m_songDocument->Deactivate();
    app.app->m_songDocument.reset();
}
