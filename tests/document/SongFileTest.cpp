/*
 * Tests how SongDocument reads, migrates and writes song files, finds its audio by name, and
 * reacts when audio, stems and analysis results arrive. The SongFile fixture gives each test its
 * own folder, named after the test. It points the application's audio, other and songs folders
 * into that folder and binds a fresh document to an empty, unchanged tree. As in the document
 * tests, TearDown requires every queued prompt answer to have been used. Loads, saves, prompts and
 * model callbacks are driven directly. Results that come back on the message thread are awaited
 * with the message-pump helpers, and tests that activate the document deactivate it at the end.
 */
#include "audio/AudioAppFixture.h"
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "document/SongDocument.h"
#include "jobs/Analyzers.h"
#include "models/Identifiers.h"
#include "support/ScriptedPromptService.h"
#include "ui/workspace/WaveformWorkArea.h"

#include <gtest/gtest.h>

namespace
{
/** A song document of a fresh application, with a folder of its own for song and audio files. */
class SongFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the running test, so files written by one test never meet
        // another's.
        folder = testsupport::freshOutputFolder ("SongFile_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Audio-name resolution, the songs folder check and the bundle paths in these tests all
        // depend on these three settings.
        settings().setProperty (IDs::AudioDir, folder.getChildFile ("audio").getFullPathName(), nullptr);
        settings().setProperty (IDs::OtherDir, folder.getChildFile ("other").getFullPathName(), nullptr);
        settings().setProperty (IDs::SongDir, folder.getChildFile ("songs").getFullPathName(), nullptr);
        document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->SetPromptService (&prompts);
        document->bindSongTree();
        document->setChangedFlag (false);
    }

    void TearDown() override { EXPECT_TRUE (prompts.allAnswersUsed()); }

    // A ValueTree copy shares its data, so setProperty on the returned tree changes the
    // application's settings.
    juce::ValueTree settings() { return app.app->m_settings->m_appSettings; }

    juce::File write (const juce::String& path, const juce::String& text)
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Writes a 440 Hz sine of the given length as a WAV file; used where the loader needs real
    // audio.
    juce::File writeSine (const juce::String& path, double seconds)
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        return testsupport::writeSineWav (file, 440.0, seconds);
    }

    audiotest::AudioApp app { "SongFile" };
    ScriptedPromptService prompts;
    juce::File folder;
    std::shared_ptr<SongDocument> document;
};
} // namespace

TEST_F (SongFile, DamagedOrForeignFilesAreRefusedAndLeaveTheSongAsItWas)
{
    // Taken before the loads, so each refused file can be shown to leave the bound song as it was.
    const auto uuid = document->uuid.get().toString();
    const std::pair<const char*, const char*> cases[] {
        { "<songdata uuid=\"x\"/>", "The document contains errors and couldn't be parsed!" },
        { "<Playlist/>", "Not a valid song file" },
        { "not xml at all", "Not a valid song file" },
        { "", "Not a valid song file" },
        { "<SongData><Tonal", "Not a valid song file" },
    };

    for (const auto& [text, message] : cases)
    {
        // Every case writes over the same file, so each load reads only its own text.
        const auto result = document->loadDocument (write ("bad.song", text));
        EXPECT_EQ (result.getErrorMessage(), juce::String (message)) << text;
        EXPECT_EQ (document->m_songTree.getProperty (IDs::uuid).toString(), uuid) << text;
    }
}

