/*
 * Start-up and shutdown of the whole application are run here the way the program runs them. Each
 * test runs under a HOME folder of its own, so the settings file, logs, playlists and song folder
 * start empty or hold only what the test writes. ScopedHome must be built first, because every
 * path the application derives from HOME is fixed at that point; a test that needs stored settings
 * writes them through AppSettings and flushes them before the application starts. StartedApp then
 * runs initialise without a message loop and reads back the log's phase lines, while other tests
 * replace the createSettings, createProcessor or quitApplication hooks before initialise to drive
 * the failure paths. Tests that build TheApp directly set JUCE's createInstance first and clear it
 * once the application is gone, as StartedApp does.
 */
#include "app/TheApp.h"
#include "app/AppLog.h"
#include "app/PlaylistSongOpener.h"


#include "audio/AudioAppFixture.h"
#include "audio/AudioEngine.h"
#include "audio/DspProcessor.h"
#include "audio/MetronomeAudioSource.h"
#include "audio/MetronomeController.h"
#include "document/AppSettings.h"
#include "models/KeySpellingTable.h"
#include "playlists/PlaylistFixture.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "stems/AudioStemController.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MainWindow.h"
#include "ui/workspace/WorkspaceComponent.h"
#include "ui/tracks/LaneScaleFactor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
/** A home folder of the test's own, so that start-up reads and writes nothing of the user's. */
struct ScopedHome
{
    // Each name gives its own folder under the fresh output folder. The constructor only points
    // HOME at it; the application creates its own files there later.
    explicit ScopedHome (const juce::String& name)
        : home (testsupport::freshOutputFolder ("StartUp_" + name).getChildFile ("home"))
    {
        // The old value is kept only when HOME is set; otherwise previousHome stays empty for the
        // destructor.
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;
        // juce::File::createDirectory makes every missing parent, so this one call also creates
        // the home folder itself.
        home.getChildFile (".local/share/Trash/files").createDirectory();
        // The last argument of 1 overwrites any existing value, so from here on every HOME-derived
        // path the application computes falls inside the test folder.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    // HOME is restored in the destructor, so it comes back even when an ASSERT ends the test early
    // and the object leaves scope.
    ~ScopedHome() { setenv ("HOME", previousHome.toRawUTF8(), 1); }

    // The path comes from the same options the application uses and is read against the current
    // HOME, so it names the test's file only while this object is alive.
    juce::File settingsFile() const
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        return options.getDefaultFile();
    }

    // Files placed here before start-up are what the application finds as the user's home.
    juce::File home;
    juce::String previousHome;
};

/** Runs start-up as the program does, without its message loop, and shuts down again. */
struct StartedApp
{
    // The constructor runs the full start-up synchronously, so a test can inspect the result as
    // soon as the object exists.
    StartedApp()
    {
        // JUCE treats the process as a standalone application only while createInstance is
        // non-null. The factory returns nullptr because the application object is made directly on
        // the next line.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<TheApp>();
        // An empty command line opens no file at start.
        app->initialise ({});
    }

    ~StartedApp()
    {
        // shutdown runs before the object is destroyed, in the order of a real exit, so the
        // session is stored and the log is closed while all members still exist.
        app->shutdown();
        app.reset();
        // Cleared so that a later test does not inherit a standalone application it did not set
        // up.
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    /** The phase lines of the run's log, in order. */
    juce::StringArray phaseLines() const
    {
        // Both the success line and the error line of each phase are listed, so the filtered log
        // tells which branch every phase took. "    ...loaded" and "    ...initialized" each close
        // two phases, so the position of a line, not its text alone, tells them apart.
        const juce::StringArray phases { "Loading AppSettings...", "Error reading settings file. Setting to default values.",
                                         "    ...loaded", "Initializing data models...", "    ...initialized",
                                         "Initializing audio...", "Loading theme...", "Initializing audio device...",
                                         "    ...audio device initialized", "Error initializing audio device",
                                         "    ...audio initialized", "Initializing player...", "Error Initializing Audio Player.",
                                         "Creating main window...", "    ...created", "Error restoring KeyMappings from settings file." };
        juce::StringArray lines;
        // Matching is on whole lines, leading blanks included. Every other line, such as the
        // banner or the machine report, is dropped, and the file is read anew on each call.
        for (const auto& line : juce::StringArray::fromLines (app->m_logger->getLogFile().loadFileAsString()))
            if (phases.contains (line))
                lines.add (line);
        return lines;
    }

    std::unique_ptr<TheApp> app;
};
} // namespace

