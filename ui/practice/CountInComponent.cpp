/*
 * Runs a count-in as a timer-driven state machine on an overlay that covers its parent.
 * StartCountIn empties the caller's slot, sets up a new overlay from the inputs, marks the
 * metronome as counting in and installs a click callback on the audio source. A short timer then
 * switches the metronome on at the count-in tempo. Each reported click advances the shown beat and
 * counts down the remaining clicks. After the last one the metronome goes off, and one click
 * period later its on state is restored, playback starts and the overlay leaves its parent. Space
 * or Escape jumps straight to that last step.
 */
#include "ui/practice/CountInComponent.h"

#include "audio/MetronomeAudioSource.h"
#include "document/MetronomeDataModel.h"
#include "models/TransportModel.h"
#include "ui/look/AppLookAndFeel.h"

namespace
{
// The first step runs 100 ms after the start; 33 ms gives about thirty repaints a second while
// counting.
constexpr int startDelayMs = 100;
constexpr int frameMs = 33;
constexpr int afterLastClickMs = 40;
const juce::Colour pastWholeBarsColour (0xff32cd32);
} // namespace

CountInComponent::CountInComponent (MetronomeDataModel& metronome, TransportModel& transport, MetronomeAudioSource* source)
    : m_transport (transport),
      m_metronome (metronome),
      m_source (source)
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
}

CountInComponent::Inputs CountInComponent::makeInputs (juce::Point<float> centre, int beatsPerBar, int bars, float bpm,
                                                      float speed, int clicksPerBeat, int resumeBeat)
{
    Inputs inputs;
    inputs.centre = centre;
    inputs.beatsPerBar = juce::jmax (1, beatsPerBar);
    inputs.bars = juce::jmax (1, bars);
    inputs.bpm = bpm;
    inputs.clicksPerBeat = juce::jmax (1, clicksPerBeat);
    // 120 bpm at speed 1 gives 0.5 s, and at speed 0.5 gives 1 s. With 2 clicks per beat the tick
    // period is then half of that. A tempo or speed of zero or below falls back to 0.5 s.
    inputs.beatPeriod = speed > 0.0f && bpm > 0.0f ? 60.0f / (speed * bpm) : 0.5f;
    inputs.tickPeriod = inputs.beatPeriod / (float) inputs.clicksPerBeat;
    // Resuming on beat 1 adds no beats, and resuming on beat 3 in 4/4 adds 2; values out of range
    // are clamped to 0 through beatsPerBar - 1. For 2 bars of 4/4, resuming on beat 3 with 1 click
    // per beat: 1 * (8 + 2) = 10 clicks.
    const auto beatsBefore = juce::jlimit (0, inputs.beatsPerBar - 1, resumeBeat - 1);
    inputs.totalTicks = inputs.clicksPerBeat * (inputs.bars * inputs.beatsPerBar + beatsBefore);
    return inputs;
}

CountInComponent& CountInComponent::StartCountIn (std::unique_ptr<CountInComponent>& slot, juce::Component& parent,
                                                  const Inputs& inputs, MetronomeDataModel& metronome,
                                                  TransportModel& transport, MetronomeAudioSource* source)
{
    // The older count-in goes first, so that its end does not undo what the newer one sets up.
    slot.reset();
    slot.reset (new CountInComponent (metronome, transport, source));
    auto& o = *slot;

    o.m_state = starting;
    o.m_shownNumber = 0;
    o.m_elapsedTicks = 0;
    o.m_remainingTicks = inputs.totalTicks;
    o.m_beatsPerBar = juce::jmax (1, inputs.beatsPerBar);
    o.m_bars = inputs.bars;
    o.m_bpm = inputs.bpm;
    o.m_beatPeriod = inputs.beatPeriod;
    o.m_tickPeriod = inputs.tickPeriod;
    o.m_clicksPerBeat = juce::jmax (1, inputs.clicksPerBeat);
    // The flag restored at a normal end also counts auto-on-with-play as on, so such a metronome
    // keeps clicking in playback. The plain enabled flag is what an early destruction puts back.
    o.m_metronomeWasOn = metronome.isEnabled() || metronome.isAutoOnPlay();
    o.m_enabledBefore = metronome.isEnabled();
    metronome.m_countInRunning = true;

    o.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (o);
    // A 200 by 120 box centred on the given point; the overlay covers the parent from its origin,
    // so the parent's coordinates serve unchanged.
    o.m_box = { inputs.centre.x - 100.0f, inputs.centre.y - 60.0f, 200.0f, 120.0f };

    if (source != nullptr)
    {
        // The callback holds a weak reference: a tick queued for an overlay that has gone reaches nobody.
        juce::Component::SafePointer<CountInComponent> weak (&o);
        // The overlay is also passed as the owner, the same pointer removeTickCallback later gives
        // to clearBeatCallback.
        source->setBeatCallback ([weak] (int tickIndex)
                                 {
                                     if (auto* target = weak.getComponent())
                                         target->onCountInTick (tickIndex);
                                 },
                                 &o);
    }

    // The first timer tick runs the starting step.
    o.startTimer (startDelayMs);
    return o;
}

