/*
 * Drives a PlayroomController with real models and practice panels. It checks how loop ends, panel
 * buttons and loop edits move the phrase trainer, the key trainer and the loop repeat counter.
 * Loop ends are simulated with NotifyLoopEndReached on the transport, and every check follows them
 * synchronously. The tests also show that the controller switches trainers off when looping stops
 * and back on when it resumes. Only the trainer enabled last stays on, and the panel controls it
 * sets are disabled. A listener on the phrase model counts progress notifications, so a test can
 * tell whether a loop end was passed on.
 */
#include "ui/practice/PlayroomController.h"

#include "app/DataModelStore.h"
#include "models/Identifiers.h"
#include "ui/main/TempoSlider.h"
#include "ui/practice/KeyTrainerComponent.h"
#include "ui/practice/LoopControlComponent.h"
#include "ui/practice/PhraseTrainerComponent.h"
#include "ui/practice/PitchModifyComponent.h"

#include "support/StandInDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using PlayState = TransportModel::PlayState;
using LoopMode = TransportModel::LoopMode;

/** Real models and panels around one controller; a song of 60 s at 100 BPM in C, looping 10..20 s. */
struct Practice : ::testing::Test
{
    Practice()
    {
        // A 100 BPM song tempo, so a trainer tempo of 120 plays at speed 1.2.
        beatsTree.setProperty (IDs::AvgBpm, 100.0f, nullptr);
        beats.SetAudioLength (60.0);
        transport.SetBeatsDataModel (&beats);
        transport.SetPlaybackSourceQuery ([] { return true; });
        transport.OnAudioDeviceChanged (&device);
        phrase.SetModels (&transport, &dsp, &beats);
        keys.SetModels (&dsp, nullptr);
        // The song key is C, so the key trainer's keys become semitone shifts from C: D is 2 and E
        // is 4.
        keys.keyChanged ("C", 0, "C");
        chords.SetDspDataModel (&dsp);

        // Built before the loop is set, so the loop set-up below already reaches the controller as
        // changes.
        controller = std::make_unique<PlayroomController> (&loopPanel, &phrasePanel, &keyPanel, &tempoSlider, &pitchPanel,
                                                           phrase, keys, transport, store);
        phrase.addListener (&progress);

        // The inner region and the loop region both cover 10..20 s, and looping is on, so every
        // test starts inside a loop.
        transport.SetLoopInnerRegion ({ 10.0f, 20.0f }, nullptr);
        transport.SetLoopRegion (nullptr, 10.0f, 20.0f);
        transport.SetLooping (true);
    }

    ~Practice() override
    {
        // The phrase model still holds progress, which is destroyed before the models, so it is
        // unregistered first. The controller then goes before the panels and models it was given.
        phrase.removeListener (&progress);
        controller.reset();
    }

    void play() { transport.SetPlayState (PlayState::Playing); }
    void loopEnd() { transport.NotifyLoopEndReached(); }
    // The transport's loop counter. It holds the step index for the phrase trainer, the 1-based
    // key number for the key trainer, and the pass number for plain looping.
    int counter() { return transport.LooperCurrentLoop.get(); }
    // Stopped with the playhead at 20 s, the loop's end.
    bool stoppedAtLoopEnd() { return transport.playState.get() == PlayState::Stopped && transport.playheadTime.get() == 20.0; }

    // Sets the range, step and repeats before enabling, so the run starts from them, then starts
    // playback.
    void usePhraseTrainer (float start, float end, float increment, int repeats)
    {
        phrase.setTempoRange (start, end);
        phrase.setTempoIncrement (increment);
        phrase.setNumRepeats (repeats);
        phrase.setEnabled (true);
        play();
    }

    void useKeyTrainer (const juce::String& sequence, int repeatKey, int repeatSequence)
    {
        keys.m_predefinedSeq = 0;
        keys.setSequence (sequence);
        keys.m_repeatKey = repeatKey;
        // A sequence repeat of 0 lets the sequence go round with no end, as a later test shows.
        keys.m_repeatSequence = repeatSequence;
        keys.setEnabled (true);
        play();
    }

