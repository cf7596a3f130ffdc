/*
 * Checks the phrase trainer panel against real beats, transport, DSP and trainer models. It covers
 * the tempo-count arithmetic and the two-way conversion between BPM fields and percentages of the
 * song tempo. It also covers rescaling when the song tempo changes, the first-use defaults, and
 * which buttons respond and when. The fixture sets a song tempo of 120 BPM before any panel is
 * built, so most percentages here are of 120. Button clicks are posted, so their results are
 * awaited by pumping messages.
 */
#include "ui/practice/PhraseTrainerComponent.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PhrasePanel : ::testing::Test
{
    PhrasePanel()
    {
        // Set before make() so the panel reads a 120 BPM song tempo when built; 100 BPM then shows
        // as 83%.
        beatsTree.setProperty (IDs::AvgBpm, 120.0f, nullptr);
        // Gives the trainer model the transport, DSP and beats models it works with; the panel is
        // built later against these same objects.
        phrase.SetModels (&transport, &dsp, &beats);
    }

    juce::String text (PhraseTrainerComponent::Field field) { return panel->getField (field).getText(); }
    // Builds the panel only on demand, so a test can change the beats tree first, as the
    // zero-tempo test does.
    PhraseTrainerComponent& make() { panel = std::make_unique<PhraseTrainerComponent> (beats, phrase, transport); return *panel; }

    juce::ValueTree beatsTree { IDs::Beats };
    BeatsDataModel beats { beatsTree };
    TransportModel transport;
    DspDataModel dsp;
    PhraseTrainerDataModel phrase;
    std::unique_ptr<PhraseTrainerComponent> panel;
};
using F = PhraseTrainerComponent;
} // namespace

TEST (PhraseTrainerPanel, CountsTheTemposTheTrainerPlays)
{
    struct Case { double start, end, increment; int count; };
    // For 100..120, a step of 7 gives 100, 107, 114 and then the end 120, so 4 tempos. A step of
    // 19.5 gives 100 and then 119.5, which is within a beat of 120, so 2. Zero or negative steps,
    // and a span of half a BPM, give 1. For 60..240, steps of 0.01 would make 18001 tempos, but
    // the expected count is 999.
    for (auto c : { Case { 100, 120, 7, 4 }, Case { 100, 120, 5, 5 }, Case { 100, 120, 0, 1 }, Case { 100, 100.5, 5, 1 },
                    Case { 100, 120, 19.5, 2 }, Case { 60, 240, 0.01, 999 }, Case { 100, 120, -3, 1 } })
        EXPECT_EQ (PhraseTrainerComponent::countTempos (c.start, c.end, c.increment), c.count)
            << c.start << " " << c.end << " " << c.increment;
}

TEST_F (PhrasePanel, FieldsConvertBetweenBpmAndPercentOfTheSong)
{
    auto& p = make();
    phrase.setTempoRange (100.0f, 120.0f);
    EXPECT_EQ (text (F::startBpm), "100");
    EXPECT_EQ (text (F::startPct), "83%");

    // 50 % of the 120 BPM song tempo is 60 BPM.
    p.applyFieldValue (F::startPct, 50);
    EXPECT_EQ (phrase.m_startBpm.get(), 60.0f);
    EXPECT_EQ (text (F::startBpm), "60");
    p.applyFieldValue (F::startBpm, 100);

    // Five tempos across 100..120 means four steps of 20 / 4 = 5 BPM.
    p.applyFieldValue (F::tempoCount, 5);
    EXPECT_EQ (phrase.m_incBpm.get(), 5.0f);
    EXPECT_EQ (text (F::tempoCount), "5 Lps");
    p.applyFieldValue (F::tempoCount, 1); // at least two tempos between different ends
    EXPECT_EQ (phrase.m_incBpm.get(), 20.0f);
    p.applyFieldValue (F::incBpm, 7);
    EXPECT_EQ (text (F::tempoCount), "4 Lps");
    // 7 BPM is 7 / 120 = 5.8 % of the song tempo, shown rounded as 6%.
    EXPECT_EQ (text (F::incPct), "6%");
    p.applyFieldValue (F::incPct, 10);
    // 10 % of 120 BPM is 12 BPM.
    EXPECT_EQ (phrase.m_incBpm.get(), 12.0f);

    // Equal ends and one tempo: there is no step to divide out, the increment stays.
    phrase.setTempoRange (100.0f, 100.0f);
    p.applyFieldValue (F::tempoCount, 1);
    EXPECT_EQ (phrase.m_incBpm.get(), 12.0f);
    EXPECT_EQ (text (F::tempoCount), "1 Lps");

    // Text that is not a number reads as 0 and goes through the model's clamp.
    p.getField (F::endBpm).setText ("abc", juce::dontSendNotification);
    juce::TextEditor editor;
    // Calls editorHidden directly, as the field would when its editor closes, so the typed text is
    // committed.
    p.editorHidden (&p.getField (F::endBpm), editor);
    // The typed 0 ends at 100, the start tempo set above.
    EXPECT_EQ (phrase.m_endBpm.get(), 100.0f);
}