TEST (StartUp, LogsEveryPhaseInOrderAndFinishesWithTheWindowShown)
{
    ScopedHome home ("Transcript");
    StartedApp started;
    auto& app = *started.app;

    // A first run has no settings file, yet no error line is expected. "...loaded" appears after
    // both "Loading AppSettings..." and "Loading theme...", and "...initialized" closes both the
    // models and the player phase.
    EXPECT_EQ (started.phaseLines(), (juce::StringArray { "Loading AppSettings...", "    ...loaded", "Initializing data models...",
                                                          "    ...initialized", "Initializing audio...", "Loading theme...", "    ...loaded",
                                                          "Initializing audio device...", "    ...audio device initialized",
                                                          "    ...audio initialized", "Initializing player...", "    ...initialized",
                                                          "Creating main window...", "    ...created" }));

    const auto log = app.m_logger->getLogFile().loadFileAsString();
    // The banner follows a row of asterisks and a CRLF line end. Only its start is checked,
    // because the build date varies.
    EXPECT_TRUE (log.contains ("**********************************************************\r\nQuavero 5 5.0.03  ---  Build date: "));
    EXPECT_TRUE (log.contains ("\r\nCPU: ")) << "the machine report follows the banner";
    // The log sits under the test's HOME, which shows that ScopedHome took effect before start-up.
    EXPECT_TRUE (app.m_logger->getLogFile().isAChildOf (home.home));

    EXPECT_TRUE (app.m_timeSliceThread.isThreadRunning());
    // Start-up installs its own logger as JUCE's current one, so juce::Logger::writeToLog lands in
    // this file.
    EXPECT_EQ (juce::Logger::getCurrentLogger(), app.m_logger.get());
    EXPECT_TRUE (app.m_settings->m_keyMappingsRestored);
    EXPECT_NE (app.m_player, nullptr);
    EXPECT_NE (app.m_dspCommunicator, nullptr);
    // Start-up fills the key spelling table; 21 rows is the same count
    // KeysAreSpelledAsTheirSignaturesWrite checks after filling it twice.
    EXPECT_EQ (KeySpellingTable::size(), 21u);
    EXPECT_TRUE (juce::File (app.m_settings->getSongDir()).isDirectory());
    EXPECT_TRUE (app.isUpdatePending()) << "the deferred steps run on the loop's first pass";
    EXPECT_FALSE (app.m_settings->m_appSettings[IDs::UseOpenGL]) << "a first run starts without OpenGL";
    // The window's own state agrees with the stored setting.
    EXPECT_FALSE (app.getMainWindow()->isUsingOpenGL());

    // The window shows the menu bar of the application's menu model and the main component with its
    // control bar; the application's own commands and the window's are known to the command manager.
    auto& window = *app.getMainWindow();
    // dynamic_cast yields nullptr if the window's menu bar is some other component, and ASSERT_NE
    // stops the test before that pointer is dereferenced.
    auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
    ASSERT_NE (menuBar, nullptr);
    EXPECT_NE (dynamic_cast<MainMenuModel*> (menuBar->getModel()), nullptr);
    ASSERT_NE (window.m_mainComponent, nullptr);
    // The main component must be the window's content, not merely a member held beside it.
    EXPECT_EQ (window.getContentComponent(), window.m_mainComponent);
    EXPECT_GT (window.m_mainComponent->getControlBar().getLeftToolbar().getNumItems(), 0);
    // The application's enum values are cast to juce::CommandID so that the initializer list
    // deduces a single element type.
    for (auto id : { (juce::CommandID) TheApp::aboutCommand, (juce::CommandID) TheApp::settingsCommand, MainWindow::saveCommand })
        EXPECT_NE (app.m_commandManager.getCommandForID (id), nullptr) << id;

    // The playlists take their options, folder and track reader from start-up.
    EXPECT_TRUE (app.m_playlistsModel.isAutoAdvance());
    // Auto-advance on and random playback off are what a run with no stored settings gives.
    EXPECT_FALSE (app.m_playlistsModel.isRandomPlayback());
    EXPECT_TRUE (app.m_playlistsModel.getPlaylistFolder().isDirectory());
    EXPECT_NE (app.m_playlistsModel.getTrackInfoReader(), nullptr);

    // Every model under its name; the piano bar plays at once for an external keyboard (on by default).
    EXPECT_EQ (app.m_models.Get<PhraseTrainerDataModel> ("PhraseTrainer"), &app.m_phraseTrainerModel);
    EXPECT_EQ (app.m_models.Get<KeyTrainerDataModel> ("KeyTrainer"), &app.m_keyTrainerModel);
    EXPECT_EQ (app.m_models.Get<PianoBarDataModel> ("PianoBar"), &app.m_pianoBarModel);
    ASSERT_NE (app.m_labelSets.m_waveformSet, nullptr);
    // The pitch model uses the very label set object that the label sets own, compared by address.
    EXPECT_EQ (app.m_pitchModel.m_labelSet, app.m_labelSets.m_waveformSet);
    ASSERT_NE (app.m_pianoBarModel.getSynth(), nullptr);
    EXPECT_EQ (app.m_pianoBarModel.getSynth()->soundSetName, PianoBarDataModel::pianoSoundSetName);
    const auto& pianoSettings = app.m_settings->m_pianoBar;
    // Each key must exist in the stored tree rather than fall back to a default when read, which
    // is why hasProperty is checked instead of the value.
    for (auto key : { IDs::PB_UseExtController, IDs::PB_Tone, IDs::PB_SoundSet, IDs::midiConnDeviceName, IDs::midiConnDeviceIdentifier })
        EXPECT_TRUE (pianoSettings.hasProperty (key)) << key.toString() << " is stored explicitly";
}

