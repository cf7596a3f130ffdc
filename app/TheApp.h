#pragma once

#include "ui/main/MainCommandIDs.h"
#include "app/AppTipDialog.h"
#include "app/DataModelStore.h"
#include "app/JucePromptService.h"
#include "audio/AudioDataModel.h"
#include "document/KeyTrainerDataModel.h"
#include "document/MetronomeDataModel.h"
#include "document/PhraseTrainerDataModel.h"
#include "document/PianoBarDataModel.h"
#include "lyrics/LyricDataModel.h"
#include "models/AudioThumbnailDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/ChordsDataModel.h"
#include "models/DspDataModel.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSets.h"
#include "models/NotesDataModel.h"
#include "models/PitchDataModel.h"
#include "models/SectionsDataModel.h"
#include "models/SongInfoDataModel.h"
#include "models/SongSheetDataModel.h"
#include "models/TimeSignatureDataModel.h"
#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "playlists/PlaylistsDataModel.h"
#include "stems/StemsDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/settings/SettingsViewHooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AppSettings;
class SongDocument;
class AudioEngine;
class AudioStemController;
class DspCommunicator;
class DspProcessor;
class FloatingToolWindow;
class MetronomeAudioSource;
class MetronomeController;
class MainMenuModel;
class MainWindow;
class PlaylistSongOpener;
class ProgressMonitoredThreadPool;
class SongAudioPlayer;

/** The application object: owns the main window, the settings and every data model, and serves the
    models by name. */
