/*
 * The application object owns the settings, the data models, the audio engine and player, the main
 * window and the floating windows, and ties them together. initialise runs numbered phases in
 * order (log, settings, model registration and wiring, audio, player, window) and then posts an
 * async update. That handler runs the steps that need the message loop, such as opening the
 * start-up file and offering the first-run tip. shutdown tears down in roughly the reverse order:
 * windows first, then the song, the audio chain, and finally the settings and the log. The
 * destructor repeats this teardown for whatever is still alive. The application's own commands
 * come from a table, while analysis and stem commands go to their own handlers; hooks such as
 * createSettings, createProcessor, openChooserHook, isShiftHeld and openInBrowser let a caller
 * replace parts of the behaviour.
 */
#include "app/TheApp.h"

#include <cstdlib>
#include <ctime>

#include "analysis/OnnxRuntime.h"
#include "app/AboutWindow.h"
#include "app/AppTipDialog.h"
#include "app/AppLog.h"
#include "app/DroppedFileRules.h"
#include "app/KeyboardHelpWindow.h"
#include "app/PlaylistSongOpener.h"
#include "app/StateDump.h"
#include "app/SystemReport.h"
#include "app/dbg_stream_for_cout.h"
#include "analysis/beats/BeatModel.h"
#include "audio/AudioEngine.h"
#include "audio/DspCommunicator.h"
#include "audio/MetronomeAudioSource.h"
#include "audio/MetronomeController.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "document/SongBundles.h"
#include "document/SongDocument.h"
#include "jobs/Analyzers.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "stems/StemsDataModel.h"
#include "lyrics/KaraokeWindow.h"
#include "models/Identifiers.h"
#include "models/KeySpellingTable.h"
#include "net/LatestVersionCheckerAndUpdater.h"
#include "stems/AudioStemController.h"
#include "stems/Corvane_Backend.h"
#include "ui/main/FloatingToolWindow.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MainWindow.h"
#include "ui/practice/ToolsPanel.h"
#include "ui/workspace/WaveformWorkArea.h"
#include "ui/workspace/WorkspaceComponent.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/myAudioDeviceSelectorComponent.h"
#include "ui/tracks/LaneScaleFactor.h"

// The job pool exists from construction on, so shutdown can always ask it for running jobs, even
// after a start that failed early.
TheApp::TheApp()
    : m_jobPool (std::make_unique<ProgressMonitoredThreadPool>())
{
}

TheApp::~TheApp()
{
    // The windows go first, as at shutdown: their panels and lanes hold the player, the engine and
    // the song, which go next. The menu model outlives the window whose bar shows it.
    m_keyboardHelpWindow.reset();
    m_karaokeWindow.reset();
    m_mainWindow.reset();
    m_mainMenuModel.reset();
    m_songDocument.reset();
    m_stemController.reset();
    // Leaving the song-information listener list before the windows' models go means no notice
    // reaches an application that is half torn down; shutdown does the same earlier.
    m_songInfoModel.removeListener (this);

    // The song sheet hears models destroyed before it; it leaves them by the pointers it kept.
    m_songSheetModel.StopListeningToModels();

    // The engine goes before the models, and must not keep the transport among its listeners;
    // the command link leaves the models' listener lists here, while they all still exist.
    releaseAudio();
    // The song-information model has listened to audio since registerModels; it leaves here,
    // before either model is destroyed.
    m_audioModel.removeListener (&m_songInfoModel);

    // The reader leaves the reader thread, which is destroyed before the models.
    m_playlistsModel.releaseTrackInfoReader();
    // These undo the listeners added in wireModels and setUpPlaylists, while both sides of each
    // link still exist.
    m_transportModel.removeListener (&m_lyricModel);
    m_audioModel.removeListener (&m_lyricModel);
    m_audioModel.removeListener (&m_playlistsModel);

    // The default look-and-feel is cleared only when it is still this object's member, so a
    // default set elsewhere stays. Otherwise the desktop would keep a pointer to a destroyed
    // member.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &m_lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // Likewise, the global logger is unset only when it is still the one this object owns.
    if (juce::Logger::getCurrentLogger() == m_logger.get())
        juce::Logger::setCurrentLogger (nullptr);
}

TheApp* TheApp::getApp()
{
    // Returns nullptr when no application runs or when the running one is not a TheApp.
    return dynamic_cast<TheApp*> (juce::JUCEApplicationBase::getInstance());
}

juce::ValueTree TheApp::uiState()
{
    auto* app = getApp();
    // Gives an invalid tree when there is no application or no settings, so callers can test
    // isValid() instead of chasing null pointers.
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_uiState : juce::ValueTree();
}

const juce::String TheApp::getApplicationName() { return applicationName; }
const juce::String TheApp::getApplicationVersion() { return applicationVersion; }

void TheApp::initialise (const juce::String&)
{
    // Phase 0: the log first, so that it shows how far a failed start got. The application's
    // look-and-feel becomes the desktop default here once it exists.
    openLog();
    // The time-slice thread must be running before setUpPlaylists hands it to the track-info
    // reader.
    m_timeSliceThread.startThread();
    // The arguments are kept so chooseStartupFile can use them in the deferred steps.
    m_commandLineArguments = getCommandLineParameterArray();
    juce::LookAndFeel::setDefaultLookAndFeel (&m_lookAndFeel);

    // Phase 1
    loadSettings();
    // The remembered chooser folders start empty each run, so the first chooser opens in the
    // folder named by the settings.
    m_lastAudioFolder = {};
    m_lastSongFolder = {};

    // Phase 2
    juce::Logger::writeToLog ("Initializing data models...");
    registerModels();
    wireModels();
    juce::Logger::writeToLog ("    ...initialized");

    // Phase 3
    juce::Logger::writeToLog ("Initializing audio...");
    initialiseAudio();
    juce::Logger::writeToLog ("    ...audio initialized");

    // Phase 4
    juce::Logger::writeToLog ("Initializing player...");
    initialisePlayer();
    juce::Logger::writeToLog ("    ...initialized");

    // Phase 5
    juce::Logger::writeToLog ("Creating main window...");
    createMainWindow();
    juce::Logger::writeToLog ("    ...created");
    // The state record starts only after the window exists, so its first records already see the
    // window's gauges and menu bar.
    StateDump::startIfAsked (*this);

    // Phase 6
    m_tooltipWindow.setMillisecondsBeforeTipAppears (1200);
    // Key mappings are restored only after createMainWindow has registered the commands they refer
    // to. restoreKeyMappings also marks the settings as safe to write mappings and recent lists.
    restoreKeyMappings();
    // The remaining start-up steps run in handleAsyncUpdate, once the message loop is turning.
    triggerAsyncUpdate();
}

void TheApp::wireModels()
{
    // Joining here as their models land: the label-colour schemes from the settings, the song
    // information as an audio listener and the stem-separation back end.
    m_transportModel.addListener (&m_lyricModel);
    m_audioModel.addListener (&m_lyricModel);

    // The metronome's stored options are loaded before it is joined to the transport, beats and
    // time-signature models.
    if (m_settings != nullptr)
        m_metronomeModel.LoadSettings (m_settings->m_appSettings);
    m_metronomeModel.SetModels (&m_transportModel, &m_beatsModel, &m_timeSignatureModel);

    m_phraseTrainerModel.SetModels (&m_transportModel, &m_dspModel, &m_beatsModel);
    m_keyTrainerModel.SetModels (&m_dspModel, &m_chordsModel);

    // The stem-separation back end; it reports that its runtime is not ready until its model loads.
    try
    {
        // A back end that throws while being built is logged here, and the program goes on without
        // stem separation; the exception never reaches initialise.
        m_stemsModel.m_separationProcessor.setBackend (std::make_unique<Corvane_Backend>());
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Stem separation is not available: " + juce::String (e.what()));
    }

    // The pitch viewer colours its groups with the waveform scheme, which the piano bar takes from it.
    m_pitchModel.SetLabelSet (m_labelSets.m_waveformSet);

    auto& pianoBar = m_pianoBarModel;
    pianoBar.SetModels (&m_transportModel, &m_dspModel, &m_pitchModel);
    if (m_settings != nullptr)
    {
        // The piano bar gets both the whole settings tree and its own branch; the values below are
        // written through that binding.
        pianoBar.SetAppSettingsTree (m_settings->m_appSettings);
        pianoBar.BindToSettings (m_settings->m_pianoBar);

        // Written back so that the settings file holds every value the bar uses, defaults included.
        pianoBar.m_useExtController = pianoBar.m_useExtController.get();
        pianoBar.m_tone = pianoBar.m_tone.get();
        pianoBar.m_soundSet = pianoBar.m_soundSet.get();
        pianoBar.m_midiDeviceName = pianoBar.m_midiDeviceName.get();
        pianoBar.m_midiDeviceIdentifier = pianoBar.m_midiDeviceIdentifier.get();
    }
}