TEST_F (SongFile, OldTempoTrainerIsDroppedAndTheLoadedSongReadsUnchanged)
{
    // The file's TempoAdvance has content and its transport asks for 7 repeats.
    const auto song = write ("old.song", "<SongData uuid=\"abc123\"><TempoAdvance Start=\"1\"/>"
                                         "<Transport LooperNumRepeats=\"7\"/></SongData>");
    ASSERT_TRUE (document->loadDocument (song).wasOk());
    // The TempoAdvance is removed and LooperNumRepeats reads 0, yet the uuid is kept and the song
    // counts as unchanged after loading.
    EXPECT_FALSE (document->m_songTree.getChildWithName (IDs::TempoAdvance).isValid());
    EXPECT_EQ ((int) document->m_transport.getProperty (IDs::LooperNumRepeats), 0);
    EXPECT_EQ (document->uuid.get().toString(), "abc123");
    EXPECT_FALSE (document->hasChangedSinceSaved());

    // An empty TempoAdvance is left in the tree.
    ASSERT_TRUE (document->loadDocument (write ("empty.song", "<SongData><TempoAdvance/></SongData>")).wasOk());
    EXPECT_TRUE (document->m_songTree.getChildWithName (IDs::TempoAdvance).isValid());
}

TEST_F (SongFile, ABareSongMovesIntoABundleAndTheOldFileGoesToTheTrash)
{
    const auto bare = write ("a/b/Demo.song", "<SongData/>");
    // The bare file is put in the recent list first, so the test can check that the move replaces
    // that entry rather than adding a new one.
    app.app->m_settings->m_recentFiles.addFile (bare);
    ASSERT_TRUE (document->loadDocument (bare).wasOk());
    document->setFile (bare);

    // Saving a bare Demo.song moves it to Demo.qvsong/Demo.song beside it. The old file goes to
    // the user trash under the test's home folder, and the document and the last-opened record
    // follow the new path.
    ASSERT_TRUE (document->saveDocument (bare).wasOk());

    const auto saved = folder.getChildFile ("a/b/Demo.qvsong/Demo.song");
    EXPECT_EQ (document->getFile(), saved);
    EXPECT_FALSE (bare.exists());
    EXPECT_TRUE (app.home.getChildFile (".local/share/Trash/files/Demo.song").existsAsFile());
    EXPECT_EQ (app.app->m_settings->m_recentFiles.getNumFiles(), 1);
    EXPECT_EQ (document->getLastDocumentOpened(), saved);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The file begins with an XML declaration and uses CRLF line ends only; once every "\r\n" is
    // removed, no lone '\n' may remain.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    const auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), "5.0.03");
    EXPECT_EQ (xml->getStringAttribute ("songFormatVersion"), "1.0");

    // Saved again, the song stays where it is and nothing more goes to the trash.
    ASSERT_TRUE (document->saveDocument (saved).wasOk());
    EXPECT_TRUE (saved.existsAsFile());
    // A second save of a song already in a bundle writes in place and does not nest another bundle
    // inside it.
    EXPECT_FALSE (folder.getChildFile ("a/b/Demo.qvsong/Demo.qvsong").exists());
}

TEST_F (SongFile, MigrationNeverOverwritesAnotherSongsBundle)
{
    const auto other = write ("Demo.qvsong/Demo.song", "<SongData uuid=\"other1\"/>");
    const auto bare = write ("Demo.song", "<SongData/>");
    ASSERT_TRUE (document->loadDocument (bare).wasOk());

    // Demo.qvsong already holds a song with another uuid, so the migration takes "Demo (2)" for
    // both the folder and the file, and the other song keeps its text.
    ASSERT_TRUE (document->saveDocument (bare).wasOk());
    EXPECT_EQ (document->getFile(), folder.getChildFile ("Demo (2).qvsong/Demo (2).song"));
    EXPECT_TRUE (other.loadFileAsString().contains ("other1"));
}

TEST_F (SongFile, AFailedWriteIsReportedAndKeepsTheOldFiles)
{
    // The bundle folder is a plain file: no temporary file can be made beside the target.
    write ("Lost.qvsong", "not a folder");
    EXPECT_EQ (document->saveDocument (folder.getChildFile ("Lost.qvsong/Lost.song")).getErrorMessage(),
               "Couldn't write to the file");

    // The target is a folder with content: the finished temporary file cannot replace it.
    write ("Busy.qvsong/Busy.song/keep.txt", "keep");
    EXPECT_EQ (document->saveDocument (folder.getChildFile ("Busy.qvsong/Busy.song")).getErrorMessage(),
               "Couldn't write to the file");
    // The failed replace leaves the folder's content where it was.
    EXPECT_TRUE (folder.getChildFile ("Busy.qvsong/Busy.song/keep.txt").existsAsFile());
}

