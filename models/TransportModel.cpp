/*
 * Holds the open song's transport state as cached values bound to one tree, and turns each
 * property change into a call on the matching listener. The playhead and loop setters clamp to the
 * song. SetLoopRegionSnapped places the inner loop from a request, then the outer loop around it
 * with the old margins. It remembers the unsnapped requests in m_lastLoopRegion and
 * m_lastLoopInnerRegion, so later moves start from them. MoveLoopRegion works out a target range
 * for one step of a loop mode, hands it to SetLoopRegionSnapped, then pulls the playhead into the
 * loop. Device arrivals and losses drive the play state, and a loss is finished on the message
 * thread by applyDeviceLoss.
 */
#include "models/TransportModel.h"

#include "app/TheApp.h"
#include "audio/AudioDataModel.h"
#include "document/AppSettings.h"
#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/NotesDataModel.h"
#include "models/SectionsDataModel.h"
#include "models/TimeSignatureDataModel.h"

namespace
{
// A playhead this close to the end of the loop counts as having left it.
constexpr double loopEndTolerance = 0.00001;

// A loop placed at the end of the song keeps at least this much of it.
constexpr float minLoopAtSongEnd = 0.2f;
} // namespace

juce::String TransportModel::getLoopModeText (LoopMode mode)
{
    switch (mode)
    {
        case LoopMode::DontMove:     return "After Num Times, don't move the loop";
        case LoopMode::ByBeats:      return "After Num Times, move the loop region by a number of beats";
        case LoopMode::ToNoteMarker: return "After Num Times, move the loop region to the next Note marker";
        case LoopMode::ToSection:    return "After Num Times, move the loop region to the next section";
        case LoopMode::ByPercent:    return "After Num Times, move the loop region by a percent of the loop length";
        // ByBar falls through to the empty result, as does any value outside the enum.
        case LoopMode::ByBar:        break;
    }

    return {};
}

TransportModel::TransportModel()
    : m_tree (IDs::Transport)
{
    // Each value is bound with no undo manager, so plain assignments never enter undo history. The
    // last argument is what get() returns while the tree lacks the property.
    playheadTime.referTo (m_tree, IDs::playheadTime, nullptr, 0.0);
    playheadJumpedToTime.referTo (m_tree, IDs::playheadJumpedToTime, nullptr, 0.0);
    lastPlayheadStartTime.referTo (m_tree, IDs::lastPlayheadStartTime, nullptr, 0.0);
    selectedRange.referTo (m_tree, IDs::selectedRange, nullptr, {});
    playState.referTo (m_tree, IDs::playState, nullptr, PlayState::NoSource);
    loopRegion.referTo (m_tree, IDs::loopRegion, nullptr, {});
    loopInnerRegion.referTo (m_tree, IDs::loopInnerRegion, nullptr, {});
    isLooping.referTo (m_tree, IDs::isLooping, nullptr, false);
    LooperCurrentLoop.referTo (m_tree, IDs::LooperCurrentLoop, nullptr, 1);
    LooperNumRepeats.referTo (m_tree, IDs::LooperNumRepeats, nullptr, 0);
    loopMode.referTo (m_tree, IDs::loopMode, nullptr, LoopMode::DontMove);
    LooperBeatsToMove.referTo (m_tree, IDs::LooperBeatsToMove, nullptr, 8);
    LooperPercentOfLoop.referTo (m_tree, IDs::LooperPercentOfLoop, nullptr, 100);

    // The device's thread may make weak references to the model; the shared part of them must
    // exist before that, so that it is never created on two threads at once.
    [[maybe_unused]] const juce::WeakReference<TransportModel> primed (this);

    // Listening starts only after every value is bound, so valueTreePropertyChanged can read any
    // cached value it announces.
    m_tree.addListener (this);
}

TransportModel::~TransportModel()
{
    // Leaving the engine first means it cannot call OnAudioDeviceChanged on a model being
    // destroyed.
    UnregisterFromAudioEngine();
    m_tree.removeListener (this);
}