TEST (StartUp, JoinsTheSongInformationStemsAndSchemesToTheWindow)
{
    ScopedHome home ("Wiring");
    const auto lists = home.home.getChildFile ("lists");
    lists.createDirectory();
    // Two playlists in the test's home: the first names two songs by bundle folder and file, the
    // second is empty. Only the first is stored as active below.
    const auto active = lists.getChildFile ("active.qvpl"), other = lists.getChildFile ("other.qvpl");
    active.replaceWithText ("# Quavero Playlist v1.00\r\n# Name=Active\r\nA.qvsong/A.song\r\nB.qvsong/B.song\r\n");
    other.replaceWithText ("# Quavero Playlist v1.00\r\n# Name=Other\r\n");
    {
        // The settings are written in their own scope, so the AppSettings object is gone and the
        // file on disk is complete before the application reads it.
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        AppSettings settings (options);
        // The active playlist is stored as a raw properties key holding the playlist's full path.
        settings.m_propertiesFile->setValue (IDs::ActivePlaylist.toString(), active.getFullPathName());
        settings.save();
        settings.m_propertiesFile->saveIfNeeded();
    }

    StartedApp started;
    auto& app = *started.app;
    // Start-up makes its look-and-feel JUCE's default, so components built without one use it.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &app.m_lookAndFeel);

    // The playlist that was active at the last exit is active again.
    ASSERT_NE (app.m_playlistsModel.getActivePlaylist(), nullptr);
    EXPECT_EQ (app.m_playlistsModel.getActivePlaylist()->getPlaylistFile(), active);

    // The player tells the playlists when a song played to its end: the next one opens and plays.
    for (auto name : { "A", "B" })
    {
        // Each bundle is a folder named after the song that holds a .song file, placed under the
        // song folder the settings name. This matches the two entries of the active playlist.
        const auto bundle = juce::File (app.m_settings->getSongDir()).getChildFile (juce::String (name) + ".qvsong");
        bundle.createDirectory();
        bundle.getChildFile (juce::String (name) + ".song").replaceWithText ("<SongData/>");
    }
    // The fake opener records each open together with its play request instead of loading audio,
    // so the chain can be checked without decoding anything.
    playlisttest::FakeOpener opener;
    app.m_playlistsModel.setSongOpener (&opener);
    // Loading entry 0 records "A play".
    ASSERT_TRUE (app.m_playlistsModel.loadSongAt (0, true, true));
    app.m_transportModel.playState = TransportModel::PlayState::Stopped;
    // The notice reaches the playlists, which advance to entry 1 and record "B play", giving the
    // two entries expected below.
    app.m_player->notifyEndOfSongReached();
    EXPECT_EQ (opener.opened.joinIntoString (", "), "A play, B play");
    // The application's own opener is put back before the local fake goes out of scope, so the
    // playlists never hold a pointer to a destroyed object.
    app.m_playlistsModel.setSongOpener (app.m_playlistSongOpener.get());

    // Stems: the separation back end, and the one controller that the window's mixer panel reaches.
    EXPECT_NE (app.m_stemsModel.m_separationProcessor.getBackend(), nullptr);
    // A non-null active workspace shows that start-up built the window's workspace.
    auto* workspace = WorkspaceComponent::getActive();
    ASSERT_NE (workspace, nullptr);
    ASSERT_NE (app.m_stemController, nullptr);
    // The controller must point at the very mixer inside the workspace's bottom panel, so the
    // comparison is by address.
    EXPECT_EQ (app.m_stemController->getPanel(), &workspace->mainPanels.getBottomPanel().mixer);

    // The pitch viewer hears the waveform scheme it colours its groups with.
    ASSERT_NE (app.m_labelSets.m_waveformSet, nullptr);
    EXPECT_TRUE (app.m_labelSets.m_waveformSet->hasListener (&app.m_pitchModel));

    // A song opened with a cover: the side bar shows its information once the file is known.
    auto& sideBar = workspace->sideBar;
    // Docking the panel and starting on the browser tab make a later switch visible; a hidden
    // sliding panel would keep the tab unchanged, as the TheApp chooseSidePanelTab cases show.
    workspace->setSidePanelDocked (true);
    sideBar.setCurrentTabIndex (RightSidebarContent::browserTab);
    auto& info = app.m_songInfoModel;
    info.m_trackInfo = std::make_shared<MusicTrackInfo>();
    // Any non-empty cover data counts as a cover for the tab decision.
    info.m_trackInfo->tags.coverData = { 0xff, 0xd8, 0xff };
    // A pending value of 1 marks a song load whose tab choice waits for the song information.
    app.m_pendingSidePanelTab = 1;
    // With an empty path, the notification must leave both the tab and the pending value alone.
    info.m_audioFilePath = {};
    info.NotifyListeners();
    EXPECT_EQ (sideBar.getCurrentTabIndex(), RightSidebarContent::browserTab);
    // Once a file path is set, the same notification switches to the song-info tab and clears the
    // pending value, so the switch happens only once.
    info.m_audioFilePath = home.home.getChildFile ("a.mp3").getFullPathName();
    info.NotifyListeners();
    EXPECT_EQ (sideBar.getCurrentTabIndex(), RightSidebarContent::songInfoTab);
    EXPECT_EQ (app.m_pendingSidePanelTab, 0);

    // Opening a playlist shows the playlist page.
    app.openFiles (other);
    EXPECT_EQ (app.m_playlistsModel.getActivePlaylist()->getPlaylistFile(), other);
    EXPECT_EQ (sideBar.getCurrentTabIndex(), RightSidebarContent::playlistTab);
}

