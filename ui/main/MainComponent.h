#pragma once

#include "models/BeatTimings.h"
#include "ui/main/ControlBar.h"
#include "ui/main/MainCommandIDs.h"

#include <memory>

class CountInComponent;
class PhraseTrainerDataModel;
class SongAudioPlayer;
class SongDocument;
class WaveformWorkArea;
class WorkspaceComponent;

namespace Chords
{
enum SimplifyChordsTo : int;
}

/** The content of the main window: the control bar on top, the workspace below, and the target of
    every song command (transport, navigation, looping, view, editing, tools, playlist, import and
    export). Whether a command is enabled or ticked is worked out each time the command manager asks,
    from the models as they are then. Message thread only.
*/
class MainComponent : public juce::Component,
                      public juce::ApplicationCommandTarget,
                      public juce::ValueTree::Listener
{
public:
    /** Builds the control bar and the workspace on the application's models; the references outlive
        the component. */
    MainComponent (TransportModel& transport, BeatsDataModel& beats, PhraseTrainerDataModel& phraseTrainer,
                   ViewAreaDataModel& viewArea, SongAudioPlayer& player);
    ~MainComponent() override;

    //==============================================================================
    /** The open song, or null; the main window sets it when a song becomes active. */
    void setSongDocument (SongDocument* document) noexcept { m_songDocument = document; }
    SongDocument* getSongDocument() const noexcept { return m_songDocument; }

    ControlBar& getControlBar() noexcept { return m_controlBar; }
    WorkspaceComponent* getWorkspace() const noexcept { return m_workspace.get(); }
    /** The work area of the workspace, or null when there is none. */
    WaveformWorkArea* getWorkArea() const;
    CountInComponent* getCountInComponent() const noexcept { return m_countInComponent.get(); }
    bool getAsdKeysControlNotes() const noexcept { return m_asdKeysControlNotes; }

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    //==============================================================================
    // Command execution.

    /** The framework's standard edit commands: undo and redo on the song's undo manager; delete, cut,
        copy, paste and select-all are taken and left to the focused lane. */
    bool performEditCommand (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** Shows or hides a lane of the work area (lane types of WaveformWorkArea::setTrackVisible); with
        the set-state invocation, keyDown is the wanted visibility. */
    void toggleTrackVisible (int laneType, int invocationMethod, bool keyDown);

    /** Invokes another command later through the command-target chain, starting here. */
    void reinvoke (juce::CommandID commandID);

    /** The end of the simplify-chords dialog: a cancelled dialog stores nothing; a level not above
        the previous one simplifies at once, anything else asks before the chords are analysed again. */
    void simplifyChordsDialogFinished (int result, Chords::SimplifyChordsTo level, bool showBass);

    /** Writes lyric text to a file, replacing it only once the whole text is written, with "\r\n"
        line ends and no byte-order mark. */
    static juce::Result writeLyricFile (const juce::File& file, const juce::String& text);

    //==============================================================================
    // Playback, navigation and loops.

    /** From the stopped state: checks the audio device, runs the count-in when one is enabled, else plays. */
    void startPlayback();
    void togglePlayPause();
    /** Back to the last play-from time (which stays), playing from there when stopped. */
    void playFromLast();

    /** With toCurrent the loop becomes the unit at the playhead; otherwise one edge of the inner loop
        moves one unit outward (expand) or inward. */
    void setLoopByBar (bool toCurrent, bool startEdge, bool expand);
    void setLoopBySection (bool toCurrent, bool startEdge, bool expand);
    void setLoopBySubSection (bool toCurrent, bool startEdge, bool expand);
    void setLoopByNote (bool toCurrent, bool startEdge, bool expand);
    /** Moves one loop edge by the time one pixel of the waveform view spans. */
    void nudgeLoopEdge (bool startEdge, bool expand);

    /** The loop-unit toggles: on when not looping or looping over another range. */
    void loopBar (int invocationMethod, bool keyDown);
    void loopSection (const juce::ApplicationCommandTarget::InvocationInfo& info, bool sub);
    void loopBetweenNotes (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** Shows the section, note range or loop around the time, with a small margin. */
    void getZoomToFitRange (juce::CommandID commandID, double time);

    /** Changes the speed so that the song's tempo changes by deltaBpm; nothing while the tempo is unknown. */
    void changeSpeedByBpm (float deltaBpm);

    //==============================================================================
    // The bar and note arithmetic of the commands, on a beat list in time order.

    /** The bar start at x: from the beat before the first beat after x back to a bar's first beat. */
    static float barStartAt (const BeatTimings& beats, double x);
    /** From the bar start at x, the first later beat of another bar; the last beat when none. */
    static float nextBarStartAfter (const BeatTimings& beats, double x);
    static juce::Range<float> barRangeAt (const BeatTimings& beats, double x);
    /** The time of bar number b: -1 when no beat has it, 0 for an empty list. */
    static float barTime (const BeatTimings& beats, int bar);

    /** The time of one pixel of the waveform view; 0 without a view or width. */
    double getPixelTime() const;
    /** The playhead, or 0.4 s before it while playing (so that "previous" leaves the current unit). */
    double getReferenceTime() const;

private:
    void createWorkspace();
    bool isGatedCommand (juce::CommandID id) const;
    bool hasOpenSong() const;
    void applyRules (juce::CommandID id, juce::ApplicationCommandInfo& info);

    bool performViewCommand (const InvocationInfo& info);
    bool performEditingCommand (const InvocationInfo& info);
    bool performToolsCommand (const InvocationInfo& info);
    bool performPlaylistCommand (const InvocationInfo& info);
    bool performFileCommand (const InvocationInfo& info);
    bool performTransportCommand (const InvocationInfo& info);
    bool performLoopCommand (const InvocationInfo& info);

    void setAutoScroll (int type);
    void showContinuousScrollingAdvice();
    void exportLyrics (const juce::Identifier& folderKey, const juce::String& extension, const juce::String& title,
                       const juce::String& pattern, bool asLrc);
    void importLyrics (const juce::String& title, const juce::String& typeName, const juce::String& pattern, bool asLrc);

    void movePlayhead (double time);
    void applyLoop (juce::Range<float> loop);
    void setEmptyLoopAtPlayhead();
    void applyEdge (juce::Range<float> inner, bool startEdge, float x, double minimumLength);
    void gotoNextBar();
    void stepBeat (int direction);
    void startCountIn();
    void toggleLoop (const InvocationInfo& info);
    void loopUnit (const InvocationInfo& info, juce::Range<float> unit, const std::function<void()>& setLoop);
    double songLength() const;
    juce::Range<float> noteRangeAt (double x) const;
    /** The main section (or sub-section) holding x; empty when there is none. */
    juce::Range<float> sectionAt (bool sub, double x) const;
    juce::UndoManager* undoManager() const;

    // Workspace reach.
    bool isSidePanelDocked() const;
    bool isBottomPanelVisible() const;
    void toggleSidePanel (const InvocationInfo& info);
    void dockSidePanel (const InvocationInfo& info);
    void toggleBottomPanel (const InvocationInfo& info);
    void showMainViewer (int mode);
    void showBottomPanelTab (int tab);
    void showPlaylistPage();

    TransportModel& transport;
    BeatsDataModel& beats;
    PhraseTrainerDataModel& phraseTrainer;
    SongAudioPlayer& player;
    ViewAreaDataModel& viewArea;
    SongDocument* m_songDocument = nullptr;
    bool m_asdKeysControlNotes = true;
    ControlBar m_controlBar;
    std::unique_ptr<WorkspaceComponent> m_workspace;
    std::unique_ptr<CountInComponent> m_countInComponent;
    juce::ValueTree m_appSettings;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