    struct ProgressCounter : PhraseTrainerDataModel::Listener
    {
        // Counts notifications; loop ends send them in some modes and not in others.
        void trainerProgressChanged() override { ++calls; }
        int calls = 0;
    };

    testsupport::StandInDevice device;
    juce::ValueTree beatsTree { IDs::Beats };
    BeatsDataModel beats { beatsTree };
    TransportModel transport;
    DspDataModel dsp;
    ChordsDataModel chords { juce::ValueTree (IDs::Tonal) };
    PhraseTrainerDataModel phrase;
    KeyTrainerDataModel keys;
    DataModelStore store;

    LoopControlComponent loopPanel { phrase, transport, nullptr };
    PhraseTrainerComponent phrasePanel { beats, phrase, transport };
    KeyTrainerComponent keyPanel { keys, transport };
    TempoSlider tempoSlider { dsp.GetTree().getPropertyAsValue (IDs::speed, nullptr) };
    PitchModifyComponent pitchPanel { dsp, chords };

    std::unique_ptr<PlayroomController> controller;
    ProgressCounter progress;
};
} // namespace

//==============================================================================
TEST_F (Practice, PhraseTrainerPlaysEachTempoItsRepeatsAndStopsAtTheEndTempo)
{
    struct Step { double tempo; int counter; };
    struct Case { float increment; int repeats; std::vector<Step> steps; };
    // Each step gives the tempo and counter after one more loop end; with 2 repeats, each tempo
    // shows twice. For a step of 7, 114 + 7 = 121 lands on 120. For 9.75, 109.75 + 9.75 = 119.5
    // lands on 120.
    const Case cases[] = {
        { 5.0f, 2, { { 100, 0 }, { 100, 0 }, { 105, 1 }, { 105, 1 }, { 110, 2 }, { 110, 2 }, { 115, 3 }, { 115, 3 }, { 120, 4 }, { 120, 4 } } },
        // The last step is capped at the end tempo.
        { 7.0f, 1, { { 100, 0 }, { 107, 1 }, { 114, 2 }, { 120, 3 } } },
        // One landing within a beat per minute of the end snaps to it.
        { 9.75f, 1, { { 100, 0 }, { 109.75, 1 }, { 120, 2 } } },
    };

    for (const auto& c : cases)
    {
        usePhraseTrainer (100.0f, 120.0f, c.increment, c.repeats);

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            // The first step is checked right after play, before any loop end.
            if (i > 0)
                loopEnd();
            EXPECT_DOUBLE_EQ (phrase.currentTempo, c.steps[i].tempo) << c.increment << " step " << i;
            EXPECT_EQ (counter(), c.steps[i].counter) << c.increment << " step " << i;
            EXPECT_EQ (transport.playState.get(), PlayState::Playing) << c.increment << " step " << i;
        }

        // The DSP speed is the trainer tempo over the song's 100 BPM.
        EXPECT_FLOAT_EQ (dsp.speed.get(), 1.2f) << "the end tempo plays at 120 / 100";
        EXPECT_FALSE (phrase.finished);
        // One loop end past the end tempo's last repeat finishes the run.
        loopEnd();
        EXPECT_TRUE (phrase.finished) << c.increment;
        EXPECT_TRUE (stoppedAtLoopEnd()) << c.increment;
        EXPECT_TRUE (controller->isPausedAtLoopEnd());

        // Playing again starts the run from the start tempo at the loop start.
        play();
        EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
        EXPECT_FALSE (phrase.finished);
        EXPECT_EQ (transport.playheadTime.get(), 10.0);
        EXPECT_FLOAT_EQ (dsp.speed.get(), 1.0f);
        // Switched off so the next case's enable starts a new run from its own settings.
        phrase.setEnabled (false);
    }
}

