#pragma once

#include "ui/main/MainCommandIDs.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

class MainComponent;
class SongAudioPlayer;
class SongDocument;
class TransportModel;

/** The single top-level window. It holds the main component as its content and owns the song being
    edited: every switch of song goes through EditDocument, which stops playback, asks to save and
    cancels the old song's work, and the window's timer then loads and activates the new song. It also
    answers the save commands, takes dropped files, copies the playback position into the transport
    once per display frame and runs the quit sequence. Message thread only.
*/
class MainWindow : public juce::DocumentWindow,
                   public juce::ApplicationCommandTarget,
                   public juce::FileDragAndDropTarget,
                   public juce::Value::Listener,
                   public juce::ValueTree::Listener,
                   public juce::Timer
{
public:
    /** The window named after the application; the player (may be null without audio) is not owned. */
    MainWindow (const juce::String& name, juce::ApplicationCommandManager& commandManager, SongAudioPlayer* player);
    ~MainWindow() override;

    //==============================================================================
    /** Makes the document the song being edited: false when a song is still pending or the user kept
        the current one; true when the song was queued for loading by the timer. */
    bool EditDocument (std::shared_ptr<SongDocument> document);

    /** The quit request: closes modal components and retries, asks to save, waits for stem files being
        saved, then quits. */
    void tryToQuit();

    /** Attaches (or re-attaches) the OpenGL renderer; a driver that fails switches "UseOpenGL" off. */
    void attachOpenGLContext();
    bool isUsingOpenGL() const noexcept { return m_openGLContext.getTargetComponent() != nullptr; }

    /** Follows "UseOpenGL" of the "AppSettings" tree from now on; attaches the renderer when it is on. */
    void followSettings (juce::ValueTree appSettings);

    /** Restores a saved window state ("MainWindowPosition"), or centres the window when there is none. */
    void placeWindow (const juce::String& savedPosition);

    //==============================================================================
    /** The playback step of one display frame (public for tests): stores the player's time into the
        transport, clamped to the song length (unclamped while it is 0); true when the playhead jumped
        back at the loop end, which is then announced with the unclamped time. Nothing when the time
        equals the transport's playhead. */
    static bool transferPlayhead (TransportModel& transport, double playbackTime, double songLength);

    /** Whether playback has reached the end of the song: within 500 samples of its end, not looping. */
    static bool isAtEndOfSong (juce::int64 readPosition, juce::int64 totalLength, bool looping) noexcept;

    /** What the frame callback does while playing; does nothing otherwise or without a player. */
    void updatePlayback();

    /** Stops the message loop; replaced by tests, which must keep theirs. */
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); };

    static constexpr juce::CommandID saveCommand = MainCommandIDs::saveSong, saveCopyCommand = MainCommandIDs::saveSongCopy;
    static constexpr juce::CommandID pauseCommand = MainCommandIDs::pausePlaying, gotoStartCommand = MainCommandIDs::gotoStart;
    static constexpr int minimumWidth = 500, minimumHeight = 400;
    static constexpr int initialWidth = 1280, initialHeight = 720;
    static constexpr int loadingTimerMs = 100, quitRetryMs = 500;

    //==============================================================================
    // Read directly by the rest of the program.
    std::shared_ptr<SongDocument> m_currentDocument; // the activated song; empty when none is open
    std::shared_ptr<SongDocument> m_pendingDocument; // handed over and not yet loaded
    std::shared_ptr<SongDocument> m_closingDocument; // replaced while its jobs still ran; kept alive here
    juce::ApplicationCommandManager& m_commandManager;
    MainComponent* m_mainComponent = nullptr; // the content, owned by the window; null without a player

    //==============================================================================
    void closeButtonPressed() override;
    void valueChanged (juce::Value& value) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    /** Makes the document current (or none) everywhere it is read: here, in the application and in the
        main component. */
    void setCurrentDocument (std::shared_ptr<SongDocument> document);
    /** Gives the activated song's "Workspace" tree to the workspace, with a "Layout" child. */
    void handOverWorkspace (SongDocument& document);
    /** Cancels what still runs for the song that is being replaced. */
    void abandonWorkOf (SongDocument& document);
    bool loadPendingDocument();
    void saveCurrentSong();
    void saveCopyOfCurrentSong();
    static bool areStemFilesBeingSaved();
    void startQuitRetrier();

    juce::Value m_titleValue;
    juce::OpenGLContext m_openGLContext;
    juce::VBlankAttachment m_vblank;
    SongAudioPlayer* m_player;
    juce::ValueTree m_appSettings;
    juce::KeyListener* m_keyMappingsListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

/** Makes the application the foreground process and brings the window to the front with focus. */
void bringMainWindowToFront (juce::Component* window);
