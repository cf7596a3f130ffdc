/*
 * TheApp is checked here as a plain object, without running its start-up. Its static getApp
 * pointer follows the one live instance, and its job pool starts three workers named "Pool" at
 * construction. Its model registry answers exactly twenty names, and its side-panel choice is a
 * static decision table over load kind, stored settings and panel state. ScopedApp from the test
 * support builds the application; with false it leaves the models unregistered until
 * registerModels is called, so any lookup by name throws the registry's const char* message.
 */
#include "app/TheApp.h"

#include "jobs/ProgressMonitoredThreadPool.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
/** How many threads of this process carry the name. */
int countThreadsNamed (const juce::String& name)
{
    // Linux keeps one folder per thread under /proc/self/task, and its comm file holds the
    // thread's name; trim removes the line break.
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        juce::FileInputStream in (task.getChildFile ("comm"));
        // A thread that ended between listing and opening fails to open and is not counted.
        count += in.openedOk() && in.readNextLine().trim() == name ? 1 : 0;
    }
    return count;
}
} // namespace

TEST (TheApp, IsReachableWhileItLivesAndOwnsTheJobPool)
{
    EXPECT_EQ (TheApp::getApp(), nullptr);
    // Pool threads left over from earlier tests are counted first, so only this instance's workers
    // are compared.
    const auto poolThreadsBefore = countThreadsNamed ("Pool");
    {
        TheApp app;
        // getApp points at the instance for its whole lifetime and is nullptr before and after it.
        ASSERT_EQ (TheApp::getApp(), &app);
        EXPECT_EQ (app.getJobPool().getNumJobs(), 0);
        EXPECT_TRUE (app.getJobPool().getTasks().empty());

        // Built without running the loop: idle workers, a reader thread not yet started, no
        // settings, no log and no names.
        // Each worker names itself once it runs.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return countThreadsNamed ("Pool") - poolThreadsBefore == 3; }, 2000));
        EXPECT_EQ (countThreadsNamed ("Pool") - poolThreadsBefore, 3);
        EXPECT_EQ (app.m_timeSliceThread.getThreadName(), "tslice");
        EXPECT_FALSE (app.m_timeSliceThread.isThreadRunning());
        EXPECT_EQ (app.m_settings, nullptr);
        EXPECT_EQ (app.m_logger, nullptr);
        EXPECT_EQ (app.m_models.size(), 0u);
        EXPECT_EQ (app.m_pendingSidePanelTab, 0);
    }
    EXPECT_EQ (TheApp::getApp(), nullptr);
}

using testsupport::ScopedApp;

