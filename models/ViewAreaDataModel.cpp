/*
 * Holds the work area's view settings as cached values over a "WaveView" tree and turns scroll,
 * range and playhead requests into new visible ranges. Both setters pass the range through
 * moveInsideTotal and recompute m_zoomFactor, and scrolling and playhead following go through
 * SetVisibleStart. SetVisibleStart keeps m_visibleLength, while SetVisibleRange replaces it. Tree
 * property changes reach the listeners as typed values unless m_ignoreTreeChanges is set.
 */
#include "models/ViewAreaDataModel.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"

namespace
{
// The fraction of the view that one scroll command moves it by.
constexpr double scrollStep = 0.1;

// The transport, when the application has registered one; never null inside the application.
const TransportModel* findTransport()
{
    // Null when there is no application object.
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_models.Get<TransportModel> ("Transport") : nullptr;
}
} // namespace

ViewAreaDataModel::ViewAreaDataModel()
    : m_tree (IDs::WaveView)
{
    // Each cached value uses m_tree with no undo manager. The last argument applies while the
    // property is absent: jump scrolling between 10% and 90% of the view, and a continuous-scroll
    // playhead at the centre.
    totalRange.referTo (m_tree, IDs::totalRange, nullptr, {});
    visibleRange.referTo (m_tree, IDs::visibleRange, nullptr, {});
    autoScrollType.referTo (m_tree, IDs::autoScrollType, nullptr, AutoScrollType::Jump);
    zoomRefPoint.referTo (m_tree, IDs::zoomRefPoint, nullptr, ZoomRefPoint::ViewStart);
    jumpScrollZone.referTo (m_tree, IDs::jumpScrollZone, nullptr, { 0.1, 0.9 });
    playheadConstant.referTo (m_tree, IDs::playheadConstant, nullptr, 0.5f);
    mouseWheelAction.referTo (m_tree, IDs::mouseWheelAction, nullptr, MouseWheelAction::Zoom);
    m_tree.addListener (this);
}

ViewAreaDataModel::~ViewAreaDataModel()
{
    m_tree.removeListener (this);
}

//==============================================================================
void ViewAreaDataModel::SetVisibleStart (double start)
{
    // Uses the stored length, not the current range's. The comparison skips a tree write when the
    // view did not move.
    const auto range = moveInsideTotal ({ start, start + m_visibleLength });
    updateZoomFactor (m_visibleLength);

    if (range != visibleRange.get())
        visibleRange = range;
}

void ViewAreaDataModel::SetVisibleRange (juce::UndoManager* undoManager, juce::Range<double> range)
{
    const auto shown = moveInsideTotal (range);
    const auto length = shown.getLength();
    updateZoomFactor (length);

    if (shown == visibleRange.get())
        return;

    // Listeners hear the new length before the range is written to the tree.
    if (length != m_visibleLength)
    {
        m_visibleLength = length;
        m_listeners.call ([length] (Listener& l) { l.visibleLengthChanged (length); });
    }

    visibleRange.setValue (shown, undoManager);
}

void ViewAreaDataModel::FollowPlayhead (bool playing, double time)
{
    const auto view = visibleRange.get();
    const auto width = view.getLength();

    if (autoScrollType.get() == AutoScrollType::Continuous)
    {
        // Time 20, constant 0.5 and length 10 give start 15, so the view becomes 15..25.
        const auto start = time - playheadConstant.get() * m_visibleLength;

        if (time > start)
            SetVisibleStart (start);
    }
    else if (autoScrollType.get() == AutoScrollType::Jump)
    {
        // A loop that is wholly in view keeps the view still while playback goes round it.
        if (const auto* transport = findTransport(); transport != nullptr && transport->isLooping.get())
            if (const auto loop = transport->loopRegion.get();
                view.getStart() <= loop.getStart() && view.getEnd() >= loop.getEnd())
                return;

        // These are offsets from the view start: view 0..10 with zone 0.1..0.9 gives 1 and 9.
        const auto zoneStart = jumpScrollZone.get().getStart() * width;
        const auto zoneEnd = jumpScrollZone.get().getEnd() * width;

        if (playing)
        {
            // While playing only leaving the zone forwards, or the view, makes it jump.
            if (view.getStart() <= time && time <= view.getStart() + zoneEnd)
                return;

            // In that view, a playhead at 9.5 gives start 8.5, held back so the view does not pass
            // the total end.
            SetVisibleStart (juce::jmin (time - zoneStart, totalRange.get().getEnd() - width));
        }
        else
        {
            if (view.getStart() + zoneStart <= time && time <= view.getStart() + zoneEnd)
                return;

            // Time 0.5 gives start -0.5, which moveInsideTotal moves to 0. Time 12 gives start 3,
            // so the view becomes 3..13.
            SetVisibleStart (time < view.getStart() + zoneStart ? time - zoneStart : time - zoneEnd);
        }
    }
}

void ViewAreaDataModel::ScrollBack() { scrollBy (-scrollStep); }
void ViewAreaDataModel::ScrollForward() { scrollBy (scrollStep); }

void ViewAreaDataModel::scrollBy (double fractionOfView)
{
    // A missing transport counts as not playing.
    if (autoScrollType.get() == AutoScrollType::Continuous)
        if (const auto* transport = findTransport(); transport != nullptr && transport->playState.get() == TransportModel::PlayState::Playing)
            return;

    const auto view = visibleRange.get();
    // Steps by a fraction of the current range's length: view 10..30 moves forward to 12..32.
    SetVisibleStart (view.getStart() + fractionOfView * view.getLength());
}

//==============================================================================
void ViewAreaDataModel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Set while a song's values are copied in, so those writes reach no listener.
    if (m_ignoreTreeChanges)
        return;

    // The || chain stops at the first call that returns true.
    m_listeners.announceChange (property, IDs::totalRange, totalRange, &Listener::totalRangeChanged)
        || m_listeners.announceChange (property, IDs::visibleRange, visibleRange, &Listener::visibleRangeChanged)
        || m_listeners.announceChange (property, IDs::autoScrollType, autoScrollType, &Listener::autoScrollTypeChanged)
        || m_listeners.announceChange (property, IDs::zoomRefPoint, zoomRefPoint, &Listener::zoomRefPointChanged)
        || m_listeners.announceChange (property, IDs::jumpScrollZone, jumpScrollZone, &Listener::jumpScrollZoneChanged)
        || m_listeners.announceChange (property, IDs::playheadConstant, playheadConstant, &Listener::playheadConstantChanged)
        || m_listeners.announceChange (property, IDs::mouseWheelAction, mouseWheelAction, &Listener::mouseWheelActionChanged);
}

//==============================================================================
juce::Range<double> ViewAreaDataModel::moveInsideTotal (juce::Range<double> range) const
{
    // The range shifts without resizing. With total 0..10, range 8..12 becomes 6..10 and range
    // -2..3 becomes 0..5. The start is checked last, so a range longer than the total starts at 0.
    const auto totalEnd = totalRange.get().getEnd();

    if (range.getEnd() > totalEnd)
        range = range.movedToEndAt (totalEnd);

    if (range.getStart() < 0.0)
        range = range.movedToStartAt (0.0);

    return range;
}

void ViewAreaDataModel::updateZoomFactor (double visibleLength)
{
    // Before a song's audio arrives the total length is 0; the view then counts as unzoomed.
    const auto totalLength = totalRange.get().getLength();
    // Visible 5 of total 20 gives 0.25.
    m_zoomFactor = totalLength > 0.0 ? visibleLength / totalLength : 1.0;
}