TEST (StartUp, SettingsThatCannotBeBuiltTwiceLeaveDefaultsThatAreNeverSaved)
{
    ScopedHome home ("SettingsThrow");
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        AppSettings settings (options);
        // A stored theme name lets the test tell stored values from defaults afterwards.
        settings.m_appSettings.setProperty (IDs::ThemeFilename, "Mine.theme", nullptr);
        settings.save();
        settings.m_propertiesFile->saveIfNeeded();
    }

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto app = std::make_unique<TheApp>();
    int attempts = 0;
    // The hook replaces construction of the settings object and throws every time. Counting the
    // calls shows that start-up tries exactly twice before giving up on the file.
    app->createSettings = [&attempts] (const juce::PropertiesFile::Options&) -> std::unique_ptr<AppSettings>
    {
        ++attempts;
        throw std::runtime_error ("settings");
    };
    app->initialise ({});

    EXPECT_EQ (attempts, 2);
    // Even after both attempts fail, a settings object exists and holds defaults.
    ASSERT_NE (app->m_settings, nullptr);
    EXPECT_FALSE (app->m_settings->m_appSettings.hasProperty (IDs::ThemeFilename)) << "defaults only";
    // save returning false shows that the defaults are never written over the user's file.
    EXPECT_FALSE (app->m_settings->m_propertiesFile->save()) << "never written";
    EXPECT_NE (app->m_player, nullptr) << "start-up went on";

    const auto lines = juce::StringArray::fromLines (app->m_logger->getLogFile().loadFileAsString());
    // The first "    ...loaded" closes the settings phase, so the loop covers only that phase. One
    // error line per failed attempt gives 2.
    const auto first = lines.indexOf ("Loading AppSettings..."), last = lines.indexOf ("    ...loaded");
    ASSERT_LT (first, last);
    int errors = 0;
    for (int i = first; i < last; ++i)
        errors += lines[i] == "Error reading settings file. Setting to default values." ? 1 : 0;
    EXPECT_EQ (errors, 2);

    // A change made before shutdown would normally be stored; the checks below show that it is
    // not.
    app->m_settings->m_appSettings.setProperty (IDs::ThemeFilename, "Other.theme", nullptr);
    app->shutdown();
    app.reset();
    juce::JUCEApplicationBase::createInstance = nullptr;

    // The user's file was kept aside before the defaults took over, and nothing was written in its place.
    EXPECT_FALSE (home.settingsFile().existsAsFile());
    // The kept file has the settings file's name with ".unreadable" appended and still holds the
    // theme name written before the run.
    const auto keptAside = home.settingsFile().getSiblingFile (home.settingsFile().getFileName() + ".unreadable");
    EXPECT_TRUE (keptAside.loadFileAsString().contains ("Mine.theme"));
}