TEST_F (SongFile, CancellingTheSaveOfANewSongKeepsItChangedAndOpen)
{
    document->m_isNewSong = true;
    document->setFile (folder.getChildFile ("elsewhere/New.qvsong/New.song"));
    document->setChangedFlag (true);
    int asked = 0;
    // Returning an empty File from the new-song chooser cancels the save. Closing returns 1 after
    // asking once, the song stays changed, and no bundle folder is created.
    document->m_chooseNewSongFile = [&] (const juce::File&) { ++asked; return juce::File(); };
    prompts.answerWith ("Save");

    EXPECT_EQ (document->askToSaveChanges(), 1);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (document->hasChangedSinceSaved());
    EXPECT_FALSE (folder.getChildFile ("elsewhere/New.qvsong").exists());
}

TEST_F (SongFile, ANewSongInsideTheSongsFolderIsWrittenWithoutAQuestion)
{
    document->m_isNewSong = true;
    const auto target = folder.getChildFile ("songs/Rock/Song.qvsong/Song.song");
    // The chooser fails the test if it is called, since a target under the songs folder must be
    // written without it.
    document->m_chooseNewSongFile = [] (const juce::File&) -> juce::File { ADD_FAILURE(); return {}; };

    // A successful save clears m_isNewSong.
    ASSERT_EQ (document->saveAs (target, false, false, false, false), juce::FileBasedDocument::savedOk);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (document->m_isNewSong);
}

TEST_F (SongFile, AudioNamesResolveBesideTheSongFirstThenInTheAudioFolders)
{
    const auto song = folder.getChildFile ("songs/X.qvsong/X.song");
    const auto beside = write ("songs/X.qvsong/take1.wav", "x");
    const auto inAudio = write ("audio/Live/take1.wav", "x");
    const auto inOther = write ("other/Live/only.wav", "x");

    // The search looks first beside the song, by file name alone, so "Live/take1.wav" finds
    // X.qvsong/take1.wav. After that file is deleted, the relative name is tried under the audio
    // folder and then under the other folder.
    EXPECT_EQ (SongDocument::resolveAudioPath ("Live/take1.wav", song.getFullPathName()), beside.getFullPathName());
    beside.deleteFile();
    EXPECT_EQ (SongDocument::resolveAudioPath ("Live/take1.wav", song.getFullPathName()), inAudio.getFullPathName());
    EXPECT_EQ (SongDocument::resolveAudioPath ("Live/only.wav", song.getFullPathName()), inOther.getFullPathName());
    // A name found nowhere gives an empty string. So does a relative name when no song path is
    // given.
    EXPECT_EQ (SongDocument::resolveAudioPath ("Live/none.wav", song.getFullPathName()), "");
    EXPECT_EQ (SongDocument::resolveAudioPath ("../audio/Live/take1.wav", ""), "");
    // An absolute path is returned as it is, even when no such file exists.
    EXPECT_EQ (SongDocument::resolveAudioPath ("/no/such.wav", ""), "/no/such.wav");

    // A file under the audio folder is stored by its path relative to that folder, and storing it
    // marks the song changed. A file outside it keeps its absolute path.
    document->setAudioFilename (folder.getChildFile ("audio/Rock/song.wav").getFullPathName());
    EXPECT_EQ (document->audioFilename.get().toString(), "Rock/song.wav");
    EXPECT_TRUE (document->hasChangedSinceSaved());
    document->setAudioFilename ("/music/outside.wav");
    EXPECT_EQ (document->audioFilename.get().toString(), "/music/outside.wav");
}