void TheApp::restoreKeyMappings()
{
    if (m_settings == nullptr)
        return;

    // A broken mappings entry is logged and skipped, and the commands keep the default keys given
    // in getCommandInfo.
    try
    {
        // With no stored entry or no mappings object, the defaults stay in place.
        if (auto xml = m_settings->m_propertiesFile->getXmlValue ("KeyMappings"))
            if (auto* mappings = m_commandManager.getKeyMappings())
                mappings->restoreFromXml (*xml);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Error restoring KeyMappings from settings file.");
    }

    // From here on the settings may write the recent lists and the mappings: a start that ended
    // earlier never overwrites them.
    m_settings->m_keyMappingsRestored = true;
}

void TheApp::openLog()
{
    // A second call does nothing, so each run opens one log and writes one machine report.
    if (m_logger != nullptr)
        return;

    m_logger = AppLog::open (AppLog::getLogFolder(), juce::Time::getCurrentTime());
    juce::Logger::setCurrentLogger (m_logger.get());
    dbg_stream_for_cout::installForCout();

    // The machine report is the first thing written to each new log.
    SystemReport::writeToLog();
}

void TheApp::songInfoChanged (SongInfoDataModel& model)
{
    // Only a song opening leaves this request pending (value 1); every other notice is ignored.
    if (m_pendingSidePanelTab != 1)
        return;

    // The information of a song still loading comes without its file; wait for the next notice.
    if (model.m_audioFilePath.fromLastOccurrenceOf ("/", false, false).isEmpty())
        return;

    showSidePanelTabAfterLoad (1);
    // The request is cleared only after it has been served, so each opening switches the side bar
    // at most once.
    m_pendingSidePanelTab = 0;
}

void TheApp::showSidePanelTabAfterLoad (int kind)
{
    // Kind 1 asks after a song was opened and kind 2 after a playlist; any other value does
    // nothing.
    if (kind != 1 && kind != 2)
        return;

    bool songHasCover = false;
    // Only a song needs the cover check; the choice for a playlist does not depend on it.
    if (kind == 1)
    {
        const auto& info = m_models.Get<SongInfoDataModel> ("SongInfo")->m_trackInfo;
        // A cover counts only when the track information exists and holds cover bytes.
        songHasCover = info != nullptr && ! info->tags.coverData.empty();
    }

    auto* workspace = WorkspaceComponent::getActive();
    // Without an active workspace or settings, the side bar keeps its tab.
    if (workspace == nullptr || m_settings == nullptr)
        return;

    // The panel counts as hidden only when it is undocked and its sliding panel is not showing.
    const SidePanelState state { workspace->sideBar.getCurrentTabIndex(),
                                 ! workspace->isSidePanelDocked.get() && ! workspace->slidingPanel.isPanelShowing() };
    const auto tab = chooseSidePanelTab (kind, m_settings->m_appSettings, state, songHasCover);
    // A negative choice leaves the current tab as it is.
    if (tab >= 0)
        workspace->sideBar.setCurrentTabIndex (tab);
}

int TheApp::chooseSidePanelTab (int kind, const juce::ValueTree& appSettings, SidePanelState state, bool songHasCover)
{
    // Side-bar tab indices used below: 1 for the playlist tab and 2 for the song-information tab.
    constexpr int playlistTab = 1, songInfoTab = 2;

    if (kind != 1 && kind != 2)
        return -1;

    const auto& key = kind == 1 ? IDs::OnAudioSongLoadedShowTab : IDs::OnPlaylistLoadedShowTab;
    // Each kind has its own setting, on by default; when it is off, the tab never changes.
    if (! static_cast<bool> (appSettings.getProperty (key, true)))
        return -1;

    // A panel slid away stays as it is, and a playlist being looked at is not taken away.
    if (state.inHiddenSlidingPanel || state.currentTab == playlistTab)
        return -1;

    // After a playlist loads, the playlist tab is chosen.
    if (kind == 2)
        return playlistTab;

    // After a song loads, the song-information tab is chosen only when the song has a cover. For
    // example, current tab 0, docked, with a cover gives 2; the same without a cover gives -1.
    return songHasCover ? songInfoTab : -1;
}

void TheApp::registerModels()
{
    // Each model under the short name by which the rest of the program finds it.
    m_models.Add ("Dsp", &m_dspModel);
    m_models.Add ("Transport", &m_transportModel);
    m_models.Add ("Audio", &m_audioModel);
    m_models.Add ("AudioThumbnail", &m_audioThumbnailModel);
    m_models.Add ("Bars", &m_beatsModel);
    m_models.Add ("Chords", &m_chordsModel);
    m_models.Add ("TimeSignatures", &m_timeSignatureModel);
    m_models.Add ("Markers", &m_notesModel);
    m_models.Add ("ViewArea", &m_viewAreaModel);
    m_models.Add ("Stems", &m_stemsModel);
    m_models.Add ("Metronome", &m_metronomeModel);
    m_models.Add ("PhraseTrainer", &m_phraseTrainerModel);
    m_models.Add ("KeyTrainer", &m_keyTrainerModel);
    m_models.Add ("PianoBar", &m_pianoBarModel);
    m_models.Add ("Lyric", &m_lyricModel);
    m_models.Add ("Playlists", &m_playlistsModel);
    m_models.Add ("Pitch", &m_pitchModel);
    m_models.Add ("SongSheet", &m_songSheetModel);

    // An audio model that was given a thumbnail model beforehand keeps it; otherwise it uses the
    // application's own.
    if (m_audioModel.thumbnailModel == nullptr)
        m_audioModel.thumbnailModel = &m_audioThumbnailModel;

    // Bar lines and time signatures read each other from the start, before any song is bound.
    m_timeSignatureModel.SetBeatsDataModel (&m_beatsModel);
    m_beatsModel.SetTimeSignatureDataModel (&m_timeSignatureModel);
    m_beatsModel.SetPromptService (&m_prompts);

    // The loops are bounded by the bar grid's audio length and snap to it.
    m_transportModel.SetBeatsDataModel (&m_beatsModel);

    // The spacebar option is read once, here; a later change to the setting is not seen through
    // this line.
    if (m_settings != nullptr)
        m_transportModel.m_spacebarPlaysFromLast = m_settings->m_appSettings.getProperty (IDs::SpacebarPlaysFromLast, false);

    // The chords model keeps these pointers rather than looking the models up when it is destroyed,
    // and follows the pitch shift from the start.
    m_chordsModel.SetDspDataModel (&m_dspModel);
    m_chordsModel.SetViewAreaDataModel (&m_viewAreaModel);
    m_chordsModel.m_needsDspRegistration = false;
    m_dspModel.addListener (&m_chordsModel);

    // The song-level models of sections and song information, and the label-colour schemes.
    m_models.Add ("Sections", &m_sectionsModel);
    m_sectionsModel.SetBeatsDataModel (&m_beatsModel);
    m_models.Add ("SongInfo", &m_songInfoModel);
    m_songInfoModel.SetLookAndFeel (&m_lookAndFeel);
    if (m_settings != nullptr)
        m_lookAndFeel.SetTheme (&m_settings->m_appTheme);
    m_audioModel.addListener (&m_songInfoModel);
    // The callback gives no metadata during shutdown or when no song is open, so the model never
    // reaches into a document being destroyed.
    m_songInfoModel.m_currentSongMetadata = [this]() -> std::optional<SongInfoDataModel::SongMetadata>
    {
        if (m_shuttingDown || m_songDocument == nullptr)
            return std::nullopt;
        return m_songDocument->getSongMetadata();
    };

    if (m_settings != nullptr)
        m_labelSets.SetTree (m_settings->m_markerLabelSets);
    m_labelSets.CreateLabelSets (&m_prompts);
}