TEST (StartUp, AnUnreadableSettingsFileIsReplacedByDefaultsOnceAndTheVolumeIsClamped)
{
    ScopedHome home ("Settings");

    // Settings of an earlier run with a volume above full scale.
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        AppSettings settings (options);
        // 1.7 is above full scale, and start-up brings the volume down to 1.0.
        settings.m_uiState.setProperty (IDs::masterVolume, 1.7, nullptr);
        // The value is stored through a float cast, so reading it back gives exactly 1.6f for the
        // comparison below.
        settings.m_appSettings.setProperty (IDs::MarkerTracksScaleFactor, (double) 1.6f, nullptr);
        settings.m_appSettings.setProperty (IDs::SpacebarPlaysFromLast, 1, nullptr);
        settings.save();
        settings.m_propertiesFile->saveIfNeeded();
    }
    {
        StartedApp started;
        EXPECT_EQ (started.app->m_dspModel.masterVolume.get(), 1.0f);
        // Index 1 is the line after "Loading AppSettings..."; "    ...loaded" there means the file
        // was read without an error line.
        EXPECT_EQ (started.phaseLines()[1], "    ...loaded");
        EXPECT_EQ (getLaneScaleFactor(), 1.6f) << "the lanes' scale comes from the settings";
        EXPECT_TRUE (started.app->m_transportModel.m_spacebarPlaysFromLast);
    }

    // Truncated XML that cannot be parsed.
    home.settingsFile().replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=");
    {
        StartedApp started;
        const auto lines = started.phaseLines();
        EXPECT_EQ (lines[1], "Error reading settings file. Setting to default values.");
        EXPECT_EQ (lines[2], "    ...loaded");
        // Searching from index 2 finds no second error line, so the reset to defaults happens once
        // in the run.
        EXPECT_EQ (lines.indexOf ("Error reading settings file. Setting to default values.", false, 2), -1);
        EXPECT_EQ (started.app->m_dspModel.masterVolume.get(), 1.0f);
        // The lane scale is back at its default of 1.0, not the 1.6 of the lost file.
        EXPECT_EQ (getLaneScaleFactor(), 1.0f);
    }
    EXPECT_TRUE (home.settingsFile().existsAsFile());
    // After the run the file exists again and parses, so the defaults were written in its place.
    EXPECT_NE (juce::parseXML (home.settingsFile()), nullptr) << "recreated with defaults";
}

TEST (StartUp, APlayerFailureForgetsOnlyTheAudioSettings)
{
    ScopedHome home ("AudioReset");
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto app = std::make_unique<TheApp>();

    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    // Settings are built directly, without initialise, so resetAudioSettings is exercised on its
    // own.
    app->m_settings = std::make_unique<AppSettings> (options);
    auto& settings = *app->m_settings;
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("audioOutputDeviceName", "Card");
    // The device state is stored as XML under AudioEngine::deviceStateKey.
    settings.m_propertiesFile->setValue (AudioEngine::deviceStateKey, &device);
    settings.m_audioSettings.setProperty (IDs::mainOutChannels, "c", nullptr);
    settings.m_appSettings.setProperty (IDs::ThemeFilename, "Mine.theme", nullptr);
    // The recent file and the theme name are the non-audio values that must survive the reset.
    settings.m_recentFiles.addFile (home.home.getChildFile ("song.song"));
    settings.m_keyMappingsRestored = true;
    settings.saveRecentFiles();

    app->resetAudioSettings();

    // A new PropertiesFile reads the copy on disk, so these checks see what resetAudioSettings
    // wrote rather than the in-memory state.
    const juce::PropertiesFile stored (options);
    EXPECT_FALSE (stored.containsKey (AudioEngine::deviceStateKey));
    // The AudioSettings key remains but loses its channel entry, while AppSettings and RecentFiles
    // keep their contents.
    EXPECT_FALSE (stored.getValue ("AudioSettings").contains ("mainOutChannels"));
    EXPECT_TRUE (stored.getValue ("AppSettings").contains ("Mine.theme"));
    EXPECT_TRUE (stored.containsKey ("RecentFiles"));

    app.reset();
    juce::JUCEApplicationBase::createInstance = nullptr;
}

TEST (StartUp, APlayerThatCannotBeBuiltEndsTheRunAfterAWarningWithEverythingElseBuilt)
{
    ScopedHome home ("PlayerFailure");
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        AppSettings settings (options);
        juce::XmlElement device ("DEVICESETUP");
        device.setAttribute ("audioOutputDeviceName", "Card");
        settings.m_propertiesFile->setValue (AudioEngine::deviceStateKey, &device);
        settings.m_appSettings.setProperty (IDs::ThemeFilename, "Mine.theme", nullptr);
        settings.save();
        settings.m_propertiesFile->saveIfNeeded();
    }

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto app = std::make_unique<TheApp>();
    int quits = 0;
    // The hook stands in for ending the message loop; counting calls shows it is asked exactly
    // once.
    app->quitApplication = [&quits] { ++quits; };
    // Every attempt to build the processor throws, so no player can be built.
    app->createProcessor = [] (AudioEngine&) -> std::unique_ptr<DspProcessor> { throw std::runtime_error ("no queue blocks"); };
    app->initialise ({});

    EXPECT_EQ (quits, 1) << "the loop is asked to stop";
    EXPECT_EQ (app->m_player, nullptr);
    EXPECT_EQ (app->m_dspCommunicator, nullptr);
    // The phases after the player still run: metronome, piano synth, stems and window.
    EXPECT_NE (app->m_metronomeSource, nullptr) << "the rest is still built";
    EXPECT_NE (app->m_pianoBarModel.getSynth(), nullptr);
    EXPECT_NE (app->m_stemController, nullptr);
    EXPECT_NE (app->getMainWindow(), nullptr);

    const auto lines = juce::StringArray::fromLines (app->m_logger->getLogFile().loadFileAsString());
    const auto failed = lines.indexOf ("Error Initializing Audio Player.");
    ASSERT_GE (failed, 0);
    // The reset is logged on the line right after the error, and the window phase completes later.
    EXPECT_EQ (lines[failed + 1], "Resetting the audio settings...");
    EXPECT_GT (lines.indexOf ("    ...created"), failed);

    // Only the audio settings are forgotten.
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        const juce::PropertiesFile stored (options);
        EXPECT_FALSE (stored.containsKey (AudioEngine::deviceStateKey));
        EXPECT_TRUE (stored.getValue ("AppSettings").contains ("Mine.theme"));
    }

    // The alert is left up as the current modal component, and the test finds it there.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Fatel error initializing audio player");
    // Dismissing it and pumping messages until no modal component remains lets shutdown run
    // without a modal window.
    alert->exitModalState (0);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

    app->shutdown();
    app.reset();
    juce::JUCEApplicationBase::createInstance = nullptr;
}