TEST (TheApp, RegistersItsModelsUnderTheirNames)
{
    ScopedApp scoped (false);
    auto& app = *scoped.app;
    EXPECT_EQ (app.m_models.size(), 0u);

    app.registerModels();
    EXPECT_EQ (app.getApplicationName(), "Quavero 5");
    EXPECT_EQ (app.getApplicationVersion(), "5.0.03");

    EXPECT_EQ (app.m_models.Get<NotesDataModel> ("Markers"), &app.m_notesModel);
    EXPECT_EQ (app.m_notesModel.GetTree().getType().toString(), "Markers");
    // The notes model is registered as "Markers", its tree type, so "Notes" misses and Get throws
    // a const char*.
    EXPECT_THROW (app.m_models.Get<NotesDataModel> ("Notes"), const char*);
    EXPECT_EQ (app.m_models.Get<ViewAreaDataModel> ("ViewArea"), &app.m_viewAreaModel);

    EXPECT_EQ (app.m_models.Get<BeatsDataModel> ("Bars"), &app.m_beatsModel);
    EXPECT_EQ (app.m_models.Get<TimeSignatureDataModel> ("TimeSignatures"), &app.m_timeSignatureModel);
    // Once registered, the bars and time-signature models point at each other.
    EXPECT_EQ (app.m_timeSignatureModel.GetBeatsDataModel(), &app.m_beatsModel);
    EXPECT_EQ (app.m_beatsModel.GetTimeSignatureDataModel(), &app.m_timeSignatureModel);
    // "Bars", not "Beats", is the beats model's registered name.
    EXPECT_THROW (app.m_models.Get<BeatsDataModel> ("Beats"), const char*);

    EXPECT_EQ (app.m_models.Get<StemsDataModel> ("Stems"), &app.m_stemsModel);
    EXPECT_EQ (app.m_stemsModel.m_tree.getType().toString(), "Stems");

    EXPECT_EQ (app.m_models.Get<TransportModel> ("Transport"), &app.m_transportModel);
    EXPECT_EQ (app.m_transportModel.GetBeatsDataModel(), &app.m_beatsModel);
    EXPECT_EQ (app.m_models.Get<AudioDataModel> ("Audio"), &app.m_audioModel);
    EXPECT_EQ (app.m_models.Get<AudioThumbnailDataModel> ("AudioThumbnail"), &app.m_audioThumbnailModel);
    EXPECT_EQ (app.m_audioModel.thumbnailModel, &app.m_audioThumbnailModel);
    EXPECT_EQ (app.m_audioThumbnailModel.GetTree().getType().toString(), "AudioThumbnails");

    EXPECT_EQ (app.m_models.Get<LyricDataModel> ("Lyric"), &app.m_lyricModel);
    EXPECT_EQ (app.m_lyricModel.GetTree().getType().toString(), "Lyric");
    EXPECT_EQ (app.m_models.Get<PlaylistsDataModel> ("Playlists"), &app.m_playlistsModel);
    EXPECT_EQ (app.m_models.Get<PitchDataModel> ("Pitch"), &app.m_pitchModel);
    EXPECT_EQ (app.m_pitchModel.GetTree().getType().toString(), "PitchViewer");
    EXPECT_EQ (app.m_models.Get<SongSheetDataModel> ("SongSheet"), &app.m_songSheetModel);
    EXPECT_EQ (app.m_models.Get<MetronomeDataModel> ("Metronome"), &app.m_metronomeModel);
    EXPECT_EQ (app.m_metronomeModel.GetTree().getType().toString(), "Metronome");

    // The twenty names, each answering the member that owns the role.
    const auto owns = [&app] (const char* name, auto* member)
    { EXPECT_EQ (app.m_models.Get<std::remove_pointer_t<decltype (member)>> (name), member) << name; };
    owns ("Dsp", &app.m_dspModel);
    owns ("Transport", &app.m_transportModel);
    owns ("Metronome", &app.m_metronomeModel);
    owns ("Audio", &app.m_audioModel);
    owns ("AudioThumbnail", &app.m_audioThumbnailModel);
    owns ("Bars", &app.m_beatsModel);
    owns ("Chords", &app.m_chordsModel);
    owns ("Lyric", &app.m_lyricModel);
    owns ("Sections", &app.m_sectionsModel);
    owns ("TimeSignatures", &app.m_timeSignatureModel);
    owns ("Markers", &app.m_notesModel);
    owns ("ViewArea", &app.m_viewAreaModel);
    owns ("PhraseTrainer", &app.m_phraseTrainerModel);
    owns ("KeyTrainer", &app.m_keyTrainerModel);
    owns ("Stems", &app.m_stemsModel);
    owns ("SongInfo", &app.m_songInfoModel);
    owns ("Playlists", &app.m_playlistsModel);
    owns ("Pitch", &app.m_pitchModel);
    owns ("SongSheet", &app.m_songSheetModel);
    owns ("PianoBar", &app.m_pianoBarModel);
    // Twenty names are checked above and the size is 20, so nothing else is registered.
    EXPECT_EQ (app.m_models.size(), 20u);

    // Names are matched exactly: tree names, a trailing blank and another case all miss.
    for (auto name : { "Beats", "DspData", "Tonal", "Bars ", "bars" })
    {
        // Get signals a miss by throwing a C string; ADD_FAILURE fires only if the call returns.
        try
        {
            app.m_models.Get<BeatsDataModel> (name);
            ADD_FAILURE() << name;
        }
        catch (const char* text)
        {
            EXPECT_STREQ (text, "DataModelStore::Get: data model name was not found.") << name;
        }
    }
}

