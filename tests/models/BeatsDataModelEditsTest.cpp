/*
 * Tests of the beats model's bar-line edits on the BeatGrid fixture. They cover tempo for the
 * whole song or a range, replacing and inserting bars, single-line insert and delete, shifting,
 * halving and doubling, dragging, and moving the first bar start. Each test sets up bar times and
 * time-signature markers and then checks the resulting times, bar numbers and prompt questions.
 * Refused or empty edits must leave the state text and the undo history untouched. With an undo
 * manager, every edit must be one step that undo and redo turn back and repeat exactly, judged by
 * the fixture's combined state text.
 */
#include "models/BeatGridFixture.h"
#include "support/LogCapture.h"

#include <functional>

using Edits = BeatGrid;

namespace
{
// The sizes are compared first so the loop never reads past either list. Times are then compared
// within 1e-4 because they come out of float arithmetic.
void expectTimes (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size()) << ::testing::PrintToString (actual);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-4) << "line " << i;
}
} // namespace

//==============================================================================
TEST_F (Edits, WholeSongTempoAsksFirstAndSpacesEveryBar)
{
    // Bars start 2.5 s apart; 120 BPM in 4/4 makes a bar of 4 × 0.5 s = 2 s, so every line has to
    // move.
    useBars ({ 0, 2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20 }, 19.0);
    const auto before = state();

    // The first question is answered Cancel, which must leave the state and the undo history as
    // they were.
    prompts.answerWith ("Cancel");
    beats.SetBpm (&undoManager, 0, 8, true, 120.0f);

    ASSERT_EQ (prompts.questions().size(), 1u);
    const auto& question = prompts.questions().front();
    EXPECT_EQ (question.title, "Change BPM");
    EXPECT_EQ (question.message, "Changing the BPM will change the position of all bar lines to be equally spaced.\n\n"
                                 "Are you sure this is what you want to do?");
    EXPECT_EQ (question.buttons, juce::StringArray ("Yes", "Cancel"));
    EXPECT_EQ (state(), before) << "\"Cancel\" changes nothing";
    EXPECT_FALSE (undoManager.canUndo());

    prompts.answerWith ("Yes");
    beats.SetBpm (&undoManager, 0, 8, true, 120.0f);

    // Every 2 s from the first line, ending with the first line past the audio end, none at 19 s.
    expectTimes (times(), { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 });
    // The tempo read back is the one just set.
    EXPECT_FLOAT_EQ (beats.GetBpm(), 120.0f);
    // The stored beat-timings tree gets 11 children, one per line, like the list in memory.
    EXPECT_EQ (beats.GetBeatTimingsTree().getNumChildren(), 11) << "the stored list follows";

    // Not the whole song, or not asked for: no question.
    beats.SetBpm (&undoManager, 2, 5, true, 100.0f);
    beats.SetBpm (&undoManager, 0, 10, false, 120.0f);
    EXPECT_EQ (prompts.questions().size(), 2u);
}

TEST_F (Edits, TempoIsKeptBetweenThirtyAndTwoHundredFifty)
{
    struct Case { float bpm; float barLength; };

    // 20 BPM is raised to 30, giving a bar of 4 × 60 / 30 = 8 s; 300 is lowered to 250, giving 4 ×
    // 60 / 250 = 0.96 s. The limits themselves give the same lengths.
    for (auto c : { Case { 20.0f, 8.0f }, Case { 30.0f, 8.0f }, Case { 300.0f, 0.96f }, Case { 250.0f, 0.96f } })
    {
        useTwoSecondBars();
        beats.SetBpm (nullptr, 0, 10, false, c.bpm);

        const auto lines = times();
        ASSERT_GE (lines.size(), 3u);
        EXPECT_NEAR (lines[1] - lines[0], c.barLength, 1e-4) << c.bpm;
        EXPECT_NEAR (lines[2] - lines[1], c.barLength, 1e-4) << c.bpm;
        // The list ends with exactly one line past the 19 s audio end; the line before it is still
        // inside the song.
        EXPECT_GT (lines.back(), 19.0f);
        EXPECT_LE (lines[lines.size() - 2], 19.0f) << "one line past the end";
    }
}