TEST_F (SongFile, ParserSurvivesEverySavedCrashInput)
{
    // Inputs the song-file fuzzer keeps: each must load cleanly or be refused, never crash.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (QUAVERO_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("tools/fuzz/corpus/SongFile"), false))
    {
        // Each saved input must either load or fail with one of the two messages the loader
        // reports. Any other message, or a crash, fails the test.
        const auto result = document->loadDocument (entry.getFile());
        if (result.failed())
        {
            EXPECT_TRUE (result.getErrorMessage() == "Not a valid song file"
                         || result.getErrorMessage() == "The document contains errors and couldn't be parsed!")
                << entry.getFile().getFileName();
        }
    }
}

TEST_F (SongFile, AnUnresolvedAudioNameAsksAtOnceAndFindingTheFileLoadsIt)
{
    document->setFile (folder.getChildFile ("songs/X.qvsong/X.song"));
    document->m_songTree.setProperty (IDs::audioFilename, "Live/gone.wav", nullptr);
    const auto notAudio = write ("audio/notes.txt", "x");
    const auto audio = writeSine ("audio/Live/found.wav", 2.0);
    std::vector<juce::File> choices { notAudio, audio };
    // The chooser hands out the queued files in turn: the text file first, then the WAV. It also
    // checks the dialog's title and that its file patterns end with *.mogg.
    document->m_chooseAudioFile = [&] (const juce::String& title, const juce::File&, const juce::String& wildcard)
    {
        EXPECT_EQ (title, "Find the missing audio file...");
        EXPECT_TRUE (wildcard.endsWith (";*.mogg"));
        auto next = choices.front();
        choices.erase (choices.begin());
        return next;
    };

    // The first answer leads to the text file, which is not taken, so the question is asked again.
    // The second answer leads to the WAV. That makes exactly two questions.
    prompts.answerWith ("Find File..."); // a text file is not taken: the question comes back
    prompts.answerWith ("Find File...");
    document->loadAudio();

    ASSERT_EQ (prompts.questions().size(), 2u);
    EXPECT_EQ (prompts.questions()[0].title, "Audio file not found");
    EXPECT_TRUE (prompts.questions()[0].message.contains ("Live/gone.wav"));
    // The found file is stored relative to the audio folder, a load task is started, the song is
    // marked changed, and its folder becomes the starting folder for the next search.
    EXPECT_EQ (document->audioFilename.get().toString(), "Live/found.wav");
    EXPECT_NE (document->m_audioLoadTask, nullptr);
    EXPECT_TRUE (document->hasChangedSinceSaved());
    EXPECT_EQ (SongDocument::m_lastAudioFolder, audio.getParentDirectory().getFullPathName());
}

TEST_F (SongFile, AMissingAbsoluteFileReachesTheLoaderAndThenAsks)
{
    document->m_songTree.setProperty (IDs::audioFilename, folder.getChildFile ("nowhere.wav").getFullPathName(), nullptr);
    prompts.answerWith ("Cancel");
    document->Activate();
    // For a missing absolute path, Activate itself asks nothing. The question comes only after the
    // loader has run on the message loop.
    EXPECT_TRUE (prompts.questions().empty());

    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return ! prompts.questions().empty(); }));
    EXPECT_EQ (prompts.questions().back().title, "Audio file not found");
    EXPECT_EQ (document->m_audioLoadStatus, 5);
    document->Deactivate();
}

TEST_F (SongFile, HalfASecondOfAudioClearsTheAnalysisFlagsAndStartsNoRun)
{
    prompts.answerWith ("Cancel"); // no audio yet
    document->Activate();
    const auto audio = writeSine ("audio/short.wav", 0.5);
    document->setAudioFilename (audio.getFullPathName());
    document->computeTuning.setValue (true, nullptr);
    // Marks the algorithms busy first, so that algorithmsIdle reading true at the end shows the
    // load set it back.
    Analyzers::SetAlgorithmsIdle (false);
    document->loadAudio();

    // Waits until the load task is gone, then pumps 50 ms more so that follow-up calls queued by
    // the load can run before the flags are read.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return document->m_audioLoadTask == nullptr; }));
    testsupport::pumpMessagesFor (50);
    for (const auto* flag : { &document->computeKey, &document->computeSections, &document->computeChords, &document->computeBeats })
        EXPECT_FALSE ((bool) flag->get());
    // Half a second of audio clears the key, sections, chords and beats flags. The tuning flag is
    // kept, but on its own it creates no controller.
    EXPECT_TRUE ((bool) document->computeTuning.get()) << "kept, and alone it starts no run";
    EXPECT_EQ (document->m_algoController, nullptr);
    EXPECT_TRUE (Analyzers::algorithmsIdle);
    document->Deactivate();
}