TEST (TheApp, SidePanelFollowsALoadOnlyWhereTheUserExpectsIt)
{
    using State = TheApp::SidePanelState;
    juce::ValueTree absent (IDs::AppSettings), songOff (IDs::AppSettings), playlistOff (IDs::AppSettings);
    songOff.setProperty (IDs::OnAudioSongLoadedShowTab, false, nullptr);
    playlistOff.setProperty (IDs::OnPlaylistLoadedShowTab, false, nullptr);

    struct Case { int kind; juce::ValueTree settings; State state; bool cover; int tab; };
    // Expected tabs show 2 as the song-info tab for a song load (kind 1) and 1 as the playlist tab
    // for a playlist load (kind 2); -1 leaves the tab. A load switches only when its own setting
    // is absent or true, and a song load also needs a cover. Nothing switches while the playlist
    // tab is showing or the panel is a hidden sliding one, and kind 0 never switches.
    for (const auto& c : { Case { 1, absent, { 0, false }, true, 2 },   // absent counts as true
                           Case { 1, absent, { 0, false }, false, -1 }, // no cover: the tab stays
                           Case { 1, songOff, { 0, false }, true, -1 },
                           Case { 1, playlistOff, { 2, false }, true, 2 },
                           Case { 1, absent, { 1, false }, true, -1 },  // the playlist is being looked at
                           Case { 2, absent, { 1, false }, false, -1 },
                           Case { 1, absent, { 0, true }, true, -1 },   // panel slid in
                           Case { 2, absent, { 0, true }, false, -1 },
                           Case { 2, absent, { 2, false }, false, 1 },
                           Case { 2, playlistOff, { 0, false }, false, -1 },
                           Case { 0, absent, { 0, false }, true, -1 } })
        EXPECT_EQ (TheApp::chooseSidePanelTab (c.kind, c.settings, c.state, c.cover), c.tab)
            << c.kind << " tab " << c.state.currentTab << " hidden " << c.state.inHiddenSlidingPanel << " cover " << c.cover;
}

TEST (TheApp, SongInfoSwitchesTheSidePanelOnceAndOnlyWhenTheSongFileIsKnown)
{
    ScopedApp scoped;
    auto& app = *scoped.app;
    auto& info = app.m_songInfoModel;

    // With nothing pending, a known file leaves the value at 0.
    info.m_audioFilePath = "/songs/a.mp3";
    app.songInfoChanged (info);
    EXPECT_EQ (app.m_pendingSidePanelTab, 0);

    app.m_pendingSidePanelTab = 1;
    // An empty path and a path ending in a slash name no file, so the pending 1 stays until
    // "/songs/a.mp3" clears it.
    for (auto path : { "", "/songs/" })
    {
        info.m_audioFilePath = path;
        app.songInfoChanged (info);
        EXPECT_EQ (app.m_pendingSidePanelTab, 1) << path;
    }

    info.m_audioFilePath = "/songs/a.mp3";
    app.songInfoChanged (info);
    EXPECT_EQ (app.m_pendingSidePanelTab, 0);
}

TEST (TheApp, ASongLoadReadsItsCoverFromTheRegisteredSongInfo)
{
    ScopedApp scoped (false);
    auto& app = *scoped.app;

    // Kinds other than song and playlist ask nothing; a song load asks the registry.
    EXPECT_NO_THROW (app.showSidePanelTabAfterLoad (0));
    EXPECT_NO_THROW (app.showSidePanelTabAfterLoad (2));
    try
    {
        // A song load looks up "SongInfo" by name; ScopedApp(false) registered nothing, so the
        // registry's not-found text is thrown.
        app.showSidePanelTabAfterLoad (1);
        ADD_FAILURE() << "a song load reads the song information by its name";
    }
    catch (const char* text)
    {
        EXPECT_STREQ (text, "DataModelStore::Get: data model name was not found.");
    }
}

TEST (TheApp, TheChordsModelFollowsTheRegisteredSoundSettingsAndLeavesThemSafely)
{
    auto scoped = std::make_unique<ScopedApp> (false);
    auto& app = *scoped->app;
    app.registerModels();

    EXPECT_EQ (app.m_models.Get<DspDataModel> ("Dsp"), &app.m_dspModel);
    EXPECT_EQ (app.m_models.Get<ChordsDataModel> ("Chords"), &app.m_chordsModel);
    EXPECT_THROW (app.m_models.Get<DspDataModel> ("DspData"), const char*);
    EXPECT_THROW (app.m_models.Get<ChordsDataModel> ("Tonal"), const char*);
    // Registration links the chords model to the DSP model and clears its pending-registration
    // flag.
    EXPECT_EQ (app.m_chordsModel.GetDspDataModel(), &app.m_dspModel);
    EXPECT_FALSE (app.m_chordsModel.m_needsDspRegistration);

    // The second argument of SetTuning comes back as the chords model's pitch transpose of 2,
    // showing that it follows DSP changes.
    app.m_dspModel.SetTuning (0, 2, 0);
    EXPECT_EQ (app.m_chordsModel.GetPitchTranspose(), 2);

    // The chords model leaves the sound settings' listeners on its way out without a lookup by name.
    EXPECT_NO_THROW (scoped.reset());
}