TEST_F (Practice, WithoutRepeatsThePhraseTrainerMovesOnlyWhenStepped)
{
    usePhraseTrainer (100.0f, 120.0f, 10.0f, 0);
    // Recorded after setup, so only notifications from the loop ends below are compared.
    const auto calls = progress.calls;

    loopEnd();
    loopEnd();
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
    EXPECT_EQ (progress.calls, calls) << "loop ends without repeats tell nobody";

    // "Next Tempo" jumps back to the loop start and steps at once.
    transport.SetPlayheadTime (false, 15.0);
    phrasePanel.onStep (+1);
    // 100 + 10, with the counter at step 1.
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 110.0);
    EXPECT_EQ (transport.playheadTime.get(), 10.0);
    EXPECT_EQ (counter(), 1);
    // Stepping through the controller directly acts as the panel button does.
    controller->stepTrainer (+1);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 120.0);
    EXPECT_FALSE (phrase.finished);

    // At the end tempo "Next" finishes the run.
    phrasePanel.onStep (+1);
    EXPECT_TRUE (phrase.finished);
    EXPECT_TRUE (stoppedAtLoopEnd());
}

TEST_F (Practice, PrevTempoStopsAtTheStartTempo)
{
    // Each tempo plays three passes, in steps of 5 BPM.
    usePhraseTrainer (100.0f, 120.0f, 5.0f, 3);

    // At the start: the tempo and the counter stay.
    phrasePanel.onStep (-1);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
    EXPECT_EQ (counter(), 0);

    phrasePanel.onStep (+1);
    phrasePanel.onStep (+1);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 110.0);
    EXPECT_EQ (counter(), 2);
    phrasePanel.onStep (-1);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 105.0);
    EXPECT_EQ (counter(), 1);

    // A step back past the start lands on it and still counts one step down.
    phrase.setTempoIncrement (7.0f);
    // 105 − 7 = 98 is below 100, so the tempo lands on 100 and the counter drops to 0.
    phrasePanel.onStep (-1);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
    EXPECT_EQ (counter(), 0);
    EXPECT_EQ (phrase.pass, 1);

    // Not looping: the buttons do nothing.
    transport.SetLooping (false);
    // Turning looping off switched the trainer off. It is switched on again to show that the steps
    // are ignored because looping is off, not because the trainer is.
    phrase.setEnabled (true);
    const auto tempo = phrase.currentTempo;
    controller->stepTrainer (+1);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, tempo);
}

TEST_F (Practice, ResetGoesBackToTheStartTempoAndTheLoopStart)
{
    usePhraseTrainer (100.0f, 120.0f, 5.0f, 1);
    // With 1 repeat, two loop ends bring the tempo to 110 before the reset.
    loopEnd();
    loopEnd();
    transport.SetPlayheadTime (false, 17.0);
    phrasePanel.onReset();
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
    EXPECT_EQ (counter(), 0);
    EXPECT_EQ (transport.playheadTime.get(), 10.0);
    // Both the playhead and the transport's recorded start time go back to the loop start.
    EXPECT_EQ (transport.lastPlayheadStartTime.get(), 10.0);

    // A start tempo raised above the tempo playing restarts the run there.
    loopEnd();
    // The run resumes from the start: 100 + 5 = 105.
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 105.0);
    // 108 is above the 105 now playing, so the run restarts at 108.
    phrase.setStartTempo (108.0f);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 108.0);
    phrase.setStartTempo (100.0f); // lowered: the run goes on
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 108.0);
}

