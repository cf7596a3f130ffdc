/*
 * Runs the time-signature lane against two models: the signature tree it shows and the beats model
 * whose bar lines the signatures stand on. A new marker goes through initNewMarker,
 * insertMarkerSorted and markerAdded, which calls placeBarAtMarker to insert a bar line when none
 * is near and to renumber every marker's bar. A drag writes the live position and bar lines
 * without undo, because moveSelectedMarkers calls markerMoved at each step. endDrag then restores
 * the snapshot taken in dragStarted and replays the move as one TimeSignatureMoveAction. Undo and
 * redo reach newObjectAdded and objectRemoved, which put back or take away a signature's bar line.
 */
#include "ui/tracks/TimeSigMarkerTrack.h"

#include "app/TheApp.h"
#include "models/BeatsDataModel.h"
#include "models/MarkerLabelSet.h"
#include "models/MarkerLabelSets.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/TimeSigEditor.h"
#include "ui/tracks/TimeSigMarker.h"
#include "ui/tracks/TimeSignatureMoveAction.h"

#include <cmath>

namespace
{
constexpr double sameTime = 0.00001;   // starts this close are one start
constexpr double minDistance = 0.1;    // signatures keep this far apart, and from a bar line they do not stand on
constexpr int beatSnapMode = (int) SnappingValue::Beat;

// Asks the app's command manager to refresh command states; it does nothing when there is no app
// instance.
void tellCommandStatusChanged()
{
    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}
} // namespace

TimeSigMarkerTrack::TimeSigMarkerTrack (TimeSignatureDataModel& timeSigModel, BeatsDataModel& beatsModel,
                                        const juce::String& name, ViewAreaDataModel* viewArea)
    : MarkerTrack (timeSigModel.GetTree(), name, viewArea, &beatsModel, createTimeSigMarker,
                   AppLookAndFeel::timeSigLaneColourId, "Time Signature", false, "TimeSig", "TimeSig"),
      m_timeSigModel (&timeSigModel),
      m_beatsModel (&beatsModel)
{
    // The lane listens for replaced signature trees, and the destructor unregisters it.
    m_timeSigModel->addListener (this);
    clearSelection();
    setDefaultSnapMode (beatSnapMode);

    if (auto* app = TheApp::getApp())
        setLabelSet (app->m_labelSets.m_timeSigSet);
}

TimeSigMarkerTrack::~TimeSigMarkerTrack()
{
    // The open editor holds a reference to this lane, so it is closed before anything else is torn
    // down.
    closeMarkerEditorWindow();
    m_timeSigModel->removeListener (this);
}

std::unique_ptr<GenericMarker> TimeSigMarkerTrack::createTimeSigMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<TimeSigMarker> (tree, &lane);
}

//==============================================================================
int TimeSigMarkerTrack::barStartAtOrBefore (const BeatTimings& beats, double t)
{
    // An empty list has no bar, so the result is -1.
    if (beats.empty())
        return -1;

    // i ends as the count of entries at or before t, where a line at most 1e-5 s after t counts as
    // reached. With beats at 0.0, 0.5, 1.0, 1.5 (bar 1) and 2.0 (bar 2, beat 1): t = 1.2 stops at
    // i = 3 and the walk back goes from index 2 to 0; t = 1.999995 gives i = 5 and returns 4.
    int i = 0;
    const auto count = (int) beats.size();

    while (i < count && (double) beats[(size_t) i].time - t <= sameTime)
        ++i;

    // A t before the first entry clamps to index 0, which is returned whether or not that entry
    // starts a bar.
    i = juce::jmax (0, i - 1);

    while (i > 0 && beats[(size_t) i].beat != 1)
        --i;

    return i;
}

