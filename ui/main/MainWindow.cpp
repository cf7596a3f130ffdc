/*
 * Hosts the song being edited in the top-level window and drives the switch from one song to the
 * next. EditDocument stops the transport, asks to save, cancels the old song's audio, stem and
 * analysis work and queues the new document. timerCallback then waits until no stem files are
 * being written, deactivates the old song, loads the new one from disk and makes it current in the
 * window, the application and the main component. A vertical-blank callback copies the player's
 * read position into the transport each frame and pauses at the song's end. The quit path closes
 * modal components, asks to save and retries on a timer while stems are saved.
 */
#include "ui/main/MainWindow.h"

#include "app/TheApp.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "stems/StemsDataModel.h"
#include "ui/main/MainComponent.h"
#include "ui/workspace/WorkspaceComponent.h"

#include <BinaryData.h>

namespace
{
/** The content of a window without a player (no song can play): the app's mark on its background. */
class EmptyMainComponent : public juce::Component
{
public:
    // The logo is parsed once here. If parsing fails, m_logo stays null and paint draws only the
    // background.
    EmptyMainComponent()
        : m_logo (juce::Drawable::createFromImageData (BinaryData::quavero_svg, BinaryData::quavero_svgSize))
    {
        // The window later resizes this content to fit the display, so this size is only a
        // starting value.
        setSize (MainWindow::initialWidth, MainWindow::initialHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
        // The logo fills a fixed 128 by 128 area centred in the component, whatever the window's
        // size.
        if (m_logo != nullptr)
            m_logo->drawWithin (g, getLocalBounds().withSizeKeepingCentre (128, 128).toFloat(),
                                juce::RectanglePlacement::centred, 1.0f);
    }

private:
    std::unique_ptr<juce::Drawable> m_logo;
};

/** Retries the quit every 500 ms until no stem files are being written; owns itself. */
class AsyncQuitRetrier : public juce::Timer
{
public:
    // Nothing else holds a pointer to this object, so it lives until its own timer callback
    // deletes it.
    AsyncQuitRetrier() { startTimer (MainWindow::quitRetryMs); }