//==============================================================================
TEST_F (Practice, KeyTrainerPlaysEachKeyItsRepeatsThenEndsTheSequence)
{
    // Keys C, D and E each play twice, and the sequence plays once.
    useKeyTrainer ("C D E", 2, 1);

    struct Step { int counter; int semitones; };
    // The counter is the 1-based key number, and the shift is from the song key C: C 0, D 2, E 4.
    const Step steps[] = { { 1, 0 }, { 1, 0 }, { 2, 2 }, { 2, 2 }, { 3, 4 }, { 3, 4 } };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        if (i > 0)
            loopEnd();
        EXPECT_EQ (counter(), steps[i].counter) << i;
        EXPECT_EQ (dsp.tuning_semitones.get(), steps[i].semitones) << i;
        EXPECT_FALSE (keys.finished) << i;
    }

    // Back at the first key, finished, and stopped there.
    loopEnd();
    // The seventh loop end passes E's last repeat; the trainer returns to C and stops at the loop
    // end.
    EXPECT_TRUE (keys.finished);
    EXPECT_EQ (counter(), 1);
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);
    EXPECT_TRUE (stoppedAtLoopEnd());
}

TEST_F (Practice, KeySequenceWithoutARepeatLimitGoesRoundForever)
{
    // One pass per key and no limit on the sequence.
    useKeyTrainer ("C D E", 1, 0);
    for (int i = 0; i < 10; ++i)
        loopEnd();
    EXPECT_FALSE (keys.finished);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);
    // Ten steps from C at index 0 land on index 10 mod 3 = 1, which is D: counter 2, shift 2.
    EXPECT_EQ (counter(), 2); // ten steps round three keys from the first
    EXPECT_EQ (dsp.tuning_semitones.get(), 2);

    // Prev and Next move one key and start its passes afresh; Prev stops at the first key.
    keyPanel.onStep (-1);
    keyPanel.onStep (-1);
    EXPECT_EQ (counter(), 1);
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);
    keyPanel.onStep (+1);
    EXPECT_EQ (counter(), 2);
}

TEST_F (Practice, LoweringTheKeyRepeatsBelowThePassesPlayedMovesOnAtOnce)
{
    // Each key plays three passes.
    useKeyTrainer ("C D E", 3, 1);
    loopEnd();
    loopEnd();
    // After two loop ends, C is on its third pass.
    EXPECT_EQ (keys.keyRepeatCount, 3);
    EXPECT_EQ (counter(), 1);

    // Lowered to 2, below the three passes already played, so the trainer moves to D at once and
    // its pass count goes back to 1.
    keys.m_repeatKey = 2;
    EXPECT_EQ (counter(), 2);
    EXPECT_EQ (keys.keyRepeatCount, 1);
    EXPECT_EQ (dsp.tuning_semitones.get(), 2);

    keys.m_repeatKey = 5; // raised: nothing happens now
    EXPECT_EQ (counter(), 2);

    // A new sequence starts again from its first key and the loop start.
    transport.SetPlayheadTime (false, 14.0);
    // The new sequence starts from F, and the playhead is rewound from 14 s to 10 s.
    keys.setSequence ("F G");
    EXPECT_EQ (counter(), 1);
    EXPECT_EQ (transport.playheadTime.get(), 10.0);
    // The shift applied equals the first value getKeys returns.
    EXPECT_EQ (dsp.tuning_semitones.get(), keys.getKeys().front());
}

TEST_F (Practice, AnEmptyKeyListTransposesByNothing)
{
    keys.m_predefinedSeq = 0;
    keys.keyChanged ("-", 0, "-"); // no song key: no key list
    keys.setEnabled (true);
    play();
    // Asserted, since the checks below mean nothing unless the list is empty.
    ASSERT_TRUE (keys.getKeys().empty());
    keyPanel.onStep (-1);
    keyPanel.onStep (+1);
    loopEnd();
    // Steps and loop ends leave the index at 0 and the shift at 0.
    EXPECT_EQ (keys.keyIndex, 0);
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);
}