int TimeSigMarkerTrack::nearestBarStart (const BeatTimings& beats, double t)
{
    const auto q = barStartAtOrBefore (beats, t);

    if (q < 0)
        return q;

    // next becomes the first entry of the following bar. When q's bar is the last, next clamps to
    // the final entry, which need not start a bar.
    auto next = q + 1;
    while (next < (int) beats.size() && beats[(size_t) next].bar == beats[(size_t) q].bar)
        ++next;
    next = juce::jmin (next, (int) beats.size() - 1);

    // With bar starts at 0.0 and 2.0, t = 0.8 is 0.8 before and 1.2 after, so q is returned.
    const auto before = std::abs (t - (double) beats[(size_t) q].time);
    const auto after = std::abs ((double) beats[(size_t) next].time - t);
    return after <= before ? next : q;
}

double TimeSigMarkerTrack::earliestStart (const GenericMarker* marker) const
{
    const auto beats = m_beatsModel->GetBeatTimings();
    const auto& list = *beats;

    // The bar-1 signature gets its own bounds. Negative results lie below zero, so any start at or
    // after time zero passes them.
    if (marker != nullptr && (int) marker->state[IDs::barNumber] == 1)
    {
        if (list.empty())
            return 0.2;
        // With a bar-0 entry first, the bar-1 signature must start 0.2 s after it: a first entry
        // at 1.0 allows starts from 1.2.
        return list[0].bar == 0 ? (double) list[0].time + 0.2 : -0.8;
    }

    if (list.empty())
        return 0.0;
    if (list.size() == 1)
        return list[0].bar == 0 ? (double) list[0].time : -1.0;
    // Other signatures may not start before the second entry when that entry belongs to bar 1;
    // otherwise the bound is -1.
    return list[1].bar == 1 ? (double) list[1].time : -1.0;
}

int TimeSigMarkerTrack::barNumberAtOrBefore (double t) const
{
    const auto beats = m_beatsModel->GetBeatTimings();
    const auto q = barStartAtOrBefore (*beats, t);
    // With no entries the bar number is 0.
    return q < 0 ? 0 : (*beats)[(size_t) q].bar;
}

bool TimeSigMarkerTrack::isPerformingUndoRedo() const
{
    return getUndoManager() != nullptr && getUndoManager()->isPerformingUndoRedo();
}

void TimeSigMarkerTrack::placeBarAtMarker (juce::ValueTree marker)
{
    // Without beats there is no bar line to place or to count: the bar numbers stay as they are.
    if (m_beatsModel->HasBeats())
    {
        const auto t = (double) marker[IDs::startTime];
        const auto beats = m_beatsModel->GetBeatTimings();
        // The start is compared with the nearer surrounding bar start. With lines at 2.0 and 4.0,
        // t = 2.05 is 0.05 from 2.0, under 0.1, so nothing is inserted and addedBar is false; t =
        // 3.0 inserts a line.
        const auto e = (double) (*beats)[(size_t) nearestBarStart (*beats, t)].time;
        const bool insert = std::abs (e - t) >= minDistance;

        if (insert)
            m_beatsModel->InsertBarAt (false, (float) t);
        marker.setProperty (IDs::addedBar, insert, nullptr);

        // Every marker is renumbered from the current bar grid, which the insert may have changed.
        for (auto child : getMarkersTree())
            child.setProperty (IDs::barNumber, barNumberAtOrBefore ((double) child[IDs::startTime]), nullptr);
    }

    // The model is notified whether or not beats exist.
    m_timeSigModel->NotifyChanged();
}

//==============================================================================
void TimeSigMarkerTrack::mouseDown (const juce::MouseEvent& e)
{
    const bool left = e.mods.isLeftButtonDown() && isEnabled();

    if (left)
    {
        // Signatures stand on bar lines: a drag snaps to a close one, whatever the song's setting.
        m_savedSnapMode = (int) m_beatsModel->GetSnapping();
        m_beatsModel->SetSnapping (SnappingValue::BarIfClose, nullptr);
        // m_pressed ties the saved snap mode to its restore in mouseUp, so only a left press that
        // changed the mode restores it.
        m_pressed = true;
    }

    MarkerTrack::mouseDown (e);

    if (auto* marker = getDragMarker(); left && marker != nullptr)
    {
        // Ctrl leaves the old bar line where it is; otherwise the line goes along with the signature.
        m_addedBarAtPress = marker->state[IDs::addedBar];
        m_dragMovesBar = ! e.mods.isCtrlDown();
        // addedBar is overwritten for the drag so that markerMoved, called at each step, deletes
        // the old line only when it should follow. The value at press is kept for mouseUp, and it
        // may be void when the property was absent.
        marker->state.setProperty (IDs::addedBar, m_dragMovesBar, nullptr);
    }
}