    void timerCallback() override
    {
        // While stems are still being saved the callback returns, and the timer fires again after
        // another quitRetryMs.
        if (auto* app = TheApp::getApp(); app != nullptr && app->m_stemsModel.isSavingStems())
            return;

        // The timer is stopped and the object deleted before the quit request runs, so no member
        // is touched after the delete, and the repeated request may start a fresh retrier of its
        // own.
        stopTimer();
        delete this;

        // The whole request again: the modal check and the save question are repeated.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

// The job name given to the pool's StopAllJobs in EditDocument.
constexpr const char* keptJobName = "Saving Stems";

// Renders the logo into a 64 by 64 transparent ARGB image. If the data fails to parse, a fully
// transparent icon is returned.
juce::Image windowIcon()
{
    // The mark drawn once into an image: the title bar takes images only.
    juce::Image icon (juce::Image::ARGB, 64, 64, true);
    if (auto logo = juce::Drawable::createFromImageData (BinaryData::quavero_svg, BinaryData::quavero_svgSize))
    {
        juce::Graphics g (icon);
        logo->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    return icon;
}
} // namespace

// Builds the content, sizes and places the window, registers both command targets, resets the key
// mappings and starts following the settings. From construction on, m_vblank calls updatePlayback
// on each display refresh.
MainWindow::MainWindow (const juce::String& name, juce::ApplicationCommandManager& commandManager, SongAudioPlayer* player)
    : juce::DocumentWindow (name, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      m_commandManager (commandManager),
      m_vblank (this, [this] { updatePlayback(); }),
      m_player (player)
{
    setOpaque (true);
    setUsingNativeTitleBar (true);
    setIcon (windowIcon());

    setResizable (true, false);
    // The 10000 maximum leaves the window practically unbounded.
    setResizeLimits (minimumWidth, minimumHeight, 10000, 10000);

    auto* app = TheApp::getApp();
    std::unique_ptr<juce::Component> content;
    // Both are needed: MainComponent takes the application's models and a reference to the player.
    // Otherwise the empty placeholder is shown.
    if (app != nullptr && m_player != nullptr)
    {
        auto main = std::make_unique<MainComponent> (app->m_transportModel, app->m_beatsModel, app->m_phraseTrainerModel,
                                                     app->m_viewAreaModel, *m_player);
        // Kept as a raw pointer; ownership passes to the window through setContentOwned below.
        m_mainComponent = main.get();
        content = std::move (main);
    }
    else
    {
        content = std::make_unique<EmptyMainComponent>();
    }

    // The main display's user area, at most the initial size.
    auto size = juce::Rectangle<int> (initialWidth, initialHeight);
    // Example: on a 1366 by 768 user area the size stays 1280 by 720; on 1024 by 600 it shrinks to
    // 1024 by 600. The jmax floors then keep it at least 500 by 400.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        size = size.getIntersection (display->userArea.withZeroOrigin());
    content->setSize (juce::jmax (minimumWidth, size.getWidth()), juce::jmax (minimumHeight, size.getHeight()));
    // Taken before release so the content can still be checked for a command target after the
    // window owns it.
    auto* shownContent = content.get();
    // The true argument makes the window resize itself to the content's size.
    setContentOwned (content.release(), true);

    // Without settings the empty string makes placeWindow centre the window.
    placeWindow (app != nullptr && app->m_settings != nullptr ? app->m_settings->m_windowPos[IDs::MainWindowPosition].toString()
                                                              : juce::String());
    setVisible (true);

    // Registering the window and then its content adds both sets of commands, with their default
    // key presses, to the manager.
    m_commandManager.registerAllCommandsForTarget (this);
    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (shownContent))
        m_commandManager.registerAllCommandsForTarget (target);

    // The saved mappings are laid over these defaults by the start-up once every target is known.
    if (auto* mappings = m_commandManager.getKeyMappings())
    {
        // Replaces any earlier mapping with the default key presses just registered.
        mappings->resetToDefaultMappings();
        // The key mappings object is itself a key listener. The pointer is kept so the destructor
        // can remove exactly this listener.
        m_keyMappingsListener = mappings;
        addKeyListener (m_keyMappingsListener);
    }
    setWantsKeyboardFocus (false);

    // Changes the look and feel the window uses, so colour selectors drawn with it get a
    // transparent background.
    getLookAndFeel().setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);

    // The title value refers to no song yet; timerCallback points it at the current song's name.
    m_titleValue.addListener (this);
    if (app != nullptr && app->m_settings != nullptr)
        followSettings (app->m_settings->m_appSettings);
}

// Listeners are removed first so no callback arrives during teardown. The window state is saved
// before the content is destroyed.
MainWindow::~MainWindow()
{
    stopTimer();
    m_appSettings.removeListener (this);
    m_titleValue.removeListener (this);

    if (m_keyMappingsListener != nullptr)
        removeKeyListener (m_keyMappingsListener);

    // Stores the current position and size so the next start can restore them through placeWindow.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        app->m_settings->m_windowPos.setProperty (IDs::MainWindowPosition, getWindowStateAsString(), nullptr);

    // The menu bar and content go before the document is released, so the main component never
    // holds a pointer to a freed song.
    setMenuBar (nullptr);
    clearContentComponent();
    m_mainComponent = nullptr;

    // The application's pointer is cleared only when it still points at this window's song.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_songDocument == m_currentDocument)
        app->m_songDocument.reset();
    m_currentDocument.reset();

    // Detaches the renderer from the window before the DocumentWindow base is destroyed.
    m_openGLContext.detach();
}

//==============================================================================
bool MainWindow::EditDocument (std::shared_ptr<SongDocument> document)
{
    auto* app = TheApp::getApp();
    jassert (app != nullptr);

    // Playback stops even when the switch is then refused.
    app->m_transportModel.SetPlayState (TransportModel::PlayState::Stopped);

    // Only one song can be queued. A second request while the timer still waits is refused, and
    // the caller keeps its document.
    if (m_pendingDocument != nullptr)
    {
        juce::Logger::writeToLog ("\nEditDocument  called but waiting on another doc to load----------");
        return false;
    }

    if (m_currentDocument != nullptr)
    {
        // Any result other than savedOk (0) means the user did not agree to close the song, so the
        // current song stays.
        if (m_currentDocument->askToSaveChanges() != 0)
            return false;

        abandonWorkOf (*m_currentDocument);
    }

    auto& pool = app->getJobPool();
    // With jobs still in the pool, the song being replaced is kept alive in m_closingDocument so
    // it outlives those jobs. Otherwise any song kept from an earlier switch is released.
    if (pool.getNumJobs() > 0)
    {
        juce::Logger::writeToLog ("EditDocument calling abortJobs()----------");
        m_closingDocument = m_currentDocument;
        pool.StopAllJobs (keptJobName);
        juce::Logger::writeToLog ("EditDocument  returned from abortJobs()----------");
    }
    else
    {
        m_closingDocument.reset();
    }

    m_pendingDocument = std::move (document);
    // The load itself runs later on the message thread from timerCallback, after at least
    // loadingTimerMs.
    startTimer (loadingTimerMs);
    return true;
}

// Marks the song as closing and asks each of its running tasks to stop. The audio load task and
// the analysis controller are optional; the audio model and the stem model are always told.
void MainWindow::abandonWorkOf (SongDocument& document)
{
    // A late audio result of the old song must not reach the new one.
    document.m_isClosing = true;
    if (auto task = document.m_audioLoadTask)
        task->requestAbort();
    document.m_audioModel.AbandonLoad();

    if (auto* app = TheApp::getApp())
        app->m_stemsModel.abandonStemWork();

    if (document.m_algoController != nullptr)
        document.m_algoController->AbortProcessing();
}

// Runs every loadingTimerMs until no stems are being saved, then stops itself and performs the
// switch once.
void MainWindow::timerCallback()
{
    // Stem files being written belong to the old song's folder; the switch waits for them.
    if (areStemFilesBeingSaved())
        return;

    stopTimer();
    // With nothing pending, the callback only stops the timer.
    if (m_pendingDocument == nullptr)
        return;

    // The old song is deactivated and detached everywhere before the new one loads, so no song is
    // current during the load.
    if (m_currentDocument != nullptr)
    {
        m_currentDocument->Deactivate();
        setCurrentDocument (nullptr);
    }

    // If the load fails, the pending song is dropped and the window is left with no song. The
    // failure was already reported by loadPendingDocument.
    if (loadPendingDocument())
    {
        // Taken out of the pending slot before Activate, so the song is never pending and current
        // at once.
        auto document = std::exchange (m_pendingDocument, nullptr);
        document->Activate();
        setName (juce::String (TheApp::applicationName) + " - " + document->getDocumentTitle());
        setCurrentDocument (document);
        handOverWorkspace (*document);
    }

    // The save commands' enabled state depends on whether a song is open, so menus and buttons are
    // refreshed.
    m_commandManager.commandStatusChanged();

    // From now on the title follows the song's name property. With no song, the title value refers
    // to an empty Value. The explicit call below sets the title at once instead of waiting for a
    // change.
    if (m_currentDocument != nullptr)
        m_titleValue.referTo (m_currentDocument->songName.getPropertyAsValue());
    else
        m_titleValue.referTo (juce::Value());
    valueChanged (m_titleValue);

    m_pendingDocument.reset();
}

// Returns true when the pending song can be activated. A new song, or one without a file, needs no
// load; otherwise the file must load without error.
bool MainWindow::loadPendingDocument()
{
    auto& document = *m_pendingDocument;

    // A new song has a file name but nothing on disk yet.
    if (document.m_isNewSong || document.getFile() == juce::File())
        return true;

    const auto file = document.getFile();
    juce::Logger::writeToLog ("Loading Song: '" + file.getFullPathName() + "'");

    // The failure goes through the application's prompts, so that it names the file and tests can answer it.
    const auto result = document.loadFrom (file, false, true);
    // loadFrom's second argument turns off its own failure box, leaving the report to
    // tellSongFileFailure. Its third argument shows the wait cursor during the load.
    if (result.wasOk())
        return true;

    if (auto* app = TheApp::getApp())
        app->tellSongFileFailure (file, result);
    return false;
}

void MainWindow::setCurrentDocument (std::shared_ptr<SongDocument> document)
{
    m_currentDocument = std::move (document);

    // The rest of the program reads the open song through the application.
    if (auto* app = TheApp::getApp())
        app->m_songDocument = m_currentDocument;

    // The main component gets a raw pointer, which stays valid as long as m_currentDocument holds
    // the song.
    if (m_mainComponent != nullptr)
        m_mainComponent->setSongDocument (m_currentDocument.get());
}

void MainWindow::handOverWorkspace (SongDocument& document)
{
    // Both children are created when absent, so a song saved without a workspace still gets an
    // empty layout tree inside its own song tree.
    auto workspace = document.m_songTree.getOrCreateChildWithName (IDs::Workspace, nullptr);
    workspace.getOrCreateChildWithName (IDs::Layout, nullptr);

    auto* panels = m_mainComponent != nullptr ? m_mainComponent->getWorkspace() : nullptr;
    if (panels == nullptr)
        return;

    // The main panels select the bottom tab the song was left with. The lanes wait for the song: its
    // document enables them as its audio and analysis results arrive.
    panels->setLayoutTree (workspace);
    panels->getWorkArea().setLayoutTree (workspace);
    panels->getWorkArea().setTracksBusy (true, true, true, true, false);
}

// Called when the song's name changes and once by timerCallback. The title is built from the
// document's title, not from the changed value itself.
void MainWindow::valueChanged (juce::Value&)
{
    const juce::String appName (TheApp::applicationName);
    setName (m_currentDocument != nullptr ? appName + " - " + m_currentDocument->getDocumentTitle() : appName);
}

//==============================================================================
bool MainWindow::transferPlayhead (TransportModel& transport, double playbackTime, double songLength)
{
    const auto previous = transport.playheadTime.get();
    if (playbackTime == previous)
        return false;

    // Example: with songLength 180, a time of 181.2 is stored as 180. While songLength is 0, the
    // time is stored as given.
    transport.playheadTime = songLength != 0.0 ? juce::jlimit (0.0, songLength, playbackTime) : playbackTime;

    // A jump counts only while looping, when the time moved back by more than 1 ms and the
    // previous playhead was within 0.2 s of the loop end or past it. Example: with the loop end at
    // 30.0, a previous playhead of 29.9 and a new time of 10.0 give a jump; a previous playhead of
    // 20.0 gives none.
    const auto jumpedBack = transport.isLooping.get() && playbackTime < previous - 0.001
                         && previous + 0.2 > (double) transport.loopRegion.get().getEnd();
    if (jumpedBack)
    {
        transport.playheadJumpedToTime = playbackTime;
        transport.NotifyLoopEndReached();
    }
    return jumpedBack;
}

// Example: with totalLength 44100, the end is reached at read position 43600 or beyond. While
// looping, the end is never reached.
bool MainWindow::isAtEndOfSong (juce::int64 readPosition, juce::int64 totalLength, bool looping) noexcept
{
    return ! looping && readPosition >= totalLength - 500;
}

// Runs on every display refresh through m_vblank, but returns at once unless the transport is
// playing.
void MainWindow::updatePlayback()
{
    auto* app = TheApp::getApp();
    if (m_player == nullptr || app == nullptr)
        return;

    auto& transport = app->m_transportModel;
    if (transport.playState.get() != TransportModel::PlayState::Playing)
        return;

    auto& processor = m_player->getProcessor();
    // A zero sample rate skips the time transfer but still checks for the song's end.
    if (const auto rate = processor.getSampleRate(); rate > 0.0)
    {
        // Listeners reacting to this playheadTime change run while the flag is on; any other
        // playhead change sees it off.
        m_player->setPlayheadFollowsPlayback (true);
        // The read position is in samples, so dividing by the rate gives seconds; for example,
        // 88200 at 44100 Hz is 2.0 s.
        transferPlayhead (transport, (double) processor.getNextReadPosition() / rate, app->m_audioModel.audioLength.get());
        m_player->setPlayheadFollowsPlayback (false);
    }

    const auto& source = m_player->getCurrentSource();
    if (source != nullptr && isAtEndOfSong (processor.getSourcePosition(), source->getTotalLength(), transport.isLooping.get()))
    {
        // Goes through the command manager, so the same pause and return-to-start as the user's
        // commands run before the player announces the end.
        m_commandManager.invokeDirectly (pauseCommand, false);
        m_commandManager.invokeDirectly (gotoStartCommand, false);
        m_player->notifyEndOfSongReached();
    }
}

//==============================================================================
void MainWindow::attachOpenGLContext()
{
    // Any exception from attaching leaves the context detached.
    try
    {
        m_openGLContext.attachTo (*this);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Exception caught attempting initialize OpenGL");
        m_openGLContext.detach();
    }

    // The native context is made at once only for a window on screen with a size.
    if (isShowing() && ! getBounds().isEmpty() && ! m_openGLContext.isAttached())
    {
        juce::Logger::writeToLog ("Attempted to use OpenGL but failed to initialize properly");
        m_openGLContext.detach();
        if (m_appSettings.isValid())
            m_appSettings.setProperty (IDs::UseOpenGL, false, nullptr);
    }
}

void MainWindow::followSettings (juce::ValueTree appSettings)
{
    // Removing before reassigning moves the listener from any earlier tree to the new one without
    // adding it twice.
    m_appSettings.removeListener (this);
    m_appSettings = appSettings;
    m_appSettings.addListener (this);

    // Attaches only when the setting is on and no context is attached yet. Turning the renderer
    // off is left to valueTreePropertyChanged.
    if (static_cast<bool> (m_appSettings.getProperty (IDs::UseOpenGL, false)) && ! isUsingOpenGL())
        attachOpenGLContext();
}

void MainWindow::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != IDs::UseOpenGL)
        return;

