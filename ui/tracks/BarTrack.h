#pragma once

#include "jobs/ProgressMonitorSite.h"
#include "models/BeatsDataModel.h"
#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "ui/main/MainCommandIDs.h"
#include "ui/tracks/LoopPointsMarker.h"
#include "ui/tracks/PlayheadMarker.h"
#include "ui/tracks/TrackBaseComponent.h"

#include <array>

/** The bars-and-beats lane at the top of the lane stack: numbered bar lines with beat ticks (or a time
    ruler before beats exist), the loop overlay and the playhead. Clicking seeks, dragging in the upper
    strip makes a loop, and two modes edit the beat grid ("Edit bar times", "Edit as fixed BPM"), each
    gesture one undo step. It publishes its label thinning and modes for the other lanes' bar lines.
    Message thread only.
*/
class BarTrack : public TrackBaseComponent,
                 public ViewAreaDataModel::Listener,
                 public TransportModel::Listener,
                 public BeatsDataModel::Listener,
                 public ProgressMonitorSite
{
public:
    BarTrack (ViewAreaDataModel& viewArea, TransportModel& transport, BeatsDataModel& beats);
    ~BarTrack() override;

    /** Receives the drag reference line that marker lanes show while they drag. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dragReferenceChanged (int visible, double seconds) = 0;
    };

    /** A 32 x 32 cursor drawn in code, hot spot in the middle: arrows apart (0), stretch (1), arrows on both
        sides of a bar (2), arrows under a marker (3). */
    static juce::MouseCursor makeLaneCursor (int kind);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }
    void setDragReferenceVisible (int visible);
    void setDragReferenceTime (double seconds);

    /** Moves the playhead, snapped to the grid when asked; nothing without a source. */
    void seekTo (bool snap, double seconds);

    /** Opens the bar editor for the loop region. */
    void ShowBarEditorForLoopedRegions();

    /** Leaves "Edit as fixed BPM" and forgets a grabbed bar line; every bar-line drawer repaints. */
    void leaveFixedBpmEditing();

    ViewAreaDataModel& getViewArea() const noexcept { return m_viewArea; }

    //==============================================================================
    // Analysis progress, for the jobs named after the lane ("Bars 1" for the first lane): the lane is
    // disabled while a gauge shows and enabled again when it goes.
    void showGauge (std::shared_ptr<GuiAttachment> gauge) override;
    void hideGauge (std::shared_ptr<GuiAttachment> gauge) override;

    //==============================================================================
    // Pure rules, public for the tests.

    /** Bars between labels so that labels stand about 30 px apart: a power of two, at least 1. */
    static int labelStepForBarWidth (double barPx);
    /** Seconds between ruler ticks before an analysis (powers of ten, at least 1 s). */
    static double minutesRulerStep (double visibleLength, int width);
    /** Seconds between ruler ticks after an analysis that found no beats (powers of two, at least 1 s). */
    static double secondsRulerStep (double visibleLength, int width);
    static juce::String minutesText (double seconds);

    /** The beats file's text: one "time<tab>beat" line per beat after the first bar line. */
    static juce::String makeBeatsFileText (const BeatsDataModel& beats);
    /** A name without extension gets ".beats". */
    static juce::File withBeatsExtension (const juce::File& file);
    /** Writes the text through a temporary file, so a failure never leaves a half-written file. */
    static juce::Result writeBeatsFile (const BeatsDataModel& beats, const juce::File& file);

    /** The context menu for a click at the lane x. */
    juce::PopupMenu buildContextMenu (int x);
    /** Whether "Add a bar" may add at the lane x: a bar line exists and lies 5 px or more away. */
    bool canAddBarAt (int x) const;
    void popupMenuResult (int itemId);

    double timeAtX (double x) const;
    double xOfTime (double t) const;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** Wheel and pinch scroll and zoom the whole work area through its view. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return findFirstTargetParentComponent(); }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    enum CommandIDs
    {
        halveBpmCommand = 0x301020,
        doubleBpmCommand = 0x301021,
        shiftBeatsLeftCommand = 0x301022,
        shiftBeatsRightCommand = 0x301023,
        zoomToFitLoopCommand = MainCommandIDs::zoomToFitLoop
    };

    enum MenuIds { editBarTimesItem = 9, editFixedBpmItem = 10, saveBeatsItem = 11, modifyBarsItem = 12, addBarItem = 13, deleteBarItem = 14 };

    void visibleRangeChanged (juce::Range<double> range) override;
    void transportTreeLoaded (juce::ValueTree tree) override;
    void selectedRangeChanged (juce::Range<float> range) override;
    void loopingChanged (bool isLooping) override;
    void beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool, bool) override;

    //==============================================================================
    juce::UndoManager* m_undoManager = nullptr;
    float m_beatTickSpacingBase = 45.0f;
    LoopPointsMarker m_loopMarker;
    PlayheadMarker m_playhead;
    int m_stripTop = 0, m_stripBottom = 0;
    std::array<int, 2> m_dragRange { -1, -1 };
    juce::Point<int> m_mouseDownPos;
    juce::Range<float> m_selection;
    int m_beatsKnown = 0;
    bool m_editBarTimes = false;
    bool m_editFixedBpm = false;
    int m_firstLabelledBar = 1;
    int m_labelStep = 0;
    int m_textTop = 10;
    bool m_selectionCancelled = false;
    bool m_selecting = false;
    bool m_nearBarLine = false;
    BeatTimingEntry m_grabbedBar;

private:
    bool analysisRuns() const;
    bool countInRuns() const;
    bool shiftAllowed (int direction) const;
    /** The bar line nearest the lane x, or none with an empty list. */
    const BeatTimingEntry* nearestBarLine (double x) const;
    void updateNearBarLine (juce::Point<int> p);
    bool inStrip (int y) const { return y >= m_stripTop && y < m_stripBottom; }
    void dragSelection (const juce::MouseEvent& e);
    void fixedBpmStep (double t);
    void addBarAt (double x);
    void deleteBarAt (double x);
    void exportBeats();
    void setBeatTimingsWithUndo (const juce::String& transactionName);
    int numeratorAt (double t) const;
    void paintBars (juce::Graphics& g, juce::Colour baseColour);
    void paintRuler (juce::Graphics& g, juce::Colour colour, bool minutes);

    ViewAreaDataModel& m_viewArea;
    TransportModel& m_transport;
    BeatsDataModel& m_beats;
    std::unique_ptr<juce::Component> m_barEditorWindow;
    std::unique_ptr<juce::FileChooser> m_fileChooser;
    juce::MouseCursor m_moveAllCursor, m_stretchCursor, m_moveBarCursor, m_rangeCursor;
    std::shared_ptr<const BeatTimings> m_fixedBpmSnapshot;
    juce::ValueTree m_timeSigSnapshot;
    int m_grabOffset = 0;
    double m_grabbedOriginalTime = 0.0;
    bool m_savedLooping = false;
    int m_dragReferenceVisible = 0;
    double m_dragReferenceTime = 0.0;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BarTrack)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarTrack)
};