void TimeSigMarkerTrack::mouseUp (const juce::MouseEvent& e)
{
    // A click without a drag must not change what the signature remembers of its bar line; a drag
    // puts the marker back itself before recording the move.
    if (auto* marker = getDragMarker())
    {
        // A void value at press means the property was absent, so it is removed rather than set.
        if (m_addedBarAtPress.isVoid())
            marker->state.removeProperty (IDs::addedBar, nullptr);
        else
            marker->state.setProperty (IDs::addedBar, m_addedBarAtPress, nullptr);
    }

    MarkerTrack::mouseUp (e);

    if (m_pressed)
    {
        m_beatsModel->SetSnapping ((SnappingValue) m_savedSnapMode, nullptr);
        m_pressed = false;
    }
}

void TimeSigMarkerTrack::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    // Presses are ignored when the lane is disabled, on a popup-menu click without Alt, or when
    // isIgnoredPress rejects the modifiers.
    if (! isEnabled() || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    setMouseDownPos (e.getPosition());
    const auto hit = findMarkerAt (e.getPosition());

    // A double click on a marker edits the selection, or the hit marker alone when nothing is
    // selected, instead of adding one.
    if (hit.marker != nullptr && hit.zone >= MarkerHit::startEdge)
    {
        std::vector<GenericMarker*> markers;
        getSelectedMarkers (markers);
        if (markers.empty())
            markers.push_back (hit.marker);

        editMarkerInDialog (markers, 0);
        return;
    }

    auto t = xToTime (e.x);
    const auto mode = (int) m_beatsModel->GetSnapping();

    // Only Auto and UseSetting snap here; addMarker then snaps the time again with the lane's
    // default mode.
    if (mode == (int) SnappingValue::Auto || mode == (int) SnappingValue::UseSetting)
        t = m_beatsModel->Snap (getDefaultSnapMode(), t, getSnapTolerance());

    addMarker (-1, -1, nullptr, (float) t);
}

//==============================================================================
void TimeSigMarkerTrack::insertMarkerSorted (juce::ValueTree tree)
{
    // Every inserted tree starts with addedBar false; placeBarAtMarker sets the flag once the bar
    // line has been checked.
    tree.setProperty (IDs::addedBar, false, nullptr);
    MarkerTrack::insertMarkerSorted (tree);
}

void TimeSigMarkerTrack::deleteAllMarkers()
{
    MarkerTrack::deleteAllMarkers();
    invalidateLayout (true, true);
}

void TimeSigMarkerTrack::newObjectAdded (GenericMarker* marker)
{
    MarkerTrack::newObjectAdded (marker);

    // A marker added through addMarker gets its bar line from markerAdded; this method handles
    // only undo and redo.
    if (! isPerformingUndoRedo())
        return;

    // A signature that an undo or redo brings back gets its bar line back.
    if (const auto beats = m_beatsModel->GetBeatTimings(); ! beats->empty())
    {
        const auto t = (double) marker->state[IDs::startTime];
        // The tolerance here is 1e-5 s, not 0.1 s: a line is put back unless one stands at the
        // very start.
        if (std::abs ((double) (*beats)[(size_t) nearestBarStart (*beats, t)].time - t) >= sameTime)
            m_beatsModel->InsertBarAt (false, (float) t);
    }

    m_timeSigModel->NotifyChanged();
}