void TransportModel::RegisterWithAudioEngine (AudioEngine& engine)
{
    // The flag is never cleared, not even by UnregisterFromAudioEngine, so a model registers with
    // an engine at most once.
    if (m_registeredWithAudioEngine)
        return;

    m_registeredWithAudioEngine = true;
    m_audioEngine = &engine;
    engine.addListener (this);
    // Takes the engine's current device at once, so the play state reflects it without waiting for
    // a change. A null device takes the loss path.
    OnAudioDeviceChanged (engine.getDeviceManager().getCurrentAudioDevice());
}

void TransportModel::UnregisterFromAudioEngine()
{
    // A second call, or a call before registering, does nothing beyond clearing the already null
    // pointer.
    if (m_audioEngine != nullptr)
        m_audioEngine->removeListener (this);

    m_audioEngine = nullptr;
}

//==============================================================================
void TransportModel::SetPlayheadTime (bool setAsStartTime, double time)
{
    // While looping and playing, a time past the outer loop's end changes neither the playhead nor
    // the jump.
    if (isLooping.get() && playState.get() == PlayState::Playing && time > loopRegion.get().getEnd())
        return;

    // With no application the length is 0, as before a song is loaded.
    const auto length = getSongLength();
    const auto t = juce::jmax (time, 0.0);

    // Before a song is loaded its length is 0 and bounds nothing.
    playheadTime = length != 0.0 && t > length ? length : t;

    // The jump is announced even when it repeats the last one: clicking the same spot twice
    // must move the player back there twice.
    playheadJumpedToTime = t;
    // Assigning a value equal to the stored one sends no change message from the tree, so the
    // message is sent explicitly.
    m_tree.sendPropertyChangeMessage (IDs::playheadJumpedToTime);

    // The start time takes t, clamped at zero but not to the song length. With a length of 180 and
    // a time of 200, the playhead becomes 180 while t stays 200.
    if (setAsStartTime)
        lastPlayheadStartTime = t;
}

void TransportModel::SetPlayState (PlayState state)
{
    m_moveOnRelease = false;
    // Asking for Playing without a device still yields NoDevice.
    playState = hasAudioDevice() ? state : PlayState::NoDevice;
}

void TransportModel::SetLooping (bool shouldLoop)
{
    m_moveOnRelease = false;
    isLooping = shouldLoop;

    // Turning looping off never stops playback. Only switching it on over an empty inner loop
    // during playback stops it.
    if (shouldLoop && loopInnerRegion.get().isEmpty() && playState.get() == PlayState::Playing)
        stopForLackOfLoop();
}

void TransportModel::SetLoopRegion (juce::UndoManager* undoManager, float start, float end)
{
    // The remembered outer loop takes the clamped range here, not the raw start and end.
    loopRegion.setValue (clampToGrid ({ start, end }), undoManager);
    m_lastLoopRegion = loopRegion.get();
}

void TransportModel::SetLoopInnerRegion (juce::Range<float> region, juce::UndoManager* undoManager)
{
    m_moveOnRelease = false;
    loopInnerRegion.setValue (clampToGrid (region), undoManager);
    m_lastLoopInnerRegion = loopInnerRegion.get();

    // The test reads the region as asked, before clamping.
    if (region.isEmpty() && playState.get() == PlayState::Playing && isLooping.get())
        stopForLackOfLoop();
}