TEST_F (PhrasePanel, WithoutASongTempoPercentagesShowZero)
{
    beatsTree.setProperty (IDs::AvgBpm, 0.0f, nullptr);
    auto& p = make();
    EXPECT_EQ (p.getSongTempo(), 0.0);
    EXPECT_EQ (text (F::startPct), "0%");
    p.applyFieldValue (F::startPct, 50);
    // With no song tempo a percentage cannot become BPM, so the field keeps showing 0%.
    EXPECT_EQ (text (F::startPct), "0%");
    const auto start = phrase.m_startBpm.get(), end = phrase.m_endBpm.get();
    p.avgBpmChanged (0.0f); // no rescaling without a tempo
    EXPECT_EQ (phrase.m_startBpm.get(), start);
    EXPECT_EQ (phrase.m_endBpm.get(), end);
}

TEST_F (PhrasePanel, ATempoChangeKeepsThePercentagesAndTheIncrement)
{
    make();
    phrase.setTempoRange (72.0f, 120.0f); // 60 % .. 100 %
    phrase.setTempoIncrement (5.0f);

    // Only the tree property changes here; the panel must notice it and rescale the phrase range
    // itself.
    beatsTree.setProperty (IDs::AvgBpm, 100.0f, nullptr);
    EXPECT_EQ (panel->getSongTempo(), 100.0);
    // 60 % and 100 % of the new 100 BPM; the increment keeps its 5 BPM, which now reads as 5%.
    EXPECT_EQ (phrase.m_startBpm.get(), 60.0f);
    EXPECT_EQ (phrase.m_endBpm.get(), 100.0f);
    EXPECT_EQ (phrase.m_incBpm.get(), 5.0f);
    EXPECT_EQ (text (F::startPct), "60%");
    EXPECT_EQ (text (F::incPct), "5%");
}

TEST_F (PhrasePanel, FirstUseStartsAtSixtyPercent)
{
    make();
    phrase.setTempoRange (1.0f, 1.0f);
    // Loading a 1..1 range sets 60 % and 100 % of the 120 BPM song, that is 72 and 120 BPM.
    panel->phraseTrainerLoaded (phrase);
    EXPECT_EQ (phrase.m_startBpm.get(), 72.0f);
    EXPECT_EQ (phrase.m_endBpm.get(), 120.0f);
    EXPECT_EQ (text (F::endPct), "100%");
}

TEST_F (PhrasePanel, ButtonsFollowTheTrainerAndLooping)
{
    auto& p = make();
    // The panel starts disabled, and turning looping on must not enable it.
    EXPECT_FALSE (p.isEnabled());
    p.loopingChanged (true); // a song without beats has no tempo to train
    EXPECT_FALSE (p.isEnabled());

    p.setEnabled (true); // as with a looped song that has beats
    EXPECT_FALSE (p.getNextButton().isEnabled());
    phrase.setEnabled (true);
    EXPECT_TRUE (p.getNextButton().isEnabled());
    EXPECT_TRUE (p.getResetButton().isEnabled());
    EXPECT_TRUE (p.getPowerButton().getToggleState());

    int reset = 0;
    std::vector<int> steps;
    // onClick is called directly rather than through triggerClick, so it runs at once while onStep
    // is still empty.
    p.getPrevButton().onClick(); // nothing set yet: nothing happens
    p.onReset = [&] { ++reset; };
    p.onStep = [&] (int direction) { steps.push_back (direction); };
    p.getResetButton().triggerClick();
    p.getPrevButton().triggerClick();
    p.getNextButton().triggerClick();
    // triggerClick posts its click, so the callbacks run only once messages are pumped.
    testsupport::pumpMessagesUntil ([&] { return steps.size() == 2; });
    EXPECT_EQ (reset, 1);
    EXPECT_EQ (steps, (std::vector<int> { -1, +1 }));

    phrase.setNumRepeats (3);
    EXPECT_EQ (p.getNextButton().getName(), "Outlined");
    p.getClearButton().triggerClick();
    // The Clear click is posted too, so the model's repeat count is awaited before the renamed
    // Next button is checked.
    testsupport::pumpMessagesUntil ([&] { return phrase.m_numRepeats.get() == 0.0f; });
    EXPECT_EQ (phrase.m_numRepeats.get(), 0.0f);
    EXPECT_EQ (p.getNextButton().getName(), "xOutlined");

    // Dragging the start tempo up stops at the end tempo.
    phrase.setTempoRange (80.0f, 110.0f);
    auto& start = p.getField (F::startBpm);
    start.onDragStart();
    // When a drag starts, the field's upper limit is the end tempo, so the start cannot pass it.
    EXPECT_EQ (start.getRange().end, 110.0);
}

TEST_F (PhrasePanel, ShowsInAWindow)
{
    AppLookAndFeel lnf;
    auto& p = make();
    p.setLookAndFeel (&lnf);
    phrase.setTempoRange (84.0f, 120.0f);
    phrase.setTempoIncrement (6.0f);
    phrase.setNumRepeats (2);
    phrase.setEnabled (true);
    p.setEnabled (true);
    testsupport::saveSnapshot (p, "PhraseTrainerPanel");
    // Detached while lnf, a local, is still alive, because the fixture's panel outlives it.
    p.setLookAndFeel (nullptr);
}