TEST_F (SongFile, ALoadedSongKeepsItsViewOrGetsTheFirstThirtySecondsAndTriesLyricsOnce)
{
    auto& view = app.app->m_viewAreaModel;
    prompts.answerWith ("Cancel"); // no audio yet
    document->Activate();
    settings().setProperty (IDs::DownloadLyrics, true, nullptr);
    document->setSongName ("Song", false);
    document->setArtistName ("Band", false);
    int fetches = 0;
    // Counts lyric lookups instead of making them. The song has a name and an artist but no album.
    document->m_fetchLyrics = [&] (const juce::String&, const juce::String&, const juce::String&) { ++fetches; };
    const auto audio = writeSine ("audio/two.wav", 2.0);
    document->setAudioFilename (audio.getFullPathName());

    // Stands in for the main component's "Show Waveform".
    struct ShowWaveform : juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (SongDocument::showWaveformCommand); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override { info.setActive (true); }
        bool perform (const InvocationInfo&) override { ++shown; return true; }
        int shown = 0;
    } showWaveform;
    // Sends commands to the local target; it is unset again before the target goes out of scope.
    app.app->m_commandManager.setFirstCommandTarget (&showWaveform);

    // A song that already has a visible range keeps it, stays not new and does not switch to the
    // waveform. It still marks the lyric download as tried, even though no lookup is made.
    view.visibleRange = juce::Range<double> (10.0, 40.0);
    document->setChangedFlag (false);
    document->loadAudio();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return document->m_audioLoadTask == nullptr; }));
    EXPECT_EQ (view.visibleRange.get(), juce::Range<double> (10.0, 40.0));
    EXPECT_FALSE (document->m_isNewSong);
    EXPECT_EQ (showWaveform.shown, 0);
    EXPECT_EQ (fetches, 0); // no album to search by
    EXPECT_TRUE ((bool) document->m_songTree.getProperty (IDs::AttDwnLyrics));

    // An empty range counts as no view. With two seconds of audio, the view ends near 2.0, the
    // song becomes new and changed, and the waveform command arrives later on the message loop.
    view.visibleRange = juce::Range<double> (0.0, 0.0);
    document->setChangedFlag (false);
    document->loadAudio();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return document->m_audioLoadTask == nullptr; }));
    EXPECT_NEAR (view.visibleRange.get().getEnd(), 2.0, 0.01);
    EXPECT_TRUE (document->hasChangedSinceSaved());
    EXPECT_TRUE (document->m_isNewSong);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return showWaveform.shown == 1; }));
    app.app->m_commandManager.setFirstCommandTarget (nullptr);
    document->Deactivate();
}