void TransportModel::SetLoopRegionSnapped (bool shouldSnap, float start, float end)
{
    m_moveOnRelease = false;
    const auto playhead = playheadTime.get();
    const auto oldOuter = m_lastLoopRegion;
    const auto oldInner = m_lastLoopInnerRegion;
    // A playhead within loopEndTolerance of the old end counts as outside. The old loop is the
    // remembered, unsnapped one.
    const auto playheadWasInside = oldOuter.getStart() <= playhead && playhead < oldOuter.getEnd()
                                   && oldOuter.getEnd() - playhead >= loopEndTolerance;

    // The inner loop where it was asked to be; an end of -1 keeps its length.
    const auto requestedEnd = end == -1.0f ? start - oldInner.getStart() + oldInner.getEnd() : end;
    // A request whose end precedes its start collapses to an empty range at the end: start 30 with
    // end 25 gives 25..25. As an example of keeping the length, an old inner loop of 10..14 with
    // start 20 and end -1 gives 20..24.
    const juce::Range<float> requested (juce::jmin (start, requestedEnd), requestedEnd);
    // Stored before placing, so snapping and clamping never feed into the next request.
    m_lastLoopInnerRegion = requested;

    const auto inner = placeInnerLoop (requested, shouldSnap);
    loopInnerRegion = inner;

    // The outer loop keeps the margins it had around the inner one, the end margin no smaller
    // than the start margin.
    const auto startMargin = oldOuter.getStart() - oldInner.getStart();
    // Example: an old outer loop of 8..18 around an inner one of 10..14 gives a start margin of -2
    // and an end margin of 4. A request of 20..24 is then remembered as 18..28.
    const auto endMargin = juce::jmax (oldOuter.getEnd() - oldInner.getEnd(), startMargin);
    m_lastLoopRegion = { requested.getStart() + startMargin,
                         juce::jmax (requested.getEnd() + endMargin, requested.getStart() + startMargin) };

    // Both margins are applied to the placed inner loop, not the request. If snapping moves the
    // inner loop to 20..24, the outer start is 18 and its end is 28, before placeOuterLoop clamps
    // and snaps them.
    const auto outer = placeOuterLoop (inner, inner.getStart() + startMargin,
                                       m_lastLoopRegion.getEnd() - requested.getEnd() + inner.getEnd(), shouldSnap);
    loopRegion = outer;

    // A playhead inside the old loop plays on into the new one.
    if (! (playheadWasInside && m_lastLoopRegion.getEnd() >= playhead))
        SetPlayheadTime (false, outer.getStart());

    // The play-from time moves to the outer start even when the playhead stays where it is.
    lastPlayheadStartTime = (double) outer.getStart();
}

juce::Range<float> TransportModel::placeInnerLoop (juce::Range<float> requested, bool shouldSnap) const
{
    const auto length = getGridLength();
    auto inner = requested;

    // movedToStartAt keeps the length, so a loop asked to start below zero slides to 0 intact.
    if (inner.getStart() < 0.0f)
        inner = inner.movedToStartAt (0.0f);
    else if (shouldSnap)
        inner = inner.movedToStartAt (snap (inner.getStart()));

    // A loop asked for at the very end keeps a little of the song, but never starts before it.
    if (length - minLoopAtSongEnd < inner.getStart())
        inner = inner.movedToStartAt (juce::jmax (length - minLoopAtSongEnd, 0.0f));

    // The end is clipped or snapped on its own, after the start has been placed.
    if (inner.getEnd() > length)
        inner.setEnd (length);
    else if (shouldSnap)
        inner.setEnd (snap (inner.getEnd()));

    return inner;
}

juce::Range<float> TransportModel::placeOuterLoop (juce::Range<float> inner, float start, float end, bool shouldSnap) const
{
    const auto length = getGridLength();

    if (start < 0.0f)
        start = 0.0f;
    else if (shouldSnap)
        start = snap (start);

    // The end is clipped after this, so the return's jmin also covers a start beyond the clipped
    // end.
    start = juce::jmin (start, end);

    if (end > length)
        end = length;
    else if (shouldSnap)
        end = snap (end);

    // Whatever the margins and the grid did, the outer loop holds the inner loop's start.
    return { juce::jmin (start, end, inner.getStart()), juce::jmax (end, inner.getStart()) };
}

void TransportModel::SetSpacebarPlaysFromLast (bool shouldPlayFromLast)
{
    m_spacebarPlaysFromLast = shouldPlayFromLast;

    // Persisted only when the application and its settings exist; the setting is written without
    // undo.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        app->m_settings->m_appSettings.setProperty (IDs::SpacebarPlaysFromLast, shouldPlayFromLast, nullptr);
}

void TransportModel::NotifyTransportTreeLoaded (juce::ValueTree songTransportTree)
{
    m_listeners.call ([&songTransportTree] (Listener& l) { l.transportTreeLoaded (songTransportTree); });
}

