/*
 * Shows the markers of one lane, kept as children of a ValueTree, and turns each child into a
 * GenericMarker object placed in time through the view area's visible range. Changes only mark the
 * layout as stale, and paint or hit-testing redo it later. Mouse handlers select markers and drag
 * them in several ways: moving, resizing an edge, moving a shared boundary, rippling a run, or
 * reordering through a floating copy. Drags write to the tree without undo, and endDrag replays
 * the final state as one undo step. In a contiguous lane every marker ends where the next one
 * starts, and insertion, deletion and paste keep that tiling. The same operations are reachable
 * from the popup menu and the application commands, alongside clipboard copy and paste
 * (bar-aligned where a beat grid exists), lab-file export and a floating marker editor.
 */
#include "ui/tracks/MarkerTrack.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/ChordNames.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/tracks/BarTrack.h"
#include "ui/tracks/EditMarkerDialogWindow.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/workspace/WaveformWorkArea.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

// Default factory: builds a plain GenericMarker for the tree, pointing back at the lane, in the
// shape that createNewObject calls through m_factory.
std::unique_ptr<GenericMarker> MarkerTrack::makeGenericMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<GenericMarker> (tree, &lane);
}

// Lane with an empty tree, no progress filter and no view area; its undo manager is fixed here,
// while the other constructor leaves it null until setMarkerTree supplies one.
MarkerTrack::MarkerTrack (juce::UndoManager* undoManager, MarkerFactory factory, int colourId)
    : ValueTreeObjectList<GenericMarker> (juce::ValueTree()),
      ProgressMonitorSite ({}, {}, this, nullptr),
      m_undoManager (undoManager),
      m_factory (std::move (factory)),
      m_colourId (colourId)
{
}

// The progress site only gets the application pool when a progress filter is given, so a lane with
// no filter never watches any analysis.
MarkerTrack::MarkerTrack (juce::ValueTree markersTree, const juce::String& name, ViewAreaDataModel* viewArea,
                          SnappingInterface* snapping, MarkerFactory factory, int colourId, const juce::String& kindName,
                          bool contiguous, const juce::String& progressFilter, const juce::String& progressText)
    : ValueTreeObjectList<GenericMarker> (markersTree),
      ProgressMonitorSite (progressFilter.toStdString(), progressText.toStdString(), this,
                           progressFilter.isEmpty() ? nullptr : ProgressMonitorSite::applicationPool()),
      m_undoManager (nullptr),
      m_factory (std::move (factory)),
      m_colourId (colourId),
      m_name (name),
      m_markerKindName (kindName),
      m_snapping (snapping),
      m_contiguous (contiguous)
{
    // Registers the lane as the view area's listener and copies its visible and total ranges.
    setViewArea (viewArea);
}

// Sorting the tree before rebuildObjects makes the objects array come out in start order. Paint,
// hit-testing, findMarkerAtTime and rebuildSelection all depend on that order. Registering with
// the command manager lets the cut, copy, paste, delete and select-all keys reach this lane.
void MarkerTrack::initialise()
{
    sortMarkersByStartTime (parent);
    rebuildObjects();
    sortMarkersByStartTime (parent);
    setWantsKeyboardFocus (true);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.registerAllCommandsForTarget (this);
}

// Cursor shown for ctrl+alt ripple drags in contiguous lanes, taken from the bar lane's cursor
// set.
juce::MouseCursor MarkerTrack::makeRippleCursor()
{
    return BarTrack::makeLaneCursor (2);
}

// Order matters here. The work area is told first, and the editor window goes before the markers
// do. The view-area listener is detached before the drag copy, the selection and freeObjects
// release the marker objects.
MarkerTrack::~MarkerTrack()
{
    if (auto* workArea = WaveformWorkArea::getActive())
        workArea->trackDeleted (this);
    m_editorWindow.reset(); // its control points at our markers
    setViewArea (nullptr);
    m_dragCopy.reset();
    m_selection.clear();
    m_currentMarker = nullptr;
    freeObjects();
}

// The selection is cleared before switching parents because its pointers belong to the old tree's
// markers. Layout is invalidated even when the tree is unchanged.
void MarkerTrack::setMarkersTree (juce::ValueTree markersTree)
{
    if (markersTree != parent)
    {
        clearSelection();
        setParent (markersTree);
    }

    invalidateLayout (true, true);
    repaint();
}

// With no view area the visible range falls back to 0..10 and the total range keeps its previous
// value.
void MarkerTrack::setViewArea (ViewAreaDataModel* viewArea)
{
    if (m_viewArea != nullptr)
        m_viewArea->removeListener (this);

    m_viewArea = viewArea;
    m_visibleRange = { 0.0, 10.0 };

    if (m_viewArea != nullptr)
    {
        m_viewArea->addListener (this);
        m_visibleRange = m_viewArea->visibleRange.get();
        m_totalRange = m_viewArea->totalRange.get();
    }

    invalidateLayout (true, true);
    repaint();
}

//==============================================================================
double MarkerTrack::timeToX (double t) const
{
    // Time to lane pixel. Example: with a visible range of 10..20 and a width of 500, t = 15 gives
    // (15 - 10) * 500 / 10 = 250. A zero-length range gives 0 rather than dividing by zero.
    const auto length = m_visibleRange.getLength();
    return length <= 0.0 ? 0.0 : (t - m_visibleRange.getStart()) * getWidth() / length;
}

// Inverse of timeToX. With the same numbers, x = 250 gives 250 * 10 / 500 + 10 = 15. A zero width
// gives 0.
double MarkerTrack::xToTime (int x) const
{
    return getWidth() <= 0 ? 0.0 : x * m_visibleRange.getLength() / getWidth() + m_visibleRange.getStart();
}

// Duration to pixels. With 10 s visible over 500 px, 2 s is 100 px. It is 0 when the lane has no
// width or the range is empty.
double MarkerTrack::durationToWidth (double d) const
{
    const auto length = m_visibleRange.getLength();
    return getWidth() < 1 || length <= 0.0 ? 0.0 : d * getWidth() / length;
}

// Pixels to duration. With 10 s over 500 px, 30 px is 0.6 s, which is the default length addMarker
// gives a non-contiguous marker.
double MarkerTrack::widthToDuration (int pixels) const
{
    return getWidth() <= 0 ? 0.0 : pixels * m_visibleRange.getLength() / getWidth();
}

// Requests are ORed in, so a later call with false never cancels a pending request. Only
// layoutMarkers clears the flags.
void MarkerTrack::invalidateLayout (bool positions, bool texts)
{
    m_needsPositionLayout = m_needsPositionLayout || positions;
    m_needsTextLayout = m_needsTextLayout || texts;
}

// Nothing happens when neither kind of layout is asked for. Otherwise each marker recomputes its
// own bounds for the lane's full size, in pixels counted from time 0.
void MarkerTrack::layoutMarkers (bool positions, bool texts)
{
    if (! positions && ! texts)
        return;

    for (auto* marker : objects)
        marker->updateBounds ({ 0, 0, getWidth(), getHeight() }, positions, texts);

    // The tree's order and contiguity are repaired here, without undo, whatever loaded or changed it.
    if (m_contiguous)
    {
        joinMarkers (nullptr);
        // The drag copy is not in objects, so it is laid out separately here.
        if (m_dragCopy != nullptr)
            m_dragCopy->updateBounds ({ 0, 0, getWidth(), getHeight() }, true, true);
    }
    else
    {
        // A non-contiguous lane is only kept in order; its markers may overlap or leave gaps.
        sortMarkersByStartTime (parent);
    }

    // Both flags are cleared even when only one kind was requested, because the call covered
    // whatever was pending.
    m_needsPositionLayout = m_needsTextLayout = false;
}

// Snap tolerance becomes three pixels' worth of time. With 10 s over 500 px that is 0.06 s.
// visibleRangeChanged later resets it to five pixels.
void MarkerTrack::resized()
{
    m_snapTolerance = xToTime (3) - xToTime (0);
    layoutMarkers (true, true);
}

//==============================================================================
void MarkerTrack::paint (juce::Graphics& g)
{
    // The lane's background comes from the colour ID given at construction.
    const auto background = findColour (m_colourId);
    g.fillAll (background);

    // An empty lane paints only a faint "No markers" caption, at alpha 0x33 on the text colour
    // that suits the background.
    if (objects.isEmpty())
    {
        g.setColour (GenericMarker::getTextColourFor (background).withAlpha ((juce::uint8) 0x33));
        g.drawFittedText ("No markers", getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    // The marker font follows the lane height at 90%.
    m_font = getMarkerFont ((int) (0.9 * getHeight()));
    g.setFont (m_font);

    // Text layout is forced whenever positions are not stale. So a pending text-only request lays
    // out text, and a position request lays out text only if that was asked for too.
    if (m_needsPositionLayout || m_needsTextLayout)
        layoutMarkers (m_needsPositionLayout, m_needsTextLayout || ! m_needsPositionLayout);

    // Marker x values are pixels from time 0, so drawing shifts by the pixel position of the
    // visible start. The span test allows one pixel of slack at each side.
    const auto offset = (float) durationToWidth (m_visibleRange.getStart());
    const auto spanLeft = offset - 1.0f;
    const auto spanRight = (float) durationToWidth (m_visibleRange.getEnd()) + 1.0f;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (-offset, 0.0f));

    // The current marker is skipped here and drawn last so it sits on top. The break relies on
    // objects being in start order: once one marker starts right of the view, all later ones do
    // too.
    for (auto* marker : objects)
    {
        if (marker == m_currentMarker)
            continue;
        if (marker->x > spanRight)
            break;
        if (marker->x + marker->width < spanLeft)
            continue;

        marker->draw (g, getWidth(), m_colourId, offset);
    }

    if (m_currentMarker != nullptr)
        m_currentMarker->draw (g, getWidth(), m_colourId, offset);

    // The floating copy of a reorder drag is drawn above everything.
    if (m_contiguous && m_dragCopy != nullptr)
        m_dragCopy->draw (g, getWidth(), m_colourId, offset);

    g.addTransform (juce::AffineTransform::translation (offset, 0.0f)); // the bar lines are drawn unshifted

    // Bar lines are drawn in plain lane coordinates, on top of the markers.
    if (m_barLineDrawer != nullptr)
        m_barLineDrawer->drawBarLines (g);
}

// A full layout is forced first, because hit zones come from the markers' bounds. The point is
// converted to pixels from time 0, the same space as the bounds.
MarkerHit MarkerTrack::findMarkerAt (juce::Point<int> point)
{
    if (m_needsPositionLayout || m_needsTextLayout)
        layoutMarkers (true, true);

    const juce::Point<int> p ((int) (point.x + durationToWidth (m_visibleRange.getStart())), point.y);

    // The search runs from the last marker back, so where bounds overlap the later marker wins. In
    // a contiguous lane an end edge of marker i becomes the boundary (i, i+1), and a start edge
    // becomes (i-1, i).
    for (int i = objects.size(); --i >= 0;)
    {
        auto hit = objects.getUnchecked (i)->hitTest (p);

        if (hit.zone == MarkerHit::none)
            continue;

        if (m_contiguous)
        {
            // Inner edges are boundaries; the outer edges of the sequence cannot be dragged.
            if (hit.zone == MarkerHit::endEdge)
                hit = i + 1 < objects.size() ? MarkerHit { hit.marker, MarkerHit::boundary, objects.getUnchecked (i + 1) }
                                             : MarkerHit { hit.marker, MarkerHit::none, nullptr };
            else if (hit.zone == MarkerHit::startEdge)
                hit = i > 0 ? MarkerHit { objects.getUnchecked (i - 1), MarkerHit::boundary, hit.marker }
                            : MarkerHit { hit.marker, MarkerHit::none, nullptr };
        }

        return hit;
    }

    return {};
}

//==============================================================================
void MarkerTrack::selectMarker (GenericMarker* marker)
{
    // A null marker is ignored. The marker becomes current and its flag is set, then m_selection
    // is rebuilt from the flags so it stays in lane order.
    if (marker == nullptr)
        return;

    setCurrentMarker (marker);
    marker->selected = true;
    rebuildSelection();
    marker->changed();

    // An open editor follows the selection.
    if (getEditControl() != nullptr)
    {
        std::vector<GenericMarker*> selection;
        getSelectedMarkers (selection);
        editMarkerInDialog (selection, 0);
    }
}

void MarkerTrack::deselectMarker (GenericMarker* marker)
{
    // Deselecting the current marker leaves no current marker. The selection is rebuilt from the
    // flags afterwards.
    if (marker == nullptr)
        return;

    if (m_currentMarker == marker)
        m_currentMarker = nullptr;

    marker->selected = false;
    rebuildSelection();
    marker->changed();

    if (getEditControl() != nullptr)
    {
        std::vector<GenericMarker*> selection;
        getSelectedMarkers (selection);

        // An open editor closes when nothing is left selected; otherwise it is repointed at the
        // remaining selection.
        if (selection.empty())
            closeMarkerEditorWindow();
        else
            editMarkerInDialog (selection, 0);
    }
}

// The early return relies on m_selection being up to date. deselectAll rebuilds it first, so
// markers flagged but not yet listed are also cleared.
void MarkerTrack::clearSelection()
{
    if (m_currentMarker == nullptr && m_selection.isEmpty())
        return;

    m_currentMarker = nullptr;
    m_selection.clear();

    for (auto* marker : objects)
    {
        marker->selected = false;
        marker->changed();
    }
}

// Rebuilding before clearing catches markers whose flags were set directly, for example by the
// shift-click range in mouseDown, so the clear really runs.
void MarkerTrack::deselectAll()
{
    rebuildSelection();
    clearSelection();
}

// m_selection always follows the order of objects, that is, start order. prepareRippleDrag and
// rippleTo read its first and last entries as the two ends of a run.
void MarkerTrack::rebuildSelection()
{
    m_selection.clearQuick();

    for (auto* marker : objects)
        if (marker->selected)
            m_selection.add (marker);
}

//==============================================================================
bool MarkerTrack::isSuitableType (const juce::ValueTree& tree) const
{
    // Only Marker children of the tree become marker objects; other child types are left alone.
    return tree.hasType (IDs::Marker);
}

GenericMarker* MarkerTrack::createNewObject (const juce::ValueTree& tree)
{
    // The raw pointer passes to the ValueTreeObjectList, which owns the object from here on and
    // frees it in freeObjects.
    return m_factory (tree, *this).release(); // an empty factory throws: a programming error
}

// Every insertion, whether done by hand, by undo or by paste, invalidates layout and refreshes the
// enabled state of the commands.
void MarkerTrack::newObjectAdded (GenericMarker* marker)
{
    // Undoing a deletion shows the restored marker selected.
    if (m_undoManager != nullptr && m_undoManager->isPerformingUndoRedo())
        selectMarker (marker);

    invalidateLayout (true, true);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();

    repaint();
}

// The editor forgets the marker first. Every pointer into it is then cleared before the object is
// deleted: current, drag, the other drag side and the selection entry.
void MarkerTrack::objectRemoved (GenericMarker* marker)
{
    if (auto* control = getEditControl())
        control->markerRemoved (marker);

    if (m_currentMarker == marker)
        m_currentMarker = nullptr;
    if (m_dragMarker == marker)
        m_dragMarker = nullptr;
    if (m_dragOtherMarker == marker)
        m_dragOtherMarker = nullptr;

    m_selection.removeFirstMatchingValue (marker);
    invalidateLayout (true, true);
    repaint();
}

// The moved marker is found again by its new start time. -1 is passed as the previous start
// because the old value is not at hand.
void MarkerTrack::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The markers follow their own trees; the lane needs a new layout, and lanes that keep data
    // depending on positions hear of starts that an undo or redo moved.
    invalidateLayout (true, true);

    if (property == IDs::startTime && m_undoManager != nullptr && m_undoManager->isPerformingUndoRedo())
        if (auto* marker = findMarkerAtTime ((double) tree[IDs::startTime]))
            markerMoved (marker->state, nullptr, -1.0f, marker->startTime.get());
}