TEST (StartUp, TheMetronomeTakesItsSettingsAndFollowsTheSong)
{
    // sounds is the stored text of the beat-sound slots, subdivisions the stored count, slots the
    // four expected slots and clicksPerBeat the source's expected clicks.
    struct Case { const char* sounds; int subdivisions; std::vector<int> slots; int clicksPerBeat; };
    // "3" fills slot 0 and leaves the rest at 0, five entries keep the first four, and "-4\n25" is
    // expected back as 0 and 20. Subdivisions are limited to 1..8, so 0 gives 1 and 12 gives 8,
    // and clicks per beat equal that limited count in every case: 1, 8, 3.
    for (const auto& c : { Case { "3", 0, { 3, 0, 0, 0 }, 1 },
                           Case { "1,2,3,4,5", 12, { 1, 2, 3, 4 }, 8 },
                           Case { "-4\n25", 3, { 0, 20, 0, 0 }, 3 } })
    {
        // The home is created inside the loop, so each case stores its own settings and HOME is
        // restored at the end of every iteration.
        ScopedHome home ("Metronome");
        {
            juce::PropertiesFile::Options options;
            makeSettingsFileOptions (options);
            AppSettings settings (options);
            settings.m_appSettings.setProperty (IDs::MetroSnds, c.sounds, nullptr);
            settings.m_appSettings.setProperty (IDs::MetroSubdivisions, c.subdivisions, nullptr);
            settings.m_appSettings.setProperty (IDs::CountIn, true, nullptr);
            settings.save();
            settings.m_propertiesFile->saveIfNeeded();
        }

        StartedApp started;
        auto& app = *started.app;
        EXPECT_EQ (app.m_models.Get<MetronomeDataModel> ("Metronome"), &app.m_metronomeModel);
        EXPECT_EQ (app.m_metronomeModel.getBeatSounds(), c.slots) << c.sounds;
        // For example, 12 is limited to 8 and 0 is raised to 1.
        EXPECT_EQ (app.m_metronomeModel.getSubdivisions(), juce::jlimit (1, 8, c.subdivisions)) << c.sounds;
        EXPECT_TRUE (app.m_metronomeModel.isCountInEnabled());

        // The controller hands the model's sounds and clicks per beat to the source the processor renders.
        ASSERT_NE (app.m_metronomeSource, nullptr);
        ASSERT_NE (app.m_metronomeController, nullptr);
        // The bar note is slot 1 and the beat note slot 2 of the model's sounds: 2 and 3 in the
        // second case.
        EXPECT_EQ (app.m_metronomeSource->getBarNote(), c.slots[1]) << c.sounds;
        EXPECT_EQ (app.m_metronomeSource->getBeatNote(), c.slots[2]) << c.sounds;
        EXPECT_EQ (app.m_metronomeSource->getClicksPerBeat(), c.clicksPerBeat) << c.sounds;
        // Click notes 1 to 14 have names, and 15, past the last, gives an empty name.
        for (int note = 1; note <= 14; ++note)
            EXPECT_TRUE (app.m_metronomeSource->getClickName (note).isNotEmpty()) << note;
        EXPECT_TRUE (app.m_metronomeSource->getClickName (15).isEmpty());
    }
}

TEST (StartUp, APianoBarThatNoOnePlaysLoadsNoSoundsAtStart)
{
    ScopedHome home ("PianoBarIdle");
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        AppSettings settings (options);
        // With the piano bar hidden and no external controller, nothing needs the piano at start.
        settings.m_pianoBar.setProperty (IDs::PB_Shown, false, nullptr);
        settings.m_pianoBar.setProperty (IDs::PB_UseExtController, false, nullptr);
        settings.save();
        settings.m_propertiesFile->saveIfNeeded();
    }

    StartedApp started;
    auto* synth = started.app->m_pianoBarModel.getSynth();
    ASSERT_NE (synth, nullptr);
    // The synth exists with its 24 voices, but no sound set is loaded. Compare the first test,
    // where default settings load the piano set.
    EXPECT_EQ (synth->getSynth().getNumVoices(), 24);
    EXPECT_TRUE (synth->soundSetName.isEmpty());
}