void TransportModel::NotifyLoopEndReached()
{
    m_listeners.call ([] (Listener& l) { l.onLoopEndReached(); });
}

//==============================================================================
void TransportModel::OnAudioDeviceChanged (juce::AudioIODevice* device)
{
    // Any device change, arrival or loss, cancels a pending move-on-release.
    m_moveOnRelease = false;

    if (device == nullptr)
    {
        // Possibly on the device's own thread: record the loss, leave the rest to the message thread.
        m_hasAudioDevice = false;
        // The weak reference turns to null once the model is destroyed, so a call still queued
        // then does nothing.
        juce::MessageManager::callAsync ([model = juce::WeakReference<TransportModel> (this)]
        {
            if (model != nullptr)
                model->applyDeviceLoss();
        });
        return;
    }

    // Read before the device flag is set, so a recovery can tell that the state was NoDevice.
    const auto previous = playState.get();
    m_hasAudioDevice = true;

    // With no source query, or one answering false, the state becomes NoSource. A device that
    // replaces another while Playing or Stopped leaves the state as it was.
    if (! (m_hasPlaybackSource && m_hasPlaybackSource()))
        playState = PlayState::NoSource;
    else if (previous == PlayState::NoDevice)
        playState = m_wasPlayingBeforeDeviceLoss ? PlayState::Playing : PlayState::Stopped;

    // Cleared so that a later recovery cannot replay an old loss.
    m_wasPlayingBeforeDeviceLoss = false;
}

void TransportModel::applyDeviceLoss()
{
    // A device that arrived since the loss was posted wins.
    if (hasAudioDevice())
        return;

    const auto previous = playState.get();

    // A second loss while already in NoDevice keeps the flag the first loss recorded, instead of
    // overwriting it with false.
    if (previous != PlayState::NoDevice)
        m_wasPlayingBeforeDeviceLoss = previous == PlayState::Playing;

    playState = PlayState::NoDevice;
}

void TransportModel::stopForLackOfLoop()
{
    playState = hasAudioDevice() ? PlayState::Stopped : PlayState::NoDevice;
}

//==============================================================================
void TransportModel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // While the flag is set, listeners hear no single property changes and a pending release
    // survives.
    if (m_ignoreTreeChanges)
        return;

    // Assigned directly, these change what a pending release would act on.
    if (property == IDs::playState || property == IDs::isLooping || property == IDs::loopInnerRegion)
        m_moveOnRelease = false;

    // The chain stops at the first call that returns true.
    m_listeners.announceChange (property, IDs::playheadTime, playheadTime, &Listener::playheadTimeChanged)
        || m_listeners.announceChange (property, IDs::playheadJumpedToTime, playheadJumpedToTime, &Listener::playheadJumped)
        || m_listeners.announceChange (property, IDs::lastPlayheadStartTime, lastPlayheadStartTime, &Listener::lastPlayheadStartTimeChanged)
        || m_listeners.announceChange (property, IDs::selectedRange, selectedRange, &Listener::selectedRangeChanged)
        || m_listeners.announceChange (property, IDs::playState, playState, &Listener::playStateChanged)
        || m_listeners.announceChange (property, IDs::loopRegion, loopRegion, &Listener::loopRegionChanged)
        || m_listeners.announceChange (property, IDs::loopInnerRegion, loopInnerRegion, &Listener::loopInnerRegionChanged)
        || m_listeners.announceChange (property, IDs::isLooping, isLooping, &Listener::loopingChanged)
        || m_listeners.announceChange (property, IDs::LooperCurrentLoop, LooperCurrentLoop, &Listener::looperCurrentLoopChanged)
        || m_listeners.announceChange (property, IDs::LooperNumRepeats, LooperNumRepeats, &Listener::looperNumRepeatsChanged)
        || m_listeners.announceChange (property, IDs::loopMode, loopMode, &Listener::loopModeChanged);

    // The looper's step sizes are read when the loop moves; nobody listens for them.
    if (property == IDs::LooperBeatsToMove)
        LooperBeatsToMove.forceUpdateOfCachedValue();
    else if (property == IDs::LooperPercentOfLoop)
        LooperPercentOfLoop.forceUpdateOfCachedValue();
}