//==============================================================================
TEST_F (Practice, LoopControlCountsItsRepeatsThenStopsAtTheLoopEnd)
{
    // Three passes of the loop, counted from 1 once playback starts.
    transport.LooperNumRepeats = 3;
    play();
    EXPECT_EQ (counter(), 1);
    loopEnd();
    loopEnd();
    EXPECT_EQ (counter(), 3);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);

    // The third loop end completes the last pass and stops playback at the loop end.
    loopEnd();
    EXPECT_TRUE (stoppedAtLoopEnd());
    // The recorded start time moves to 20 s, where playback stopped.
    EXPECT_EQ (transport.lastPlayheadStartTime.get(), 20.0);

    // Playing after that stop restarts the count and rewinds to the loop start.
    play();
    EXPECT_EQ (counter(), 1);
    EXPECT_EQ (transport.playheadTime.get(), 10.0);

    // Without a count, loop ends are only told on.
    transport.LooperNumRepeats = 0;
    const auto calls = progress.calls;
    loopEnd();
    loopEnd();
    EXPECT_EQ (counter(), 1);
    // Both loop ends reach the listeners even though nothing is counted.
    EXPECT_EQ (progress.calls, calls + 2);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);
}

TEST_F (Practice, AfterItsRepeatsTheLoopMovesOnOrStopsWhereItCannot)
{
    transport.LooperNumRepeats = 2;
    transport.loopMode = LoopMode::ByPercent;
    // With ByPercent at 100 %, the loop moves forward by its own length after its two passes.
    transport.LooperPercentOfLoop = 100;
    play();
    loopEnd();
    EXPECT_EQ (counter(), 2);

    // Moved by the loop's length: the new loop starts counting from 1.
    loopEnd();
    // 10..20 moved forward by 10 s.
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (20.0f, 30.0f));
    EXPECT_EQ (counter(), 1);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);

    // No section to move to: playback stops at the loop end, and playing again goes on from there
    // without restarting the count.
    transport.loopMode = LoopMode::ToSection;
    // The first loop end brings the count to 2, and the second stops playback at 30 s, the new
    // loop's end.
    loopEnd();
    loopEnd();
    EXPECT_EQ (transport.playState.get(), PlayState::Stopped);
    EXPECT_EQ (transport.playheadTime.get(), 30.0);
    // This stop is not a pause at the loop end, so play resumes from 30 s and keeps the count of
    // 2.
    EXPECT_FALSE (controller->isPausedAtLoopEnd());
    play();
    EXPECT_EQ (counter(), 2);
    EXPECT_EQ (transport.playheadTime.get(), 30.0);
}

//==============================================================================
TEST_F (Practice, ResizingTheLoopKeepsTheRunAndMovingItRestartsIt)
{
    usePhraseTrainer (100.0f, 120.0f, 5.0f, 1);
    loopEnd();
    loopEnd();
    // Two loop ends with steps of 5 and 1 repeat give 110.
    ASSERT_DOUBLE_EQ (phrase.currentTempo, 110.0);

    transport.SetLoopRegion (nullptr, 10.0f, 25.0f); // one handle dragged
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 110.0);
    // Moving the start to 8 s also keeps the run; only the 30..40 region, clear of the old one,
    // restarts it at 100 with the counter at 0.
    transport.SetLoopRegion (nullptr, 8.0f, 25.0f);
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 110.0);

    transport.SetLoopRegion (nullptr, 30.0f, 40.0f); // moved
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
    EXPECT_EQ (counter(), 0);
}