TEST (StartUp, KeysAreSpelledAsTheirSignaturesWrite)
{
    KeySpellingTable::fill();
    KeySpellingTable::fill(); // a second fill changes nothing
    EXPECT_EQ (KeySpellingTable::size(), 21u);

    struct Case { const char* key; int pitchClass; const char* name; };
    // Each row is found by key name and indexed by pitch class. The expected names show every key
    // spelling pitch classes its own way: class 1 is "Db" in C but "C#" in D, and class 11 is "Cb"
    // in Db.
    for (const auto& c : { Case { "C", 1, "Db" }, Case { "D", 1, "C#" }, Case { "Db", 11, "Cb" }, Case { "Cb", 4, "Fb" },
                           Case { "F#", 5, "E#" }, Case { "E#", 5, "F" }, Case { "B#", 10, "A#" }, Case { "Gb", 6, "Gb" } })
    {
        const auto* row = KeySpellingTable::find (c.key);
        ASSERT_NE (row, nullptr) << c.key;
        EXPECT_EQ ((*row)[(size_t) c.pitchClass], c.name) << c.key;
    }
    // An unknown key name yields nullptr rather than a row.
    EXPECT_EQ (KeySpellingTable::find ("H"), nullptr);
}

TEST (StartUp, MainWindowOpensCentredWithinItsLimits)
{
    juce::ApplicationCommandManager commands;
    MainWindow window ("Quavero 5", commands, nullptr);
    const auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The constrainer holds a minimum of 500 by 400, and the starting size fits within 1280 by
    // 720.
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_LE (window.getWidth(), 1280);
    EXPECT_LE (window.getHeight(), 720);

    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // An empty position string centres the window on the primary display's user area. One pixel of
    // difference is allowed for integer rounding.
    window.placeWindow ({});
    EXPECT_LE (std::abs (window.getBounds().getCentreX() - userArea.getCentreX()), 1);

    // A stored position string gives x, y, width and height in that order and is used exactly as
    // given.
    window.placeWindow ("100 80 640 480");
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (100, 80, 640, 480));

    EXPECT_FALSE (window.isUsingOpenGL());
}

TEST (StartUp, WithoutAnAudioDeviceThePlayerIsStillBuilt)
{
    testsupport::LogCapture log;
    audiotest::AudioApp fixture ("NoDevice");
    // No fake output opens, so opening the device fails.
    fixture.fake->maxOutputsThatOpen = 0;
    // Lines logged while the fixture started are dropped, so lines[0] is the first line of
    // openAudioDevice.
    log.clear();

    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "Fake");
    state.setAttribute ("audioOutputDeviceName", "Speakers");
    fixture.app->openAudioDevice (&state);
    fixture.app->initialisePlayer();

    const auto lines = log.getLines();
    ASSERT_GE (lines.size(), 4);
    // The device phase logs "...audio device initialized" first and only then the error line and
    // the device's error text; the failure is reported, not fatal.
    EXPECT_EQ (lines[0], "Initializing audio device...");
    EXPECT_EQ (lines[1], "    ...audio device initialized");
    EXPECT_EQ (lines[2], "Error initializing audio device");
    EXPECT_TRUE (lines[3].isNotEmpty()) << "the device's own error text";
    EXPECT_TRUE (fixture.getEngine().hasNoDevice());
    // Player and communicator are built with no device, and the player's own error line never
    // appears.
    EXPECT_NE (fixture.app->m_player, nullptr);
    EXPECT_NE (fixture.app->m_dspCommunicator, nullptr);
    EXPECT_FALSE (log.contains ("Error Initializing Audio Player."));
}