TEST_F (SongFile, ASaveWritesTheModelsStateOfTheOpenSong)
{
    prompts.answerWith ("Cancel"); // no audio
    document->Activate();

    auto& theApp = *app.app;
    // Puts values into the models of the open song, which the save is expected to copy into the
    // file.
    theApp.m_metronomeModel.m_bpm = 97.0f;
    theApp.m_viewAreaModel.SetVisibleRange (nullptr, { 3.0, 9.0 });
    theApp.m_beatsModel.SetAudioLength (30.0);
    auto bars = std::make_shared<BeatTimings>();
    for (int i = 0; i < 5; ++i)
        bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
    theApp.m_beatsModel.SetBeatTimingsAsIs (bars, true, nullptr, true);
    // With the tree's beats removed, the five saved bars can only have come from the beats model.
    theApp.m_beatsModel.GetBeatTimingsTree().removeAllChildren (nullptr); // only the model knows the bars

    const auto target = folder.getChildFile ("songs/State.qvsong/State.song");
    target.getParentDirectory().createDirectory();
    document->setFile (target);
    const auto result = document->saveDocument (target);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto saved = juce::ValueTree::fromXml (target.loadFileAsString());
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ ((float) saved.getChildWithName (IDs::Metronome)[IDs::MetronomeBPM], 97.0f);
    const auto savedView = saved.getChildWithName (IDs::Workspace).getChildWithName (IDs::WaveView);
    EXPECT_EQ (savedView[IDs::visibleRange].toString(), theApp.m_viewAreaModel.GetTree()[IDs::visibleRange].toString());
    EXPECT_TRUE (savedView[IDs::visibleRange].toString().isNotEmpty());
    EXPECT_EQ (saved.getChildWithName (IDs::Beats).getChildWithName (IDs::BeatTimings).getNumChildren(), 5);
    // The Tonal table is the chords model's own tree, compared by identity.
    EXPECT_EQ (document->m_songTree.getChildWithName (IDs::Tonal), theApp.m_chordsModel.GetTonalTree());

    // A song that is not the open one keeps its own values.
    document->Deactivate();
    // After Deactivate the model's 150 BPM is not written, and the file keeps the 97 saved before.
    theApp.m_metronomeModel.m_bpm = 150.0f;
    ASSERT_TRUE (document->saveDocument (target).wasOk());
    EXPECT_EQ ((float) juce::ValueTree::fromXml (target.loadFileAsString()).getChildWithName (IDs::Metronome)[IDs::MetronomeBPM], 97.0f);
}

TEST_F (SongFile, LoadedStemsStartPlaybackAsTheLoadAskedAndEndTheLoad)
{
    prompts.answerWith ("Cancel"); // no audio
    document->Activate();
    auto& transport = app.app->m_transportModel;
    auto& stems = app.app->m_stemsModel;
    const auto mixer = std::make_shared<MultiMixer> (44100.0);

    // With a mixer, mode 2 plays from the top, while mode 1 plays only for a new song and keeps
    // the playhead at 5. Without a mixer, or in mode 0, nothing plays.
    struct Case { int startMode; bool withMixer, newSong; bool plays; double playhead; };
    for (auto c : { Case { 2, true, false, true, 0.0 }, Case { 1, true, false, false, 5.0 }, Case { 1, true, true, true, 5.0 },
                    Case { 2, false, false, false, 5.0 }, Case { 0, true, true, false, 5.0 } })
    {
        transport.playState = TransportModel::PlayState::Stopped;
        transport.SetPlayheadTime (false, 5.0);
        document->m_startPlayingMode = c.startMode;
        document->m_isNewSong = c.newSong;
        // Sets the document up as if a load were waiting for its stems, with unsaved changes that
        // the end of the load clears.
        document->m_stemsLoading = true;
        document->m_resetAfterLoad = true;
        document->setChangedFlag (true);
        document->m_changedWhileLoading = false;

        stems.callListeners ([&] (StemsDataModel::Listener& l) { l.onStemsLoaded (c.withMixer ? mixer : nullptr); });
        // The callback only queues the work, so right after it the load is still marked as waiting
        // for stems.
        EXPECT_TRUE (document->m_stemsLoading); // later, on the message thread
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! document->m_stemsLoading; }));

        EXPECT_EQ (transport.playState.get() != TransportModel::PlayState::Stopped, c.plays) << c.startMode << c.withMixer << c.newSong;
        EXPECT_EQ (transport.playheadTime.get(), c.playhead) << c.startMode << c.withMixer;
        // A mixer with a nonzero mode uses up the mode, resetting it to 0; otherwise the mode is
        // left as it was.
        EXPECT_EQ (document->m_startPlayingMode, c.withMixer && c.startMode != 0 ? 0 : c.startMode);
        EXPECT_FALSE (document->m_resetAfterLoad); // the load that waited for its stems is over
        EXPECT_FALSE (document->hasChangedSinceSaved());
    }

    // An inactive song hears nothing.
    document->Deactivate();
    document->m_stemsLoading = true;
    // Once the song is inactive, the stems callback is ignored and m_stemsLoading stays true.
    stems.callListeners ([&] (StemsDataModel::Listener& l) { l.onStemsLoaded (mixer); });
    testsupport::pumpMessagesFor (50);
    EXPECT_TRUE (document->m_stemsLoading);
}