void TimeSigMarkerTrack::objectRemoved (GenericMarker* marker)
{
    MarkerTrack::objectRemoved (marker);
    invalidateLayout (true, true);
    repaint();

    // An undo or redo that takes a signature away takes its bar line too.
    if (isPerformingUndoRedo())
        canDeleteMarker (marker);
}

std::unique_ptr<MarkerEditControl> TimeSigMarkerTrack::CreateMarkerEditor (MarkerTrack& lane)
{
    return std::make_unique<MarkerEditControl> (lane, 1, false, true, false, getLabelSet(),
                                                std::make_unique<TimeSigEditor> (getLabelSet(), *this));
}

void TimeSigMarkerTrack::initNewMarker (juce::ValueTree& tree, float seconds)
{
    MarkerTrack::initNewMarker (tree, seconds);

    // The text copies the signature the model reports at that time.
    const auto signature = m_timeSigModel->GetTimeSignatureAt (seconds);
    tree.setProperty (IDs::markerText, TimeSignatureDataModel::FormatTimeSignature (signature.numerator, signature.denominator),
                      nullptr);

    // Without beats barNumber is left unset.
    if (m_beatsModel->HasBeats())
        tree.setProperty (IDs::barNumber, barNumberAtOrBefore (seconds), nullptr);
}

GenericMarker* TimeSigMarkerTrack::addMarker (int labelIndex, int, GenericMarker* source, float time)
{
    // The raw time is checked first and the snapped time again below; if either check fails,
    // nothing is added and null is returned.
    if (! canPlaceMarker (nullptr, time))
        return nullptr;

    const auto t = m_beatsModel->Snap (getDefaultSnapMode(), time, getSnapTolerance());

    // The snapped place must be allowed too, or two signatures could end up on one bar line.
    if (! canPlaceMarker (nullptr, t))
        return nullptr;

    juce::ValueTree tree (IDs::Marker);
    initNewMarker (tree, t);

    if (source != nullptr)
    {
        // copyPropertiesFrom replaces every property, so the source's own properties win over
        // initNewMarker's values. The start and end are written afterwards.
        tree.copyPropertiesFrom (source->state, nullptr);
    }
    else if (const auto& labels = getLabelSet(); labelIndex >= 0 && labels != nullptr)
    {
        if (const auto entry = labels->GetTree().getChild (labelIndex); entry.isValid())
        {
            // A default label sets only the colour; the text stays the signature set by
            // initNewMarker.
            if (! MarkerLabelSet::IsDefaultLabel (entry[IDs::name].toString().trim()))
                tree.setProperty (IDs::markerText, entry[IDs::name].toString().trim(), nullptr);
            tree.setProperty (IDs::markerColor, entry[IDs::color].toString(), nullptr);
        }
    }

    tree.setProperty (IDs::startTime, (double) t, nullptr);
    // The end lies 30 pixels' worth of time after the start, at the current zoom.
    tree.setProperty (IDs::endTime, (double) t + widthToDuration (30), nullptr);

    // The transaction stays open: the editor either adds the signature in it or undoes it.
    if (auto* um = getUndoManager())
        um->beginNewTransaction ("add " + getLaneName() + " marker");

    insertMarkerSorted (tree);
    closeGaps (getUndoManager());

    auto* result = findMarkerAtTime (t);
    // markerAdded places the bar line and renumbers the bars before the editor opens.
    if (result != nullptr)
        markerAdded (result, source == nullptr);

    clearSelection();
    selectMarker (result);
    tellCommandStatusChanged();

    // The editor opens only when the new marker is the sole selection.
    if (result != nullptr && getSelection().size() == 1)
        editMarkerInDialog ({ result }, 128);

    return result;
}