TEST_F (Edits, WholeSongTempoIsBoundedAndRefusesAnAbsurdSongLength)
{
    // With a 1/16 signature at 250 BPM over a 20000 s song, the bar count lands between 100000 and
    // 100002, so the list extension caps the number of bars added.
    useBars ({ 0, 2, 4, 6 }, 7.0, { marker (0.0, "1/16", 0) });
    beats.SetAudioLength (20000.0);
    beats.SetBpm (nullptr, 0, 1000, false, 250.0f);
    EXPECT_GT (times().size(), 100000u) << times().size();
    EXPECT_LE (times().size(), 100002u) << "at most as many bars as the list extension adds";

    useBars ({ 0, 2, 4, 6 }, 7.0);
    // A song of 1e6 s is refused outright; the state stays as it was and the log mentions the
    // stored length.
    beats.SetAudioLength (1.0e6);
    const auto before = state();
    testsupport::LogCapture log;
    beats.SetBpm (nullptr, 0, 1000, false, 120.0f);
    EXPECT_EQ (state(), before);
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("stored length"));
}

TEST_F (Edits, TempoRangeGetsAClosingLineOnlyWhenItIsNotCloseToTheLast)
{
    // At 100 BPM in 4/4 a bar lasts 2.4 s: lines 0, 2.4, 4.8, 7.2 and 9.6.
    useTwoSecondBars();
    // The regular lines stop at 9.6. The range end 9.75 is 0.15 s past it and gets its own line,
    // while 9.65 is only 0.05 s past it and does not.
    beats.SetTempoForRange (nullptr, true, 0.0, 9.75, 100.0f);
    expectTimes (times(), { 0, 2.4f, 4.8f, 7.2f, 9.6f, 9.75f, 10, 12, 14, 16, 18, 20 });

    useTwoSecondBars();
    beats.SetTempoForRange (nullptr, true, 0.0, 9.65, 100.0f);
    expectTimes (times(), { 0, 2.4f, 4.8f, 7.2f, 9.6f, 10, 12, 14, 16, 18, 20 });

    // A range inside the song takes the signature in force at its start.
    useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (10.0, "3/4", 5) });
    // From 10 s the 3/4 marker is in force; at 90 BPM a bar is 3 × 60 / 90 = 2 s, the spacing
    // already there, so no time changes.
    beats.SetTempoForRange (nullptr, true, 10.0, 14.0, 90.0f);
    expectTimes (times(), { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 });
}

TEST_F (Edits, ReplacingKeepsALineLyingWellBeforeTheRange)
{
    useTwoSecondBars();
    // Replacing from 6.1 drops the old line at 6, only 0.1 s before the range, but replacing from
    // 6.3 keeps it. In both cases the line at 8, inside the range, goes.
    beats.ReplaceBarsInRange ({ 6.1f, 7.1f, 8.1f, 9.1f }, nullptr, true, 6.1, 9.1);
    expectTimes (times(), { 0, 2, 4, 6.1f, 7.1f, 8.1f, 9.1f, 10, 12, 14, 16, 18, 20 });

    useTwoSecondBars();
    beats.ReplaceBarsInRange ({ 6.3f, 7.3f, 8.3f, 9.3f }, nullptr, true, 6.3, 9.3);
    expectTimes (times(), { 0, 2, 4, 6, 6.3f, 7.3f, 8.3f, 9.3f, 10, 12, 14, 16, 18, 20 });

    const auto& list = *beats.GetBeatTimings();

    // After the replacement, bars are numbered again from 0 in list order.
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].bar, static_cast<int> (i));
}

TEST_F (Edits, EqualBarsDivideTheirRange)
{
    useBars ({ 0, 3, 6, 9, 12, 15, 18, 21 }, 19.0);
    beats.InsertEqualBars (4, nullptr, true, 10.0, 18.0);
    expectTimes (times(), { 0, 3, 6, 9, 10, 12, 14, 16, 18, 21 });

    const auto before = state();
    // A count of zero, and a range that starts and ends at 12, both change nothing.
    beats.InsertEqualBars (0, nullptr, true, 10.0, 18.0);
    beats.InsertEqualBars (3, nullptr, true, 12.0, 12.0);
    EXPECT_EQ (state(), before) << "no bars, or an empty range";
}

