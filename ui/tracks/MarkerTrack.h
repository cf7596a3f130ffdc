#pragma once

#include "jobs/ProgressMonitorSite.h"
#include "models/SnappingInterface.h"
#include "models/ViewAreaDataModel.h"
#include "ui/tracks/BarLineDrawer.h"
#include "ui/tracks/GenericMarker.h"
#include "ui/tracks/MarkerTrackBase.h"
#include "ui/tracks/ValueTreeObjectList.h"

#include <functional>
#include <memory>
#include <optional>

/** A marker lane: the markers of one "Marker" list drawn along the song, edited through the lane's
    undo manager.

    The lane keeps one marker object per "Marker" child of its tree, in the tree's order, made by the
    lane's factory (so a chord lane makes chord markers), and converts time to pixels against the
    view area's visible range. A free lane holds independent intervals; a contiguous lane tiles the
    song, drags boundaries, ripples runs and re-orders markers. Every mouse gesture is one undo step:
    while dragging the trees are written without undo, and the release records the change.
    Message thread only.
*/
class BarTrack;
class FloatingToolWindow;
class MarkerEditControl;
class MarkerLabelSet;
class PromptService;

class MarkerTrack : public MarkerTrackBase,
                    public ValueTreeObjectList<GenericMarker>,
                    private ViewAreaDataModel::Listener,
                    public ProgressMonitorSite
{
public:
    /** Makes the lane's kind of marker for a "Marker" child. */
    using MarkerFactory = std::function<std::unique_ptr<GenericMarker> (const juce::ValueTree&, MarkerTrack&)>;

    static std::unique_ptr<GenericMarker> makeGenericMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    /** The undo manager may be null: the lane's edits are then not undoable. colourId is the lane's
        background; marker outlines use colourId + 2 (unselected) and + 3 (selected). Such a lane
        shows no job progress. */
    explicit MarkerTrack (juce::UndoManager* undoManager = nullptr,
                          MarkerFactory factory = makeGenericMarker,
                          int colourId = 0x231000e);

    /** A lane as the work area builds it: its tree, short name, view area, snapping, factory, colour id,
        the marker kind for menus, and its mode; `initialise` then builds the markers. The lane shows
        the progress of the application's pool jobs whose name contains the progress filter, with the
        progress text; without a filter it shows none. */
    MarkerTrack (juce::ValueTree markersTree, const juce::String& name, ViewAreaDataModel* viewArea,
                 SnappingInterface* snapping, MarkerFactory factory, int colourId, const juce::String& kindName,
                 bool contiguous, const juce::String& progressFilter = {}, const juce::String& progressText = {});

    /** Sorts the tree, builds the markers and makes the lane want keyboard focus. */
    void initialise();

    /** The lane's label-colour scheme: new markers take their text and colour from it (may be null). */
    void setLabelSet (std::shared_ptr<MarkerLabelSet> labelSet) { m_labelSet = std::move (labelSet); }
    const std::shared_ptr<MarkerLabelSet>& getLabelSet() const noexcept { return m_labelSet; }
    const juce::String& getMarkerKindName() const noexcept { return m_markerKindName; }
    ~MarkerTrack() override;

    /** Shows the "Marker" children of the tree, in their order; the selection is cleared. */
    void setMarkersTree (juce::ValueTree markersTree);
    const juce::ValueTree& getMarkersTree() const noexcept { return parent; }

    /** Follows the view area's visible range (null: a fixed range of 0..10 s). */
    void setViewArea (ViewAreaDataModel* viewArea);

    /** Free (false) or contiguous (true); fixed by the concrete lane before use. */
    void setContiguous (bool contiguous) { m_contiguous = contiguous; }
    bool isContiguous() const noexcept { return m_contiguous; }
    /** Shown over a boundary, or a selected marker, that a control+alt drag would ripple. */
    const juce::MouseCursor& getRippleCursor() const noexcept { return m_rippleCursor; }
    /** The lane's short name (for "add <name> marker") and the snapping provider (may be null). */
    void setName (const juce::String& name) { m_name = name; }
    const juce::String& getLaneName() const noexcept { return m_name; }
    void setSnapping (SnappingInterface* snapping) { m_snapping = snapping; }
    /** The bar lane that shows the drag reference line; the lane then draws bar lines like it. */
    void setBarTrack (BarTrack* barTrack, TransportModel& transport, BeatsDataModel& beats);
    /** A song's tree and undo manager (null keeps the current one). */
    virtual void setMarkerTree (juce::ValueTree markersTree, juce::UndoManager* undoManager);

    int getNumMarkers() const noexcept { return objects.size(); }
    GenericMarker& getMarker (int index) const { return *objects.getUnchecked (index); }

    juce::UndoManager* getUndoManager() const noexcept { return m_undoManager; }
    int getColourId() const noexcept { return m_colourId; }

    //==============================================================================
    // Selection.
    void getSelectedMarkers (std::vector<GenericMarker*>& markers) const;
    void toggleMarker (GenericMarker* marker);
    virtual void setCurrentMarker (GenericMarker* marker) { m_currentMarker = marker; }
    void selectMarker (GenericMarker* marker);
    void deselectMarker (GenericMarker* marker);
    void clearSelection();
    /** Clears the current marker and deselects every marker flagged selected, however it was flagged. */
    void deselectAll();
    const juce::Array<GenericMarker*>& getSelection() const noexcept { return m_selection; }
    GenericMarker* getCurrentMarker() const noexcept { return m_currentMarker; }

    /** The topmost marker under a point in component coordinates; a contiguous lane reports boundaries. */
    MarkerHit findMarkerAt (juce::Point<int> point);
    /** The marker with that start, else the one holding the time (see the lane's mode); may be null. */
    GenericMarker* findMarkerAtTime (double seconds) const;
    int indexOf (const GenericMarker* marker) const { return objects.indexOf (const_cast<GenericMarker*> (marker)); }

    //==============================================================================
    // Edits; each takes the lane's undo manager unless told otherwise.
    void setMarkerTimes (GenericMarker& marker, juce::UndoManager* undoManager, float a, float b);
    void closeGaps (juce::UndoManager* undoManager);
    void joinMarkers (juce::UndoManager* undoManager);
    static void sortMarkersByStartTime (juce::ValueTree markersTree);
    virtual void initNewMarker (juce::ValueTree& tree, float seconds);
    virtual void setMarkerTextAndColour (const juce::String& text, const juce::String& colour, GenericMarker& marker);
    virtual GenericMarker* addMarker (int labelIndex, int unused, GenericMarker* source, float seconds);
    virtual void insertMarkerSorted (juce::ValueTree tree);
    virtual void removeMarker (GenericMarker* marker);
    virtual void deleteAllMarkers();
    /** Snaps the selected (or all) markers' starts to the grid as one step; mode 6 = the current setting. */
    virtual void tidyUpTimings (int snapMode, bool ownTransaction);
    /** Moves the boundary between two neighbours, each kept one tolerance long; returns the boundary used. */
    float moveBoundary (GenericMarker* left, GenericMarker* right, juce::UndoManager* undoManager, float seconds);
    /** Whether the selection is a run that may ripple: consecutive, movable, in a lane of more than 2. */
    bool prepareRippleDrag();
    double getSnapTolerance() const noexcept { return m_snapTolerance; }
    /** The snap mode that "automatic" stands for in this lane (6, the setting, unless the lane says). */
    void setDefaultSnapMode (int mode) noexcept { m_defaultSnapMode = mode; }
    int getDefaultSnapMode() const noexcept { return m_defaultSnapMode; }
    SnappingInterface* getSnapping() const noexcept { return m_snapping; }
    /** The free-standing copy a re-ordering drag shows; lanes with markers of their own copy those. */
    virtual std::unique_ptr<GenericMarker> createDragCopy (const GenericMarker& source);

    // Hooks for the concrete lanes.
    virtual bool canPlaceMarker (GenericMarker*, float) { return true; }
    virtual bool canDeleteMarker (GenericMarker*) { return true; }
    virtual void markerAdded (GenericMarker*, bool) {}
    virtual void markerMoved (juce::ValueTree, juce::UndoManager*, float, float) {}
    virtual void dragStarted (GenericMarker*, float, float) {}
    virtual void dragEnded (GenericMarker*) {}

    //==============================================================================
    // Analysis progress: the lane is disabled while a gauge shows and enabled again when it goes.
    void showGauge (std::shared_ptr<GuiAttachment> gauge) override;
    void hideGauge (std::shared_ptr<GuiAttachment> gauge) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** Wheel and pinch scroll and zoom the whole work area through its view. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    double timeToX (double seconds) const override;
    double xToTime (int x) const override;
    double durationToWidth (double seconds) const override;
    double widthToDuration (int pixels) const override;
    juce::Font getFont() const override { return m_font; }
    void invalidateLayout (bool positions, bool texts) override;
    void layoutMarkers (bool positions, bool texts);

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // Editing: the context menu, the edit commands, the lane's clipboard and the label export.

    /** What the lane shows: the menus and commands differ a little between the kinds. */
    enum class LaneKind { plain, chords, sections, timeSignatures, notes, lyrics };
    virtual LaneKind getLaneKind() const { return LaneKind::plain; }

    /** The lanes of the work area that the section menus consult (any may be null). */
    struct WorkAreaLanes
    {
        MarkerTrack* chords = nullptr;
        MarkerTrack* notes = nullptr;
        MarkerTrack* subSections = nullptr;
        MarkerTrack* sections = nullptr; // the main section lane
    };
    void setWorkAreaLanes (WorkAreaLanes lanes) noexcept { m_workAreaLanes = lanes; }
    const WorkAreaLanes& getWorkAreaLanes() const noexcept { return m_workAreaLanes; }

    /** Deletes the markers as one step "Delete marker(s)". */
    void deleteMarkers (const juce::Array<GenericMarker*>& markers);
    /** Deletes the selection, unless a drag is under way. */
    void deleteSelectedMarkers();
    /** The clipboard := copies of the selected markers. */
    void copySelectedMarkers();
    /** Pastes the clipboard at the time (see the lane's mode); limit -1: none. */
    void pasteMarkers (const juce::String& transactionName, bool useStoredOrigin, bool snap, bool fitToRange, float time,
                       float limit);
    /** The clipboard := copies of the markers inside the range (cut to it on a contiguous lane). */
    void copyMarkersInRange (bool rememberOrigin, juce::Range<float> range);
    /** Pastes the clipboard into the range, keeping its place in the bars where the grid allows. */
    void pasteMarkersInRange (const juce::String& transactionName, juce::Range<float> range);
    const juce::ValueTree& getClipboard() const noexcept { return m_clipboard; }

    /** The context menu for the current selection and clipboard. */
    juce::PopupMenu buildPopupMenu();
    /** Builds the menu and shows it; the choice goes to popupMenuResult. */
    void showPopupMenu();
    /** Runs a menu choice; lanes handle their own and hand the rest on to this one. */
    virtual void popupMenuResult (int result);
    /** The time under the last mouse-down on the lane (where menu items and the keyboard paste act). */
    float getMouseDownTime() const { return (float) xToTime (m_mouseDownPos.x); }

    /** Asks for a file and writes the lane tree as a ".lab" label file. */
    void exportLabFile (const juce::String& fileName, juce::ValueTree laneTree, bool chordLabels);
    /** The file chosen for the export: adds ".lab", asks before overwriting, writes it, remembers the
        path; an error is shown and the path kept when the file cannot be written. */
    static bool saveLabFile (juce::File file, const juce::ValueTree& laneTree, bool chordLabels, PromptService& prompts);
    /** Writes the file through a temporary one, so a failure leaves the old file as it was. */
    static juce::Result writeLabFile (const juce::File& file, const juce::ValueTree& laneTree, bool chordLabels);
    static juce::String makeLabText (const juce::ValueTree& laneTree, bool chordLabels);
    /** A chord text as a ".lab" label: "C:m" becomes "C:min", "C:6" "C:maj6", "C:mm7" "C:minmaj7". */
    static juce::String toLabChordLabel (const juce::String& text);
    /** The path of the last export of this run. */
    static inline juce::String lastLabExportPath;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    // The marker editor window.

    /** The editor the lane shows; lanes with their own text editors override it. */
    virtual std::unique_ptr<MarkerEditControl> CreateMarkerEditor (MarkerTrack& lane);
    /** A lane's last say on a new editor; true when it changed the editor's layout. */
    virtual bool customiseMarkerEditor (MarkerEditControl&) { return false; }
    /** Opens the editor window for the markers, or points the open one at them. */
    void editMarkerInDialog (const std::vector<GenericMarker*>& markers, int flags);
    /** Ends an open edit as cancelled and closes the window. */
    void closeMarkerEditorWindow();
    FloatingToolWindow* getEditorWindow() const noexcept { return m_editorWindow.get(); }
    MarkerEditControl* getEditControl() const;
    /** Scrolls the view so that the marker shows (not while playing). */
    void revealMarker (GenericMarker* marker);

    //==============================================================================
    bool isSuitableType (const juce::ValueTree& tree) const override;
    GenericMarker* createNewObject (const juce::ValueTree& tree) override;
    void deleteObject (GenericMarker* marker) override { delete marker; }
    void newObjectAdded (GenericMarker* marker) override;
    void objectRemoved (GenericMarker* marker) override;
    void objectOrderChanged() override {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

protected:
    /** A free lane's drag of its selection to the pointer, and the release that records it; lanes
        whose markers carry more than their times replace both. */
    virtual void moveSelectedMarkers (juce::Point<float> position, juce::ModifierKeys mods);
    virtual void endDrag();

    /** The marker under drag (null when none), its times at drag start and the last press. */
    GenericMarker* getDragMarker() const noexcept { return m_dragMarker; }
    void clearDragMarker() noexcept { m_dragMarker = nullptr; }
    juce::Range<float> getDragStartTimes() const noexcept { return m_dragStartTimes; }
    juce::Point<int> getMouseDownPos() const noexcept { return m_mouseDownPos; }
    void setMouseDownPos (juce::Point<int> position) noexcept { m_mouseDownPos = position; }
    bool isDragging() const noexcept { return m_isDragging; }
    bool isIgnoredPress (const juce::ModifierKeys& mods) const;

private:
    void visibleRangeChanged (juce::Range<double> range) override;
    void visibleLengthChanged (double length) override;
    void totalRangeChanged (juce::Range<double> range) override;
    void rebuildSelection();
    void commandStatusChanged() const;
    int markerIndexAt (float seconds, bool contiguousRule) const;
    juce::ValueTree copyOf (const juce::ValueTree& tree) const;
    void pasteBlock (float time, float limit, bool limitGiven, int insertIndex, int& n, std::optional<float> storedOrigin);
    void contiguousPaste (float time, float limit, bool fitToRange, int& firstPasted, int& n, float& blockEnd);
    float snapTime (double t, bool useDefaultForAuto) const;
    void dragSelection (juce::Point<float> position, juce::ModifierKeys mods);
    void rippleTo (float t);
    void reorderTo (float t);
    void showReference (double seconds);

    /** A marker tree's times and place at drag start, so that the release can record the drag. */
    struct SavedMarker { juce::ValueTree tree; juce::var start, end; };

    juce::UndoManager* m_undoManager;
    MarkerFactory m_factory;
    int m_colourId;
    ViewAreaDataModel* m_viewArea = nullptr;
    juce::Range<double> m_visibleRange { 0.0, 10.0 };
    juce::Font m_font { 14.0f };
    bool m_needsPositionLayout = true, m_needsTextLayout = true;
    juce::Array<GenericMarker*> m_selection;
    GenericMarker* m_currentMarker = nullptr;
    juce::String m_name;
    juce::String m_markerKindName;
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    SnappingInterface* m_snapping = nullptr;
    BarTrack* m_barTrack = nullptr;
    std::unique_ptr<BarLineDrawer> m_barLineDrawer;
    bool m_contiguous = false;
    static juce::MouseCursor makeRippleCursor();
    juce::MouseCursor m_rippleCursor { makeRippleCursor() };
    int m_defaultSnapMode = 6;
    double m_snapTolerance = 0.0;
    juce::Range<double> m_totalRange;

    // Editing.
    juce::ValueTree m_clipboard { "MARKER_SELECTION" };
    bool m_pasteOriginSet = false;
    float m_pasteOrigin = 0.0f;
    bool m_copiedRangeSet = false;
    juce::Range<float> m_copiedRange;
    WorkAreaLanes m_workAreaLanes;
    std::unique_ptr<FloatingToolWindow> m_editorWindow;
    std::unique_ptr<juce::FileChooser> m_fileChooser;

    // The drag under way.
    juce::Point<int> m_mouseDownPos;
    GenericMarker* m_dragMarker = nullptr;
    GenericMarker* m_dragOtherMarker = nullptr;
    int m_dragZone = MarkerHit::none;
    juce::Range<float> m_dragStartTimes;
    juce::ModifierKeys m_dragMods;
    bool m_isDragging = false;
    bool m_rippleDrag = false;
    std::vector<juce::ValueTree> m_dragSavedStates;
    std::vector<SavedMarker> m_dragAllMarkers;
    std::unique_ptr<GenericMarker> m_dragCopy;
    GenericMarker* m_copySource = nullptr;
    GenericMarker* m_displacedMarker = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerTrack)
};