    // Any change to UseOpenGL detaches first, so turning it on again re-attaches from scratch.
    if (isUsingOpenGL())
        m_openGLContext.detach();

    if (static_cast<bool> (m_appSettings.getProperty (IDs::UseOpenGL, false)))
        attachOpenGLContext();
}

void MainWindow::placeWindow (const juce::String& savedPosition)
{
    // Both an empty string and a string that restoreWindowStateFromString rejects centre the
    // window at its current size.
    if (savedPosition.isEmpty() || ! restoreWindowStateFromString (savedPosition))
        centreWithSize (getWidth(), getHeight());
}

//==============================================================================
void MainWindow::filesDropped (const juce::StringArray& files, int, int)
{
    // One file at a time: the rest of a multiple drop is ignored.
    if (auto* app = TheApp::getApp())
        app->openFiles (juce::File (files.isEmpty() ? juce::String() : files[0]));
}

//==============================================================================
juce::ApplicationCommandTarget* MainWindow::getNextCommandTarget()
{
    // Commands this window does not handle pass up to the first command-target parent component.
    return findFirstTargetParentComponent();
}

void MainWindow::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Only the two save commands belong to the window; the content registers its own.
    commands.add (saveCommand, saveCopyCommand);
}

void MainWindow::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Both commands are disabled with no song open. The commandStatusChanged call in timerCallback
    // refreshes them after each switch.
    const auto hasSong = m_currentDocument != nullptr;

    if (commandID == saveCommand)
    {
        result.setInfo ("Save", "Saves the current song to its file", "General", 0);
        // commandModifier is Cmd on macOS and Ctrl elsewhere.
        result.addDefaultKeypress ('s', juce::ModifierKeys::commandModifier);
        result.setActive (hasSong);
    }
    else if (commandID == saveCopyCommand)
    {
        result.setInfo ("Save Copy To...", "Saves the current song to a new location", "General", 0);
        result.setActive (hasSong);
    }
}

