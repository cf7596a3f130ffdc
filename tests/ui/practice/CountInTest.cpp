#include "ui/practice/CountInComponent.h"

#include "audio/MetronomeAudioSource.h"
#include "document/MetronomeDataModel.h"
#include "models/Identifiers.h"
#include "models/TransportModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/practice/CountInOptionsPopup.h"

#include "support/StandInDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::StandInDevice;
using PlayState = TransportModel::PlayState;

// Members are declared with the look-and-feel first, so it is destroyed last, after every
// component that may still point at it.
struct CountIn : ::testing::Test
{
    void SetUp() override
    {
        // The query always reports a playback source, so the count-in can move the transport from
        // Stopped to Playing.
        transport.SetPlaybackSourceQuery ([] { return true; });
        transport.OnAudioDeviceChanged (&device);
        transport.playState = PlayState::Stopped;
        metronome.LoadSettings (settings);
        metronome.SetModels (&transport, nullptr, nullptr);
        parent.setLookAndFeel (&lnf);
        parent.setSize (400, 300);
    }

    void TearDown() override
    {
        // The overlay goes before the parent's look-and-feel is cleared, so it is never left
        // drawing with a dangling look-and-feel.
        overlay.reset();
        parent.setLookAndFeel (nullptr);
    }

    /** A count-in of whole bars in 4/4 at 120 bpm, resuming on the given beat. */
    void start (int bars, int resumeBeat, int clicksPerBeat, MetronomeAudioSource* source = nullptr)
    {
        // Whole bars of 4/4 at 120 bpm and speed 1.0 give a 0.5 s beat; with two clicks per beat
        // each tick lasts 0.25 s.
        const auto inputs = CountInComponent::makeInputs ({ 200.0f, 150.0f }, 4, bars, 120.0f, 1.0f, clicksPerBeat, resumeBeat);
        CountInComponent::StartCountIn (overlay, parent, inputs, metronome, transport, source);
    }

    AppLookAndFeel lnf;
    StandInDevice device;
    juce::ValueTree settings { "AppSettings" };
    TransportModel transport;
    MetronomeDataModel metronome;
    juce::Component parent;
    std::unique_ptr<CountInComponent> overlay;
};
} // namespace