//==============================================================================
double TransportModel::getSongLength() const
{
    auto* app = TheApp::getApp();
    // Reads the audio model's length, not the beat grid's; getGridLength is used for the loops.
    return app != nullptr ? app->m_models.Get<AudioDataModel> ("Audio")->audioLength.get() : 0.0;
}

float TransportModel::getGridLength() const
{
    // Without a beats model the grid length is 0, so clampToGrid turns any region into an empty
    // one at its start: 5..10 becomes 5..5.
    return m_beatsModel != nullptr ? (float) m_beatsModel->GetAudioLength() : 0.0f;
}

float TransportModel::snap (double time) const
{
    // Snaps by the user's snap setting. Without a beats model the time passes through unchanged.
    return m_beatsModel != nullptr ? m_beatsModel->Snap ((int) SnappingValue::UseSetting, time, 0.0) : (float) time;
}

juce::Range<float> TransportModel::clampToGrid (juce::Range<float> region) const
{
    const auto start = juce::jmax (region.getStart(), 0.0f);
    return { start, juce::jmax (juce::jmin (region.getEnd(), getGridLength()), start) };
}

//==============================================================================
// Loop moves.

namespace
{
/** The last entry lying no more than the tolerance after the time (the first when all do), walked back
    to the line of its bar. */
size_t barLineAtOrBefore (const BeatTimings& beats, double time)
{
    size_t index = 0;

    // Example: with entries at 0, 0.5, 1.0 (beats 1 to 3 of bar 1) and 1.5 (beat 1 of bar 2), a
    // time of 1.2 stops at index 2. The walk back then reaches index 0.
    for (size_t i = 0; i < beats.size() && static_cast<double> (beats[i].time) <= time + loopEndTolerance; ++i)
        index = i;

    // If no entry at or before the time has beat 1, the walk ends at index 0 whatever its beat,
    // and callers check for this.
    while (index > 0 && beats[index].beat != 1)
        --index;

    return index;
}

/** The first entry after the index with another bar number; the last entry when there is none. */
size_t nextBarLine (const BeatTimings& beats, size_t index)
{
    // Needs a non-empty list, as size() - 1 would wrap on an empty one. Callers check for
    // emptiness first.
    for (auto i = index + 1; i < beats.size(); ++i)
        if (beats[i].bar != beats[index].bar)
            return i;

    return beats.size() - 1;
}
} // namespace