// Returns false for any other ID, so the command is not counted as handled.
bool MainWindow::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID == saveCommand)
        saveCurrentSong();
    else if (info.commandID == saveCopyCommand)
        saveCopyOfCurrentSong();
    else
        return false;

    return true;
}

void MainWindow::saveCurrentSong()
{
    if (m_currentDocument == nullptr)
        return;

    // A write that fails is reported: the user must not believe the song is safe.
    if (m_currentDocument->save (true, false) == juce::FileBasedDocument::failedToWriteToFile)
        if (auto* app = TheApp::getApp())
            app->m_alerts->tell ({ PromptService::Icon::warning, "Save failed!",
                                   "Couldn't save the file:\n" + m_currentDocument->getFile().getFullPathName(), { "OK" } });
}

void MainWindow::saveCopyOfCurrentSong()
{
    if (m_currentDocument == nullptr)
        return;

    auto& document = *m_currentDocument;
    const auto ownFile = document.getFile();
    // An empty file makes saveAs ask for the destination and warn before overwriting; its own
    // failure message is off.
    const auto result = document.saveAs ({}, true, true, false);

    // The song stays bound to its own file; the copy is only a copy.
    document.setFile (ownFile);
    // A successful saveAs rebinds the document and the last-opened record to the copy, so both are
    // set back to the song's own file.
    document.setLastDocumentOpened (ownFile);

    if (result == juce::FileBasedDocument::failedToWriteToFile)
        if (auto* app = TheApp::getApp())
            app->m_alerts->tell ({ PromptService::Icon::warning, "Save failed!",
                                   "Couldn't save the file:\n" + ownFile.getFullPathName(), { "OK" } });
}