bool TimeSigMarkerTrack::canPlaceMarker (GenericMarker* marker, float seconds)
{
    const auto t = (double) seconds;

    if (t < earliestStart (marker))
        return false;

    // Any other marker within 0.1 s blocks the place. The marker itself is skipped, so its own
    // start does not block a drag. With a signature at 4.0, a new one at 4.05 is refused and one
    // at 4.2 is allowed.
    for (int i = 0; i < getNumMarkers(); ++i)
        if (auto& other = getMarker (i); &other != marker && std::abs ((double) other.state[IDs::startTime] - t) < minDistance)
            return false;

    return true;
}

bool TimeSigMarkerTrack::canDeleteMarker (GenericMarker* marker)
{
    auto tree = getMarkersTree();

    // A null marker, and the first signature in the tree, are never deleted.
    if (marker == nullptr || tree.getChild (0) == marker->state)
        return false;

    if (const auto beats = m_beatsModel->GetBeatTimings(); (bool) marker->state[IDs::addedBar] && ! beats->empty())
    {
        const auto t = (double) marker->state[IDs::startTime];
        const auto e = nearestBarStart (*beats, t);
        // Only a line within 1e-5 s of the marker's start is deleted, so a nearest bar line that
        // stands elsewhere stays.
        if (std::abs ((double) (*beats)[(size_t) e].time - t) < sameTime)
            m_beatsModel->DeleteBeat (e);
    }

    m_timeSigModel->NotifyChanged();

    // A song always keeps one signature.
    if (tree.getNumChildren() == 0)
        tree.addChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 },
                                                       { IDs::markerText, "4" },
                                                       { IDs::barNumber, 0 },
                                                       { IDs::addedBar, false } }),
                       0, nullptr);

    return true;
}

void TimeSigMarkerTrack::markerAdded (GenericMarker* marker, bool)
{
    if (marker != nullptr)
        placeBarAtMarker (marker->state);
}

void TimeSigMarkerTrack::markerMoved (juce::ValueTree marker, juce::UndoManager*, float oldStart, float newStart)
{
    // An unchanged start leaves bar lines and bar numbers untouched.
    if (oldStart == newStart)
        return;

    auto c = (double) newStart;

    if (const auto beats = m_beatsModel->GetBeatTimings(); ! beats->empty())
    {
        // q is the bar line at or before the old start, which is the line this signature stood on.
        const auto q = barStartAtOrBefore (*beats, oldStart);
        const auto& qEntry = (*beats)[(size_t) q];

        // A signature on bar 1 is held at that bar's line. With bar 1's line at 0.5, a move to 0.2
        // gives 0.5.
        if (qEntry.bar == 1 && c < (double) qEntry.time)
        {
            c = qEntry.time;
        }
        else
        {
            // Any other move is capped at the last bar line at or before the audio's end.
            const auto last = barStartAtOrBefore (*beats, m_beatsModel->GetAudioLength());
            c = juce::jmin (c, (double) (*beats)[(size_t) last].time);
        }

        // The bar line this signature brought with it goes.
        if ((bool) marker[IDs::addedBar])
            m_beatsModel->DeleteBeat (q);
    }

    // startTime is written, with no undo manager, only when the clamp changed it.
    if ((double) marker[IDs::startTime] != c)
        marker.setProperty (IDs::startTime, c, nullptr);

    placeBarAtMarker (marker);
}

void TimeSigMarkerTrack::dragStarted (GenericMarker* marker, float, float)
{
    // The beats snapshot and the property copy let endDrag reverse every live change the drag
    // makes before the move is recorded.
    m_dragBeats = m_beatsModel->GetBeatTimings();
    m_dragState = juce::ValueTree (IDs::TimeSigs);
    m_dragState.copyPropertiesFrom (marker->state, nullptr);
    m_dragIndex = getMarkersTree().indexOf (marker->state);
}