void TheApp::initialiseAudio()
{
    // The engine is made first, before the steps below and the later file opening, which ask it
    // for devices and audio formats.
    m_audioEngine = std::make_unique<AudioEngine>();

    setUpPlaylists();
    KeySpellingTable::fill();

    if (m_settings != nullptr)
    {
        // The stored volume is clamped to 0..1, e.g. 1.7 becomes 1.0 and -0.2 becomes 0.0; a
        // missing value gives 1.0.
        const auto volume = (float) static_cast<double> (m_settings->m_uiState.getProperty (IDs::masterVolume, 1.0));
        m_dspModel.masterVolume = juce::jlimit (0.0f, 1.0f, volume);

        // The song folder is created only when the settings name one; an empty path creates
        // nothing.
        if (const juce::File songFolder (m_settings->getSongDir()); songFolder.getFullPathName().isNotEmpty())
            songFolder.createDirectory();
    }

    // Switches the side bar once an opened song's information is known.
    m_songInfoModel.addListener (this);

    juce::Logger::writeToLog ("Loading theme...");
    loadTheme();
    juce::Logger::writeToLog ("    ...loaded");

    // Without settings the saved state stays null, and openAudioDevice receives null.
    std::unique_ptr<juce::XmlElement> savedState;
    if (m_settings != nullptr)
    {
        savedState = m_settings->m_propertiesFile->getXmlValue (AudioEngine::deviceStateKey);
        m_audioEngine->getDeviceManager().LoadOutputChannelRouting();
    }

    // A device that fails to open puts the engine into its no-device mode, and the start goes on.
    openAudioDevice (savedState.get());
}

void TheApp::loadTheme()
{
    if (m_settings == nullptr)
        return;

    auto& theme = m_settings->m_appTheme;
    theme.refreshThemeList();

    auto fileName = m_settings->m_appSettings[IDs::ThemeFilename].toString();
    // An empty setting falls back to the default theme file name.
    if (fileName.isEmpty())
        fileName = AppTheme::defaultThemeFileName;

    // A theme that is gone or broken gives the built-in fallback; the setting keeps its value.
    if (! theme.loadThemeFile (fileName))
        if (const auto fallback = AppTheme::parseFallbackTheme())
            theme.loadFromXml (*fallback);
}

void TheApp::setUpPlaylists()
{
    auto& playlists = m_playlistsModel;
    m_audioModel.addListener (&playlists);

    if (m_settings != nullptr)
    {
        const auto& options = m_settings->m_appSettings;
        playlists.setSettings (m_settings.get());
        // When the settings hold no value, random playback defaults to off and auto-advance to on.
        playlists.setRandomPlayback (options.getProperty (IDs::PLRandomize, false));
        playlists.setAutoAdvance (options.getProperty (IDs::PLAutoAdvance, true));

        const juce::File folder (m_settings->getPlaylistDir());
        // The playlist folder is created only when the settings give a path; the model is told the
        // folder either way.
        if (folder.getFullPathName().isNotEmpty())
            folder.createDirectory();
        playlists.setPlaylistFolder (folder);
    }

    // The reader runs on the shared time-slice thread started in initialise; the destructor
    // releases it before that thread is destroyed.
    playlists.setTrackInfoReader (std::make_unique<MusicTrackInfoReader> (m_timeSliceThread));

    // The opener is owned here and refers back to this application; the playlists receive only its
    // raw pointer.
    m_playlistSongOpener = std::make_unique<PlaylistSongOpener> (*this);
    playlists.setSongOpener (m_playlistSongOpener.get());
    playlists.setTransportModel (&m_transportModel);
    playlists.setPromptService (m_alerts);

    if (m_settings != nullptr)
        if (const auto active = m_settings->m_propertiesFile->getValue (IDs::ActivePlaylist.toString());
            active.isNotEmpty() && ! (juce::File::isAbsolutePath (active) && playlists.openPlaylist (juce::File (active))))
            juce::Logger::writeToLog ("Could not reopen the active playlist '" + active + "'");
}

void TheApp::openAudioDevice (const juce::XmlElement* savedState)
{
    juce::Logger::writeToLog ("Initializing audio device...");
    const auto error = m_audioEngine->InitialiseAudioDevice (savedState, {});
    juce::Logger::writeToLog ("    ...audio device initialized");

    // On error the engine is set to no device and the program goes on; handleAsyncUpdate later
    // warns and offers the audio settings.
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Error initializing audio device");
        juce::Logger::writeToLog (error);
        m_audioEngine->setNoDevice (true);
    }
}

void TheApp::initialisePlayer()
{
    // The engine must exist already: initialiseAudio runs before this in initialise.
    jassert (m_audioEngine != nullptr);

    try
    {
        auto& engine = *m_audioEngine;
        auto player = std::make_unique<SongAudioPlayer> (engine, engine.getDeviceManager(),
                                                         *m_models.Get<AudioDataModel> ("Audio"),
                                                         *m_models.Get<TransportModel> ("Transport"));
        // createProcessor, when set, supplies the processor; otherwise a DspProcessor on the
        // engine is used.
        player->SetProcessor (createProcessor ? createProcessor (engine) : std::make_unique<DspProcessor> (engine));
        m_transportModel.addListener (player.get());
        m_audioModel.addListener (player.get());
        // The player is joined to the transport, audio and playlist models before the device may
        // call it.
        m_playlistsModel.listenTo (*player);

        // From here on the device's thread may call the player.
        engine.getDeviceManager().addAudioCallback (player.get());
        m_player = std::move (player);

        // The one producer of the processor's commands; it turns the song models' changes into them.
        m_dspCommunicator = std::make_unique<DspCommunicator> (m_player->getProcessor(),
                                                               m_models.Get<AudioDataModel> ("Audio"),
                                                               m_models.Get<DspDataModel> ("Dsp"),
                                                               m_models.Get<TransportModel> ("Transport"));

        // The transport asks this callback whether a song source is loaded; it answers false while
        // no player exists.
        m_transportModel.SetPlaybackSourceQuery ([this] { return m_player != nullptr && m_player->hasSongSource(); });
        m_transportModel.RegisterWithAudioEngine (engine);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Error Initializing Audio Player.");

        // Nothing of the failed block stays behind.
        m_dspCommunicator.reset();
        m_transportModel.UnregisterFromAudioEngine();
        m_player.reset();

        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Fatel error initializing audio player",
                                                "Try restarting Quavero and select an audio device from Settings.");

        // The next start begins with default audio settings; everything else the user set is kept.
        resetAudioSettings();

        quitApplication();
    }

    // The clicks are rendered by the processor into its output; without a player there is
    // nothing to render them.
    m_metronomeSource = std::make_unique<MetronomeAudioSource>();
    if (m_player != nullptr && m_dspCommunicator != nullptr)
    {
        m_metronomeController = std::make_unique<MetronomeController> (*m_metronomeSource, m_metronomeModel, m_dspModel,
                                                                       m_beatsModel, m_timeSignatureModel, *m_dspCommunicator);
        m_player->getProcessor().SetMetronomeSource (m_metronomeSource.get());
    }

    // The piano bar plays through a device callback of its own, with a sampler of 24 voices. Its
    // sound set is loaded now only when the bar or an external keyboard will play at once.
    auto& pianoBar = m_pianoBarModel;
    // The piano bar uses the engine's device manager for its own callback, so it must shut down
    // before the engine goes; releaseAudio does that first.
    pianoBar.SetDeviceManager (&m_audioEngine->getDeviceManager());
    pianoBar.SetSynth (std::make_unique<QvSynth> (m_audioEngine->getFormatManager(), 24));
    if (pianoBar.m_shown.get() || pianoBar.m_useExtController.get())
        pianoBar.loadSoundSet();

    // Joins the stems panel to the models, also without a player; the panel attaches itself once the
    // window builds it.
    m_stemController = std::make_unique<AudioStemController>();
}

void TheApp::resetAudioSettings()
{
    if (m_settings == nullptr)
        return;

    juce::Logger::writeToLog ("Resetting the audio settings...");
    // Only the saved device state and the two output-channel routings are removed; every other
    // setting stays.
    m_settings->m_propertiesFile->removeValue (AudioEngine::deviceStateKey);
    m_settings->m_audioSettings.removeProperty (IDs::mainOutChannels, nullptr);
    m_settings->m_audioSettings.removeProperty (IDs::metroOutChannels, nullptr);
    // Both the settings and the properties file are saved at once, since the program quits right
    // after a failed player start.
    m_settings->save();
    m_settings->m_propertiesFile->saveIfNeeded();
}

void TheApp::releaseAudio()
{
    // The controller goes before the command link it posts through, the command link before the
    // processor it feeds; the player stops the device callback before the clicks it renders go.
    m_pianoBarModel.Shutdown();
    m_metronomeController.reset();
    m_dspCommunicator.reset();
    m_transportModel.UnregisterFromAudioEngine();
    m_player.reset();
    m_metronomeSource.reset();
    // The engine goes last, because the device manager inside it served every callback released
    // above.
    m_audioEngine.reset();
}