//==============================================================================
void MainWindow::closeButtonPressed()
{
    // The title bar's close button runs the same quit sequence as any other quit request.
    tryToQuit();
}

bool MainWindow::areStemFilesBeingSaved()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_stemsModel.isSavingStems();
}

void MainWindow::startQuitRetrier()
{
    // The object owns itself and is deleted in its own timer callback.
    new AsyncQuitRetrier();
}

void MainWindow::tryToQuit()
{
    // Each step that cannot finish now ends the call. The retrier later repeats the whole request.
    auto& modals = *juce::ModalComponentManager::getInstance();
    if (const auto numModals = modals.getNumModalComponents(); numModals > 0)
    {
        // The manager lists the topmost first; the earliest shown is closed first.
        juce::Array<juce::Component::SafePointer<juce::Component>> shown;
        for (int i = numModals; --i >= 0;)
            shown.add (modals.getModalComponent (i));

        // The SafePointers turn to null for a component that is deleted while an earlier one
        // leaves its modal state.
        for (auto& modal : shown)
            if (modal != nullptr)
                modal->exitModalState (0);

        startQuitRetrier();
        return;
    }

    // A declined or cancelled save question ends the quit, and nothing retries it.
    if (m_currentDocument != nullptr && m_currentDocument->askToSaveChanges() != 0)
        return;

    // Stem writes still in progress postpone the quit by quitRetryMs each time.
    if (areStemFilesBeingSaved())
    {
        startQuitRetrier();
        return;
    }

    // An empty quitApplication ends the sequence without quitting.
    if (quitApplication)
        quitApplication();
}

//==============================================================================
void bringMainWindowToFront (juce::Component* window)
{
    // The process comes to the foreground first, so toFront can activate the window even while
    // another process has focus.
    juce::Process::makeForegroundProcess();
    if (window != nullptr)
    {
        window->toFront (true);
        window->grabKeyboardFocus();
    }
}