class TheApp : public juce::JUCEApplication,
               public juce::AsyncUpdater,
               public SongInfoDataModel::Listener
{
public:
    TheApp();
    ~TheApp() override;

    /** The one application object; null before it is built and after it is gone. */
    static TheApp* getApp();

    /** A registered model of the running application; throws the registry's text without one. */
    template <typename Model>
    static Model& model (const char* name)
    {
        auto* app = getApp();
        if (app == nullptr)
            throw DataModelStore::notFoundText;
        return *app->m_models.Get<Model> (name);
    }

    /** The settings' "UiState" tree; invalid without an application or its settings. */
    static juce::ValueTree uiState();

    /** The pool on which every long job runs; it lives as long as the application object. */
    ProgressMonitoredThreadPool& getJobPool() noexcept { return *m_jobPool; }

    /** The main window; null before start-up has built it and after shutdown. */
    MainWindow* getMainWindow() const noexcept { return m_mainWindow.get(); }

    //==============================================================================
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void suspended() override;
    void resumed() override;

    /** The document file of the open song; empty while no song is open. */
    juce::File getCurrentSongFile() const;

    static constexpr const char* applicationName = "Quavero 5";
    static constexpr const char* applicationVersion = "5.0.03";

    //==============================================================================
    /** Registers every model under its name; called once by initialise, before anything looks a model up. */
    void registerModels();

    /** Connects the registered models to each other and to the settings; undone by the destructor. */
    void wireModels();

    /** The deferred start-up steps, on the first pass of the message loop. */
    void handleAsyncUpdate() override;

    /** Creates the audio engine and opens the device from the saved state; start-up goes on
        without a device when none opens. */
    void initialiseAudio();
    /** Builds the player with its processor, attaches it to the device and links the models to the
        processor; needs the engine. A failure here ends the program. */
    void initialisePlayer();

    /** Loads the settings' theme file ("ThemeFilename", else "Orange Glow.theme") from the themes
        folder; a missing or unreadable theme gives the built-in one. */
    void loadTheme();

    /** The playlists' options and folder from the settings, and their track-information reader. */
    void setUpPlaylists();

    /** Opens the device from the saved state and logs the outcome; without a device the engine is
        marked as having none and start-up goes on. */
    void openAudioDevice (const juce::XmlElement* savedState);

    /** Forgets the saved audio device and output routing, keeping every other setting. */
    void resetAudioSettings();

    /** Restores the key mappings saved in the settings, then lets the settings write at exit. */
    void restoreKeyMappings();

    //==============================================================================
    // Read directly by the rest of the program through getApp(). The registry and the models are
    // declared before the main window so that they outlive every component that listens to them.
    AppLookAndFeel m_lookAndFeel; // the default look-and-feel from initialise to shutdown; outlives every component
    MarkerLabelSets m_labelSets;
    JucePromptService m_prompts; // the questions that models and commands ask the user
    PromptService* m_alerts = &m_prompts; // where the application's own warnings go
    DataModelStore m_models;
    DspDataModel m_dspModel; // before the chords model, which leaves its listeners
    TransportModel m_transportModel;
    AudioThumbnailDataModel m_audioThumbnailModel { juce::ValueTree (IDs::AudioThumbnails) };
    AudioDataModel m_audioModel; // after the thumbnail model it publishes to
    TimeSignatureDataModel m_timeSignatureModel; // before the beats model, which leaves its listeners
    BeatsDataModel m_beatsModel;
    NotesDataModel m_notesModel;
    ViewAreaDataModel m_viewAreaModel; // before the chords model, which reads it
    ChordsDataModel m_chordsModel;
    StemsDataModel m_stemsModel;
    PitchDataModel m_pitchModel;
    SectionsDataModel m_sectionsModel { juce::ValueTree (IDs::Sections) }; // after the beats model it listens to
    LyricDataModel m_lyricModel;
    SongSheetDataModel m_songSheetModel;
    PlaylistsDataModel m_playlistsModel;
    MetronomeDataModel m_metronomeModel; // after the transport it listens to
    PhraseTrainerDataModel m_phraseTrainerModel; // after the beats model it listens to
    KeyTrainerDataModel m_keyTrainerModel;       // after the chords model it listens to
    PianoBarDataModel m_pianoBarModel;           // after the transport, sound and pitch models it listens to
    SongInfoDataModel m_songInfoModel { juce::ValueTree (IDs::SongInfo) }; // hears the audio model
    std::shared_ptr<SongDocument> m_songDocument; // the open song, or none; closed before the models go
    bool m_shuttingDown = false;
    juce::ApplicationCommandManager m_commandManager;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AudioEngine> m_audioEngine; // made at start-up
    std::unique_ptr<SongAudioPlayer> m_player;  // made at start-up; owns the processor
    std::unique_ptr<DspCommunicator> m_dspCommunicator;
    std::unique_ptr<MetronomeAudioSource> m_metronomeSource;         // rendered by the processor
    std::unique_ptr<MetronomeController> m_metronomeController;      // drives the source from the models
    std::unique_ptr<AudioStemController> m_stemController; // made at start-up; released before the models

    //==============================================================================
    // Application shell. Declared after the models, so the background readers stop before them.
    juce::TimeSliceThread m_timeSliceThread { "tslice" }; // started by initialise
    juce::TooltipWindow m_tooltipWindow { nullptr, 700 };
    std::unique_ptr<juce::FileLogger> m_logger;           // the per-run log, opened by initialise
    juce::String m_lastAudioFolder;                       // last folders of the file choosers
    juce::String m_lastSongFolder;
    juce::String m_launchFile;                            // handed over by a second launch
    int m_pendingSidePanelTab = 0;                        // 1 after a song was opened, until its info is known
    std::unique_ptr<PlaylistSongOpener> m_playlistSongOpener; // how the playlists open their songs
    SettingsViewHooks m_settingsViewHooks;                // filled in by the workspace while it exists

    /** Opens the per-run log with its banner and the system report, installs it as the current
        logger and routes std::cout into it; does nothing when the log is already open. */
    void openLog();

    /** Told when the information of the current song has been (re)established: after a song was
        opened, switches the side bar once the song's file is known. */
    void songInfoChanged (SongInfoDataModel& model) override;

    /** Kind 1 after a song was loaded (the song's cover decides), 2 after a playlist was loaded; other
        kinds do nothing. */
    void showSidePanelTabAfterLoad (int kind);

    /** What the side bar shows and where it sits. */
    struct SidePanelState
    {
        int currentTab = 0;           // 0 "Browser", 1 "Playlist", 2 "Song Info"
        bool inHiddenSlidingPanel = false;
    };

    /** The tab the side bar switches to after a load of the kind, or -1 to leave it. */
    static int chooseSidePanelTab (int kind, const juce::ValueTree& appSettings, SidePanelState state, bool songHasCover);

    //==============================================================================
    // Opening files from outside: drops, the file browser, the launch file and the choosers.

    /** The single entry for a path from outside: opens a song, the song of an audio file or a stem
        folder, a playlist, or imports lyrics, section labels or beats; refuses anything else with a
        message. */
    void openFiles (const juce::File& path);

    /** Opens a ".song" file (or a bundle) as the edited song with the load mode (3: 1 or 0 from
        "OnAudioSongLoadedStartPlaying"); null when nothing was opened, also when the user kept the
        current song, a count-in runs or the file is no song (the user is told). The document may still
        wait for the window to switch songs; it is read then. */
    std::shared_ptr<SongDocument> openSongDocument (const juce::File& songFile, int loadMode);

    /** Tells the user that the song file could not be read, and why. */
    void tellSongFileFailure (const juce::File& songFile, const juce::Result& failure);

    /** Opens the song of an audio file, or of stem files lying in one folder (stems not empty): its
        existing song (unless a new one is asked for), else a new one; null when nothing was opened. */
    std::shared_ptr<SongDocument> openSongForAudio (const juce::File& audio, const std::vector<juce::File>& stems,
                                                    bool reuseExistingSong = true);
    /** Makes a ".qvpl" file the active playlist and puts it first in the recent playlists; a file
        that is not a playlist is refused with a message. */
    bool openPlaylist (const juce::File& file);

    /** Makes the document the edited one once the current song agreed to close; false when the user
        kept the current song. */
    bool editDocument (std::shared_ptr<SongDocument> document);

    /** Builds the main window with the command manager and the player; start-up calls it once. */
    void createMainWindow();

    /** "Open song file...": a chooser for a song or bundle; the folder is remembered once a song opened. */
    void showOpenSongChooser();
    /** "Open audio file...": a chooser for a file of any readable format; the folder is remembered once
        its song opened. */
    void showOpenAudioChooser();

    /** Shows a warning with the framework's "OK" button. */
    void showWarning (const juce::String& title, const juce::String& message);

    //==============================================================================
    // Commands: the application's own, then the analysis commands (`Analyzers`).
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // Options of the analysis commands: handed to the beat and chord jobs, and the section and key
    // algorithms the analysis panel chose.
    int beatAnalysisOption = 0;
    int chordAnalysisOption = 0;
    int sectionAlgorithm = 0;
    int keyAlgorithm = 0;
    // Tool windows and dialogs that the application's commands open.

    /** Opens the karaoke lyrics in a floating window (replacing an open one) and marks it shown in the
        settings, so that the next start reopens it; its close button or Escape marks it closed. */
    void showKaraokeWindow();
    /** Deletes the karaoke window and marks it closed in the settings. */
    void closeKaraokeWindow();

    /** Opens the audio and MIDI device selector as a modal dialog with the title. When it is dismissed,
        the piano bar's notes go off and the device set-up, when one was chosen or restored, is saved. */
    void showAudioSettings (const juce::String& title);

    /** Opens the keyboard-help window, or brings the open one to the front. */
    void showKeyboardHelpWindow();

    /** Launches the About dialog, centred on the main window and on top of it. */
    void showAboutWindow();

    std::unique_ptr<FloatingToolWindow> m_karaokeWindow;      // the karaoke window's owner slot
    std::unique_ptr<FloatingToolWindow> m_keyboardHelpWindow; // the keyboard-help window's owner slot
    juce::Component::SafePointer<juce::DialogWindow> m_aboutWindow; // empty once the dialog is dismissed

    //==============================================================================
    // The application's own commands and the deferred start-up steps.

    enum CommandIDs : juce::CommandID
    {
        openSongFileCommand = MainCommandIDs::openSongFile,
        openAudioFileCommand = MainCommandIDs::openAudioFile,
        clearRecentFilesCommand = MainCommandIDs::clearRecentFiles,
        audioSettingsCommand = 0x200000,
        aboutCommand = 0x200001,
        settingsCommand = 0x200003,
        checkForNewVersionCommand = MainCommandIDs::checkForNewVersion,
        documentationCommand = MainCommandIDs::documentation,
        externalConnectionsCommand = 0x200010,
        keyboardHelpCommand = MainCommandIDs::showKeyboardHelp,
        karaokeWindowCommand = MainCommandIDs::karaokeLyricsWindow,
        videoTutorialsCommand = MainCommandIDs::videoTutorials,
        toggleMetronomeCommand = MainCommandIDs::playMetronome,
        togglePhraseTrainerCommand = 0x300101,
        toggleKeyTrainerCommand = 0x300102,
        toggleCountInCommand = MainCommandIDs::toggleCountIn,
        metronomeOnPlayCommand = MainCommandIDs::metronomeOnPlay,
        metronomeOptionsCommand = MainCommandIDs::metronomeOptions,
        phraseTrainerPreviousCommand = 0x300106,
        phraseTrainerNextCommand = 0x300107,
        keyTrainerPreviousCommand = 0x300108,
        keyTrainerNextCommand = 0x300109,
        windowSize1200x768Command = 0x390000,
        windowSize1920x1080Command = 0x390001,
        windowSize1366x768Command = 0x390002,
        windowSize1280x720Command = 0x390003
    };

    /** An invocation method no source of the framework uses: a toggle invoked with it takes the
        invocation's key-down field as the wanted state instead of flipping. */
    static constexpr auto invokedWithWantedState = static_cast<InvocationInfo::InvocationMethod> (99);

    /** A song is open and has beats, so the metronome has something to follow. */
    bool hasPlayableSong() const;

    /** No modal component is up, and the open song (if any) saved or did not need saving. */
    bool mayOpenAnotherSong();

    /** Empties the recent files, stores the lists once the key mappings were restored, and lets the
        menu rebuild. */
    void clearRecentFiles();

    /** Opens the settings dialog unless a modal component is up. */
    void showSettings();

    /** Opens the page of the setting ("http(s)://" only), else the maker's site with the path. */
    void openWebPage (const char* settingKey, const char* pathOnSite);

    /** While looping: the playhead to the loop start, then one trainer step in the direction. */
    void stepTrainer (int direction);
    void resizeMainWindow (int width, int height);
    static void resizeKeepingTopLeft (juce::Component& window, int width, int height);

    /** The file the start opens (may not exist): the launch file, else the first existing file among
        the arguments, else, unless Shift is held, the newest recent file. */
    static juce::File chooseStartupFile (const juce::String& launchFile, const juce::StringArray& arguments,
                                         const juce::File& workingFolder, bool shiftHeld,
                                         const juce::RecentlyOpenedFilesList& recentFiles);

    static constexpr const char* projectFilesTipName = "project_files_intro";
    bool isTipSuppressed (const juce::String& tipName) const;
    static AppTipSpec makeProjectFilesTip();
    /** Shows the project-files tip; "Open Settings..." opens the settings once it closed. */
    juce::Component* showProjectFilesTip();

    juce::StringArray m_commandLineArguments; // after the program name, from initialise
    std::unique_ptr<juce::FileChooser> m_fileChooser; // the open chooser, kept alive while it runs

    // Set by the parts that own the targets while they exist; tests set them too.
    std::function<void()> showMetronomeOptions;             // the metronome panel's options
    std::function<void (int direction)> trainerStepper;     // the practice controller's loop-end step
    std::function<void (bool audio)> openChooserHook;       // replaces the file choosers
    std::function<bool()> isShiftHeld;                      // replaces the keyboard's Shift state
    std::function<std::unique_ptr<AppSettings> (const juce::PropertiesFile::Options&)> createSettings; // replaces the settings' constructor
    std::function<std::unique_ptr<DspProcessor> (AudioEngine&)> createProcessor; // replaces the processor's constructor
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); }; // tests keep their loop
    std::function<bool (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };

private:
    void loadSettings();
    /** Stops the device callback and deletes the audio objects, those that hear the device first. */
    void releaseAudio();

    std::unique_ptr<ProgressMonitoredThreadPool> m_jobPool;
    std::unique_ptr<MainMenuModel> m_mainMenuModel; // outlives the window whose bar shows it
    std::unique_ptr<MainWindow> m_mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TheApp)
};