void TheApp::suspended()
{
    juce::Logger::writeToLog ("Computer being suspended...");
    // Without a player there is nothing to stop or remember.
    if (m_player == nullptr)
        return;

    // Whether the song was playing and where the playhead was are stored before it stops, so the
    // next device start can go back to that point.
    m_player->RememberPlaybackForResume (m_transportModel.playState.get() == TransportModel::PlayState::Playing,
                                         m_transportModel.playheadTime.get());
    m_transportModel.SetPlayState (TransportModel::PlayState::Stopped);

    if (m_audioEngine != nullptr)
        m_audioEngine->getDeviceManager().closeAudioDevice();

    // Marked here as well as in resumed, so a device start that happens before resumed is called
    // also restores the song.
    m_player->RestoreAtNextDeviceStart();
}

void TheApp::resumed()
{
    juce::Logger::writeToLog ("Computer resuming...");
    if (m_player == nullptr)
        return;

    // Marked before the device reopens: marking it afterwards would send the song back to this
    // point at whatever device start comes next.
    m_player->RestoreAtNextDeviceStart();

    if (m_audioEngine != nullptr)
        m_audioEngine->RestoreAudioDevice();
}

void TheApp::shutdown()
{
    juce::Logger::writeToLog ("Shutting down...");

    if (m_settings != nullptr)
    {
        // An open karaoke window comes back at the next start.
        m_settings->m_appSettings.setProperty (IDs::KaraokeShown, m_karaokeWindow != nullptr, nullptr);
        // The master volume goes into the UI state, where initialiseAudio reads it back at the
        // next start.
        m_settings->m_uiState.setProperty (IDs::masterVolume, (double) m_dspModel.masterVolume.get(), nullptr);
    }

    // From here on the playlist opener reports no open song, and the song-information callback
    // gives no metadata.
    m_shuttingDown = true;
    m_songInfoModel.removeListener (this);

    // Jobs still running are stopped before the objects destroyed below go.
    if (m_jobPool->getNumJobs() > 0)
        m_jobPool->StopAllJobs ({});

    // The beat model's session goes before the runtime environment it was made in.
    BeatModel::getInstance().unloadModel();
    OnnxRuntime::releaseEnvironment();

    // The update check stops (its result unposted) and its dialog closes while the look-and-feel is alive.
    LatestVersionCheckerAndUpdater::deleteInstance();

    // The state record stops before the window and models it reads are destroyed.
    StateDump::stop();
    m_keyboardHelpWindow.reset();
    m_karaokeWindow.reset();
    m_mainWindow.reset();
    m_mainMenuModel.reset();
    m_songDocument.reset();
    releaseAudio();
    // The look-and-feel lets go of the theme held in the settings, and the playlists let go of the
    // settings, before the settings are destroyed.
    m_lookAndFeel.SetTheme (nullptr);
    m_playlistsModel.setSettings (nullptr);
    m_settings.reset();
    // The desktop default is cleared before the look-and-feel member is destroyed with this
    // object.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Logger::writeToLog ("Shut down.");
    // The logger is unset before it is destroyed, so later writes to the log do not reach a freed
    // logger.
    juce::Logger::setCurrentLogger (nullptr);

    if (m_logger != nullptr)
    {
        // Old logs are pruned from the folder of the log just closed, after its last line has been
        // written.
        AppLog::pruneLogFolder (m_logger->getLogFile().getParentDirectory());
        m_logger.reset();
    }
}

void TheApp::systemRequestedQuit()
{
    juce::Logger::writeToLog ("System requested quit");

    // The window decides whether and when: open dialogs, a changed song, stem files being written.
    if (m_mainWindow != nullptr)
        m_mainWindow->tryToQuit();
    else
        quit();
}

void TheApp::anotherInstanceStarted (const juce::String& commandLine)
{
    const auto file = DroppedFileRules::findLaunchFile (commandLine, juce::File::getCurrentWorkingDirectory());
    // A command line that names no usable file is ignored.
    if (file == juce::File())
        return;

    // Opened by the deferred start-up steps, not here.
    m_launchFile = file.getFullPathName();
    juce::Logger::writeToLog ("File passed on commandline: " + m_launchFile);
}

void TheApp::showWarning (const juce::String& title, const juce::String& message)
{
    // The warning goes through the program's prompt service with a single OK button, and the call
    // waits for the answer.
    m_alerts->ask ({ PromptService::Icon::warning, title, message, { "OK" } });
}

bool TheApp::editDocument (std::shared_ptr<SongDocument> document)
{
    // The window switches songs from its timer; without one the switch happens here and now.
    if (m_mainWindow != nullptr)
        return m_mainWindow->EditDocument (std::move (document));

    if (m_songDocument != nullptr)
    {
        // A non-zero answer to the save question keeps the current song and refuses the new one.
        if (m_songDocument->askToSaveChanges() != 0)
            return false;

        // The current song is deactivated before the new one takes its place.
        m_songDocument->Deactivate();
    }

    m_songDocument = std::move (document);

    // A new song has a file name but nothing on disk yet.
    if (m_songDocument->getFile() != juce::File() && ! m_songDocument->m_isNewSong)
        if (m_songDocument->loadFrom (m_songDocument->getFile(), false).failed())
        {
            // A failed load leaves no song open, because the old one was already deactivated
            // above.
            m_songDocument.reset();
            return false;
        }

    m_songDocument->Activate();
    return true;
}

static bool startPlayingOnLoad (const AppSettings* settings)
{
    // Playing on load is the default: the result is true with no settings or with the setting
    // unset.
    return settings == nullptr
        || static_cast<bool> (settings->m_appSettings.getProperty (IDs::OnAudioSongLoadedStartPlaying, true));
}

std::shared_ptr<SongDocument> TheApp::openSongDocument (const juce::File& givenFile, int loadMode)
{
    auto file = givenFile;
    // A .qvsong folder is replaced by the file resolveSongFile gives for it.
    if (file.isDirectory() && file.hasFileExtension (".qvsong"))
        file = resolveSongFile (file);

    // Only an existing .song file opens, and nothing opens while the count-in runs. For example, a
    // .wav path or a missing file returns nullptr with no message.
    if (! file.existsAsFile() || ! file.hasFileExtension (".song") || m_metronomeModel.m_countInRunning)
        return nullptr;

    // Mode 3 defers to the settings: it becomes 1 when songs start playing on load, else 0. Every
    // other mode passes through unchanged.
    if (loadMode == 3)
        loadMode = startPlayingOnLoad (m_settings.get()) ? 1 : 0;

    // The window reads the song only after the current one has closed: a file that is no song is
    // refused now, while the current song is still open and the caller can still be told.
    juce::ValueTree checked;
    if (const auto readable = SongDocument::readSongFile (file, checked); readable.failed())
    {
        tellSongFileFailure (file, readable);
        return nullptr;
    }

    auto document = std::make_shared<SongDocument> (m_audioModel, file, loadMode);
    // The document is returned only when it became the edited one; with a main window, that means
    // the window accepted it.
    return editDocument (document) ? document : nullptr;
}

void TheApp::tellSongFileFailure (const juce::File& songFile, const juce::Result& failure)
{
    // Told without waiting, so the caller goes on at once; the message puts the path on its own
    // line before the error text.
    m_alerts->tell ({ PromptService::Icon::warning, TRANS ("Failed to open file..."),
                      TRANS ("There was an error while trying to load the file: FLNM").replace ("FLNM", "\n" + songFile.getFullPathName())
                          + "\n\n" + failure.getErrorMessage(),
                      { "OK" } });
}

bool TheApp::openPlaylist (const juce::File& file)
{
    // Only an existing .qvpl file is tried; anything else returns false with no message.
    if (! file.existsAsFile() || ! file.hasFileExtension (".qvpl"))
        return false;

    if (m_playlistsModel.openPlaylist (file))
    {
        juce::Logger::writeToLog ("Opened and activated playlist: '" + file.getFullPathName());
        // Only a playlist that opened successfully enters the recent playlists.
        m_playlistsModel.addToRecentPlaylists (file);
        return true;
    }

    juce::Logger::writeToLog ("Failed opening (corrupted) playlist: '" + file.getFullPathName());
    showWarning ("Playlist is not a valid Quavero Playlist file.", {});
    return false;
}