TEST_F (SongFile, LyricsBesideTheAudioFillASongWithoutLyricsAndShowTheirLane)
{
    auto& theApp = *app.app;
    juce::ValueTree layout ("Layout");
    WaveformWorkArea workArea (layout, &theApp.m_viewAreaModel, &theApp.m_transportModel, &theApp.m_audioThumbnailModel,
                               &theApp.m_beatsModel, &theApp.m_audioModel, &theApp.m_stemsModel);
    // The lyric lane starts hidden, so seeing it visible afterwards shows that the lyrics load
    // turned it on.
    workArea.setTrackVisible (WaveformWorkArea::lyricTrack, false);

    prompts.answerWith ("Cancel"); // no audio yet
    document->Activate();
    const auto audio = writeSine ("audio/sung.wav", 2.0);
    // The .lrc file has the same base name as the audio, which is how it is found beside it.
    write ("audio/sung.lrc", "[00:00.50]Hello\n[00:01.00]World\n");
    document->setAudioFilename (audio.getFullPathName());
    document->loadAudio();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return document->m_audioLoadTask == nullptr; }));

    juce::StringArray lines;
    for (const auto& line : document->m_lyric)
        lines.add (line[IDs::markerText].toString());
    EXPECT_TRUE (lines.contains ("Hello") && lines.contains ("World")) << lines.joinIntoString ("|");
    EXPECT_TRUE (workArea.getLyricTrack()->isVisible());
    document->Deactivate();
}

TEST_F (SongFile, ASaveRewindsASongWithoutAViewOfItsOwnThatPlayedToItsEnd)
{
    auto& theApp = *app.app;
    // An empty string from InitialiseAudioDevice means the device opened.
    ASSERT_EQ (app.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    theApp.initialisePlayer();
    audiotest::AudioApp::settle();

    // A one-second song in the player.
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("song", 44100.0, 2, 44100);
    buffer->audio.clear();
    buffer->numSamplesLoaded = 44100;
    theApp.m_audioModel.SetAudioSource ("song.wav", std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0), false,
                                        AudioFileLoader::Finished);
    theApp.m_audioModel.audioLength = 1.0;
    theApp.m_player->SetAudioSource (false);

    prompts.answerWith ("Cancel"); // the song's own audio name is empty
    document->Activate();
    const auto target = folder.getChildFile ("songs/Played.qvsong/Played.song");
    target.getParentDirectory().createDirectory();
    document->setFile (target);

    auto& transport = theApp.m_transportModel;
    juce::AudioBuffer<float> out (2, 512);
    // Plays the given number of 512-sample blocks. 20 blocks are 10240 samples, about 0.23 s,
    // which from 0.9 runs past the one-second end. 2 blocks are about 0.02 s, which from 0.2 does
    // not.
    const auto play = [&] (int blocks)
    {
        transport.SetPlayState (TransportModel::PlayState::Playing);
        for (int i = 0; i < blocks; ++i)
            theApp.m_player->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
        transport.SetPlayState (TransportModel::PlayState::Stopped);
    };

    struct Case { bool hadNoView; double from; int blocks; double after; };
    // Only a song without a view state of its own that played to its end is rewound to 0.0. The
    // others keep their start point of 0.9 or 0.2, and so does the point playback starts from.
    for (auto c : { Case { true, 0.9, 20, 0.0 }, Case { false, 0.9, 20, 0.9 }, Case { true, 0.2, 2, 0.2 } })
    {
        transport.SetPlayheadTime (true, c.from);
        play (c.blocks); // the transport's playhead is not moved by playback here: only the player's position is
        document->m_hadNoViewState = c.hadNoView;
        ASSERT_TRUE (document->saveDocument (target).wasOk());
        EXPECT_EQ (transport.playheadTime.get(), c.after) << c.hadNoView << c.from;
        EXPECT_EQ (transport.lastPlayheadStartTime.get(), c.after) << "also where playback starts again";
    }

    // Nothing to play: the song starts from the top.
    theApp.m_audioModel.SetAudioSource ({}, nullptr, false, AudioFileLoader::Cleared);
    theApp.m_player->SetAudioSource (false);
    ASSERT_EQ (theApp.m_player->getCurrentSource(), nullptr);
    transport.SetPlayheadTime (true, 0.4);
    document->m_hadNoViewState = true;
    ASSERT_TRUE (document->saveDocument (target).wasOk());
    EXPECT_EQ (transport.playheadTime.get(), 0.0);
    document->Deactivate();
}