//==============================================================================
void TimeSigMarkerTrack::moveSelectedMarkers (juce::Point<float> position, juce::ModifierKeys mods)
{
    auto* marker = getDragMarker();

    if (marker == nullptr)
        return;

    const auto dragTimes = getDragStartTimes();
    // The new start is the drag's start time plus the distance the mouse has travelled, converted
    // to time.
    auto a = xToTime ((int) position.x) - xToTime (getMouseDownPos().x) + dragTimes.getStart();

    // Shift or the None mode skips snapping. Auto snaps with the lane's default mode, and any
    // other mode snaps with itself.
    if (const auto mode = (int) m_beatsModel->GetSnapping(); mode != (int) SnappingValue::None && ! mods.isShiftDown())
        a = m_beatsModel->Snap (mode == (int) SnappingValue::Auto ? getDefaultSnapMode() : mode, a, getSnapTolerance());

    // The start never goes below 0 or earliestStart, and the end keeps the drag's length.
    const auto d = juce::jmax (a, 0.0, earliestStart (marker));
    const auto end = juce::jmax (d + dragTimes.getLength(), d);
    const auto previous = (float) (double) marker->state[IDs::startTime];

    // Written without undo: the release records the whole drag as one move.
    setMarkerTimes (*marker, nullptr, (float) d, (float) end);
    // markerMoved runs at each step so the bar lines follow the pointer. A refused place is only
    // shown in red; the marker still moves.
    markerMoved (marker->state, nullptr, previous, (float) d);

    marker->drawState = canPlaceMarker (marker, (float) d) ? GenericMarker::beingMoved : GenericMarker::moveRefused;
    invalidateLayout (true, false);
    repaint();
}

void TimeSigMarkerTrack::endDrag()
{
    if (auto* marker = getDragMarker())
    {
        auto* um = getUndoManager();
        const auto a = (float) (double) marker->state[IDs::startTime];
        // The check uses the final dragged start and must run before the restore below.
        const bool allowed = canPlaceMarker (marker, a);

        // Back to the drag's start, without undo: the drag wrote nothing to the undo history, so a
        // refused drop has nothing to undo and only this restore to do.
        marker->state.copyPropertiesFrom (m_dragState, nullptr);
        auto tree = getMarkersTree();
        // If the marker's index in the tree has changed, it goes back to its index from
        // dragStarted, clamped to the tree's size.
        if (const auto at = tree.indexOf (marker->state); at >= 0 && m_dragIndex >= 0 && at != m_dragIndex)
            tree.moveChild (at, juce::jmin (m_dragIndex, tree.getNumChildren() - 1), nullptr);
        // The beats go back to the snapshot taken in dragStarted.
        if (m_dragBeats != nullptr)
            m_beatsModel->SetBeatTimingsAsIs (BeatsDataModel::CopyBeatTimings (*m_dragBeats), false, nullptr, false);

        if (allowed)
        {
            // The action moves the marker from the drag's start time to the dropped start, and
            // carries whether the old line goes with it.
            auto action = std::make_unique<TimeSignatureMoveAction> (m_beatsModel, m_timeSigModel, this,
                                                                      getDragStartTimes().getStart(), a, m_dragMovesBar);
            if (um != nullptr)
            {
                // A fresh transaction keeps the move apart from earlier edits; it is named only if
                // perform succeeds.
                um->beginNewTransaction();
                if (um->perform (action.release()))
                    um->setCurrentTransactionName ("Time Signature Move");
            }
            else
            {
                // Without an undo manager the move still happens; it just cannot be undone.
                action->perform();
            }
        }

        marker->drawState = GenericMarker::normal;
        clearDragMarker();

        // Another new transaction closes the move, so the next edit does not join it.
        if (um != nullptr)
            um->beginNewTransaction();
    }

    m_dragBeats.reset();
    m_dragIndex = -1;
    invalidateLayout (true, false);
    repaint();
    m_timeSigModel->NotifyChanged();
    tellCommandStatusChanged();
}

void TimeSigMarkerTrack::timeSignaturesChanged (const juce::ValueTree& timeSigsTree, juce::UndoManager* undoManager)
{
    // A passed undo manager is preferred; otherwise the lane's own is used.
    setMarkerTree (timeSigsTree, undoManager != nullptr ? undoManager : getUndoManager());
}