void TheApp::openFiles (const juce::File& path)
{
    using Action = DroppedFileRules::Action;

    // A file counts as audio only when the engine has a reader format for it; without an engine,
    // no file does.
    const auto hasAudioFormat = [this] (const juce::File& file)
    { return m_audioEngine != nullptr && m_audioEngine->findFormatForFile (file) != nullptr; };

    auto file = path;
    // A .qvsong folder is resolved to its song file before it is classified, so dropping the
    // folder opens the song.
    if (file.isDirectory() && file.hasFileExtension (".qvsong"))
        file = resolveSongFile (file);

    switch (DroppedFileRules::classify (file, hasAudioFormat))
    {
        case Action::ignore:
            return; // not even the focus moves

        case Action::stemFolder:
        {
            std::vector<juce::File> stems;
            // Only the folder's own files are scanned, not its subfolders, and only those with an
            // audio format count.
            if (file.isDirectory())
                for (const auto& entry : file.findChildFiles (juce::File::findFiles, false, "*"))
                    if (hasAudioFormat (entry))
                        stems.push_back (entry);

            // One to twenty audio files are accepted; a folder holding 25 of them, or only text
            // files, gets the warning instead.
            if (stems.empty() || stems.size() > 20)
            {
                showWarning ("Inadequate Files", "Either Too many or no files were dropped.");
                break;
            }

            openSongForAudio (file, stems);
            break;
        }

        case Action::song:
            // Mode 3 lets the settings decide about playback; the side-panel switch waits for
            // songInfoChanged to report the song.
            if (openSongDocument (file, 3) != nullptr)
                m_pendingSidePanelTab = 1;
            break;

        case Action::audio:
            openSongForAudio (file, {});
            break;

        case Action::playlist:
            // A playlist switches the side panel right away, unlike a song, which waits for its
            // information.
            if (openPlaylist (file))
                showSidePanelTabAfterLoad (2);
            break;

        case Action::lyrics:
            // A failed import has told the user itself and leaves the lane as it was.
            if (m_models.Get<LyricDataModel> ("Lyric")->ImportLrcFile (file, (float) m_audioModel.audioLength.get()))
                if (auto* area = WaveformWorkArea::getActive())
                    area->setTrackVisible (WaveformWorkArea::lyricTrack, true);
            break;

        case Action::sectionLabels:
            Analyzers::ImportSectionLabelFile (file);
            break;

        case Action::beats:
            Analyzers::ImportBeatFile (file);
            break;

        case Action::unrecognised:
            juce::Logger::writeToLog ("File dropped '" + file.getFullPathName() + "' is not a recognized file.");
            showWarning ("Invalid File Dropped.", "The file dropped is not a recognized file:\n\n'" + file.getFullPathName());
            break;
    }

    // Key commands work right after a drop.
    if (m_mainWindow != nullptr)
        if (auto* content = m_mainWindow->getContentComponent())
            content->grabKeyboardFocus();
}

std::shared_ptr<SongDocument> TheApp::openSongForAudio (const juce::File& audio, const std::vector<juce::File>& stems,
                                                        bool reuseExistingSong)
{
    // Nothing opens while the count-in runs.
    if (m_metronomeModel.m_countInRunning)
        return nullptr;

    // An audio file that has its song already opens that song.
    if (const auto existing = reuseExistingSong ? getSongFileForAudioFile (stems.empty() ? audio : stems.front().getParentDirectory())
                                                : juce::File();
        existing.existsAsFile())
    {
        auto document = openSongDocument (existing, 3);
        if (document != nullptr)
            m_pendingSidePanelTab = 1;
        return document;
    }

    // A new song has no file yet, and it starts in mode 1 or 0 depending on the start-playing
    // setting.
    auto document = std::make_shared<SongDocument> (m_audioModel, juce::File(), startPlayingOnLoad (m_settings.get()) ? 1 : 0);
    // A single audio file or a set of external stems fills the new document before it is handed to
    // editDocument.
    if (stems.empty())
        createSongFileForAudio (*document, audio);
    else
        createSongFileForExternalStems (*document, stems);

    if (! editDocument (document))
        return nullptr;

    // The side panel follows once the song information arrives through songInfoChanged.
    m_pendingSidePanelTab = 1;
    return document;
}

juce::File TheApp::getCurrentSongFile() const
{
    return m_songDocument != nullptr ? m_songDocument->getFile() : juce::File();
}

void TheApp::loadSettings()
{
    juce::Logger::writeToLog ("Loading AppSettings...");

    // The settings set an unreadable file aside themselves; should they fail all the same, the file is
    // kept aside here before the second try starts from defaults.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);

        try
        {
            m_settings.reset();
            // createSettings, when set, builds the settings; the old object is reset first, so two
            // settings objects never exist at once.
            m_settings = createSettings ? createSettings (options) : std::make_unique<AppSettings> (options);

            if (m_settings->wasFileSetAside())
                juce::Logger::writeToLog ("Error reading settings file. Setting to default values.");

            // A settings object with a valid file ends the loop; otherwise the steps below run
            // just as they do after a throw.
            if (m_settings->m_propertiesFile->isValidFile())
                break;
        }
        catch (...)
        {
        }

        juce::Logger::writeToLog ("Error reading settings file. Setting to default values.");

        const auto file = options.getDefaultFile();

        // The file is deleted only after a copy was set aside, so the second attempt starts from
        // defaults without losing the user's file.
        if (file.existsAsFile() && AppSettings::setAsideUnreadableFile (file) != juce::File())
            file.deleteFile();
    }

    // Reached only when both attempts threw. A second attempt that returned an invalid file keeps
    // that object instead.
    if (m_settings == nullptr)
    {
        // Both attempts threw: carry on with defaults that are never written over the file.
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        options.doNotSave = true;
        m_settings = std::make_unique<AppSettings> (options);
    }

    // The lane scale defaults to 1.0 when it is unset.
    setLaneScaleFactor ((float) (double) m_settings->m_appSettings.getProperty (IDs::MarkerTracksScaleFactor, 1.0));

    juce::Logger::writeToLog ("    ...loaded");
}

//==============================================================================
void TheApp::createMainWindow()
{
    // The application's own commands get their default keys with the window's.
    m_commandManager.registerAllCommandsForTarget (this);
    // The menu model is made once, and only with settings; its recent-file entries open songs in
    // mode 3.
    if (m_settings != nullptr && m_mainMenuModel == nullptr)
        m_mainMenuModel = std::make_unique<MainMenuModel> (m_commandManager, *m_settings,
                                                           [this] (const juce::File& song) { openSongDocument (song, 3); });

    // The window receives the player, which is null after a failed player start.
    m_mainWindow = std::make_unique<MainWindow> (getApplicationName(), m_commandManager, m_player.get());
    if (m_mainMenuModel != nullptr)
        m_mainWindow->setMenuBar (m_mainMenuModel.get());

    // The practice tools under the work area answer the trainer steps and the metronome options; they
    // are looked up at each call, since the window and its panels go before the application.
    const auto tools = []() -> ToolsPanel*
    {
        auto* workspace = WorkspaceComponent::getActive();
        return workspace != nullptr ? &workspace->mainPanels.getBottomPanel().tools : nullptr;
    };
    // A stepper or options hook assigned beforehand is kept; only empty ones get these defaults.
    if (trainerStepper == nullptr)
        trainerStepper = [tools] (int direction)
        {
            if (auto* panel = tools())
                if (auto* controller = panel->getPlayroomController())
                    controller->stepTrainer (direction);
        };
    if (showMetronomeOptions == nullptr)
        showMetronomeOptions = [tools]
        {
            if (auto* panel = tools())
                panel->getMetronome().ShowOptionsDialog ({});
        };

    // Downloaded lyrics show their lane.
    if (m_lyricModel.m_showLyricLane == nullptr)
        m_lyricModel.m_showLyricLane = []
        {
            // The work area is looked up at each call, so the hook does nothing once the window is
            // gone.
            if (auto* area = WaveformWorkArea::getActive())
                area->setTrackVisible (WaveformWorkArea::lyricTrack, true);
        };
}

void TheApp::showKaraokeWindow()
{
    auto* view = new KaraokeWindow (*m_models.Get<LyricDataModel> ("Lyric"), "LyWin", { 10, 16, 24, 36, 48, 60, 96 }, true, 36, 2);

    // markClosed clears the setting that makes handleAsyncUpdate reopen the karaoke window at the
    // next start.
    const auto markClosed = [this]
    {
        if (m_settings != nullptr)
            m_settings->m_appSettings.setProperty (IDs::KaraokeShown, false, nullptr);
    };

    // Like the keyboard help, the window stores itself in m_karaokeWindow, whose address is passed
    // here.
    auto* window = new FloatingToolWindow ("Karaoke Lyrics", "KaraokePos", view, &m_karaokeWindow, true, 400, 500, 100, 50,
                                           10000, 10000, true, markClosed, true, true);
    window->setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, false);

    // The setting is set as soon as the window opens; shutdown writes it once more from
    // m_karaokeWindow.
    if (m_settings != nullptr)
        m_settings->m_appSettings.setProperty (IDs::KaraokeShown, true, nullptr);
}