//==============================================================================
void MarkerTrack::visibleRangeChanged (juce::Range<double> range)
{
    // The snap tolerance becomes five pixels' worth of time. With 20 s over 500 px that is 0.2 s.
    m_visibleRange = range;
    repaint();
    m_snapTolerance = 5.0 * (xToTime (1) - xToTime (0));
}

// Only layout is marked stale here; the range itself arrives through visibleRangeChanged.
void MarkerTrack::visibleLengthChanged (double)
{
    invalidateLayout (true, true);
}

// A new total range changes the clamp limits of contiguous drags and the default song end used by
// addMarker.
void MarkerTrack::totalRangeChanged (juce::Range<double> range)
{
    invalidateLayout (true, true);
    m_totalRange = range;
    repaint();
}

//==============================================================================
void MarkerTrack::setBarTrack (BarTrack* barTrack, TransportModel& transport, BeatsDataModel& beats)
{
    // A bar-line drawer is only made when both a bar track and a view area exist, so setViewArea
    // must run before this call for lines to appear.
    m_barTrack = barTrack;
    m_barLineDrawer.reset();

    if (m_barTrack != nullptr && m_viewArea != nullptr)
        m_barLineDrawer = std::make_unique<BarLineDrawer> (*this, m_barTrack, *m_viewArea, transport, beats);
}

// The undo manager is only replaced by a non-null one. Switching trees closes the editor and drops
// every pointer into the old markers. The new tree is sorted before setParent so that its objects
// are created in start order. A contiguous lane is then rejoined without undo.
void MarkerTrack::setMarkerTree (juce::ValueTree markersTree, juce::UndoManager* undoManager)
{
    if (undoManager != nullptr)
        m_undoManager = undoManager;

    if (markersTree != parent)
    {
        closeMarkerEditorWindow();
        clearSelection();
        m_dragCopy.reset();
        m_dragMarker = m_dragOtherMarker = m_copySource = m_displacedMarker = nullptr;
        sortMarkersByStartTime (markersTree);
        setParent (markersTree);

        if (m_contiguous)
            joinMarkers (nullptr);
    }

    invalidateLayout (true, true);
    repaint();
}

// Copy of the dragged marker that floats under the mouse during a reorder. It is not a child of
// the tree, so the lane lays it out and draws it separately.
std::unique_ptr<GenericMarker> MarkerTrack::createDragCopy (const GenericMarker& source)
{
    return std::make_unique<GenericMarker> (source);
}

// Built from the markers' flags rather than from m_selection, so it is right even when m_selection
// has not been rebuilt. The order is lane order.
void MarkerTrack::getSelectedMarkers (std::vector<GenericMarker*>& markers) const
{
    markers.clear();
    for (auto* marker : objects)
        if (marker->selected)
            markers.push_back (marker);
}

// A null marker falls through to selectMarker, which ignores it.
void MarkerTrack::toggleMarker (GenericMarker* marker)
{
    if (marker != nullptr && marker->selected)
        deselectMarker (marker);
    else
        selectMarker (marker);
}

// The first pass returns a marker whose start lies within 1e-5 of t. Otherwise a contiguous lane
// returns the last marker in lane order that starts strictly before t. A non-contiguous lane
// returns the marker with the latest start at or before t. Example: with starts 0, 5 and 10, t = 7
// gives the marker at 5, and t = -1 gives null.
GenericMarker* MarkerTrack::findMarkerAtTime (double t) const
{
    for (auto* marker : objects)
        if (std::abs (marker->startTime.get() - t) < 0.00001)
            return marker;

    GenericMarker* found = nullptr;

    for (auto* marker : objects)
    {
        if (m_contiguous ? marker->startTime.get() < t : marker->startTime.get() <= t)
        {
            if (found == nullptr || m_contiguous || marker->startTime.get() > found->startTime.get())
                found = marker;
        }
    }

    return found;
}

//==============================================================================
void MarkerTrack::setMarkerTimes (GenericMarker& marker, juce::UndoManager* undoManager, float a, float b)
{
    // The two times may come in either order: a = 4, b = 2 sets start 2 and end 4. Nothing is
    // written when both properties exist and already match.
    const auto start = juce::jmin (a, b), end = juce::jmax (a, b);

    if (marker.state.hasProperty (IDs::startTime) && marker.state.hasProperty (IDs::endTime)
        && marker.startTime.get() == start && marker.endTime.get() == end)
        return;

    // Each property is written only when it is missing or different, so an unchanged time adds no
    // undo action.
    marker.changed();

    if (! marker.state.hasProperty (IDs::startTime) || marker.startTime.get() != start)
        marker.state.setProperty (IDs::startTime, (double) start, undoManager);
    if (! marker.state.hasProperty (IDs::endTime) || marker.endTime.get() != end)
        marker.state.setProperty (IDs::endTime, (double) end, undoManager);
}

// Each marker after the first is moved to start where its predecessor now ends, keeping its
// length. Example: [0,4] and [5,7] become [0,4] and [4,6]. The loop runs forward, so every shift
// builds on the one before. A non-contiguous lane is left untouched.
void MarkerTrack::closeGaps (juce::UndoManager* undoManager)
{
    if (! m_contiguous)
        return;

    for (int i = 1; i < objects.size(); ++i)
    {
        auto& marker = *objects.getUnchecked (i);
        const auto start = objects.getUnchecked (i - 1)->endTime.get();
        const auto length = juce::jmax (marker.endTime.get(), marker.startTime.get()) - marker.startTime.get();
        setMarkerTimes (marker, undoManager, start, start + length);
    }

    invalidateLayout (true, true);
}

// Each marker but the last is made to end where the next one starts. Its start is also lowered if
// the next one starts earlier. Example: [0,3] then [5,8] gives [0,5]. The last marker's end is
// never touched.
void MarkerTrack::joinMarkers (juce::UndoManager* undoManager)
{
    if (! m_contiguous)
        return;

    for (int i = 0; i + 1 < objects.size(); ++i)
    {
        auto& marker = *objects.getUnchecked (i);
        const auto nextStart = objects.getUnchecked (i + 1)->startTime.get();
        setMarkerTimes (marker, undoManager, juce::jmin (marker.startTime.get(), nextStart), nextStart);
    }

    invalidateLayout (true, true);
}

// ValueTree::sort with its last argument true keeps markers that share a start in their current
// order. It runs without undo. An invalid tree is skipped.
void MarkerTrack::sortMarkersByStartTime (juce::ValueTree markersTree)
{
    struct ByStart
    {
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            const auto ta = (double) a[IDs::startTime], tb = (double) b[IDs::startTime];
            return ta < tb ? -1 : (tb < ta ? 1 : 0);
        }
    } comparator;

    if (markersTree.isValid())
        markersTree.sort (comparator, nullptr, true);
}

// Every new marker starts with text "A" and the colour of the scheme's first entry, or white when
// there is no scheme or it is empty. The time argument is not used.
void MarkerTrack::initNewMarker (juce::ValueTree& tree, float)
{
    tree.setProperty (IDs::markerText, "A", nullptr);

    const auto first = m_labelSet != nullptr ? m_labelSet->GetTree().getChild (0) : juce::ValueTree();
    tree.setProperty (IDs::markerColor, first.isValid() ? first[IDs::color].toString() : juce::Colours::white.toString(), nullptr);
}

// The text "<default>", in any letter case, keeps the marker's current text; the colour is always
// written.
void MarkerTrack::setMarkerTextAndColour (const juce::String& text, const juce::String& colour, GenericMarker& marker)
{
    if (! text.equalsIgnoreCase ("<default>"))
        marker.state.setProperty (IDs::markerText, text, m_undoManager);

    marker.state.setProperty (IDs::markerColor, colour, m_undoManager);
}

//==============================================================================
GenericMarker* MarkerTrack::addMarker (int labelIndex, int, GenericMarker* source, float t)
{
    // The lane can refuse the time through canPlaceMarker, and then nothing is added. A labelIndex
    // of -1 means no scheme entry, and the second int is not used.
    if (! canPlaceMarker (nullptr, t))
        return nullptr;

    juce::ValueTree tree (IDs::Marker);
    initNewMarker (tree, t);

    // A source marker's properties, times included, overwrite the defaults; the times are set
    // again below.
    if (source != nullptr)
        tree.copyPropertiesFrom (source->state, nullptr);

    if (m_contiguous)
    {
        // When t falls inside an existing marker, the new one runs to that marker's end (and takes
        // its properties when there is no source); insertMarkerSorted then shortens the holder.
        // With no holder, the marker spans from 0 to t plus the song end, or t plus 100 when the
        // total range is unknown.
        if (auto* holder = findMarkerAtTime (t))
        {
            if (source == nullptr)
                tree.copyPropertiesFrom (holder->state, nullptr);
            tree.setProperty (IDs::endTime, (double) holder->endTime.get(), nullptr);
            tree.setProperty (IDs::startTime, (double) t, nullptr);
        }
        else
        {
            const auto songEnd = m_totalRange.getEnd() != 0.0 ? m_totalRange.getEnd() : 100.0;
            tree.setProperty (IDs::startTime, 0.0, nullptr);
            tree.setProperty (IDs::endTime, t + songEnd, nullptr);
        }
    }
    else
    {
        tree.setProperty (IDs::startTime, (double) t, nullptr);
        // A non-contiguous marker is thirty pixels long at the current zoom.
        tree.setProperty (IDs::endTime, t + (xToTime (30) - xToTime (0)), nullptr);
    }

    // A scheme entry only applies when no source is copied. A default-label name leaves the text
    // as it is; the colour is always taken.
    if (source == nullptr && labelIndex >= 0 && m_labelSet != nullptr)
    {
        const auto entry = m_labelSet->GetTree().getChild (labelIndex);

        if (entry.isValid())
        {
            if (! MarkerLabelSet::IsDefaultLabel (entry[IDs::name].toString().trim()))
                tree.setProperty (IDs::markerText, entry[IDs::name].toString().trim(), nullptr);
            tree.setProperty (IDs::markerColor, entry[IDs::color].toString(), nullptr);
        }
    }

    // The insertion, the gap closing and any shortening of the holder become one named undo step.
    // The empty beginNewTransaction at the end seals it.
    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ("add " + m_name + " marker");

    insertMarkerSorted (tree);
    closeGaps (m_undoManager);

    // The new marker is looked up again by time, because insertMarkerSorted only has the tree, not
    // the object. It is then selected alone, which also repoints an open editor.
    auto* result = findMarkerAtTime (t);
    markerAdded (result, source == nullptr);
    clearSelection();
    selectMarker (result);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();

    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction();

    return result;
}