TEST_F (SongFile, AnalysisLanesWaitForBeatsAndRunsAndOpenAsResultsArrive)
{
    auto& theApp = *app.app;
    juce::ValueTree layout ("Layout");
    WaveformWorkArea workArea (layout, &theApp.m_viewAreaModel, &theApp.m_transportModel, &theApp.m_audioThumbnailModel,
                               &theApp.m_beatsModel, &theApp.m_audioModel, &theApp.m_stemsModel);

    // Enabled lanes, in the order bars, chords, sections, notes, lyrics.
    const auto lanes = [&]
    {
        juce::String state;
        for (juce::Component* lane : std::initializer_list<juce::Component*> { workArea.getBarTrack(), workArea.getChordTrack(),
                                                                              workArea.getSectionTrack(), workArea.getNotesTrack(),
                                                                              workArea.getLyricTrack() })
            state << (lane->isEnabled() ? "1" : "0");
        return state;
    };

    prompts.answerWith ("Cancel"); // no audio
    document->Activate();
    document->updateLaneControlsEnabled();
    EXPECT_EQ (lanes(), "00000") << "no beats yet: nothing can be edited";

    // Beats arrive: their lane opens, and with it the lyrics; the rest still waits for its analyses.
    auto bars = std::make_shared<BeatTimings>();
    for (int i = 0; i < 5; ++i)
        bars->push_back ({ 0.5f * (float) i, i, 1, 0 });
    // Beats set through the model clear computeBeats. That opens the bar lane and the lyric lane,
    // while chords, sections and notes wait for their own results.
    theApp.m_beatsModel.SetBeatTimingsAsIs (bars, true, nullptr, true);
    ASSERT_FALSE ((bool) document->computeBeats.get());
    EXPECT_EQ (lanes(), "10001");

    juce::ValueTree chords (IDs::Chords);
    chords.appendChild (juce::ValueTree (IDs::Marker), nullptr);
    // A chords tree with one marker opens the chord lane.
    document->chordsChanged (chords, nullptr);
    EXPECT_EQ (lanes(), "11001");

    // A run closes every lane until it ends, and its end opens them again as the flags say.
    document->runAllAlgorithms (false);
    ASSERT_NE (document->m_algoController, nullptr);
    ASSERT_TRUE (document->m_algoController->isRunning());
    EXPECT_EQ (lanes(), "00000");
    // Aborting and then running what is pending ends the run, and the lanes reopen as the flags
    // say: the same "11001" as before the run.
    document->m_algoController->AbortProcessing();
    document->m_algoController->RunPendingAlgorithms();
    ASSERT_FALSE (document->m_algoController->isRunning());
    EXPECT_EQ (lanes(), "11001");

    // A song that is not open leaves the lanes alone.
    document->Deactivate();
    // The lanes are forced busy while the song is inactive; updateLaneControlsEnabled must leave
    // them as they are.
    workArea.setTracksBusy (true, true, true, true, false);
    document->updateLaneControlsEnabled();
    EXPECT_EQ (lanes(), "00000");
}