void TheApp::closeKaraokeWindow()
{
    // Resetting the owning pointer destroys the window; the setting is then cleared just as
    // markClosed would do.
    m_karaokeWindow.reset();
    if (m_settings != nullptr)
        m_settings->m_appSettings.setProperty (IDs::KaraokeShown, false, nullptr);
}

void TheApp::showAudioSettings (const juce::String& title)
{
    // Nothing opens without an engine or while any modal component is up, so the selector never
    // stacks on another dialog.
    if (m_audioEngine == nullptr || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    auto selector = std::make_unique<myAudioDeviceSelectorComponent> (m_audioEngine->getDeviceManager(), 256);
    selector->setSize (500, 450);

    constexpr auto backgroundId = juce::ResizableWindow::backgroundColourId;
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = m_mainWindow != nullptr ? m_mainWindow->findColour (backgroundId)
                                                             : juce::LookAndFeel::getDefaultLookAndFeel().findColour (backgroundId);
    // From here on the dialog owns the selector.
    options.content.setOwned (selector.release());
    options.componentToCentreAround = m_mainWindow.get();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    auto* dialog = options.launchAsync();
    // The callback runs when the dialog closes. It looks the application up again instead of
    // capturing this, and does nothing when none is found.
    juce::ModalComponentManager::getInstance()->attachCallback (dialog, juce::ModalCallbackFunction::create ([] (int)
    {
        auto* app = TheApp::getApp();
        if (app == nullptr)
            return;

        // Notes held while the device changed would hang on the new one.
        app->m_pianoBarModel.getKeyboardState().allNotesOff (0);
        if (auto* synth = app->m_pianoBarModel.getSynth())
            synth->getSynth().allNotesOff (0, false);

        // Only a set-up that was chosen or restored is worth keeping; the default device needs none.
        if (app->m_audioEngine == nullptr || app->m_settings == nullptr)
            return;
        // Only a device state the manager can describe is stored, and the properties file is
        // written at once.
        if (const auto state = app->m_audioEngine->getDeviceManager().createStateXml())
        {
            app->m_settings->m_propertiesFile->setValue (AudioEngine::deviceStateKey, state.get());
            app->m_settings->m_propertiesFile->saveIfNeeded();
        }
    }));
}

void TheApp::showKeyboardHelpWindow()
{
    // An open help window is brought to the front instead of a second one being made.
    if (m_keyboardHelpWindow != nullptr)
    {
        m_keyboardHelpWindow->toFront (true);
        return;
    }

    auto* help = new KeyboardHelpWindow();
    // Without settings an empty tree is passed, so the help uses its default link.
    help->buildContent (m_settings != nullptr ? m_settings->m_appSettings : juce::ValueTree());

    constexpr int width = 830, height = 470;
    // All the size arguments are the same, so the help window keeps a single size.
    new FloatingToolWindow ("Keyboard Help", "KeyHelpPos", help, &m_keyboardHelpWindow, false, width, height, width, height,
                            width, height); // keeps itself in m_keyboardHelpWindow
}

void TheApp::showAboutWindow()
{
    auto about = std::make_unique<AboutWindow>();
    about->setSize (300, 200);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About";
    options.dialogBackgroundColour = juce::Colour (0xFF0E345A);
    options.content.setOwned (about.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    // launchAsync returns the dialog window, which is kept so it can be placed just below.
    m_aboutWindow = options.launchAsync();

    if (m_aboutWindow != nullptr)
    {
        // The dialog is centred around the main window at 550 by 350 and kept above other windows.
        m_aboutWindow->centreAroundComponent (m_mainWindow.get(), 550, 350);
        m_aboutWindow->setAlwaysOnTop (true);
    }
}

//==============================================================================
// The application's own commands; the analysis commands and the stem mixer's answer their own ids.

namespace
{
// One row of the command table: the id, plus the name, description and category that menus and the
// key editor show.
struct OwnCommand
{
    juce::CommandID id;
    const char* name;
    const char* description;
    const char* category;
};

// In the order the application lists them.
constexpr OwnCommand ownCommands[] = {
    { TheApp::openAudioFileCommand, "Open audio file...", "Open an audio file for analysis", "General" },
    { TheApp::openSongFileCommand, "Open song file...", "Open a song file", "General" },
    { TheApp::karaokeWindowCommand, "Karaoke Lyrics Window", "Toggle showing the karaoke lyrics windows", "View" },
    { TheApp::keyboardHelpCommand, "Show keyboard help", "", "General" },
    { TheApp::documentationCommand, "Documentation", "", "General" },
    { TheApp::videoTutorialsCommand, "Video tutorials", "", "General" },
    { TheApp::checkForNewVersionCommand, "Check for new version", "", "General" },
    { TheApp::aboutCommand, "About Quavero", "", "General" },
    { TheApp::audioSettingsCommand, "Change the audio device settings", "", "General" },
    { TheApp::settingsCommand, "Settings...", "Show the application settings dialog", "General" },
    { TheApp::externalConnectionsCommand, "External Connections...", "Show the external connections editor", "Connections" },
    { TheApp::clearRecentFilesCommand, "Clear Recent Files", "Clears all recent files from the menu", "General" },
    { TheApp::toggleMetronomeCommand, "Toggle Metronome", "Toggle whether the metronome plays", "Tools" },
    { TheApp::toggleCountInCommand, "Toggle Count-in", "Toggle whether a count-in timer is displayed when played", "Tools" },
    { TheApp::metronomeOptionsCommand, "Metronome Options...", "Edit metronome options", "Tools" },
    { TheApp::metronomeOnPlayCommand, "Enable Metronome on play", "Enable metronome when playing", "Tools" },
    { TheApp::togglePhraseTrainerCommand, "Toggle Phrase Trainer",
      "Toggle whether the Phrase Trainer is enabled (Note: a Loop must be active before Trainer can be enabled)", "Tools" },
    { TheApp::toggleKeyTrainerCommand, "Toggle Key Trainer",
      "Toggle whether the Key Trainer is enabled (Note: a Loop must be active before Trainer can be enabled)", "Tools" },
    { TheApp::phraseTrainerPreviousCommand, "Phrase Trainer Previous Tempo", "Phrase Trainer: Go to the previous Tempo", "Tools" },
    { TheApp::phraseTrainerNextCommand, "Phrase Trainer Next Tempo", "Phrase Trainer: Go to the next Tempo", "Tools" },
    { TheApp::keyTrainerPreviousCommand, "Key Trainer Previous Key", "Key Trainer: Go to the previous Key", "Tools" },
    { TheApp::keyTrainerNextCommand, "Key Trainer Next Key", "Key Trainer: Go to the next Key", "Tools" },
    { TheApp::windowSize1200x768Command, "Set Window 1200x768", "", "View" },
    { TheApp::windowSize1920x1080Command, "Set Window 1920x1080", "", "View" },
    { TheApp::windowSize1366x768Command, "Set Window 1366x768", "", "View" },
    { TheApp::windowSize1280x720Command, "Set Window 1280x720", "", "View" },
};

const OwnCommand* findOwnCommand (juce::CommandID id)
{
    // A linear search of the table; nullptr means the id belongs to another handler.
    for (const auto& command : ownCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

/** The new state of a toggle: the wanted one from a caller that names it, else the other one. */
bool toggledState (const juce::ApplicationCommandTarget::InvocationInfo& info, bool current)
{
    // A caller using invokedWithWantedState passes the wanted state in isKeyDown, e.g. currently
    // on and wanted off gives off. Any other invocation flips the state, so on becomes off.
    return info.invocationMethod == TheApp::invokedWithWantedState ? info.isKeyDown : ! current;
}
} // namespace

void TheApp::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Framework commands first, then the table, the analysis commands and the stem mixer's.
    JUCEApplication::getAllCommands (commands);
    for (const auto& command : ownCommands)
        commands.add (command.id);
    Analyzers::getAllCommands (commands);

    commands.add (StemsDataModel::toggleStemMixerCommand);
    commands.add (StemsDataModel::enableStemMixerCommand);
    commands.add (StemsDataModel::disableStemMixerCommand);
    // Solo and mute ids are contiguous runs from their first command, one per track-command slot.
    for (int i = 0; i < StemsDataModel::numTrackCommands; ++i)
        commands.add (StemsDataModel::firstSoloCommand + i);
    for (int i = 0; i < StemsDataModel::numTrackCommands; ++i)
        commands.add (StemsDataModel::firstMuteCommand + i);
}

bool TheApp::hasPlayableSong() const
{
    // Needs both a source in the transport and beats in the beats model; the metronome commands
    // are enabled only then.
    return m_transportModel.playState.get() != TransportModel::PlayState::NoSource && m_beatsModel.HasBeats();
}

void TheApp::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (const auto* own = findOwnCommand (commandID))
    {
        // Table commands take their text from the table; the switch below adds keys and enabled or
        // ticked state per command.
        result.setInfo (own->name, own->description, own->category, 0);
        // These values are computed once per call, before the switch.
        const bool playable = hasPlayableSong();
        const bool looping = m_transportModel.isLooping.get();
        const auto& metronome = m_metronomeModel;

        switch (commandID)
        {
            case openSongFileCommand:
                result.addDefaultKeypress ('o', juce::ModifierKeys::commandModifier);
                break;
            case clearRecentFilesCommand:
                result.setActive (m_settings != nullptr && m_settings->m_recentFiles.getNumFiles() > 0);
                break;
            case settingsCommand:
                result.addDefaultKeypress (',', juce::ModifierKeys::commandModifier);
                // Settings has two default keys.
                result.addDefaultKeypress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
                break;
            case externalConnectionsCommand:
                // Kept out of the key editor; perform accepts this id and does nothing with it.
                result.flags |= juce::ApplicationCommandInfo::hiddenFromKeyEditor;
                break;
            case karaokeWindowCommand:
                result.addDefaultKeypress ('k', juce::ModifierKeys::altModifier);
                result.setTicked (m_karaokeWindow != nullptr);
                break;
            case toggleMetronomeCommand:
                result.addDefaultKeypress ('m', juce::ModifierKeys::noModifiers);
                result.setActive (playable);
                result.setTicked (metronome.isEnabled());
                break;
            case toggleCountInCommand:
                result.addDefaultKeypress ('k', juce::ModifierKeys::noModifiers);
                result.setActive (playable);
                result.setTicked (metronome.isCountInEnabled());
                break;
            case metronomeOnPlayCommand:
                result.setActive (playable);
                result.setTicked (metronome.isAutoOnPlay());
                break;
            case metronomeOptionsCommand:
                result.setActive (playable);
                break;
            case togglePhraseTrainerCommand:
            case toggleKeyTrainerCommand:
                result.setActive (looping);
                break;
            case phraseTrainerPreviousCommand:
            case phraseTrainerNextCommand:
                result.setActive (looping && m_phraseTrainerModel.isEnabled());
                break;
            case keyTrainerPreviousCommand:
            case keyTrainerNextCommand:
                result.setActive (looping && m_keyTrainerModel.isEnabled());
                break;
            default:
                break;
        }
    }
    else if (! Analyzers::getCommandInfo (commandID, result) && ! StemsDataModel::getCommandInfo (commandID, result))
    {
        JUCEApplication::getCommandInfo (commandID, result);
    }

    // Nothing may start while the count-in counts down.
    if (m_metronomeModel.m_countInRunning)
        result.flags |= juce::ApplicationCommandInfo::isDisabled;
}

bool TheApp::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case openSongFileCommand:
            // A changed song is offered for saving first. A cancelled save or an open dialog skips
            // the chooser, yet the command still counts as handled.
            if (mayOpenAnotherSong())
                showOpenSongChooser();
            return true;
        case openAudioFileCommand:
            if (mayOpenAnotherSong())
                showOpenAudioChooser();
            return true;
        case clearRecentFilesCommand:
            clearRecentFiles();
            return true;
        case audioSettingsCommand:
            showAudioSettings ("Audio Settings");
            return true;
        case aboutCommand:
            showAboutWindow();
            return true;
        case settingsCommand:
            showSettings();
            return true;
        case checkForNewVersionCommand:
            LatestVersionCheckerAndUpdater::checkOnUserRequest();
            return true;
        case documentationCommand:
            openWebPage ("DocumentationUrl", "/documentation");
            return true;
        case videoTutorialsCommand:
            openWebPage ("VideoTutorialsUrl", "/videos");
            return true;
        case externalConnectionsCommand:
            return true;
        case keyboardHelpCommand:
            showKeyboardHelpWindow();
            return true;
        case karaokeWindowCommand:
            // The stored setting decides, not whether the window exists: with the setting on, the
            // window is closed.
            if (m_settings != nullptr && static_cast<bool> (m_settings->m_appSettings.getProperty (IDs::KaraokeShown, false)))
                closeKaraokeWindow();
            else
                showKaraokeWindow();
            return true;
        case toggleMetronomeCommand:
            // "Metronome" is registered as m_metronomeModel, so the state that is read and the
            // setter act on the same object; the trainers below work the same way.
            m_models.Get<MetronomeDataModel> ("Metronome")->setEnabled (toggledState (info, m_metronomeModel.isEnabled()));
            return true;
        case togglePhraseTrainerCommand:
            m_models.Get<PhraseTrainerDataModel> ("PhraseTrainer")->setEnabled (toggledState (info, m_phraseTrainerModel.isEnabled()));
            return true;
        case toggleKeyTrainerCommand:
            m_models.Get<KeyTrainerDataModel> ("KeyTrainer")->setEnabled (toggledState (info, m_keyTrainerModel.isEnabled()));
            return true;
        case toggleCountInCommand:
            m_models.Get<MetronomeDataModel> ("Metronome")->setCountInEnabled (toggledState (info, m_metronomeModel.isCountInEnabled()));
            return true;
        case metronomeOnPlayCommand:
            m_models.Get<MetronomeDataModel> ("Metronome")->setAutoOnPlay (toggledState (info, m_metronomeModel.isAutoOnPlay()));
            return true;
        case metronomeOptionsCommand:
            if (showMetronomeOptions)
                showMetronomeOptions();
            return true;
        case phraseTrainerPreviousCommand:
        case keyTrainerPreviousCommand:
            // Both trainers share one stepper; only the direction differs.
            stepTrainer (-1);
            return true;
        case phraseTrainerNextCommand:
        case keyTrainerNextCommand:
            stepTrainer (1);
            return true;
        case windowSize1200x768Command:
            resizeMainWindow (1200, 768);
            return true;
        case windowSize1920x1080Command:
            resizeMainWindow (1920, 1080);
            return true;
        case windowSize1366x768Command:
            resizeMainWindow (1366, 768);
            return true;
        case windowSize1280x720Command:
            resizeMainWindow (1280, 720);
            return true;
        default:
            break;
    }

    // Ids not in the table go to the analyses first, then to the stem mixer.
    if (Analyzers::perform (info) || m_stemsModel.perform (info))
        return true;

    if (info.commandID == juce::StandardApplicationCommandIDs::quit)
    {
        // Quit goes through systemRequestedQuit, so the window can still refuse or delay it.
        systemRequestedQuit();
        return true;
    }
    return false;
}