TEST (StartUp, AMissingThemeGivesTheBuiltInOneAndAStoredThemeIsLoaded)
{
    ScopedHome home ("Theme");
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto app = std::make_unique<TheApp>();
    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    // Settings are set directly, so loadTheme runs on its own without a full start.
    app->m_settings = std::make_unique<AppSettings> (options);
    auto& settings = *app->m_settings;
    auto& theme = settings.m_appTheme.getThemeTree();

    // Themes are read from a "themes" folder beside the settings file.
    const auto themes = settings.m_propertiesFile->getFile().getSiblingFile ("themes");
    // Removing the default theme file makes the empty name fall back to the built-in theme.
    themes.getChildFile ("Orange Glow.theme").deleteFile();
    // Unclosed XML that cannot be parsed.
    themes.getChildFile ("Broken.theme").replaceWithText ("<ColorTheme");
    // This theme sets only the font and one colour; every other colour must come from the built-in
    // theme.
    themes.getChildFile ("Partial.theme").replaceWithText ("<ColorTheme UiFontName=\"Roboto; 14\"><COLOR name=\"Surface 0\" color=\"FF222222\"/></ColorTheme>");

    struct Case { const char* name; const char* font; const char* surface; };
    // Every case that names no readable theme inside the themes folder (empty, absent, unparsable,
    // or a path leading out of the folder) gives the built-in font and Surface 0 colour. A full
    // stored theme changes the colour, and the partial one changes both.
    for (const auto& c : { Case { "", "<Monospaced>; 19.1 ", "FF0D0D0D" }, // "Orange Glow.theme" is gone
                           Case { "Missing.theme", "<Monospaced>; 19.1 ", "FF0D0D0D" },
                           Case { "Broken.theme", "<Monospaced>; 19.1 ", "FF0D0D0D" },
                           Case { "../Quavero.settings.xml", "<Monospaced>; 19.1 ", "FF0D0D0D" },
                           Case { "Crimson.theme", "<Monospaced>; 19.1 ", "FF171112" },
                           Case { "Partial.theme", "Roboto; 14", "FF222222" } })
    {
        // The font is changed before each load, so a built-in result proves that loadTheme rewrote
        // the tree.
        theme.setProperty (IDs::UiFontName, "changed", nullptr);
        settings.m_appSettings.setProperty (IDs::ThemeFilename, c.name, nullptr);
        app->loadTheme();
        EXPECT_EQ (theme[IDs::UiFontName].toString(), c.font) << c.name;
        // 26 colour entries in every case, the partial theme included, so entries it lacks are
        // filled in from the built-in set.
        EXPECT_EQ (theme.getNumChildren(), 26) << c.name;
        EXPECT_EQ (theme.getChildWithProperty (IDs::name, "Surface 0")[IDs::color].toString(), c.surface) << c.name;
    }

    // Index 25 is the last of the built-in theme's entries, matching the 26 counted above.
    const auto builtIn = AppTheme::parseFallbackTheme();
    ASSERT_NE (builtIn, nullptr);
    EXPECT_EQ (builtIn->getChildElement (25)->getStringAttribute ("name"), "On Time Bar");
    EXPECT_EQ (builtIn->getChildElement (15)->getStringAttribute ("name"), "Bar Line Color");

    app.reset();
    juce::JUCEApplicationBase::createInstance = nullptr;
}

TEST (StartUp, ShutdownStoresTheSessionLogsItsEndAndKeepsTheNewestLogs)
{
    ScopedHome home ("Shutdown");
    const auto logFolder = AppLog::getLogFolder();
    // Eleven old logs, aged from 20 days (i = 0) down to 10 days (i = 10), all older than this
    // run's log.
    for (int i = 0; i < 11; ++i)
    {
        const auto old = logFolder.getChildFile ("old" + juce::String (i) + ".txt");
        // The first pass creates the log folder; later passes find it already there.
        old.getParentDirectory().createDirectory();
        old.replaceWithText ("old");
        old.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (20 - i));
    }

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto app = std::make_unique<TheApp>();
    app->initialise ({});
    // A volume set before shutdown must be found afterwards in the stored UiState.
    app->m_dspModel.masterVolume = 0.25f;
    const auto logFile = app->m_logger->getLogFile();

    app->shutdown();
    // Written after shutdown: with no current logger it must not reach the file, as the last-line
    // check below shows.
    juce::Logger::writeToLog ("after the end");
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    EXPECT_EQ (app->m_logger, nullptr);
    app.reset();
    juce::JUCEApplicationBase::createInstance = nullptr;

    // trimEnd drops the final line break, so the last element is the last text line rather than an
    // empty one.
    const auto lines = juce::StringArray::fromLines (logFile.loadFileAsString().trimEnd());
    EXPECT_EQ (lines[lines.size() - 1], "Shut down.") << "nothing reaches the file after the last line";
    EXPECT_TRUE (lines.contains ("Shutting down..."));

    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    juce::PropertiesFile settings (options.getDefaultFile(), options);
    const auto uiState = juce::ValueTree::fromXml (*settings.getXmlValue ("UiState"));
    EXPECT_DOUBLE_EQ ((double) uiState[IDs::masterVolume], 0.25);
    const auto appSettings = juce::ValueTree::fromXml (*settings.getXmlValue ("AppSettings"));
    // KaraokeShown is stored explicitly, with the value false.
    EXPECT_TRUE (appSettings.hasProperty (IDs::KaraokeShown));
    EXPECT_FALSE ((bool) appSettings[IDs::KaraokeShown]);

    // Twelve logs (eleven old ones and this run's): the two oldest go.
    EXPECT_EQ (logFolder.getNumberOfChildFiles (juce::File::findFiles), 10);
    EXPECT_FALSE (logFolder.getChildFile ("old0.txt").exists());
    EXPECT_FALSE (logFolder.getChildFile ("old1.txt").exists());
    EXPECT_TRUE (logFile.exists());
}