TEST_F (Edits, SingleBarLinesChangeOnlyTheListInMemory)
{
    useTwoSecondBars();
    const auto stored = beats.GetBeatTimingsTree().toXmlString();

    // A line at 5 s goes between 4 and 6 and takes bar number 3; the bars after it shift up, so
    // the last becomes 11.
    beats.InsertBarAt (false, 5.0f);
    expectTimes (times(), { 0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20 });
    EXPECT_EQ ((*beats.GetBeatTimings())[3].bar, 3);
    EXPECT_EQ ((*beats.GetBeatTimings()).back().bar, 11);

    beats.InsertBarAt (false, 25.0f);
    EXPECT_EQ (times().back(), 25.0f) << "a line after the last goes to the end";

    // Index 3 removes the 5 s line; -1 and 100 lie outside the list and are ignored.
    beats.DeleteBeat (3);
    beats.DeleteBeat (-1);
    beats.DeleteBeat (100);
    expectTimes (times(), { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 25 });

    const auto& list = *beats.GetBeatTimings();

    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].bar, static_cast<int> (i));

    // These single-line edits leave the stored beat-timings tree exactly as it was before them.
    EXPECT_EQ (beats.GetBeatTimingsTree().toXmlString(), stored);
}

TEST_F (Edits, ShiftingMovesEveryLineByABeatOfItsBar)
{
    // Right: lines after the audio end are dropped, then the list reaches past the end again.
    useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (10.0, "2/4", 5) });
    // Bars before 10 s are 4/4 of 2 s, so a beat is 0.5 s; from 10 s they are 2/4, so a beat is 1
    // s and 10 moves to 11. The 2/4 marker moves with its bar, from 10 to 11.
    beats.ShiftBeats (1, nullptr);
    expectTimes (times(), { 0.5f, 2.5f, 4.5f, 6.5f, 8.5f, 11, 13, 15, 17, 19, 21 });
    EXPECT_EQ (static_cast<double> (signatures.GetTree().getChild (1).getProperty (IDs::startTime)), 11.0) << "stays on its bar";

    // Left: each line by the beat of the bar ending at it.
    useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (10.0, "2/4", 5) });
    // The line at 10 moves by 0.5 s, the beat of the 4/4 bar ending there, and 12 moves by 1 s;
    // the list again reaches one line past the audio end with 19 and 21.
    beats.ShiftBeats (-1, nullptr);
    expectTimes (times(), { -0.5f, 1.5f, 3.5f, 5.5f, 7.5f, 9.5f, 11, 13, 15, 17, 19, 21 });
}

TEST_F (Edits, HalvingAndDoublingHaveTheirLimits)
{
    useTwoSecondBars();
    // Halving from 39.9 and doubling from 200.1 are both refused; neither moves a line or leaves
    // an undo step.
    beats.SetBpmValue (39.9f, nullptr);
    EXPECT_FALSE (beats.HalveBpm (&undoManager));

    beats.SetBpmValue (200.1f, nullptr);
    EXPECT_FALSE (beats.DoubleBpm (&undoManager));
    expectTimes (times(), { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 });
    EXPECT_FALSE (undoManager.canUndo());

    // Too few lines to keep a bar.
    useBars ({ 0, 2, 4 }, 3.0);
    EXPECT_FALSE (beats.DoubleBpm (&undoManager));
    EXPECT_FALSE (beats.HalveBpm (&undoManager));
    expectTimes (times(), { 0, 2, 4 });

    // A first signature naming a bar that is not there.
    useTwoSecondBars();
    // The list has 11 lines, indices 0 to 10, so the first signature's bar 11 does not exist and
    // halving is refused.
    signatures.GetTree().getChild (0).setProperty (IDs::barNumber, 11, nullptr);
    EXPECT_FALSE (beats.HalveBpm (nullptr));
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (Edits, HalvingKeepsEverySecondLineAndDoublingAddsOneBetween)
{
    useTwoSecondBars();
    EXPECT_TRUE (beats.HalveBpm (nullptr));
    expectTimes (times(), { -2, 2, 6, 10, 14, 18, 22 });

    useTwoSecondBars();
    EXPECT_TRUE (beats.DoubleBpm (nullptr));
    expectTimes (times(), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 });
}