bool TransportModel::MoveLoopRegion (bool forward, int type)
{
    m_moveOnRelease = false;
    const auto current = loopInnerRegion.get();
    const auto sign = forward ? 1.0f : -1.0f;
    const auto songLength = static_cast<float> (getSongLength());
    const auto beats = m_beatsModel != nullptr ? m_beatsModel->GetBeatTimings() : std::shared_ptr<const BeatTimings>();
    const auto shiftedBy = [&current] (float d)
    {
        return juce::Range<float> (current.getStart() + d, juce::jmax (current.getEnd() + d, current.getStart() + d));
    };
    // A target f before the start m gives an empty range at f.
    const auto fromTo = [] (float m, float f) { return f < m ? juce::Range<float> (f, f) : juce::Range<float> (m, f); };

    auto moved = current;
    bool shouldSnap = false;

    switch (type)
    {
        case static_cast<int> (LoopMode::DontMove):
        case static_cast<int> (LoopMode::ByPercent):
            // DontMove moves like ByPercent. Example: a loop of 10..14 at 50 percent forward
            // shifts by 2 to 12..16, then snaps.
            moved = shiftedBy (current.getLength() * 0.01f * (float) LooperPercentOfLoop.get() * sign);
            shouldSnap = true;
            break;

        case static_cast<int> (LoopMode::ByBeats):
        {
            float beatLength = 0.0f;

            if (beats != nullptr && ! beats->empty())
            {
                auto first = barLineAtOrBefore (*beats, current.getStart());
                // When the loop starts before the first bar line, the beat length is taken from
                // the next bar instead.
                if ((*beats)[first].beat != 1)
                    first = nextBarLine (*beats, first);

                const auto& bar = (*beats)[first];
                const auto& next = (*beats)[nextBarLine (*beats, first)];
                const auto* timeSigs = m_beatsModel->GetTimeSignatureDataModel();
                // Beats per bar are read at the middle of the bar, with 4 when there is no
                // time-signature model.
                const auto beatsPerBar = timeSigs != nullptr ? timeSigs->GetBeatsPerBarAt (bar.time + (next.time - bar.time) * 0.5) : 4;
                // Example: a bar from 8.0 to 10.0 with 4 beats gives 0.5, so 8 beats to move
                // shifts the loop by 4.0. When the bar's next line is the same last entry, the
                // length is 0.
                beatLength = beatsPerBar > 0 ? (next.time - bar.time) / (float) beatsPerBar : 0.0f;
            }

            if (beatLength == 0.0f)
            {
                stopForLackOfLoop();
                return false;
            }

            moved = shiftedBy ((float) LooperBeatsToMove.get() * beatLength * sign);
            break;
        }

        case static_cast<int> (LoopMode::ToNoteMarker):
        {
            auto* app = TheApp::getApp();
            auto* notes = app != nullptr ? app->m_models.Get<NotesDataModel> ("Markers") : nullptr;

            if (notes == nullptr || notes->GetTree().getNumChildren() == 0)
                break;

            const auto m = forward ? notes->GetNextMarkerTime (current.getStart()) : notes->GetPreviousMarkerTime (true, current.getStart());
            auto f = notes->GetNextMarkerTime (m);
            // A next marker equal to m or zero is taken as no later marker, and the loop then runs
            // to the song end.
            if (f == m || f == 0.0f)
                f = songLength;

            moved = fromTo (m, f);
            break;
        }

        case static_cast<int> (LoopMode::ToSection):
        {
            auto* app = TheApp::getApp();
            auto* sections = app != nullptr ? app->m_models.Get<SectionsDataModel> ("Sections") : nullptr;

            if (sections == nullptr || sections->m_sectionTimings.getNumChildren() == 0)
                break;

            const auto m = forward ? sections->GetNextSectionStart (current.getStart())
                                   : sections->GetSectionRangeAt (current.getStart()).getStart();
            // -1 is taken as no section to move to, which leaves the loop where it is.
            if (m == -1.0f)
                break;

            auto f = sections->GetNextSectionStart (m);
            if (f == m)
                f = songLength;

            moved = fromTo (m, f);
            break;
        }

        case static_cast<int> (LoopMode::ByBar):
        {
            float start = 0.0f;

            if (beats != nullptr && ! beats->empty())
            {
                if (forward)
                {
                    const auto first = barLineAtOrBefore (*beats, current.getStart());
                    // The loop start lies before the found entry only when it precedes the first
                    // entry. Example: with bar lines at 0, 2 and 4, a loop of 2.5..4.5 moves to
                    // 4..6. In the last bar it moves to the last entry.
                    start = current.getStart() < (*beats)[first].time ? (*beats)[first].time : (*beats)[nextBarLine (*beats, first)].time;
                }
                else
                {
                    start = BeatsDataModel::GetBarStartAt (beats->data(), beats->data() + beats->size(), current.getStart());
                }
            }

            // The length is kept. With no beats the loop moves to start at 0.
            moved = { start, juce::jmax (start + current.getLength(), start) };
            break;
        }

        default:
            break;
    }

    // An unchanged loop moves neither loop nor playhead. Only the pending release has been
    // cleared.
    if (moved == current)
        return false;

    SetLoopRegionSnapped (shouldSnap, moved.getStart(), moved.getEnd());

    const auto playhead = playheadTime.get();
    // The remembered, unclamped outer loop decides, with the same end tolerance; the playhead then
    // goes to the actual outer start.
    const auto inside = m_lastLoopRegion.getStart() <= playhead && playhead < m_lastLoopRegion.getEnd()
                        && m_lastLoopRegion.getEnd() - playhead >= loopEndTolerance;
    if (! inside)
        SetPlayheadTime (false, loopRegion.get().getStart());

    return true;
}