bool TheApp::mayOpenAnotherSong()
{
    // Refuses while any dialog is modal; otherwise asks to save a changed song, where 0 means the
    // user let it go on.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return false;
    return m_songDocument == nullptr || m_songDocument->askToSaveChanges() == 0;
}

void TheApp::showOpenSongChooser()
{
    // A hook, when set, replaces the chooser: false asks for a song and true for audio.
    if (openChooserHook)
        return openChooserHook (false);

    // Starts in the folder of the last song opened this run, else in the song folder from the
    // settings.
    const juce::File folder (m_lastSongFolder.isNotEmpty() ? m_lastSongFolder
                                                           : (m_settings != nullptr ? m_settings->getSongDir() : juce::String()));
    // Kept in a member because the asynchronous chooser must outlive this call.
    m_fileChooser = std::make_unique<juce::FileChooser> ("Select Song...", folder, "*.song;*.qvsong");
    m_fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [this] (const juce::FileChooser& chooser)
                                {
                                    const auto picked = chooser.getResult();
                                    // The folder is remembered only after the song actually
                                    // opened.
                                    if (picked != juce::File() && openSongDocument (picked, 3) != nullptr)
                                        m_lastSongFolder = picked.getParentDirectory().getFullPathName();
                                });
}

void TheApp::showOpenAudioChooser()
{
    if (openChooserHook)
        return openChooserHook (true);

    const juce::File folder (m_lastAudioFolder.isNotEmpty() ? m_lastAudioFolder
                                                            : (m_settings != nullptr ? m_settings->getAudioDir() : juce::String()));
    // The patterns are every format the engine reads plus .mogg; without an engine, only .mogg.
    const auto patterns = (m_audioEngine != nullptr ? m_audioEngine->getFormatManager().getWildcardForAllFormats() : juce::String())
                        + ";*.mogg";
    m_fileChooser = std::make_unique<juce::FileChooser> ("Select an audio file...", folder, patterns);
    m_fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [this] (const juce::FileChooser& chooser)
                                {
                                    const auto picked = chooser.getResult();
                                    if (picked == juce::File())
                                        return;

                                    // Shift held as the chooser closes asks for another new song of the same audio.
                                    const bool shiftHeld = isShiftHeld ? isShiftHeld()
                                                                       : juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
                                    // Without shift, an audio file that already has a song opens
                                    // that song.
                                    if (openSongForAudio (picked, {}, ! shiftHeld) != nullptr)
                                        m_lastAudioFolder = picked.getParentDirectory().getFullPathName();
                                });
}