void MarkerTrack::insertMarkerSorted (juce::ValueTree tree)
{
    // A non-contiguous marker is placed right after the marker at or before its start, or at index
    // 0 when none is. The tree is sorted first so that index is meaningful.
    const auto a = (double) tree[IDs::startTime];
    int index = 0;

    if (! m_contiguous)
    {
        sortMarkersByStartTime (parent);
        if (auto* marker = findMarkerAtTime (a))
            index = parent.indexOf (marker->state) + 1;
    }
    else
    {
        // In a contiguous lane the insertion index is right after a marker starting at the same
        // time, or right before the first marker starting later, or at the end when none does.
        index = parent.getNumChildren();
        for (int i = 0; i < objects.size(); ++i)
        {
            const auto start = objects.getUnchecked (i)->startTime.get();
            if (std::abs (start - a) < 0.00001) { index = parent.indexOf (objects.getUnchecked (i)->state) + 1; break; }
            if (start > a) { index = parent.indexOf (objects.getUnchecked (i)->state); break; }
        }

        if (auto* holder = findMarkerAtTime (a))
        {
            const auto holderStart = holder->startTime.get(), holderEnd = holder->endTime.get();

            // When the new start lies inside the holder, the holder is cut at that start and the
            // new marker takes over its old end. Example: a holder [4,10] with a = 7 gives holder
            // [4,7] and new marker [7,10].
            if (std::abs (holderStart - a) >= 0.00001)
            {
                setMarkerTimes (*holder, m_undoManager, holderStart, (float) a);
                tree.setProperty (IDs::endTime, (double) holderEnd, nullptr);
            }
            else
            {
                // The new marker takes the front of the one it lands on.
                const auto end = juce::jmin (holderEnd - (float) m_snapTolerance, juce::jmax ((float) a, (float) (double) tree[IDs::endTime]));
                tree.setProperty (IDs::endTime, (double) end, nullptr);
                setMarkerTimes (*holder, m_undoManager, end, holderEnd);
            }
        }
    }

    // The child is added under the lane's undo manager, so it joins the caller's open transaction.
    parent.addChild (tree, index, m_undoManager);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

void MarkerTrack::removeMarker (GenericMarker* marker)
{
    // A null marker is ignored. In a contiguous lane a neighbour takes over the removed span. The
    // previous marker stretches to the removed marker's end, or, when the first marker goes, the
    // second stretches back to its start.
    if (marker == nullptr)
        return;

    if (m_contiguous)
    {
        const auto i = indexOf (marker);
        if (i > 0)
            setMarkerTimes (*objects.getUnchecked (i - 1), m_undoManager, objects.getUnchecked (i - 1)->startTime.get(), marker->endTime.get());
        else if (i == 0 && objects.size() > 1)
            setMarkerTimes (*objects.getUnchecked (1), m_undoManager, marker->startTime.get(), objects.getUnchecked (1)->endTime.get());
    }

    // The drag pointer is cleared before removal, because objectRemoved runs while the child is
    // being taken out.
    if (m_dragMarker == marker)
        m_dragMarker = nullptr;

    parent.removeChild (marker->state, m_undoManager);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

void MarkerTrack::deleteAllMarkers()
{
    // The loop runs backwards, so indices still to come stay valid. The size check covers removals
    // that shrink the list by more than one. Markers that canDeleteMarker refuses stay.
    clearSelection();

    for (int i = objects.size(); --i >= 0;)
        if (i < objects.size() && canDeleteMarker (objects.getUnchecked (i)))
            removeMarker (objects.getUnchecked (i));

    // A contiguous lane is never left empty: a fresh marker from 0 to the song end is added.
    if (m_contiguous)
    {
        addMarker (-1, -1, nullptr, 0.0f);
        invalidateLayout (true, true);
    }
}

//==============================================================================
void MarkerTrack::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    // The lane is disabled while a gauge shows, and every mouse handler and command checks
    // isEnabled.
    ProgressMonitorSite::showGauge (std::move (gauge));
    setEnabled (false);
}

void MarkerTrack::hideGauge (std::shared_ptr<GuiAttachment> gauge)
{
    ProgressMonitorSite::hideGauge (std::move (gauge));
    // Enabled again here: nobody else is bound to do it once the analysis is over.
    setEnabled (true);
    repaint();
}

bool MarkerTrack::keyPressed (const juce::KeyPress& key)
{
    // Delete or Backspace with no modifier deletes the selection as one named step, except during
    // a drag. The key is consumed even when nothing is deleted.
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        if (m_dragMarker == nullptr && ! m_selection.isEmpty())
        {
            if (m_undoManager != nullptr)
                m_undoManager->beginNewTransaction ("Delete");

            // The loop runs over a copy, because each removal edits m_selection through
            // objectRemoved.
            for (auto* marker : juce::Array<GenericMarker*> (m_selection))
                if (canDeleteMarker (marker))
                    removeMarker (marker);
        }

        return true;
    }

    return false;
}

//==============================================================================
bool MarkerTrack::isIgnoredPress (const juce::ModifierKeys& mods) const
{
    // Left with middle, or left with shift+ctrl and no alt. Every mouse handler here returns early
    // on these, and mouseMove shows the hand cursor for the same combinations.
    return mods.isLeftButtonDown() && (mods.isMiddleButtonDown() || (mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown()));
}

float MarkerTrack::snapTime (double t, bool useDefaultForAuto) const
{
    // With no snapping interface the time passes through unchanged. Auto and UseSetting are
    // replaced by the lane's default snap mode only when useDefaultForAuto is set.
    if (m_snapping == nullptr)
        return (float) t;

    auto mode = (int) m_snapping->GetSnapping();
    if (useDefaultForAuto && (mode == (int) SnappingValue::Auto || mode == (int) SnappingValue::UseSetting))
        mode = m_defaultSnapMode;

    return m_snapping->Snap (mode, t, m_snapTolerance);
}

// Moves the bar lane's drag reference line, if there is one, to the given time.
void MarkerTrack::showReference (double seconds)
{
    if (m_barTrack != nullptr)
        m_barTrack->setDragReferenceTime (seconds);
}