TEST_F (CountIn, ClicksCountTheBeatsAndPlaybackStartsWhereTheNextClickWouldBe)
{
    struct Case
    {
        int resumeBeat, clicksPerBeat;
        // The three vectors are parallel and hold one entry per click: the beat index sent to the
        // overlay, the number it must show, and whether its colour is lime.
        std::vector<int> indices, shown, limeFrom; // limeFrom: 1 where the outline is lime after that click
    };
    // With resumeBeat 3 a bar of four clicks is followed by two more, for beats 1 and 2 of the bar
    // playback resumes in, and only those two show lime. With two clicks per beat each number is
    // shown for two clicks.
    const Case cases[] = {
        { 1, 1, { 0, 1, 2, 3 }, { 1, 2, 3, 4 }, { 0, 0, 0, 0 } },
        { 3, 1, { 0, 1, 2, 3, 0, 1 }, { 1, 2, 3, 4, 1, 2 }, { 0, 0, 0, 0, 1, 1 } },
        { 1, 2, { 0, 1, 2, 3, 4, 5, 6, 7 }, { 1, 1, 2, 2, 3, 3, 4, 4 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (auto& c : cases)
    {
        const auto where = "beat " + juce::String (c.resumeBeat) + " clicks " + juce::String (c.clicksPerBeat);
        transport.playState = PlayState::Stopped;
        start (1, c.resumeBeat, c.clicksPerBeat);
        EXPECT_TRUE (metronome.m_countInRunning) << where;
        EXPECT_EQ (overlay->getBounds(), parent.getLocalBounds()) << where;
        // The expected box is centred in the 400x300 parent: (400 - 200) / 2 = 100 and (300 - 120)
        // / 2 = 90.
        EXPECT_EQ (overlay->getBox(), juce::Rectangle<float> (100.0f, 90.0f, 200.0f, 120.0f)) << where;

        // The first timer call moves the overlay into counting and switches the metronome on at
        // the count-in tempo.
        overlay->timerCallback();
        EXPECT_EQ (overlay->getState(), CountInComponent::counting) << where;
        EXPECT_TRUE (metronome.isEnabled()) << where;
        EXPECT_FLOAT_EQ (metronome.getBpm(), 120.0f) << where;

        for (size_t i = 0; i < c.indices.size(); ++i)
        {
            // The check runs before each tick, so lastClickHeard may only be reached on the final
            // click.
            EXPECT_NE (overlay->getState(), CountInComponent::lastClickHeard) << where << " click " << i;
            overlay->onCountInTick (c.indices[i]);
            EXPECT_EQ (overlay->getShownNumber(), c.shown[i]) << where << " click " << i;
            EXPECT_EQ (overlay->getCountColour() == juce::Colour (0xff32cd32), c.limeFrom[i] == 1) << where << " click " << i;
        }

        EXPECT_EQ (overlay->getState(), CountInComponent::lastClickHeard) << where;
        // After the last click the timer runs at 40 ms. The following call switches the metronome
        // off and waits one click period, 500 ms / clicksPerBeat, before playback starts.
        EXPECT_EQ (overlay->getTimerPeriod(), 40) << where;
        overlay->timerCallback();
        EXPECT_FALSE (metronome.isEnabled()) << where;
        EXPECT_EQ (overlay->getTimerPeriod(), 500 / c.clicksPerBeat) << where;
        // Playback has not started yet, so it begins where the next click would have fallen rather
        // than at the last click.
        EXPECT_EQ (transport.playState.get(), PlayState::Stopped) << where;

        overlay->timerCallback();
        EXPECT_EQ (overlay->getState(), CountInComponent::done) << where;
        EXPECT_EQ (transport.playState.get(), PlayState::Playing) << where;
        EXPECT_FALSE (metronome.m_countInRunning) << where;
        // Once it is done the overlay has removed itself from the parent, and the count-in flag on
        // the metronome is cleared.
        EXPECT_EQ (overlay->getParentComponent(), nullptr) << where;
    }
}

TEST_F (CountIn, SpaceOrEscapeEndsAtOnceAndTheMetronomeIsAsBefore)
{
    struct Case
    {
        int key;
        // wasOn and autoOnPlay set the metronome up before the count-in. endsNow is whether the
        // key stops the count-in, and onAfter is the metronome state expected once playback has
        // begun.
        bool wasOn, autoOnPlay, endsNow, onAfter;
    };
    const Case cases[] = {
        { juce::KeyPress::spaceKey, false, false, true, false },
        { juce::KeyPress::escapeKey, true, false, true, true },
        { juce::KeyPress::spaceKey, false, true, true, true },
        { 'a', false, false, false, false },
    };

    for (auto& c : cases)
    {
        const auto where = "key " + juce::String (c.key) + " on " + juce::String ((int) c.wasOn) + " auto " + juce::String ((int) c.autoOnPlay);
        // Each case needs a fresh overlay, because the previous case may have left one still
        // counting.
        overlay.reset();
        transport.playState = PlayState::Stopped;
        metronome.setAutoOnPlay (c.autoOnPlay);
        metronome.setEnabled (c.wasOn);
        start (2, 1, 1);
        overlay->timerCallback();
        overlay->onCountInTick (0);

        // keyPressed returns true for every key in the table, including 'a', which leaves the
        // count-in running.
        EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (c.key))) << where;
        if (! c.endsNow)
        {
            EXPECT_EQ (overlay->getState(), CountInComponent::counting) << where;
            continue;
        }

        EXPECT_EQ (overlay->getState(), CountInComponent::finishing) << where;
        // A finishing overlay waits only 1 ms, so a single timer call starts playback and restores
        // the metronome.
        EXPECT_EQ (overlay->getTimerPeriod(), 1) << where;
        overlay->timerCallback();
        EXPECT_EQ (transport.playState.get(), PlayState::Playing) << where;
        EXPECT_EQ (metronome.isEnabled(), c.onAfter) << where;
        EXPECT_FALSE (metronome.m_countInRunning) << where;
    }
}

TEST_F (CountIn, AnOverlayThatHasGoneReceivesNoTickAndLeavesTheMetronomeAsItFoundIt)
{
    MetronomeAudioSource source;
    // The one-second buffer at 44100 Hz holds four beats at 240 bpm, so one render queues several
    // beat callbacks.
    source.prepareToPlay (512, 44100.0);
    source.setTempo (240.0f);
    source.setClicksPerBeat (1);
    source.setFreeRunning (true);
    source.setActive (true);
    juce::AudioBuffer<float> buffer (2, 44100);

    // Destroyed before its last click, with clicks already queued for it.
    start (4, 1, 1, &source);
    EXPECT_TRUE (source.hasBeatCallbackSet());
    source.renderClicks (buffer, 0, buffer.getNumSamples(), 0, 1.0);
    // The overlay is reset while callbacks from the render are still queued. Removing the
    // callback, and then pumping messages, checks that those queued messages reach nothing once
    // the overlay is gone.
    overlay.reset();
    EXPECT_FALSE (source.hasBeatCallbackSet());
    testsupport::pumpMessagesFor (50);

    // A newer count-in replaces the older one, which goes after the newer one has installed its callback.
    // A newer count-in replaces an older one that is still counting; the metronome the older one
    // switched on is off again first, so the newer one restores what the user had.
    metronome.setAutoOnPlay (true); // on with playback, but not clicking alone once the count-in has gone
    start (4, 1, 1, &source);
    overlay->timerCallback();
    // The first timer call of the older overlay has switched the metronome on for its count-in.
    EXPECT_TRUE (metronome.isEnabled());
    start (4, 1, 1, &source);
    EXPECT_FALSE (metronome.isEnabled());
    EXPECT_TRUE (metronome.m_countInRunning);
    ASSERT_TRUE (source.hasBeatCallbackSet());

    source.renderClicks (buffer, 0, buffer.getNumSamples(), 0, 1.0);
    // The newer overlay is still receiving ticks from the shared source, so replacing the older
    // one did not clear its callback.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return overlay->getElapsedTicks() > 0; }, 10000));

    overlay.reset();
    EXPECT_FALSE (source.hasBeatCallbackSet());
}

TEST_F (CountIn, OverlayAndBarsPopupAsDrawn)
{
    // Resuming on beat 3, the fifth tick shows 1 in lime; the snapshot captures that state.
    start (1, 3, 1);
    overlay->timerCallback();
    for (int index : { 0, 1, 2, 3, 0 })
        overlay->onCountInTick (index);
    testsupport::saveSnapshot (parent, "CountInOverlay");

    CountInOptionsPopup popup (metronome);
    int w = 0, h = 0;
    popup.getIdealSize (w, h);
    popup.setSize (w, h);
    popup.setLookAndFeel (&lnf);
    // The popup has no parent, so it is given the look-and-feel directly and sized to its ideal
    // size before the snapshot.
    testsupport::saveSnapshot (popup, "CountInOptionsPopup");
    popup.setLookAndFeel (nullptr);
}

TEST (CountInInputs, PeriodsFollowTheSpeedAndTheBeatsBeforeTheResumingBeatAreCounted)
{
    struct Case
    {
        int beatsPerBar, bars, clicksPerBeat, resumeBeat;
        float speed;
        float beatPeriod;
        int totalTicks;
    };
    // The beat period is 60 / (120 × speed): speed 0.5 gives 1.0 s and speed 2.0 gives 0.25 s.
    // totalTicks is (bars × beatsPerBar + resumeBeat − 1) × clicksPerBeat. For 3/4 resuming on
    // beat 2 with 3 clicks per beat that is (3 + 1) × 3 = 12. Beat 9 in 4/4 is held at 4, giving 4
    // + 3 = 7.
    const Case cases[] = {
        { 4, 1, 1, 1, 1.0f, 0.5f, 4 },
        { 4, 1, 1, 3, 1.0f, 0.5f, 6 },
        { 4, 2, 2, 1, 0.5f, 1.0f, 16 },
        { 3, 1, 3, 2, 2.0f, 0.25f, 12 },
        { 4, 1, 1, 9, 1.0f, 0.5f, 7 }, // a beat past the bar counts as its last beat
    };
    for (auto& c : cases)
    {
        const auto inputs = CountInComponent::makeInputs ({}, c.beatsPerBar, c.bars, 120.0f, c.speed, c.clicksPerBeat, c.resumeBeat);
        EXPECT_FLOAT_EQ (inputs.beatPeriod, c.beatPeriod);
        EXPECT_FLOAT_EQ (inputs.tickPeriod, c.beatPeriod / (float) c.clicksPerBeat);
        EXPECT_EQ (inputs.totalTicks, c.totalTicks) << c.beatsPerBar << "/" << c.resumeBeat;
    }
}

TEST (CountInOptionsPopupLayout, RowsShrinkWithThePopupAndNeverGoNegative)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> label, slider;
    };
    // The slider starts where the label ends (10 + 150 = 160). At 10x10 both sizes fall to zero
    // and never go below it.
    const Case cases[] = {
        { 225, 60, { 10, 18, 150, 24 }, { 160, 18, 55, 24 } },
        { 300, 80, { 10, 18, 150, 24 }, { 160, 18, 80, 24 } },
        { 100, 25, { 10, 15, 80, 0 }, { 90, 15, 0, 0 } },
        { 10, 10, { 10, 10, 0, 0 }, { 10, 10, 0, 0 } },
    };
    for (auto& c : cases)
    {
        const auto layout = CountInOptionsPopup::computeLayout (c.w, c.h);
        EXPECT_EQ (layout.label, c.label) << c.w << " x " << c.h;
        EXPECT_EQ (layout.slider, c.slider) << c.w << " x " << c.h;
    }
}

TEST (CountInOptionsPopupBars, TheBarsFieldWritesTheModelAndTheSetting)
{
    juce::ValueTree settings { "AppSettings" };
    MetronomeDataModel metronome;
    metronome.LoadSettings (settings);
    CountInOptionsPopup popup (metronome);
    // A synchronous notification makes the slider's change reach both the model and the settings
    // tree before the checks run.
    popup.getBarsSlider().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (metronome.getCountInBars(), 3);
    EXPECT_EQ ((int) settings[IDs::CountInNumBars], 3);
}