void TheApp::clearRecentFiles()
{
    if (m_settings != nullptr)
    {
        // The list is cleared in memory whatever happens.
        m_settings->m_recentFiles.clear(); // Linux keeps no system list of recent documents
        // It is written to disk only after key mappings were restored at start-up; the recent
        // playlists and key mappings are saved along with it.
        if (m_settings->m_keyMappingsRestored)
        {
            m_settings->saveRecentFiles();
            m_settings->saveRecentPlaylists();
            m_settings->saveKeyMappings();
            m_settings->m_propertiesFile->saveIfNeeded();
        }
    }

    // The menu model is told so the recent-file menu rebuilds, and the command manager so the
    // clear command turns inactive.
    if (m_mainWindow != nullptr)
        if (auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (m_mainWindow->getMenuBarComponent()))
            if (auto* menu = menuBar->getModel())
                menu->menuItemsChanged();
    m_commandManager.commandStatusChanged();
}

void TheApp::showSettings()
{
    // The settings dialog opens only while no dialog is modal.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        SettingsDialog::showSettings();
}

void TheApp::openWebPage (const char* settingKey, const char* pathOnSite)
{
    if (m_settings == nullptr)
        return;

    // A page of our own in the settings, else the page on the maker's site.
    auto address = m_settings->m_propertiesFile->getValue (settingKey).trim();
    if (address.isEmpty())
    {
        // Trailing slashes are trimmed from the base, so a base ending in "/" plus "/videos" joins
        // with a single slash.
        const auto site = m_settings->m_propertiesFile->getValue ("WebSiteBaseUrl").trim().trimCharactersAtEnd ("/");
        if (site.isEmpty())
            return;
        address = site + pathOnSite;
    }

    // Only web pages: a setting must not make this launch a program or open a local file.
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return;
    // openInBrowser can be replaced; an empty one opens nothing.
    if (openInBrowser)
        openInBrowser (juce::URL (address));
}

void TheApp::stepTrainer (int direction)
{
    // Steps only while a loop is active and a stepper is set.
    if (! m_transportModel.isLooping.get())
        return;
    if (trainerStepper == nullptr)
        return;

    // The playhead jumps to the loop start first, so the loop plays from its beginning at the new
    // step.
    m_transportModel.SetPlayheadTime (true, m_transportModel.loopRegion.get().getStart());
    trainerStepper (direction);
}

void TheApp::resizeMainWindow (int width, int height)
{
    if (m_mainWindow != nullptr)
        resizeKeepingTopLeft (*m_mainWindow, width, height);
}

void TheApp::resizeKeepingTopLeft (juce::Component& window, int width, int height)
{
    // Only the size changes: a window at (100, 50) set to 1366 by 768 stays at (100, 50).
    window.setBounds (window.getX(), window.getY(), width, height);
}

//==============================================================================
// The deferred start-up steps, on the first pass of the message loop.

juce::File TheApp::chooseStartupFile (const juce::String& launchFile, const juce::StringArray& arguments,
                                      const juce::File& workingFolder, bool shiftHeld,
                                      const juce::RecentlyOpenedFilesList& recentFiles)
{
    juce::File candidate;
    // A launch file from another instance wins; otherwise the first argument naming an existing
    // file is used, resolved against the working folder.
    if (launchFile.isNotEmpty())
        candidate = workingFolder.getChildFile (launchFile);
    else
        for (const auto& argument : arguments)
        {
            // Arguments are unquoted first; an absolute path stays as it is through getChildFile.
            const auto file = workingFolder.getChildFile (argument.unquoted());
            if (file.existsAsFile())
            {
                candidate = file;
                break;
            }
        }

    // With no such file, the most recent song is used unless shift is held or the list is empty.
    // The result may still not exist, which the caller checks.
    if (! candidate.existsAsFile() && ! shiftHeld && recentFiles.getNumFiles() > 0)
        candidate = recentFiles.getFile (0);
    return candidate;
}

void TheApp::handleAsyncUpdate()
{
    // rand() is seeded from the current time once per run.
    std::srand ((unsigned) std::time (nullptr));

    auto* modals = juce::ModalComponentManager::getInstance();

    // The checker asks the settings and the modal state itself, and logs the check once.
    LatestVersionCheckerAndUpdater::startAutomaticCheck();

    if (m_settings != nullptr)
    {
        const bool shiftHeld = isShiftHeld ? isShiftHeld() : juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
        const auto file = chooseStartupFile (m_launchFile, m_commandLineArguments, juce::File::getCurrentWorkingDirectory(),
                                             shiftHeld, m_settings->m_recentFiles);
        // The start-up file opens only when LoadLastSong (on by default) allows it and the file
        // exists, even when it came from the command line. It goes through openFiles like a drop.
        if (static_cast<bool> (m_settings->m_appSettings.getProperty (IDs::LoadLastSong, true)) && file.existsAsFile())
            openFiles (file);
    }

    // With no engine or no open device the user is warned, and the OK button opens the audio
    // settings through the command manager.
    if (m_audioEngine == nullptr || m_audioEngine->getDeviceManager().getCurrentAudioDevice() == nullptr)
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                           .withTitle ("Audio Error")
                           .withMessage ("Failed to initialize an audio device")
                           .withButton ("OK")
                           .withAssociatedComponent (m_mainWindow.get());
        juce::AlertWindow::showAsync (options, [] (int)
        {
            if (auto* app = TheApp::getApp())
                app->m_commandManager.invoke (juce::ApplicationCommandTarget::InvocationInfo (audioSettingsCommand), true);
        });
    }

    // The window's content becomes the first command target, so its commands are tried before the
    // application's.
    if (m_mainWindow != nullptr)
        if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (m_mainWindow->getContentComponent()))
            m_commandManager.setFirstCommandTarget (target);

    // The karaoke window reopens when it was showing at the last shutdown.
    if (m_settings != nullptr && static_cast<bool> (m_settings->m_appSettings.getProperty (IDs::KaraokeShown, false)))
        showKaraokeWindow();

    // Checked twice: now, and again when the posted call runs, since a dialog such as the audio
    // warning may open in between.
    if (modals->getNumModalComponents() == 0 && ! isTipSuppressed (projectFilesTipName))
        juce::MessageManager::callAsync ([]
        {
            if (auto* app = TheApp::getApp(); app != nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
                app->showProjectFilesTip();
        });
}

bool TheApp::isTipSuppressed (const juce::String& tipName) const
{
    // A tip counts as suppressed only when settings exist and its key is set in the UI state.
    return m_settings != nullptr && static_cast<bool> (m_settings->m_uiState.getProperty (makeTipSuppressedKey (tipName), false));
}

AppTipSpec TheApp::makeProjectFilesTip()
{
    // The project-files tip; its action button leads to the settings through the callback in
    // showProjectFilesTip.
    AppTipSpec tip;
    tip.kind = 0;
    tip.tipName = projectFilesTipName;
    tip.windowTitle = "What's New";
    tip.title = "Project Files";
    tip.text = "Quavero can keep song data and related audio together in one folder so everything stays self-contained.";
    tip.detailsHeading = "Enable options in Settings to:";
    tip.details = { "Store stem audio in the project folder", "Store a copy of the main audio in the project folder" };
    tip.actionButtonText = "Open Settings...";
    tip.closeButtonText = "Got it";
    tip.showDontShowAgain = true;
    return tip;
}

juce::Component* TheApp::showProjectFilesTip()
{
    // The callback looks the application up again and opens the settings only when the user
    // accepted the action.
    return AppTipDialog::ShowDialog (makeProjectFilesTip(), m_mainWindow.get(), [] (const AppTipResult result)
    {
        if (auto* app = TheApp::getApp(); app != nullptr && result.accepted)
            app->showSettings();
    });
}