TEST_F (Practice, LoopingOffSuspendsTheTrainerAndLoopingOnResumesItFromTheStart)
{
    // A speed set before the trainer runs; suspending the trainer restores it.
    dsp.speed = 0.8f;
    usePhraseTrainer (100.0f, 120.0f, 5.0f, 1);
    loopEnd();
    // One loop end moves the tempo to 105, so the speed is 105 / 100.
    EXPECT_FLOAT_EQ (dsp.speed.get(), 1.05f);

    transport.SetLooping (false);
    EXPECT_FALSE (phrase.isEnabled());
    EXPECT_EQ (controller->getSuspendedTrainer(), PlayroomController::phraseTrainer);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 0.8f) << "the speed from before the trainer";

    transport.SetPlayheadTime (false, 30.0);
    // Resuming restarts from the start tempo at the loop start, moving the playhead back from 30
    // s.
    transport.SetLooping (true);
    EXPECT_TRUE (phrase.isEnabled());
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 100.0);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 1.0f);
    EXPECT_EQ (transport.playheadTime.get(), 10.0);

    // The key trainer is suspended the same way.
    keys.m_predefinedSeq = 0;
    // D is two semitones above the song key C.
    keys.setSequence ("D E");
    keys.setEnabled (true);
    transport.SetLooping (false);
    // Now the key trainer is the one suspended, and its shift goes back to 0 while it is.
    EXPECT_EQ (controller->getSuspendedTrainer(), PlayroomController::keyTrainer);
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);
    transport.SetLooping (true);
    EXPECT_TRUE (keys.isEnabled());
    EXPECT_FALSE (phrase.isEnabled());
    // Resumed on D with shift 2; the phrase trainer stays off.
    EXPECT_EQ (dsp.tuning_semitones.get(), 2);

    // A newly loaded song forgets what was suspended.
    transport.SetLooping (false);
    // Loading a transport tree clears the suspended trainer, so turning looping on again enables
    // nothing.
    transport.NotifyTransportTreeLoaded (transport.GetTree());
    transport.SetLooping (true);
    EXPECT_FALSE (keys.isEnabled());
}

TEST_F (Practice, TheTrainerSwitchedOnLastWinsAndGreysOutTheControlsItOwns)
{
    auto& repeats = loopPanel.getRepetitionField();
    auto& semitones = pitchPanel.getSemitonesSlider();
    struct State { bool phraseOn, keyOn, tempo, semitones, loopCount; };
    // Each state lists whether each trainer is on, then whether the tempo slider, the semitone
    // slider and the loop-count controls are enabled.
    const auto expectState = [&] (State s, const char* what)
    {
        EXPECT_EQ (phrase.isEnabled(), s.phraseOn) << what;
        EXPECT_EQ (keys.isEnabled(), s.keyOn) << what;
        EXPECT_EQ (tempoSlider.isEnabled(), s.tempo) << what;
        EXPECT_EQ (semitones.isEnabled(), s.semitones) << what;
        EXPECT_EQ (repeats.isEnabled(), s.loopCount) << what;
        EXPECT_EQ (loopPanel.getRepetitionCaption().isEnabled(), s.loopCount) << what;
        EXPECT_EQ (loopPanel.getClearButton().isEnabled(), s.loopCount) << what;
    };

    phrase.setTempoRange (100.0f, 120.0f);
    keys.m_predefinedSeq = 0;
    keys.setSequence ("D E");

    phrase.setEnabled (true);
    // The phrase trainer sets the tempo, so the tempo slider and the loop-count controls are
    // disabled, while the semitone slider stays enabled.
    expectState ({ true, false, false, true, false }, "phrase trainer on");
    keys.setEnabled (true);
    // Enabling the key trainer switches the phrase trainer off. The semitone slider and the
    // loop-count controls are disabled, and the tempo slider is enabled again.
    expectState ({ false, true, true, false, false }, "key trainer on");
    // getSuspendedTrainer names the key trainer while it runs, not only after looping stops.
    EXPECT_EQ (controller->getSuspendedTrainer(), PlayroomController::keyTrainer);
    phrase.setEnabled (true);
    expectState ({ true, false, false, true, false }, "phrase trainer on again");
    phrase.setEnabled (false);
    // With neither trainer on, all these controls are enabled again.
    expectState ({ false, false, true, true, true }, "both off");
}

TEST_F (Practice, OutsideALoopTheLoopEndOnlyTellsTheListeners)
{
    transport.LooperNumRepeats = 2;
    play();
    // Looping is turned off after play has started, so the counter keeps its starting 1.
    transport.SetLooping (false);
    const auto calls = progress.calls;
    loopEnd();
    loopEnd();
    loopEnd();
    EXPECT_EQ (counter(), 1);
    // Each of the three loop ends reaches the listeners, but none is counted and playback does not
    // stop.
    EXPECT_EQ (progress.calls, calls + 3);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);
}