CountInComponent::~CountInComponent()
{
    stopTimer();
    removeTickCallback();
    // Gone before its end (replaced, or the window closing): the metronome it switched on goes back.
    if (m_state >= counting && m_state < done)
        m_metronome.setEnabled (m_enabledBefore);
    m_metronome.m_countInRunning = false;
}

void CountInComponent::removeTickCallback()
{
    // Only our own: a newer count-in may have installed its callback already.
    if (m_source != nullptr)
        m_source->clearBeatCallback (this);
}

void CountInComponent::onCountInTick (int tickIndex)
{
    const auto remainingBefore = m_remainingTicks;
    m_remainingTicks = remainingBefore - 1;
    ++m_elapsedTicks;

    // The number advances only on the first click of a beat and wraps to 1 after beatsPerBar. With
    // 2 clicks per beat, indices 0 and 2 show 1 and 2.
    if (tickIndex % m_clicksPerBeat == 0)
        m_shownNumber = m_shownNumber < m_beatsPerBar ? m_shownNumber + 1 : 1;

    // Counting goes on while more clicks are due; the click that brings the count to 0 ends it.
    if (remainingBefore > 1)
        return;

    // Dropped at once, so clicks from the metronome, which is still running, no longer count.
    removeTickCallback();
    m_state = lastClickHeard;
    startTimer (afterLastClickMs);
}

void CountInComponent::timerCallback()
{
    switch (m_state)
    {
        case starting:
            grabKeyboardFocus();
            m_metronome.setTimeSigTop (m_beatsPerBar);
            if (m_metronome.getBpm() != m_bpm)
                m_metronome.m_bpm = m_bpm;
            // With the transport stopped the metronome clicks alone, at this tempo times the speed.
            m_metronome.setEnabled (true);
            m_state = counting;
            startTimer (frameMs);
            repaint();
            break;

        case counting:
            // While counting, only the box is repainted, clipped to the overlay.
            repaint (m_box.getSmallestIntegerContainer().getIntersection (getLocalBounds()));
            break;

        case lastClickHeard:
            m_metronome.setEnabled (false);
            // The end falls where the next click would have been.
            startTimer (juce::jmax (1, juce::roundToInt (m_tickPeriod * 1000.0f)));
            m_state = finishing;
            repaint();
            break;

        case finishing:
        {
            stopTimer();
            m_state = done;
            removeTickCallback();
            m_metronome.setEnabled (m_metronomeWasOn);
            m_transport.SetPlayState (TransportModel::PlayState::Playing);
            m_metronome.m_countInRunning = false;
            // The overlay leaves its parent but stays owned by the slot. Its state is now done, so
            // its destructor later does not restore the metronome a second time.
            if (auto* parent = getParentComponent())
                parent->removeChildComponent (this);
            break;
        }

        default:
            stopTimer();
            break;
    }
}

bool CountInComponent::keyPressed (const juce::KeyPress& key)
{
    // A key ends the count-in by going straight to finishing, skipping lastClickHeard; that step
    // then sets the metronome's on state directly. Every key is consumed while the overlay has
    // focus, and keys after the end do nothing.
    if (m_state != done && (key == juce::KeyPress::spaceKey || key == juce::KeyPress::escapeKey))
    {
        m_state = finishing;
        startTimer (1);
    }
    return true;
}

juce::Colour CountInComponent::getCountColour() const
{
    // Clicks past the whole bars are the beats before the resume point. For 1 bar of 4/4 resuming
    // on beat 3, clicks 5 and 6 show in green.
    if (m_elapsedTicks > m_beatsPerBar * m_bars * m_clicksPerBeat)
        return pastWholeBarsColour;
    return findColour (AppLookAndFeel::controlPrimaryColourId);
}

void CountInComponent::paint (juce::Graphics& g)
{
    // Nothing is drawn before the first timer step or after the end.
    if (m_state == notStarted || m_state == done)
        return;

    const auto inner = m_box.reduced (2.0f);
    g.setColour (findColour (AppLookAndFeel::onPrimaryColourId));
    g.fillRoundedRectangle (inner, 8.0f);

    const auto colour = getCountColour();
    g.setColour (colour);
    g.drawRoundedRectangle (inner, 8.0f, 4.0f);

    g.setFont (m_countFont);
    // Shows 1 before the first click, while the shown number is still 0.
    g.drawText (juce::String (juce::jmax (1, m_shownNumber)), m_box, juce::Justification::centred, false);
}