TEST_F (Edits, DraggedLinesKeepClearOfTheirNeighbours)
{
    struct Case { std::array<int, 2> selection; float time; std::vector<float> expected; };

    for (const auto& c : { Case { { 3, 3 }, 7.95f, { 0, 2, 4, 7.9f, 8, 10, 12, 14, 16, 18, 20 } },
                           Case { { 3, 3 }, 4.02f, { 0, 2, 4, 4.1f, 8, 10, 12, 14, 16, 18, 20 } },
                           Case { { 3, 3 }, 6.5f, { 0, 2, 4, 6.5f, 8, 10, 12, 14, 16, 18, 20 } },
                           Case { { 3, 5 }, 5.0f, { 0, 2, 4, 5, 7, 9, 12, 14, 16, 18, 20 } },
                           Case { { 3, 5 }, 7.5f, { 0, 2, 4, 7.5f, 9.5f, 11.5f, 12, 14, 16, 18, 20 } },
                           Case { { 3, 5 }, 9.0f, { 0, 2, 4, 7.9f, 9.9f, 11.9f, 12, 14, 16, 18, 20 } }, // never past the next line
                           Case { { 0, 0 }, -5.0f, { -2, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 } } })
    {
        useTwoSecondBars();
        auto selection = c.selection;
        beats.RepositionSelectedBeats (selection, nullptr, true, c.time);
        expectTimes (times(), c.expected);
        // Within the list, the selection passed in comes back unchanged.
        EXPECT_EQ (selection, c.selection);
    }

    // A run to the end of the list is fitted to the audio end again, and the selection follows.
    useTwoSecondBars();
    std::array<int, 2> selection { 8, 10 };
    beats.RepositionSelectedBeats (selection, nullptr, true, 15.0f);
    expectTimes (times(), { 0, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21 });
    EXPECT_EQ (selection, (std::array<int, 2> { 8, 11 }));

    // An empty selection (-1, -1) edits nothing and records no undo step.
    selection = { -1, -1 };
    const auto before = state();
    beats.RepositionSelectedBeats (selection, &undoManager, true, 3.0f);
    EXPECT_EQ (state(), before);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (Edits, FirstBarStartMayMoveWhileItStaysInTheSong)
{
    useTwoSecondBars();
    // The first line may move half a second either way; moving it by -2.5 is refused.
    EXPECT_TRUE (beats.CanMoveBarStart (0, -0.5f));
    EXPECT_TRUE (beats.CanMoveBarStart (0, 0.5f));
    EXPECT_FALSE (beats.CanMoveBarStart (0, -2.5f)) << "the next line would come before it";

    useBars ({ 0, 2 }, 1.0);
    EXPECT_TRUE (beats.CanMoveBarStart (0, 0.5f));
    EXPECT_FALSE (beats.CanMoveBarStart (0, 1.5f)) << "past the audio end";

    useBars ({ 0 }, 1.0);
    // A single line cannot be moved at all.
    EXPECT_FALSE (beats.CanMoveBarStart (0, 0.5f));
}

TEST_F (Edits, EmptyListsStayEmpty)
{
    // The list is left empty; none of these edits adds lines, asks a question or records an undo
    // step.
    beats.SetAudioLength (10.0);
    prompts.answerWith ("Yes");
    beats.SetBpm (&undoManager, 0, 0, false, 120.0f);
    beats.ShiftBeats (1, &undoManager);
    beats.InsertBarAt (true, 3.0f);
    EXPECT_FALSE (beats.HasBeats());
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_FALSE (prompts.allAnswersUsed()) << "nothing to ask about";
}

//==============================================================================
// With an undo manager every edit is one step that undo and redo take back and repeat exactly.

TEST_F (Edits, EveryEditUndoesAndRedoesExactly)
{
    // Each case names an edit, runs it on the model with the undo manager, and gives the
    // transaction name it is recorded under.
    struct Case
    {
        const char* name;
        std::function<void (BeatsDataModel&, juce::UndoManager&)> edit;
        const char* transactionName;
    };

    const std::vector<Case> cases {
        { "set bpm", [] (auto& b, auto& u) { b.SetBpm (&u, 0, 10, false, 100.0f); }, "Tempo" },
        { "set bpm of a range", [] (auto& b, auto& u) { b.SetBpm (&u, 2, 6, false, 140.0f); }, "Tempo" },
        { "replace", [] (auto& b, auto& u) { b.ReplaceBarsInRange ({ 6.3f, 7.3f, 8.3f }, &u, true, 6.3, 8.3); }, "Replace" },
        { "equal bars", [] (auto& b, auto& u) { b.InsertEqualBars (3, &u, true, 4.0, 9.0); }, "Equal" },
        { "shift left", [] (auto& b, auto& u) { b.ShiftBeats (-1, &u); }, "Shift" },
        { "shift right", [] (auto& b, auto& u) { b.ShiftBeats (1, &u); }, "Shift" },
        { "halve", [] (auto& b, auto& u) { b.HalveBpm (&u); }, "Halve BPM" },
        { "double", [] (auto& b, auto& u) { b.DoubleBpm (&u); }, "Double BPM" },
        { "drag", [] (auto& b, auto& u) { std::array<int, 2> s { 4, 6 }; b.RepositionSelectedBeats (s, &u, true, 9.0f); }, "Change bar timings" },
        { "drag to the end", [] (auto& b, auto& u) { std::array<int, 2> s { 7, 10 }; b.RepositionSelectedBeats (s, &u, true, 12.5f); }, "Change bar timings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        undoManager.clearUndoHistory();
        // Three signature changes, so edits must also move or restore markers in bars of different
        // lengths.
        useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (6.0, "3/4", 3), marker (14.0, "6/8", 7) });
        const auto before = state();

        // The transaction is opened by the test. The description check then shows that the edit
        // went into this transaction and did not start one of its own.
        undoManager.beginNewTransaction (c.transactionName);
        c.edit (beats, undoManager);
        const auto after = state();

        ASSERT_NE (after, before);
        EXPECT_EQ (undoManager.getUndoDescription(), c.transactionName);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (state(), before);
        // After one undo nothing is left, so the edit was recorded as a single step.
        EXPECT_FALSE (undoManager.canUndo()) << "one step";

        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (state(), after);
    }
}

TEST_F (Edits, HalvingThenUndoingGivesBackTheLinesHalvingDropped)
{
    // Uneven bars: doubling the halved list could never find these positions again.
    useBars ({ 0, 2, 4.2f, 6, 8.3f, 10, 12.1f, 14, 16, 18, 20 }, 19.0, { marker (0.0, "4/4", 0), marker (8.3, "3/4", 4) });
    const auto markerTree = signatures.GetTree().getChild (1);
    const auto before = state();

    ASSERT_TRUE (beats.HalveBpm (&undoManager));
    EXPECT_EQ (undoManager.getUndoDescription(), "Halve BPM");
    const auto halved = state();

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state(), before);
    // ValueTree equality compares the shared object, so the undo must bring back the very marker
    // that was there before.
    EXPECT_EQ (signatures.GetTree().getChild (1), markerTree) << "the same marker, not a copy";

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (state(), halved);

    // Doubling a list too short to double records nothing, so there is nothing to undo wrongly.
    useBars ({ 0, 2, 4 }, 3.0);
    undoManager.clearUndoHistory();
    // The refused doubling leaves nothing on the undo stack.
    EXPECT_FALSE (beats.DoubleBpm (&undoManager));
    EXPECT_FALSE (undoManager.canUndo());
}
