/*
 * Tests the phrase trainer's clamping and its link to DSP speed, with real transport, DSP and
 * beats models wired in through SetModels. The song tempo is the AvgBpm property of the beats
 * tree, which useSongTempo sets and getSongTempo reads. The tests check tempos held between 1 and
 * twice the song tempo, the increment limits, speed as tempo over song tempo, what switching on
 * and off saves and restores, and that no listener hears changes while loading.
 */
#include "document/PhraseTrainerDataModel.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Trainer : ::testing::Test
{
    void SetUp() override
    {
        // Every test starts with a 120 BPM song, so the tempo cap is 240.
        useSongTempo (120.0f);
        trainer.SetModels (&transport, &dsp, &beats);
    }

    void useSongTempo (float bpm) { beatsTree.setProperty (IDs::AvgBpm, bpm, nullptr); }

    struct Counter : PhraseTrainerDataModel::Listener
    {
        void phraseTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++calls; }
        void phraseTrainerEnabledChanged (bool) override { ++calls; }
        int calls = 0;
    };

    // Declared before beats, which is built from it; members are constructed in declaration order.
    juce::ValueTree beatsTree { IDs::Beats };
    BeatsDataModel beats { beatsTree };
    TransportModel transport;
    DspDataModel dsp;
    PhraseTrainerDataModel trainer;
};
} // namespace

TEST_F (Trainer, TemposAreHeldWithinOneToTwiceTheSongsTempo)
{
    ASSERT_EQ (trainer.getSongTempo(), 120.0);

    // The range is given reversed and stored as start 100 and end 150.
    trainer.setTempoRange (150.0f, 100.0f);
    EXPECT_EQ (trainer.m_startBpm.get(), 100.0f);
    EXPECT_EQ (trainer.m_endBpm.get(), 150.0f);

    // The end of 1000 is capped at 240, twice the song's 120, and the start of 300 is capped the
    // same way.
    trainer.setEndTempo (1000.0f);
    trainer.setStartTempo (300.0f);
    EXPECT_EQ (trainer.m_startBpm.get(), 240.0f);

    trainer.setEndTempo (0.5f);
    EXPECT_EQ (trainer.m_endBpm.get(), 240.0f) << "never below the start";
    // A NaN start becomes 1, the lowest tempo allowed.
    trainer.setTempoRange (std::nanf (""), 0.0f);
    EXPECT_EQ (trainer.m_startBpm.get(), 1.0f);
}

TEST_F (Trainer, TheIncrementIsHeldWithinHalfABeatAndTwentyBeatsPerMinute)
{
    // An increment of 0 or less would keep a running trainer from ever reaching its end tempo.
    struct Case { float asked, kept; };
    // Zero, negative and NaN all become the 0.5 floor, and 60 is capped at 20.
    for (auto c : { Case { 5.0f, 5.0f }, Case { 0.0f, 0.5f }, Case { -3.0f, 0.5f }, Case { std::nanf (""), 0.5f },
                    Case { 0.5f, 0.5f }, Case { 20.0f, 20.0f }, Case { 60.0f, 20.0f } })
    {
        trainer.setTempoIncrement (c.asked);
        EXPECT_EQ (trainer.m_incBpm.get(), c.kept) << c.asked;
    }
}

TEST_F (Trainer, TheSpeedIsTheTempoOverTheSongsTempoWithinATenthAndTwice)
{
    trainer.setEnabled (true);

    struct Case { double tempo; float songTempo; float speed; };
    // 100 over 100.0004 must come out as exactly 1.0. 300/100 = 3 is capped at 2, 5/100 = 0.05 is
    // raised to 0.1, and 90/120 gives 0.75.
    for (auto c : { Case { 100.0, 100.0004f, 1.0f }, Case { 300.0, 100.0f, 2.0f }, Case { 5.0, 100.0f, 0.1f },
                    Case { 90.0, 120.0f, 0.75f } })
    {
        useSongTempo (c.songTempo);
        trainer.currentTempo = c.tempo;
        trainer.applyCurrentTempo();
        EXPECT_EQ (dsp.speed.get(), c.speed) << c.tempo << " / " << c.songTempo;
    }

    // A song without a tempo (or a trainer without one) leaves the speed alone.
    for (auto [tempo, songTempo] : { std::pair { 0.0, 100.0f }, std::pair { 100.0, 0.0f }, std::pair { 0.0, 0.0f } })
    {
        dsp.speed = 0.9f;
        useSongTempo (songTempo);
        trainer.currentTempo = tempo;
        trainer.applyCurrentTempo();
        EXPECT_EQ (dsp.speed.get(), 0.9f) << tempo << " / " << songTempo;
        EXPECT_TRUE (std::isfinite (dsp.speed.get()));
    }
}

TEST_F (Trainer, SwitchingOnRemembersTheSpeedAndSwitchingOffGivesItBack)
{
    dsp.speed = 0.8f;
    // The loop counter is set to 4 so the test can show that switching on resets it to 0.
    transport.LooperCurrentLoop = 4;
    trainer.setTempoRange (60.0f, 120.0f);

    trainer.setEnabled (true);
    EXPECT_EQ (trainer.m_preTempo.get(), 0.8f);
    EXPECT_EQ (trainer.pass, 1);
    EXPECT_EQ (trainer.currentTempo, 60.0);
    EXPECT_EQ (transport.LooperCurrentLoop.get(), 0);
    EXPECT_EQ (dsp.speed.get(), 0.8f) << "the speed follows only when a listener restarts the trainer";

    // restart applies the start tempo: 60 over the song's 120 gives a speed of 0.5.
    trainer.restart();
    EXPECT_EQ (dsp.speed.get(), 0.5f);

    trainer.setEnabled (false);
    EXPECT_EQ (dsp.speed.get(), 0.8f);
}

TEST_F (Trainer, WhileLoadingNoListenerIsCalled)
{
    Counter counter;
    trainer.addListener (&counter);

    trainer.loading = true;
    trainer.setTempoRange (80.0f, 100.0f);
    // Set on the value directly, still while loading, and no listener is called.
    trainer.m_enabled = true;
    EXPECT_EQ (counter.calls, 0);

    trainer.loading = false;
    // Once loading is off, a single setter call reaches the listener exactly once.
    trainer.setNumRepeats (3);
    EXPECT_EQ (counter.calls, 1);
    trainer.removeListener (&counter);
}