void MarkerTrack::mouseMove (const juce::MouseEvent& e)
{
    // Cursor choice goes in order: the modifier combinations first, then the hit zone. A
    // contiguous lane shows the ripple cursor on a boundary, or on a selected body, while ctrl+alt
    // is held.
    if (! isEnabled())
        return;

    const auto mods = e.mods;
    const bool ctrlAlt = mods.isCtrlDown() && mods.isAltDown();
    const auto hit = findMarkerAt (e.getPosition());

    if ((mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown()) || mods.isMiddleButtonDown())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (mods.isAltDown() && ! mods.isShiftDown() && ! mods.isCtrlDown())
        setMouseCursor (juce::MouseCursor::CopyingCursor);
    else if (hit.zone == MarkerHit::boundary)
        setMouseCursor (m_contiguous && ctrlAlt ? m_rippleCursor : juce::MouseCursor::LeftRightResizeCursor);
    else if (hit.zone == MarkerHit::startEdge)
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (hit.zone == MarkerHit::endEdge)
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else if (hit.zone == MarkerHit::body && m_contiguous && ctrlAlt && hit.marker->selected)
        setMouseCursor (m_rippleCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MarkerTrack::mouseDown (const juce::MouseEvent& e)
{
    // Clearing m_dragMarker first means a press that returns early can never start a drag.
    if (! isEnabled())
        return;

    m_dragMarker = nullptr;
    const auto mods = e.mods;

    if (isIgnoredPress (mods))
        return;

    m_mouseDownPos = e.getPosition();

    // A popup press on an unselected marker selects it alone. A press on empty space in a
    // non-contiguous lane clears the selection; a contiguous lane keeps it.
    if (mods.isPopupMenu() && ! mods.isAltDown())
    {
        const auto hit = findMarkerAt (e.getPosition());
        if (hit.marker != nullptr && hit.zone != MarkerHit::boundary && ! hit.marker->selected)
        {
            clearSelection();
            selectMarker (hit.marker);
        }
        else if (hit.marker == nullptr && ! m_contiguous)
        {
            clearSelection();
        }

        showPopupMenu();
        return;
    }

    if (! mods.isLeftButtonDown())
        return;

    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown(), cmd = mods.isCommandDown() && ! ctrl;

    // Alt-click adds a marker at the snapped time, using the default mode for Auto.
    if (alt && ! shift && ! ctrl)
    {
        addMarker (-1, -1, nullptr, snapTime (xToTime (e.x), true));
        return;
    }

    const auto hit = findMarkerAt (e.getPosition());

    // A press on empty space clears the selection. A plain press selects the marker alone. Shift
    // toggles off a selected marker, or else selects every marker by index between the current one
    // and the hit one, inclusive, without changing the current marker. Ctrl toggles.
    if (hit.zone != MarkerHit::boundary)
    {
        if (hit.marker == nullptr)
            clearSelection();
        else if (! shift && ! ctrl && ! alt && ! cmd)
        {
            clearSelection();
            selectMarker (hit.marker);
        }
        else if (shift && ! ctrl && ! alt)
        {
            if (hit.marker->selected)
                deselectMarker (hit.marker);
            else if (m_currentMarker != nullptr)
            {
                const auto a = indexOf (m_currentMarker), b = indexOf (hit.marker);
                for (int i = juce::jmin (a, b); i <= juce::jmax (a, b); ++i)
                    if (i >= 0)
                        objects.getUnchecked (i)->selected = true;
                repaint();
            }
            else
                selectMarker (hit.marker);
        }
        else if (ctrl && ! shift && ! alt)
            toggleMarker (hit.marker);

        // Flags set directly above bypass selectMarker, so m_selection is rebuilt here.
        rebuildSelection();
    }

    // Only movable markers can be dragged.
    if (hit.marker == nullptr || ! hit.marker->movable)
        return;

    // A boundary press selects both sides, leaving the left side current. With ctrl+alt in a
    // contiguous lane it selects everything from the right side to the lane's end instead, ready
    // for a ripple.
    if (hit.zone == MarkerHit::boundary)
    {
        clearSelection();
        if (m_contiguous && ctrl && alt && hit.second != nullptr)
        {
            for (int i = indexOf (hit.second); i >= 0 && i < objects.size(); ++i)
                objects.getUnchecked (i)->selected = true;
            m_currentMarker = hit.second;
        }
        else
        {
            selectMarker (hit.second);
            selectMarker (hit.marker);
        }
        rebuildSelection();
    }

    if (m_selection.isEmpty())
        return;

    m_dragMarker = hit.marker;
    m_dragZone = hit.zone;
    m_dragOtherMarker = hit.second;
    m_displacedMarker = nullptr;
    // The end is held no lower than the start, so a marker stored backwards drags with a zero
    // length.
    m_dragStartTimes = { m_dragMarker->startTime.get(), juce::jmax (m_dragMarker->endTime.get(), m_dragMarker->startTime.get()) };
    dragStarted (m_dragMarker, m_dragStartTimes.getStart(), m_dragStartTimes.getEnd());

    // The bar reference line shows except for body drags in a contiguous lane, which reorder or
    // ripple instead of placing a time.
    if (m_barTrack != nullptr && ! (m_contiguous && m_dragZone == MarkerHit::body))
    {
        m_barTrack->setDragReferenceVisible (1);
        showReference (m_dragOtherMarker != nullptr ? m_dragOtherMarker->startTime.get() : m_dragStartTimes.getStart());
    }
}

bool MarkerTrack::prepareRippleDrag()
{
    // A ripple needs more than two markers and a selection that forms one unbroken run of movable
    // markers. Example: selected indices 3, 4 and 5 qualify; 3 and 5 do not.
    rebuildSelection();

    if (m_selection.isEmpty() || objects.size() <= 2)
        return false;

    const auto first = indexOf (m_selection.getFirst());

    for (int i = 0; i < m_selection.size(); ++i)
        if (indexOf (m_selection[i]) != first + i || ! m_selection[i]->movable)
            return false;

    for (auto* marker : m_selection)
        marker->drawState = GenericMarker::beingMoved;

    return true;
}

void MarkerTrack::mouseDrag (const juce::MouseEvent& e)
{
    // Nothing happens without a pressed marker, and movement of three pixels or less from the
    // press is ignored, so a click never moves anything.
    const auto mods = e.mods;

    if (! isEnabled() || m_dragMarker == nullptr || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    if (! m_isDragging)
    {
        if (juce::roundToInt (e.position.getDistanceFrom (m_mouseDownPos.toFloat())) <= 3)
            return;

        m_isDragging = true;

        if (m_barTrack != nullptr && ! (m_contiguous && m_dragZone == MarkerHit::body))
            m_barTrack->setDragReferenceVisible (1);

        // Whether a ripple happens is decided once, at the first real movement, from the modifiers
        // held then.
        const bool ctrlAlt = mods.isCtrlDown() && mods.isAltDown();
        if (m_contiguous && ctrlAlt && (m_dragZone == MarkerHit::boundary || (m_dragZone == MarkerHit::body && m_dragMarker->selected)))
            m_rippleDrag = prepareRippleDrag();

        rebuildSelection();
        // Saved copies are paired by index with m_selection, so both must come from the same
        // rebuild.
        m_dragSavedStates.clear();
        for (auto* marker : m_selection)
            m_dragSavedStates.push_back (marker->state.createCopy());

        // Every marker's times and place, so that the release can record the whole drag as one step.
        m_dragAllMarkers.clear();
        for (const auto& child : parent)
            m_dragAllMarkers.push_back ({ child, child[IDs::startTime], child[IDs::endTime] });

        // The modifiers held at the drag's start steer the rest of it, even if keys change
        // mid-drag.
        m_dragMods = mods;

        // A fresh transaction here means the undoable writes in endDrag form their own step,
        // separate from earlier edits.
        if (m_undoManager != nullptr)
            m_undoManager->beginNewTransaction();
    }

    dragSelection (e.position, mods);
}

void MarkerTrack::dragSelection (juce::Point<float> position, juce::ModifierKeys mods)
{
    // A non-contiguous lane simply moves the selection. The rest handles edges, boundaries,
    // ripples and reorders of a contiguous lane.
    if (! m_contiguous)
    {
        moveSelectedMarkers (position, mods);
        return;
    }

    auto t = (float) xToTime ((int) position.x);

    // Body drags and shift-drags skip snapping.
    if (m_snapping != nullptr && m_snapping->GetSnapping() != SnappingValue::None && m_dragZone != MarkerHit::body && ! mods.isShiftDown())
        t = snapTime (t, true);

    const auto tolerance = (float) m_snapTolerance;
    const bool ctrlAlt = m_dragMods.isCtrlDown() && m_dragMods.isAltDown();
    // Without a known total range, times are clamped to 0..1e9.
    const auto total = m_totalRange.getLength() > 0.0 ? m_totalRange : juce::Range<double> (0.0, 1.0e9);

    if (m_dragZone == MarkerHit::startEdge)
    {
        // A start edge stays inside the total range, never passes the end, and keeps at least one
        // tolerance of length. Example: an end of 10, a tolerance of 0.1 and a mouse at 9.95 give
        // a start of 9.9.
        auto start = (float) juce::jlimit (total.getStart(), total.getEnd(), (double) juce::jmin (t, m_dragMarker->endTime.get()));
        if (m_dragMarker->endTime.get() - start < tolerance)
            start = m_dragMarker->endTime.get() - tolerance;
        setMarkerTimes (*m_dragMarker, nullptr, start, m_dragMarker->endTime.get());
    }
    else if (m_dragZone == MarkerHit::endEdge)
    {
        // An end edge follows the same rules mirrored, ending at least one tolerance after the
        // start.
        auto end = (float) juce::jlimit (total.getStart(), total.getEnd(), (double) juce::jmax (t, m_dragMarker->startTime.get()));
        if (end - m_dragMarker->startTime.get() < tolerance)
            end = m_dragMarker->startTime.get() + tolerance;
        setMarkerTimes (*m_dragMarker, nullptr, m_dragMarker->startTime.get(), end);
    }
    else if (ctrlAlt && (m_dragZone == MarkerHit::boundary || m_dragZone == MarkerHit::body))
    {
        // Ctrl+alt drags do nothing unless prepareRippleDrag accepted the selection at the drag's
        // start.
        if (m_rippleDrag && ! m_selection.isEmpty())
            rippleTo (t);
    }
    else if (m_dragZone == MarkerHit::boundary)
    {
        moveBoundary (m_dragMarker, m_dragOtherMarker, nullptr, t);
    }
    else if (m_dragZone == MarkerHit::body && ! m_dragMods.isAnyModifierKeyDown())
    {
        // A body drag with no modifier held at its start reorders the marker.
        reorderTo (t);
    }

    if (m_barTrack != nullptr && m_dragZone != MarkerHit::body)
        showReference (t);

    // Only positions are relaid during a drag; texts keep their layout.
    invalidateLayout (true, false);
    repaint();
}

void MarkerTrack::moveSelectedMarkers (juce::Point<float> position, juce::ModifierKeys mods)
{
    // Every selected marker moves by the same time delta from its saved start, snapped unless
    // shift is held, and never below 0. Example: a saved start of 2.0 with a delta of 1.5 lands at
    // 3.5. Lengths are taken from the current times.
    const bool snap = m_snapping != nullptr && m_snapping->GetSnapping() != SnappingValue::None && ! mods.isShiftDown();
    const auto delta = xToTime ((int) position.x) - xToTime (m_mouseDownPos.x);
    const auto place = [&] (double t) { return juce::jmax (0.0f, snap ? snapTime (t, true) : (float) t); };
    const auto newStart = place (m_dragStartTimes.getStart() + delta);

    // Only the pressed marker's new start is checked; a refusal marks it and moves nothing.
    if (! canPlaceMarker (m_dragMarker, newStart))
    {
        m_dragMarker->drawState = GenericMarker::moveRefused;
        repaint();
        return;
    }

    m_dragMarker->drawState = GenericMarker::beingMoved;

    // m_dragSavedStates and m_selection were built together at the drag's start, so the same index
    // names the same marker.
    for (size_t i = 0; i < m_dragSavedStates.size() && (int) i < m_selection.size(); ++i)
    {
        auto& marker = *m_selection[(int) i];
        const auto savedStart = (float) (double) m_dragSavedStates[i][IDs::startTime];
        const auto start = place (savedStart + delta);
        const auto length = juce::jmax (marker.endTime.get(), marker.startTime.get()) - marker.startTime.get();
        setMarkerTimes (marker, nullptr, start, start + length);
        markerMoved (marker.state, nullptr, savedStart, start);
    }

    showReference (m_dragMarker->startTime.get());
    invalidateLayout (true, false);
    repaint();
}

float MarkerTrack::moveBoundary (GenericMarker* left, GenericMarker* right, juce::UndoManager* undoManager, float t)
{
    // With either side missing, nothing moves and t is returned as given.
    if (left == nullptr || right == nullptr)
        return t;

    const auto tolerance = (float) m_snapTolerance;
    const auto lo = left->startTime.get(), hi = right->endTime.get();
    // t is clamped into [lo + tolerance, hi - tolerance], so both sides keep some length. Example:
    // lo = 2, hi = 8, tolerance 0.1 and t = 9 give a boundary at 7.9. When hi = 2.1, t becomes
    // 2.1, the left side is [2,2.1] and the right side [2.1,2.2].
    t = juce::jlimit (lo, juce::jmax (lo, hi), t);
    t = juce::jmax (lo + tolerance, juce::jmin (t, hi - tolerance)); // the lower limit wins on a short span

    setMarkerTimes (*left, undoManager, lo, juce::jmax (t, lo + tolerance));
    setMarkerTimes (*right, undoManager, t, juce::jmax (hi, t + tolerance));
    invalidateLayout (true, true);
    repaint();
    return t;
}

void MarkerTrack::rippleTo (float t)
{
    // The run's left boundary goes to t. The boundary after the run is aimed at the run's saved
    // end, moved by the same amount as that first boundary. The whole run then shifts by how far
    // the after boundary actually went, counted from the saved times.
    const auto first = indexOf (m_selection.getFirst()), last = indexOf (m_selection.getLast());

    // A run that is only the lane's first marker has nothing to anchor on: no ripple.
    const auto anchorIndex = first == 0 ? 1 : first;
    if (first < 0 || anchorIndex > last)
        return;

    // Saved times come from the drag-start snapshot, so every step of the drag measures from the
    // same origin. A marker missing from the snapshot falls back to its current times.
    const auto savedStartOf = [this] (int index)
    {
        const auto& tree = objects.getUnchecked (index)->state;
        for (const auto& saved : m_dragAllMarkers)
            if (saved.tree == tree)
                return (float) (double) saved.start;
        return objects.getUnchecked (index)->startTime.get();
    };
    const auto savedEndOf = [this] (int index)
    {
        const auto& tree = objects.getUnchecked (index)->state;
        for (const auto& saved : m_dragAllMarkers)
            if (saved.tree == tree)
                return (float) (double) saved.end;
        return objects.getUnchecked (index)->endTime.get();
    };

    auto* before = objects.getUnchecked (anchorIndex - 1);
    auto* anchor = objects.getUnchecked (anchorIndex);
    const auto anchorSavedStart = savedStartOf (anchorIndex);
    const auto lastSavedEnd = savedEndOf (last);

    const auto firstBoundary = moveBoundary (before, anchor, nullptr, t);
    // Example: an anchor saved at 10 and a run that ended at 20 saved, with t = 12 and room on
    // both sides, give wanted = 22, a second boundary at 22 and a shift of 2.
    const auto wanted = lastSavedEnd + (t - anchorSavedStart) + (firstBoundary - t);
    auto* after = last + 1 < objects.size() ? objects.getUnchecked (last + 1) : nullptr;
    const auto secondBoundary = after != nullptr ? moveBoundary (objects.getUnchecked (last), after, nullptr, wanted) : wanted;
    const auto shift = secondBoundary - lastSavedEnd;

    for (int i = anchorIndex; i <= last; ++i)
    {
        auto& marker = *objects.getUnchecked (i);
        const auto savedStart = savedStartOf (i);
        const auto length = juce::jmax (marker.endTime.get(), marker.startTime.get()) - marker.startTime.get();
        setMarkerTimes (marker, nullptr, savedStart + shift, savedStart + shift + length);
        markerMoved (marker.state, nullptr, savedStart, savedStart + shift);
    }

    // The joining pass closes the seams the shift left around the run.
    joinMarkers (nullptr);
}

void MarkerTrack::reorderTo (float t)
{
    // On the first call the pressed marker becomes the reorder source, and a floating copy of it
    // is made that follows the mouse.
    if (m_dragCopy == nullptr)
    {
        m_copySource = m_dragMarker;
        m_copySource->drawState = GenericMarker::reorderSource;
        m_dragCopy = createDragCopy (*m_copySource);
        m_dragCopy->selected = true;
        m_dragCopy->drawState = GenericMarker::beingMoved;
    }

    auto& copy = *m_dragCopy;
    const auto length = m_dragStartTimes.getLength();
    // The copy starts at its saved start plus the time moved since the press, measured in the
    // lane's current mapping.
    const auto start = m_dragStartTimes.getStart() + (t - (float) xToTime (m_mouseDownPos.x));
    copy.startTime = start;
    copy.endTime = start + length;
    markerMoved (copy.state, nullptr, m_dragStartTimes.getStart(), start);

    auto* source = m_copySource;
    auto* target = findMarkerAtTime (start);
    if (target == source)
        target = nullptr;
    // m_displacedMarker remembers the marker already swapped past, so hovering over it does not
    // swap again on every move; leaving it clears the memory.
    if (target != m_displacedMarker)
        m_displacedMarker = nullptr;

    bool moved = false;
    const auto sourceLength = juce::jmax (source->endTime.get(), source->startTime.get()) - source->startTime.get();

    // Dragged ahead of the first marker, the source takes the first marker's start, and the former
    // first is pushed to the source's middle. The sort below then puts the source first.
    if (objects.size() > 0 && start < objects.getFirst()->startTime.get() && source != objects.getFirst())
    {
        auto* formerFirst = objects.getFirst();
        const auto firstStart = formerFirst->startTime.get();
        setMarkerTimes (*source, nullptr, firstStart, firstStart + sourceLength);
        const auto formerLength = juce::jmax (formerFirst->endTime.get(), formerFirst->startTime.get()) - formerFirst->startTime.get();
        const auto middle = firstStart + sourceLength / 2.0f;
        setMarkerTimes (*formerFirst, nullptr, middle, middle + formerLength);
        moved = true;
    }
    else if (target != nullptr && m_displacedMarker == nullptr
             && (start > source->startTime.get() || std::abs (source->startTime.get() - target->endTime.get()) >= 0.00001f))
    {
        m_displacedMarker = target;

        // When the source was first, the second marker moves to the source's start, so the lane
        // still begins at the same time.
        if (source == objects.getFirst() && objects.size() > 1)
        {
            auto* second = objects.getUnchecked (1);
            setMarkerTimes (*second, nullptr, source->startTime.get(), source->startTime.get() + (second->endTime.get() - second->startTime.get()));
        }

        // The source is placed at the middle of the target, so sorting puts it just after the
        // target, and closeGaps repacks the tiling.
        const auto middle = (target->startTime.get() + juce::jmax (target->endTime.get(), target->startTime.get())) / 2.0f;
        setMarkerTimes (*source, nullptr, middle, middle + sourceLength);
        moved = true;
    }

    // After any move the tree is re-sorted and gaps closed without undo, and the floating copy's
    // bounds are refreshed.
    if (moved)
    {
        sortMarkersByStartTime (parent);
        closeGaps (nullptr);
        copy.updateBounds ({ 0, 0, getWidth(), getHeight() }, true, true);
    }
}

void MarkerTrack::mouseUp (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    // The end of a drag runs only when the press passed the dead zone; the cleanup below runs
    // after every release.
    if (! isEnabled() || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (m_barTrack != nullptr)
        m_barTrack->setDragReferenceVisible (0);

    if (m_isDragging)
        endDrag();

    m_dragSavedStates.clear();
    m_dragAllMarkers.clear();
    m_dragMarker = nullptr;
    m_isDragging = false;
    m_rippleDrag = false;
}

void MarkerTrack::endDrag()
{
    // The step is named before the replay, so the undo history shows it as "Move Marker".
    if (m_undoManager != nullptr)
        m_undoManager->setCurrentTransactionName ("Move Marker");

    dragEnded (m_dragMarker);

    // Put every marker back to its drag-start state without undo, then apply the final state with
    // undo: one step that restores the drag start exactly.
    std::vector<SavedMarker> finalState;
    for (const auto& child : parent)
        finalState.push_back ({ child, child[IDs::startTime], child[IDs::endTime] });

    const auto setTimes = [] (juce::ValueTree tree, const juce::var& start, const juce::var& end, juce::UndoManager* um)
    {
        // A void saved value means the property did not exist at the drag's start, so the replay
        // removes it instead of writing void.
        for (const auto& [id, value] : { std::pair { IDs::startTime, start }, std::pair { IDs::endTime, end } })
        {
            if (tree[id] == value)
                continue;
            if (value.isVoid())
                tree.removeProperty (id, um);
            else
                tree.setProperty (id, value, um);
        }
    };
    // Children are moved one index at a time until the tree matches the given order, so undo
    // restores the order as well as the times.
    const auto placeInOrder = [this] (const std::vector<SavedMarker>& order, juce::UndoManager* um)
    {
        for (int i = 0; i < (int) order.size(); ++i)
            if (const auto at = parent.indexOf (order[(size_t) i].tree); at >= 0 && at != i)
                parent.moveChild (at, i, um);
    };

    for (const auto& saved : m_dragAllMarkers)
        setTimes (saved.tree, saved.start, saved.end, nullptr);
    placeInOrder (m_dragAllMarkers, nullptr);

    for (const auto& target : finalState)
        setTimes (target.tree, target.start, target.end, m_undoManager);
    placeInOrder (finalState, m_undoManager);

    for (auto* marker : objects)
        marker->drawState = GenericMarker::normal;

    // After a reorder drag no dragged marker is checked, because the source's final place came
    // from the reorder itself.
    const bool reordered = m_dragCopy != nullptr;
    m_dragCopy.reset();
    m_copySource = nullptr;

    // Contiguous edge and boundary drags end with nothing selected.
    if (m_contiguous && (m_dragZone == MarkerHit::boundary || m_dragZone == MarkerHit::startEdge || m_dragZone == MarkerHit::endEdge))
        clearSelection();

    auto* dragged = reordered ? nullptr : m_dragMarker;
    m_dragMarker = nullptr;

    if (m_undoManager != nullptr)
    {
        // The drag step is closed first, so the undo below takes back exactly that step when the
        // dragged marker's final start is not allowed.
        m_undoManager->beginNewTransaction();

        if (dragged != nullptr && ! canPlaceMarker (dragged, dragged->startTime.get()))
            m_undoManager->undo();
    }

    invalidateLayout (true, false);
    repaint();

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

void MarkerTrack::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicking a marker edits the selection, or that marker alone when nothing is selected.
    // A boundary is ignored. Empty space in a non-contiguous lane adds a marker, snapped to a
    // close bar when the snapping is Auto or UseSetting.
    const auto mods = e.mods;

    if (! isEnabled() || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    m_mouseDownPos = e.getPosition();
    const auto hit = findMarkerAt (e.getPosition());

    if (hit.zone == MarkerHit::boundary)
        return;

    if (hit.marker != nullptr)
    {
        std::vector<GenericMarker*> markers;
        getSelectedMarkers (markers);
        if (markers.empty())
            markers.push_back (hit.marker);

        editMarkerInDialog (markers, 0);
        return;
    }

    if (m_contiguous)
        return;

    auto t = (float) xToTime (e.x);
    if (m_snapping != nullptr)
    {
        const auto mode = (int) m_snapping->GetSnapping();
        if (mode == (int) SnappingValue::Auto || mode == (int) SnappingValue::UseSetting)
            t = m_snapping->Snap ((int) SnappingValue::BarIfClose, t, m_snapTolerance);
    }

    addMarker (-1, -1, nullptr, t);
}

void MarkerTrack::tidyUpTimings (int mode, bool ownTransaction)
{
    // UseSetting becomes the interface's current mode, and None or Auto become HalfNote, so
    // tidying always snaps to something. With no selection, every marker is selected for the
    // duration.
    if (objects.isEmpty() || m_snapping == nullptr)
        return;

    if (mode == (int) SnappingValue::UseSetting)
        mode = (int) m_snapping->GetSnapping();
    if (mode == (int) SnappingValue::None || mode == (int) SnappingValue::Auto)
        mode = (int) SnappingValue::HalfNote;

    if (ownTransaction && m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ("Tidy up timings");

    rebuildSelection();
    const auto selectedAtStart = m_selection.size();

    if (m_selection.isEmpty())
        for (auto* marker : objects)
            marker->selected = true;

    rebuildSelection();

    // With everything selected the whole tree is snapped to the grid at once. Otherwise each
    // selected movable marker that does not start at 0 is snapped with tolerance 0.
    if (m_selection.size() == objects.size())
    {
        BeatsDataModel::SnapMarkersToGrid (*m_snapping, parent, mode, m_undoManager, m_snapTolerance);
    }
    else
    {
        float previous = -1.0f;

        for (auto* marker : m_selection)
        {
            if (! marker->movable || marker->startTime.get() == 0.0f)
                continue;

            auto snapped = m_snapping->Snap (mode, marker->startTime.get(), 0.0);
            // A marker that snaps onto the previous one's time is pushed one tolerance later.
            // Example: two markers both snapping to 8.0 land at 8.0 and 8.0 plus the tolerance.
            if (snapped == previous)
                snapped = previous + (float) m_snapTolerance;

            marker->state.setProperty (IDs::startTime, (double) snapped, m_undoManager);
            previous = snapped;
        }
    }

    joinMarkers (m_undoManager);
    invalidateLayout (true, true);

    // The selection is kept only when the user had chosen a real subset; a single marker, or a
    // selection that was empty or full, is cleared.
    if (selectedAtStart < 2 || selectedAtStart == objects.size())
        clearSelection();

    // ownTransaction is false when pasteMarkers calls this inside its own step, so the tidying
    // joins the paste.
    if (ownTransaction && m_undoManager != nullptr)
        m_undoManager->beginNewTransaction();

    repaint();
}

//==============================================================================
namespace
{
// Two times closer than this are treated as the same time by the bar helpers and by markerIndexAt.
constexpr double sameTime = 0.00001;

std::shared_ptr<const BeatTimings> beatListOf (const SnappingInterface* snapping)
{
    // A beat grid exists only when the snapping interface is a BeatsDataModel. Otherwise the
    // pointer is empty and pastes skip bar alignment.
    if (auto* beats = dynamic_cast<const BeatsDataModel*> (snapping))
        return beats->GetBeatTimings();
    return {};
}

/** The entry of the bar that holds the time: an entry within the tolerance counts as at the time. */
int barStartIndex (const BeatTimings& beats, double t)
{
    // The first entry not earlier than t (with the tolerance) is found, the search steps back one,
    // then back to an entry with beat 1. Example: beats at 0 (beat 1), 0.5, 1.0, 1.5 and 2.0 (beat
    // 1): t = 1.2 gives index 0 and t = 2.0 gives index 4. When no beat 1 comes before, index 0 is
    // returned.
    const auto n = (int) beats.size();
    if (n == 0)
        return -1;

    int i = 0;
    while (i < n && beats[(size_t) i].time < t + sameTime)
        ++i;

    auto j = i == n ? n - 1 : juce::jmax (0, i - 1);
    while (j >= 0 && beats[(size_t) j].beat != 1)
        --j;

    return juce::jmax (0, j);
}

// The first later entry in a different bar. When there is none the last index comes back, which
// callers reject by checking that it is greater than the given index.
int nextBarStartIndex (const BeatTimings& beats, int index)
{
    for (auto k = (size_t) index + 1; k < beats.size(); ++k)
        if (beats[k].bar != beats[(size_t) index].bar)
            return (int) k;

    return (int) beats.size() - 1;
}

/** The bar start numbered so; the first or last bar start when the number lies outside the list. */
int barStartNumbered (const BeatTimings& beats, int bar, bool clamp)
{
    // Only entries with beat 1 count as bar starts. When clamping, a number below the first bar
    // gives the first start and any other miss gives the last. Without clamping, a miss gives -1.
    int first = -1, last = -1;

    for (size_t k = 0; k < beats.size(); ++k)
    {
        if (beats[k].beat != 1)
            continue;
        if (beats[k].bar == bar)
            return (int) k;
        if (first < 0)
            first = (int) k;
        last = (int) k;
    }

    if (! clamp || first < 0)
        return -1;

    return bar < beats[(size_t) first].bar ? first : last;
}

/** The bars between two times as the pasted block's offset: set when both sit on bar lines. */
struct BarAlignment
{
    bool holds = false;
    int barOffset = 0;
};

// Example: an origin on the start of bar 3 and a time on the start of bar 7 give holds = true with
// an offset of 4. If either time is off a bar line, the paste falls back to a plain time shift.
BarAlignment barAlignment (const BeatTimings* beats, float origin, float time)
{
    if (beats == nullptr || beats->empty())
        return {};

    const auto o = barStartIndex (*beats, origin), t = barStartIndex (*beats, time);
    if (std::abs ((*beats)[(size_t) o].time - origin) > sameTime || std::abs ((*beats)[(size_t) t].time - time) > sameTime)
        return {};

    return { true, (*beats)[(size_t) t].bar - (*beats)[(size_t) o].bar };
}

/** A start moved by whole bars, keeping its place within its bar; the fallback when the grid ends. */
float barAlignedStart (const BeatTimings& beats, float s, int barOffset, float fallback)
{
    // The marker keeps its fraction of the bar. Example: a start 0.5 s into a 2 s bar, moved to a
    // bar 2.4 s long starting at 30, lands at 30 + 0.5 * 2.4 / 2 = 30.6.
    const auto w = barStartIndex (beats, s);
    const auto w1 = nextBarStartIndex (beats, w);
    if (w1 <= w || beats[(size_t) w1].time - beats[(size_t) w].time < sameTime)
        return fallback;

    const auto v = barStartNumbered (beats, beats[(size_t) w].bar + barOffset, true);
    const auto v1 = v >= 0 ? nextBarStartIndex (beats, v) : -1;
    if (v1 <= v)
        return fallback;

    const auto& W = beats[(size_t) w]; const auto& W1 = beats[(size_t) w1];
    const auto& V = beats[(size_t) v]; const auto& V1 = beats[(size_t) v1];
    return V.time + (s - W.time) * (V1.time - V.time) / (W1.time - W.time);
}

/** Bar number plus the fraction of the bar; nothing where the grid gives no bar length. */
std::optional<double> barPosition (const BeatTimings& beats, double x)
{
    // Example: a bar 5 running from 10 to 12 with x = 11 gives 5.5.
    const auto w = barStartIndex (beats, x);
    const auto w1 = nextBarStartIndex (beats, w);
    if (w1 <= w || beats[(size_t) w1].time <= beats[(size_t) w].time)
        return {};

    const auto& W = beats[(size_t) w];
    return W.bar + (x - W.time) / (beats[(size_t) w1].time - W.time);
}

// The standard command IDs let menu items and key presses share perform's handling.
constexpr juce::CommandID deleteCommand = juce::StandardApplicationCommandIDs::del;
constexpr juce::CommandID cutCommand = juce::StandardApplicationCommandIDs::cut;
constexpr juce::CommandID copyCommand = juce::StandardApplicationCommandIDs::copy;
constexpr juce::CommandID pasteCommand = juce::StandardApplicationCommandIDs::paste;
constexpr juce::CommandID selectAllCommand = juce::StandardApplicationCommandIDs::selectAll;

// Results that only the chord, notes and section lanes act on.
constexpr juce::CommandID copyChordsInSection = 0x301402, copyChordsToAllSections = 0x301403, pasteChordsToSection = 0x301404;
constexpr juce::CommandID simplifyChords = MainCommandIDs::simplifyAllChords, simplifyChordsOptions = MainCommandIDs::simplifyChordsOptions;
constexpr juce::CommandID copyNotesInSection = 0x30140d, copyNotesToAllSections = 0x30140e, pasteNotesToSection = 0x30140f;
constexpr juce::CommandID zoomToFitSection = MainCommandIDs::zoomToFitSection, zoomToFitNotes = MainCommandIDs::zoomToFitNotes;

// popupMenuResult decodes the ranges. Label items use up to 100 slots from their base, and
// existing-marker items use up to 1000 slots, each offset by the marker's index.
enum MenuResult
{
    addMarkerResult = 1,
    deleteResult = 2,
    editPropertiesResult = 3,
    deleteAllResult = 4,
    copyResult = 5,
    pasteResult = 6,
    tidyResult = 9,
    saveLabResult = 10,
    addChordResult = 11,
    convertToBarsResult = 47,
    addLabelBase = 100,
    replaceLabelBase = 200,
    insertCopyBase = 1000,
    replaceFromMarkerBase = 2000
};
} // namespace

// Asks the application to re-query every command target's enabled state.
void MarkerTrack::commandStatusChanged() const
{
    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

int MarkerTrack::markerIndexAt (float t, bool contiguousRule) const
{
    // Works on indices. A start within sameTime of t wins first. Under the contiguous rule it
    // returns the marker before the first one starting after t: with starts 0, 5 and 10, t = 7
    // gives 1, t = 12 gives 2 and t = -1 gives -1. Otherwise it returns the latest start at or
    // before t.
    for (int i = 0; i < objects.size(); ++i)
        if (std::abs (objects.getUnchecked (i)->startTime.get() - t) < sameTime)
            return i;

    if (contiguousRule)
    {
        for (int i = 0; i < objects.size(); ++i)
            if (objects.getUnchecked (i)->startTime.get() > t)
                return i - 1;

        return objects.size() - 1;
    }

    int found = -1;
    for (int i = 0; i < objects.size(); ++i)
    {
        const auto start = objects.getUnchecked (i)->startTime.get();
        if (start <= t && (found < 0 || start > objects.getUnchecked (found)->startTime.get()))
            found = i;
    }

    return found;
}

juce::ValueTree MarkerTrack::copyOf (const juce::ValueTree& tree) const
{
    // A new Marker node filled with the properties and children, so clipboard entries and pasted
    // markers never share a node with the lane's tree.
    juce::ValueTree copy (IDs::Marker);
    copy.copyPropertiesAndChildrenFrom (tree, nullptr);
    return copy;
}

//==============================================================================
void MarkerTrack::deleteMarkers (const juce::Array<GenericMarker*>& markers)
{
    // Pointers no longer in the lane are skipped. Each marker is deselected before removal, so a
    // marker that canDeleteMarker refuses stays but unselected.
    if (m_undoManager != nullptr)
        m_undoManager->setCurrentTransactionName ("Delete marker(s)");

    for (auto* marker : markers)
    {
        if (! objects.contains (marker))
            continue;

        marker->selected = false;
        marker->changed();

        if (canDeleteMarker (marker))
            removeMarker (marker);
    }

    rebuildSelection();
    commandStatusChanged();

    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction();
}

void MarkerTrack::deleteSelectedMarkers()
{
    // Refused during a drag, whose pointers the removal would invalidate. The selection is copied
    // because removal edits m_selection.
    if (m_dragMarker != nullptr)
        return;

    rebuildSelection();
    if (! m_selection.isEmpty())
        deleteMarkers (juce::Array<GenericMarker*> (m_selection));
}

void MarkerTrack::copySelectedMarkers()
{
    // The stored origin and copied range are dropped, so a later range paste does not reuse those
    // of an earlier copy.
    m_clipboard.removeAllChildren (nullptr);
    m_pasteOriginSet = m_copiedRangeSet = false;

    for (auto* marker : objects)
        if (marker->selected)
            m_clipboard.appendChild (copyOf (marker->state), nullptr);
}

void MarkerTrack::pasteBlock (float time, float limit, bool limitGiven, int insertIndex, int& n, std::optional<float> storedOrigin)
{
    // n ends as the index after the last inserted marker, and equals insertIndex when nothing is
    // pasted.
    n = insertIndex;

    if (m_clipboard.getNumChildren() == 0)
        return;

    const auto beats = beatListOf (m_snapping);
    // The block is shifted so that its origin, by default the first copied start, lands on time.
    // When both sit on bar lines the shift is made in whole bars instead, through barAlignedStart.
    const auto origin = storedOrigin.value_or ((float) (double) m_clipboard.getChild (0)[IDs::startTime]);
    const auto alignment = barAlignment (beats.get(), origin, time);
    const auto offset = time - origin;
    auto previous = time;

    for (const auto& child : m_clipboard)
    {
        auto copy = copyOf (child);
        const auto s = (float) (double) copy[IDs::startTime];
        const auto e = (float) (double) copy[IDs::endTime];
        // A start that cannot be mapped onto the grid falls back to the previous pasted start.
        const auto newStart = alignment.holds ? barAlignedStart (*beats, s, alignment.barOffset, previous) : s + offset;

        // Since the clipboard is in start order, pasting stops at the first marker that would
        // start at or past the limit.
        if (limitGiven && newStart >= limit)
            break;

        copy.setProperty (IDs::startTime, (double) newStart, nullptr);
        copy.setProperty (IDs::endTime, (double) (e - s + newStart), nullptr);
        parent.addChild (copy, n, m_undoManager);
        ++n;
        previous = newStart;
    }
}

void MarkerTrack::pasteMarkers (const juce::String& transactionName, bool useStoredOrigin, bool snap, bool fitToRange,
                                float time, float limit)
{
    if (m_clipboard.getNumChildren() == 0)
        return;

    // A step is only named when there is an undo manager and a name. The empty beginNewTransaction
    // at the end closes it.
    const bool named = m_undoManager != nullptr && transactionName.isNotEmpty();
    if (named)
        m_undoManager->setCurrentTransactionName (transactionName);

    const auto snapMode = [this]
    {
        auto mode = m_snapping != nullptr ? (int) m_snapping->GetSnapping() : (int) SnappingValue::None;
        return mode == (int) SnappingValue::Auto ? m_defaultSnapMode : mode;
    };
    const auto songEnd = m_totalRange.getLength() > 0.0 ? (float) m_totalRange.getEnd() : std::numeric_limits<float>::max();
    GenericMarker* borrowedSelection = nullptr;

    if (! m_contiguous)
    {
        if (snap && m_snapping != nullptr)
            time = m_snapping->Snap (snapMode(), time, m_snapTolerance);

        // A limit of -1 means up to the song end, or no limit when the total range is unknown.
        if (limit == -1.0f)
            limit = songEnd;

        // Pasted markers go after the marker at or before time and are added to the selection.
        // closeGaps does nothing in this branch because the lane is not contiguous.
        const auto insertIndex = markerIndexAt (time, false) + 1;

        int n = insertIndex;
        pasteBlock (time, limit, true, insertIndex, n, useStoredOrigin && m_pasteOriginSet ? std::optional<float> (m_pasteOrigin) : std::nullopt);

        for (int i = insertIndex; i < n && i < objects.size(); ++i)
        {
            objects.getUnchecked (i)->selected = true;
            objects.getUnchecked (i)->changed();
        }

        rebuildSelection();
        closeGaps (m_undoManager);
        commandStatusChanged();
    }
    else
    {
        if (snap && m_snapping != nullptr)
        {
            auto mode = snapMode();
            // A contiguous paste snaps to a close bar even when snapping is off.
            if (mode == (int) SnappingValue::None)
                mode = (int) SnappingValue::BarIfClose;
            time = m_snapping->Snap (mode, time, m_snapTolerance);
        }

        clearSelection();
        int firstPasted = 0, n = 0;
        float blockEnd = time;
        contiguousPaste (time, limit, fitToRange, firstPasted, n, blockEnd);

        for (int i = firstPasted; i < n && i < objects.size(); ++i)
        {
            objects.getUnchecked (i)->selected = true;
            objects.getUnchecked (i)->changed();
        }

        // The last pasted marker is made to end at blockEnd, and the marker after the block is
        // made to start there. The joining pass then closes any seam.
        if (n > 0 && n - 1 < parent.getNumChildren())
            parent.getChild (n - 1).setProperty (IDs::endTime, (double) blockEnd, m_undoManager);
        if (n < parent.getNumChildren())
            parent.getChild (n).setProperty (IDs::startTime, (double) blockEnd, m_undoManager);

        joinMarkers (m_undoManager);
        invalidateLayout (true, true);
        commandStatusChanged();

        // The marker after the block becomes current for a moment, so that an open editor follows.
        rebuildSelection();
        if (! m_selection.isEmpty())
        {
            const auto* last = m_selection.getLast();
            const auto at = markerIndexAt (juce::jmax (last->startTime.get(), last->endTime.get()), true);
            if (at >= 0 && ! objects.getUnchecked (at)->selected)
            {
                borrowedSelection = objects.getUnchecked (at);
                selectMarker (borrowedSelection);
            }
        }
    }

    // Tidying works on the selection, which by now is the pasted markers plus any borrowed
    // neighbour. It joins this paste's step.
    if (snap && snapMode() != (int) SnappingValue::None)
        tidyUpTimings (snapMode(), false);

    if (borrowedSelection != nullptr && objects.contains (borrowedSelection))
        deselectMarker (borrowedSelection);

    if (named)
        m_undoManager->beginNewTransaction();

    repaint();
}

void MarkerTrack::contiguousPaste (float time, float limit, bool fitToRange, int& firstPasted, int& n, float& blockEnd)
{
    // R is where the block ends, and L is the length it may take. Example with no limit: time 10,
    // a block length of 6 and a song end of 100 give R = 16 and L = 6. With fitToRange, R is the
    // limit (at least time, at most the song end).
    const auto songEnd = m_totalRange.getLength() > 0.0 ? (float) m_totalRange.getEnd() : std::numeric_limits<float>::max();

    float blockLength = 0.0f;
    for (const auto& child : m_clipboard)
        blockLength += (float) (double) child[IDs::endTime] - (float) (double) child[IDs::startTime];

    auto R = 0.0f, L = 0.0f;
    if (limit == -1.0f)
    {
        R = juce::jmin (time + blockLength, songEnd);
        L = blockLength;
    }
    else if (fitToRange)
    {
        R = limit < time ? time : juce::jmin (songEnd, limit);
        L = R - time;
    }
    else
    {
        R = juce::jmin (time + blockLength, limit);
        L = limit - time;
    }

    // Times within tol of each other count as the same place, so nearly-touching edges do not
    // leave slivers.
    const auto tol = L > 0.1f ? 0.1f : 0.09f;
    const auto near = [tol] (float a, float b) { return std::abs (a - b) <= tol; };
    // A trim shortens the marker before the insertion point so that it ends at time; a start after
    // time gives an empty range, which is skipped later.
    const auto trimTo = [time] (float start) { return time >= start ? juce::Range<float> (start, time) : juce::Range<float> (time, time); };
    int insertion = 0;

    // Overwrite the span the block covers: cut the marker it starts in, remove the ones it covers,
    // and cut the head of the one it ends in.
    if (const auto m = markerIndexAt (time, true); m >= 0)
    {
        const auto u = markerIndexAt (R, true);
        auto* M = objects.getUnchecked (m);
        const auto Ms = M->startTime.get();
        int t = 0, U = -1;
        std::optional<juce::Range<float>> trim;

        // Three cases: the block starts at marker m's start, at its end, or inside it. Each sets
        // t, the first index to remove, and U, the marker that holds the block's end.
        if (near (Ms, time))
        {
            t = m;
            U = u;
            if (m > 0)
                trim = trimTo (objects.getUnchecked (m - 1)->startTime.get());
        }
        else
        {
            const auto E = juce::jmax (M->endTime.get(), Ms);

            if (near (E, time))
            {
                if (m < u)
                {
                    t = m + 1;
                    trim = trimTo (Ms);
                }
                else
                {
                    t = m;
                }
                U = u;
            }
            else
            {
                trim = trimTo (Ms);
                t = m + 1;

                if (m != u)
                {
                    U = u;
                }
                else if (E - R > tol)
                {
                    // The block ends inside the marker it starts in: the rest survives as its own marker.
                    auto rest = copyOf (M->state);
                    rest.setProperty (IDs::startTime, (double) R, nullptr);
                    rest.setProperty (IDs::endTime, (double) E, nullptr);
                    parent.addChild (rest, m + 1, m_undoManager);
                    U = m + 1;
                }
                else
                {
                    U = m;
                }
            }
        }

        // The marker holding the block's end is removed too when it ends at R, and R moves to its
        // end. Otherwise its start is cut to R.
        if (U >= 0 && U < objects.size())
        {
            auto* X = objects.getUnchecked (U);

            if (! near (X->startTime.get(), R))
            {
                const auto E2 = juce::jmax (X->startTime.get(), X->endTime.get());

                if (near (E2, R))
                {
                    ++U;
                    R = E2;
                }
                else
                {
                    setMarkerTimes (*X, m_undoManager, R, E2);
                }
            }
        }

        // Markers from t up to U - 1 are removed backwards, so the indices still to visit stay
        // valid.
        for (int i = juce::jmin (U, objects.size()) - 1; i >= t; --i)
            removeMarker (objects.getUnchecked (i));

        // The trim runs after the removals, on the marker just before the insertion point.
        if (trim.has_value() && trim->getStart() != trim->getEnd() && t - 1 >= 0 && t - 1 < objects.size())
            setMarkerTimes (*objects.getUnchecked (t - 1), m_undoManager, trim->getStart(), trim->getEnd());

        insertion = juce::jmax (t, 0);
    }

    firstPasted = insertion;
    // The limit is passed on only when the caller gave one.
    pasteBlock (time, limit, limit != -1.0f, insertion, n, std::nullopt);
    blockEnd = R;
}

void MarkerTrack::copyMarkersInRange (bool rememberOrigin, juce::Range<float> range)
{
    // A contiguous lane copies every marker that overlaps the range, clipped to it, and drops
    // fragments of 0.01 or less. Example: [0,4] and [4,9] with a range of [2,6] copy [2,4] and
    // [4,6]. A non-contiguous lane copies markers whose start lies in [start, end).
    const auto s0 = range.getStart(), e0 = range.getEnd();

    clearSelection();
    m_clipboard.removeAllChildren (nullptr);
    m_pasteOriginSet = m_copiedRangeSet = false;

    for (auto* marker : objects)
    {
        const auto g = marker->startTime.get();
        const auto h = juce::jmax (marker->endTime.get(), g);

        if (m_contiguous)
        {
            if (! (g >= e0 || h <= s0))
            {
                auto copy = copyOf (marker->state);
                if (g < s0)
                    copy.setProperty (IDs::startTime, (double) s0, nullptr);
                if (h > e0)
                    copy.setProperty (IDs::endTime, (double) e0, nullptr);

                if ((double) copy[IDs::endTime] - (double) copy[IDs::startTime] > 0.01)
                    m_clipboard.appendChild (copy, nullptr);
            }

            // The copying stops after the first marker that reaches past the range's end; later
            // ones cannot overlap it.
            if (h > e0)
                break;
        }
        else
        {
            if (s0 <= g && g < e0)
                m_clipboard.appendChild (copyOf (marker->state), nullptr);

            if (g > e0)
                break;
        }
    }

    if (m_clipboard.getNumChildren() > 0)
    {
        // A remembered origin makes a later paste place the block relative to the range's start
        // rather than the first copied marker's start.
        if (rememberOrigin)
        {
            m_pasteOriginSet = true;
            m_pasteOrigin = s0;
        }

        m_copiedRangeSet = true;
        m_copiedRange = range;
    }
}

void MarkerTrack::pasteMarkersInRange (const juce::String& transactionName, juce::Range<float> range)
{
    // A non-contiguous lane pastes up to the range's end. A contiguous lane with a copied range
    // works out h, the end of the copied length laid out from the range's start.
    const auto rs = range.getStart(), re = range.getEnd();
    auto limit = re;
    bool fitToRange = false;

    if (m_contiguous && m_copiedRangeSet)
    {
        const auto s0 = m_copiedRange.getStart(), e0 = m_copiedRange.getEnd();
        auto h = e0 - s0 + rs;

        // The copied length in bars, laid from the range start, where the grid allows.
        if (const auto beats = beatListOf (m_snapping); beats != nullptr && beats->size() > 1)
        {
            const auto bs = barPosition (*beats, s0), be = barPosition (*beats, e0), br = barPosition (*beats, rs);

            if (bs && be && br)
            {
                // Example: a copy from bar 3.0 to bar 5.5 pasted from bar 8.0 gives B = 10.5, so h
                // is halfway through bar 10.
                const auto B = *be - *bs + *br;
                const auto G = (int) std::floor (B);
                const auto g = G >= 0 ? barStartNumbered (*beats, G, false) : -1;
                const auto g1 = g >= 0 ? nextBarStartIndex (*beats, g) : -1;

                if (g1 > g && (*beats)[(size_t) g1].time > (*beats)[(size_t) g].time)
                    h = (float) ((*beats)[(size_t) g].time + (B - G) * ((*beats)[(size_t) g1].time - (*beats)[(size_t) g].time));
            }
        }

        // The limit is clamped into the target range, and fitToRange makes the block fill up to
        // it.
        limit = h < rs ? rs : juce::jmin (re, h);
        fitToRange = true;
    }

    pasteMarkers (transactionName, true, false, fitToRange, rs, limit);
}

//==============================================================================
juce::PopupMenu MarkerTrack::buildPopupMenu()
{
    // Items are enabled from the current selection and clipboard; the submenus offered depend on
    // the lane kind.
    rebuildSelection();

    const auto kind = getLaneKind();
    const bool timeSignatures = kind == LaneKind::timeSignatures, chords = kind == LaneKind::chords;
    const bool sections = kind == LaneKind::sections, notes = kind == LaneKind::notes, lyrics = kind == LaneKind::lyrics;
    const bool current = m_currentMarker != nullptr;

    const auto addLabelItems = [this] (juce::PopupMenu& menu, int base)
    {
        if (m_labelSet == nullptr)
            return;

        const auto names = m_labelSet->GetLabelNames (false);
        for (size_t i = 0; i < names.size() && i < 100; ++i)
            if (names[i].isNotEmpty())
                menu.addItem (base + (int) i, names[i]);
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    if (! timeSignatures && ! chords && ! m_selection.isEmpty())
    {
        juce::PopupMenu replace;
        addLabelItems (replace, replaceLabelBase);
        menu.addSubMenu (lyrics ? "Replace color with" : "Replace text with", replace);
    }

    {
        const bool insertsCopies = timeSignatures || lyrics || notes;
        juce::PopupMenu existing;
        juce::StringArray seen;

        // The existing-marker list shows each text once. The item ID carries the index of the
        // first marker with that text.
        for (int k = 0; k < objects.size(); ++k)
        {
            const auto text = objects.getUnchecked (k)->markerText.get();
            if (seen.contains (text))
                continue;
            seen.add (text);

            auto shown = text;
            // Chord texts are shown without colons, and "N" is shown as "NC"; this changes the
            // menu only.
            if (chords)
            {
                shown = shown.removeCharacters (":");
                if (shown == "N")
                    shown = "NC";
            }

            existing.addItem ((insertsCopies ? insertCopyBase : replaceFromMarkerBase) + k, shown);
        }

        menu.addSubMenu (insertsCopies ? "Insert copy of existing marker" : "Replace text from existing marker", existing);
    }

    if (chords)
    {
        menu.addItem (addChordResult, "Add a Chord...");
    }
    else
    {
        juce::PopupMenu add;
        addLabelItems (add, addLabelBase);
        menu.addSubMenu ("Add a " + m_markerKindName + " marker", add);
    }

    menu.addItem (editPropertiesResult, "Edit marker properties...", current);

    if (notes)
    {
        menu.addSeparator();
        menu.addItem (convertToBarsResult, "Convert selected markers to bars", ! m_selection.isEmpty());
    }

    menu.addSeparator();

    if (! timeSignatures)
    {
        menu.addItem (cutCommand, "Cut", current);
        menu.addItem (copyCommand, "Copy", current);
        menu.addItem (pasteResult, "Paste (over write) markers", m_clipboard.getNumChildren() > 0);
    }

    menu.addItem (deleteCommand, "Delete", current);
    menu.addSeparator();

    // The chord and note paste items check the other lanes' clipboards, not this lane's.
    const auto clipboardFilled = [] (const MarkerTrack* lane) { return lane != nullptr && lane->getClipboard().getNumChildren() > 0; };
    // Only a sections lane that is not the work area's subsections lane offers the by-section copy
    // and paste.
    const bool mainSections = sections && m_workAreaLanes.subSections != this;

    if (chords || mainSections)
    {
        juce::PopupMenu byChords;
        byChords.addItem (copyChordsInSection, "Copy Chords in Section");
        byChords.addItem (pasteChordsToSection, "Paste Chords to Section", clipboardFilled (m_workAreaLanes.chords));
        byChords.addItem (copyChordsToAllSections, "Copy Chords in Section to All Named Sections");
        menu.addSubMenu ("Copy/Paste Chords by Section", byChords);
    }

    if (mainSections || notes)
    {
        juce::PopupMenu byNotes;
        byNotes.addItem (copyNotesInSection, "Copy Notes in Section");
        byNotes.addItem (pasteNotesToSection, "Paste Notes to Section", clipboardFilled (m_workAreaLanes.notes));
        byNotes.addItem (copyNotesToAllSections, "Copy Notes in Section to All Named Sections");
        menu.addSubMenu ("Copy/Paste Note Markers by Section", byNotes);
    }

    menu.addSeparator();
    menu.addItem (deleteAllResult, "Delete all markers", objects.size() >= 2);
    menu.addSeparator();
    menu.addItem (tidyResult, "Tidy selected markers", objects.size() >= 2);

    if (chords)
    {
        menu.addItem (simplifyChords, "Simplify Selected Chords");
        menu.addItem (simplifyChordsOptions, "Simplify Chords Options...");
    }
    else if (sections)
    {
        menu.addItem (zoomToFitSection, "Zoom to fit Section");
    }
    else if (notes)
    {
        menu.addItem (zoomToFitNotes, "Zoom to fit Notes", objects.size() >= 1);
    }

    auto* app = TheApp::getApp();
    // The lab export item appears only when the DevMode setting is above zero.
    if (app != nullptr && app->m_settings != nullptr && (int) app->m_settings->m_appSettings.getProperty ("DevMode", 0) > 0)
        menu.addItem (saveLabResult, "Save to lab file");

    return menu;
}

void MarkerTrack::showPopupMenu()
{
    // The menu is built and command states refreshed before showing it. forComponent hands the
    // callback a null lane if the lane was deleted while the menu was open.
    auto menu = buildPopupMenu();
    commandStatusChanged();
    const auto onResult = [] (int result, MarkerTrack* lane)
    {
        if (lane != nullptr)
            lane->popupMenuResult (result);
    };
    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (+onResult, this));
}

void MarkerTrack::popupMenuResult (int result)
{
    // t comes from getMouseDownTime. Label and zoom results are checked before the replace range,
    // then the marker-index ranges, then single results.
    const auto t = getMouseDownTime();
    const bool timeSignatures = getLaneKind() == LaneKind::timeSignatures;

    if (result >= addLabelBase && result < addLabelBase + 100)
    {
        addMarker (result - addLabelBase, -1, nullptr, t);
        return;
    }

    if (result == zoomToFitSection || result == zoomToFitNotes)
    {
        if (auto* workArea = WaveformWorkArea::forLane (*this))
            workArea->zoomToFitRange (result, t);
        return;
    }

    if (result >= replaceLabelBase && result < replaceLabelBase + 100)
    {
        // The scheme entry's text and colour go to every selected marker as one step, with
        // "<default>" keeping each marker's text.
        if (m_labelSet == nullptr)
            return;

        if (m_undoManager != nullptr)
            m_undoManager->setCurrentTransactionName ("Replace text");

        juce::String name, colour;
        MarkerLabelSet::GetEntryForMatching (m_labelSet->GetTree(), result - replaceLabelBase, name, colour);
        rebuildSelection();

        for (auto* marker : juce::Array<GenericMarker*> (m_selection))
            setMarkerTextAndColour (name, colour, *marker);

        if (m_undoManager != nullptr)
            m_undoManager->beginNewTransaction();
        return;
    }

    if (result >= insertCopyBase && result < insertCopyBase + 1000)
    {
        // Indices past the end of the lane are ignored, because the list may have changed since
        // the menu was built.
        if (result - insertCopyBase < objects.size())
            addMarker (-1, -1, objects.getUnchecked (result - insertCopyBase), t);
        return;
    }

    if (result >= replaceFromMarkerBase && result < replaceFromMarkerBase + 1000)
    {
        if (result - replaceFromMarkerBase >= objects.size())
            return;

        const auto* source = objects.getUnchecked (result - replaceFromMarkerBase);
        const auto text = source->markerText.get();
        const auto colour = source->markerColor.get().toString();

        if (m_undoManager != nullptr)
            m_undoManager->setCurrentTransactionName ("Replace text");

        rebuildSelection();
        for (auto* marker : juce::Array<GenericMarker*> (m_selection))
        {
            marker->state.setProperty (IDs::markerText, text, m_undoManager);
            marker->state.setProperty (IDs::markerColor, colour, m_undoManager);
        }

        if (m_undoManager != nullptr)
            m_undoManager->beginNewTransaction();
        return;
    }

    switch (result)
    {
        case addMarkerResult:
            addMarker (-1, -1, nullptr, t);
            break;

        case deleteResult:
        case deleteCommand:
            deleteSelectedMarkers();
            break;

        case editPropertiesResult:
        {
            std::vector<GenericMarker*> selection;
            getSelectedMarkers (selection);
            editMarkerInDialog (selection, 0);
            break;
        }

        case deleteAllResult:
            deleteAllMarkers();
            break;

        case copyResult:
        case copyCommand:
            if (! timeSignatures)
                copySelectedMarkers();
            break;

        case pasteResult:
        case pasteCommand:
            if (! timeSignatures)
                pasteMarkers ("Paste marker(s)", false, true, false, t, -1.0f);
            break;

        case tidyResult:
        {
            // Auto becomes the lane's default mode, and UseSetting becomes the "Bars" model's
            // current snapping.
            auto mode = m_snapping != nullptr ? (int) m_snapping->GetSnapping() : (int) SnappingValue::None;
            if (mode == (int) SnappingValue::Auto)
                mode = m_defaultSnapMode;
            if (mode == (int) SnappingValue::UseSetting)
                if (auto* app = TheApp::getApp())
                    mode = (int) app->m_models.Get<BeatsDataModel> ("Bars")->GetSnapping();
            tidyUpTimings (mode, true);
            break;
        }

        case saveLabResult:
            exportLabFile ({}, parent, getLaneKind() == LaneKind::chords);
            break;

        case cutCommand:
            if (! timeSignatures)
            {
                copySelectedMarkers();
                deleteSelectedMarkers();
            }
            break;

        default:
            break;
    }
}

//==============================================================================
juce::ApplicationCommandTarget* MarkerTrack::getNextCommandTarget()
{
    // Commands this lane does not handle go on to the nearest parent component that is a command
    // target.
    return findParentComponentOfClass<juce::ApplicationCommandTarget>();
}

void MarkerTrack::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // These are the five commands this lane offers to the command manager.
    commands.addArray ({ cutCommand, copyCommand, pasteCommand, deleteCommand, selectAllCommand });
}

void MarkerTrack::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const bool timeSignatures = getLaneKind() == LaneKind::timeSignatures;
    const bool current = m_currentMarker != nullptr;
    // A lane disabled while its analysis runs stays the command target: it must refuse the keys as it
    // refuses the mouse, and leave them to the targets behind it.
    const auto set = [this, &result] (const char* name, char key, bool enabled)
    {
        result.setInfo (name, name, "Editing", 0);
        result.addDefaultKeypress (key, juce::ModifierKeys::commandModifier);
        result.setActive (enabled && isEnabled());
    };

    switch (commandID)
    {
        // Each command gets a command-key shortcut. The time-signature lane refuses cut, copy and
        // paste.
        case deleteCommand:    set ("Delete", 'd', current); break;
        case cutCommand:       set ("Cut", 'x', ! timeSignatures && current); break;
        case copyCommand:      set ("Copy", 'c', ! timeSignatures && current); break;
        case pasteCommand:     set ("Paste", 'v', ! timeSignatures && m_clipboard.getNumChildren() > 0); break;
        case selectAllCommand: set ("Select All", 'a', ! objects.isEmpty()); break;
        default: break;
    }
}

bool MarkerTrack::perform (const InvocationInfo& info)
{
    // Section, chord and note results are only acknowledged here; returning true stops them going
    // further.
    switch (info.commandID)
    {
        case copyChordsInSection: case copyChordsToAllSections: case pasteChordsToSection:
        case copyNotesInSection: case copyNotesToAllSections: case pasteNotesToSection:
            return true; // menu results only: the section, chord and notes lanes act on them

        case deleteCommand:
            deleteSelectedMarkers();
            return true;

        case cutCommand:
            copySelectedMarkers();
            deleteSelectedMarkers();
            return true;

        case copyCommand:
            copySelectedMarkers();
            return true;

        case pasteCommand:
            // The keyboard pastes where the lane was last clicked, not at the playhead.
            pasteMarkers ("Paste marker(s)", false, true, false, getMouseDownTime(), -1.0f);
            return true;

        case selectAllCommand:
            for (auto* marker : objects)
            {
                marker->selected = true;
                marker->changed();
            }
            rebuildSelection();
            return true;

        default:
            return false;
    }
}

//==============================================================================
juce::String MarkerTrack::toLabChordLabel (const juce::String& text)
{
    // "N" passes through unchanged. The quality is rewritten: "m" becomes "min", "mm…" becomes
    // "minmaj…", "m" followed by a non-letter becomes "min…", and "6" becomes "maj6". A bass of
    // "1" is dropped.
    if (text == "N")
        return text;

    std::string root, quality, modifier, bass;
    std::vector<std::string> extensions;
    splitChordLabel (text.toStdString(), root, quality, modifier, bass, &extensions);

    if (quality == "m")
        quality = "min";
    else if (quality.rfind ("mm", 0) == 0)
        quality = "minmaj" + quality.substr (2);
    else if (quality.size() > 1 && quality[0] == 'm' && ! std::isalpha ((unsigned char) quality[1]))
        quality = "min" + quality.substr (1);
    else if (quality == "6")
        quality = "maj6";

    auto label = root;
    if (! quality.empty())
        label += ":" + quality;
    if (! bass.empty() && bass != "1")
        label += "/" + bass;

    return juce::String (label);
}

juce::String MarkerTrack::makeLabText (const juce::ValueTree& laneTree, bool chordLabels)
{
    // One line per marker: start, end, then the label. Example: "1.50000 3.25000 A". Markers whose
    // end is not after their start are skipped.
    juce::String text;

    for (const auto& child : laneTree)
    {
        const auto start = (float) (double) child[IDs::startTime];
        const auto end = (float) (double) child[IDs::endTime];
        if (! (start < end))
            continue;

        const auto label = child[IDs::markerText].toString();
        char times[64];
        std::snprintf (times, sizeof (times), "%.5f %.5f ", (double) start, (double) end);
        text << times << (chordLabels ? toLabChordLabel (label) : label) << "\n";
    }

    return text;
}

juce::Result MarkerTrack::writeLabFile (const juce::File& file, const juce::ValueTree& laneTree, bool chordLabels)
{
    // Writing goes to a temporary file that then replaces the target, so a failed write leaves any
    // existing file untouched. Line endings are plain "\n".
    juce::TemporaryFile temp (file);

    if (! temp.getFile().replaceWithText (makeLabText (laneTree, chordLabels), false, false, "\n"))
        return juce::Result::fail ("Could not write " + temp.getFile().getFullPathName());

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not replace " + file.getFullPathName());

    return juce::Result::ok();
}

bool MarkerTrack::saveLabFile (juce::File file, const juce::ValueTree& laneTree, bool chordLabels, PromptService& prompts)
{
    // The chooser has asked about the name it was given; a name that gains its extension here is asked about again.
    if (file.getFileExtension().isEmpty())
    {
        file = file.withFileExtension (".lab");

        if (file.exists()
            && ! prompts.confirm ("File already exists",
                                  "There's already a file called: " + file.getFullPathName() + "\n\n"
                                      + "Are you sure you want to overwrite it?",
                                  "Overwrite", "Cancel"))
            return false;
    }

    if (const auto result = writeLabFile (file, laneTree, chordLabels); result.failed())
    {
        prompts.ask ({ PromptService::Icon::warning, "Save to lab file",
                       "The label file could not be saved.\n\n" + result.getErrorMessage(), { "OK" } });
        return false;
    }

    // A successful path becomes the default start for the next export.
    lastLabExportPath = file.getFullPathName();
    return true;
}

void MarkerTrack::exportLabFile (const juce::String& fileName, juce::ValueTree laneTree, bool chordLabels)
{
    // The start path is the given name, else the tree's LabFilename property, else the last export
    // path. Relative paths are ignored.
    auto path = fileName;
    if (path.isEmpty())
        path = laneTree.getProperty ("LabFilename", lastLabExportPath).toString();

    const auto start = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    // The chooser is held in a member so it outlives this call while it runs asynchronously. The
    // SafePointer stops the callback if the lane has been deleted.
    m_fileChooser = std::make_unique<juce::FileChooser> ("Save to lab file", start, "*.lab");

    m_fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [lane = juce::Component::SafePointer<MarkerTrack> (this), laneTree, chordLabels] (const juce::FileChooser& chooser)
    {
        auto* app = TheApp::getApp();
        if (lane == nullptr || app == nullptr || chooser.getResult() == juce::File())
            return;

        saveLabFile (chooser.getResult(), laneTree, chordLabels, *app->m_alerts);
    });
}

//==============================================================================
std::unique_ptr<MarkerEditControl> MarkerTrack::CreateMarkerEditor (MarkerTrack& lane)
{
    // Default editor: a plain text editor with one line, previous/next buttons and a change-all
    // toggle, no Ok/Cancel, and this lane's scheme.
    return std::make_unique<MarkerEditControl> (lane, 1, true, false, true, m_labelSet, nullptr);
}

MarkerEditControl* MarkerTrack::getEditControl() const
{
    // Null unless an editor window is open and its content is a MarkerEditControl.
    return m_editorWindow != nullptr ? dynamic_cast<MarkerEditControl*> (m_editorWindow->getContentComponent()) : nullptr;
}

void MarkerTrack::editMarkerInDialog (const std::vector<GenericMarker*>& markers, int editFlags)
{
    // An open window is reused: brought to front and repointed at the markers.
    if (auto* control = getEditControl())
    {
        m_editorWindow->toFront (true);
        control->editMarkers (markers, editFlags);
        return;
    }

    auto control = CreateMarkerEditor (*this);
    control->editMarkers (markers, editFlags);

    // By default, finishing the edit destroys the window; a custom editor may set its own onDone.
    if (control->onDone == nullptr)
        control->onDone = [this] (bool) { m_editorWindow.reset(); };

    control->layout();
    // Layout runs again when the lane customised the control, so the preferred size reflects the
    // change.
    if (customiseMarkerEditor (*control))
        control->layout();

    const auto [w, h] = control->getPreferredSize();
    control->setSize (w, h);

    auto* raw = control.release();
    new EditMarkerDialogWindow (m_markerKindName, raw, m_editorWindow, w + 4, h + 28); // keeps itself in m_editorWindow
    m_editorWindow->setAlwaysOnTop (true);
    // The text starts selected, so typing replaces it.
    raw->getEditor().SelectAllText (true);
}

void MarkerTrack::closeMarkerEditorWindow()
{
    auto* control = getEditControl();
    // The isDone check keeps finish from running twice. Finishing as cancelled happens before the
    // window, and so the control, is destroyed.
    if (control == nullptr || control->isDone())
        return;

    control->finish (true);
    m_editorWindow.reset();
}

void MarkerTrack::revealMarker (GenericMarker* marker)
{
    // Nothing scrolls during playback, or when the start already lies within the first 90% of the
    // view. Example: a view of 10..30 with s = 35 and a playhead constant of 0.25 starts the view
    // at 30. It is pulled back so as not to pass the song end, and never below 0.
    if (marker == nullptr || m_viewArea == nullptr)
        return;

    if (auto* app = TheApp::getApp(); app != nullptr && app->m_transportModel.playState.get() == TransportModel::PlayState::Playing)
        return;

    const auto visible = m_viewArea->visibleRange.get();
    const auto a = visible.getStart(), V = visible.getLength();
    const auto s = (double) marker->startTime.get();

    if (s >= a && s <= a + 0.9 * V)
        return;

    auto start = s - (double) m_viewArea->playheadConstant.get() * V;
    const auto songEnd = m_viewArea->totalRange.get().getEnd();
    if (start + V > songEnd)
        start = songEnd - V;

    m_viewArea->SetVisibleStart (juce::jmax (0.0, start));
}

void MarkerTrack::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The work area may take the wheel for the main view; otherwise the base lane handles it.
    auto* workArea = WaveformWorkArea::forLane (*this);
    if (workArea == nullptr || ! workArea->forwardWheelToView (e, wheel))
        TrackBaseComponent::mouseWheelMove (e, wheel);
}

void MarkerTrack::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    // Pinch zoom is forwarded the same way as the wheel.
    auto* workArea = WaveformWorkArea::forLane (*this);
    if (workArea == nullptr || ! workArea->forwardMagnifyToView (e, scale))
        TrackBaseComponent::mouseMagnify (e, scale);
}
