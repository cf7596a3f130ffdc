/*
 * Tests TimeSignaturesChangeAction on the BeatGrid fixture. The expected lists show bar lines
 * every two seconds from 0 to 20, with 4/4 markers placed on chosen lines. Each action names a
 * marker by index, the signature it had and the one it gets, and a mode; two of the modes also use
 * a BPM or a bar count. Performing the action rewrites the marker tree and the bar lines up to the
 * next signature as one undo step.
 */
#include "models/TimeSignaturesChangeAction.h"

#include "models/BeatGridFixture.h"

using TimeSignatureChange = BeatGrid;
using Mode = TimeSignaturesChangeAction::Mode;

namespace
{
// Builds a TimeSignature in field order: start, numerator, denominator, bar number and the
// added-bar flag.
TimeSignature signature (double start, int numerator, int denominator, int bar, bool addedBar = false)
{
    return { start, numerator, denominator, bar, addedBar };
}
} // namespace

TEST_F (TimeSignatureChange, KeepingTheBeatsRegroupsThemIntoBarsOfTheNewNumerator)
{
    // Three 2-second bars of 4/4 from 4 s up to the next signature at 10 s become bars of three beats.
    useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (4.0, "4/4", 2), marker (10.0, "4/4", 5) });
    undoManager.beginNewTransaction ("Change Time Signature");
    // The twelve 0.5 s beats from 4 to 10 regroup into 1.5 s bars at 4, 5.5, 7 and 8.5. That is
    // one bar more than before, so the marker at 10 keeps its time and becomes bar 6.
    ASSERT_TRUE (undoManager.perform (new TimeSignaturesChangeAction (beats, signatures, 1, Mode::KeepBeats,
                                                                      signature (4.0, 4, 4, 2), signature (4.0, 3, 4, 2), 0.0, 0)));

    const std::vector<float> expected { 0, 2, 4, 5.5f, 7, 8.5f, 10, 12, 14, 16, 18, 20 };
    EXPECT_EQ (times(), expected);
    EXPECT_EQ (signatures.GetTree().getChild (1).getProperty (IDs::markerText).toString(), "3/4");
    EXPECT_EQ (static_cast<double> (signatures.GetTree().getChild (2).getProperty (IDs::startTime)), 10.0);
    EXPECT_EQ (static_cast<int> (signatures.GetTree().getChild (2).getProperty (IDs::barNumber)), 6);
    // The step carries the name of the transaction it was performed in.
    EXPECT_EQ (undoManager.getUndoDescription(), "Change Time Signature");
}

TEST_F (TimeSignatureChange, EveryModeIsOneStepThatUndoesExactly)
{
    struct Case { Mode mode; TimeSignature changed; double bpm; int bars; std::vector<float> expected; };

    // KeepBars leaves the lines alone. FixedBpm at 90 makes three beats last 2 s, so the lines are
    // unchanged, while at 120 they last 1.5 s as with KeepBeats. NumberOfBars with 2 splits the 6
    // s into two 3-second bars at 4 and 7.
    for (const auto& c : { Case { Mode::KeepBars, signature (4.0, 3, 4, 2), 0.0, 0, { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 } },
                           Case { Mode::KeepBeats, signature (4.0, 3, 4, 2), 0.0, 0, { 0, 2, 4, 5.5f, 7, 8.5f, 10, 12, 14, 16, 18, 20 } },
                           Case { Mode::FixedBpm, signature (4.0, 3, 4, 2), 90.0, 0, { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 } },
                           Case { Mode::FixedBpm, signature (4.0, 3, 4, 2), 120.0, 0, { 0, 2, 4, 5.5f, 7, 8.5f, 10, 12, 14, 16, 18, 20 } },
                           Case { Mode::NumberOfBars, signature (4.0, 3, 4, 2), 0.0, 2, { 0, 2, 4, 7, 10, 12, 14, 16, 18, 20 } } })
    {
        SCOPED_TRACE (static_cast<int> (c.mode));
        // Clearing the history leaves only this case's step for canUndo to see below.
        undoManager.clearUndoHistory();
        useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (c.changed.startTime, "4/4", c.changed.barNumber),
                            marker (10.0, "4/4", 5) });
        const auto before = state();

        undoManager.beginNewTransaction ("Change Time Signature");
        ASSERT_TRUE (undoManager.perform (new TimeSignaturesChangeAction (beats, signatures, 1, c.mode,
                                                                          signature (c.changed.startTime, 4, 4, c.changed.barNumber),
                                                                          c.changed, c.bpm, c.bars)));
        const auto after = state();
        EXPECT_EQ (times(), c.expected);
        EXPECT_EQ (signatures.GetTimeSignatureAt (c.changed.startTime).numerator, 3);
        EXPECT_EQ (signatures.GetTimeSignatureAt (10.0).numerator, 4) << "the next signature stays";

        // One undo restores the marker and the beat list together and leaves no further step. Redo
        // gives back the state seen after performing.
        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (state(), before) << "the marker and the list come back together";
        EXPECT_FALSE (undoManager.canUndo());

        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (state(), after);
    }
}

TEST_F (TimeSignatureChange, AddingASignatureBetweenBarLinesAddsOneThere)
{
    useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (10.0, "4/4", 5) });
    const auto before = state();

    // The editor adds the marker in the same step, then changes it.
    undoManager.beginNewTransaction ("Add Time Signature");
    // The added marker and the action share the transaction, so the one undo below removes both.
    auto markers = signatures.GetTree();
    markers.addChild (marker (5.0, "4/4", 3), 1, &undoManager);
    // KeepBars with the added-bar flag puts a new line at 5 s inside the bar from 4 to 6, which
    // gives 12 lines.
    ASSERT_TRUE (undoManager.perform (new TimeSignaturesChangeAction (beats, signatures, 1, Mode::KeepBars,
                                                                      signature (5.0, 4, 4, 3), signature (5.0, 3, 4, 3, true), 0.0, 0)));

    EXPECT_EQ (times(), (std::vector<float> { 0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20 }));
    EXPECT_EQ (beats.GetBeatTimingsTree().getNumChildren(), 12) << "stored, so that later steps undo onto it";

    const auto added = signatures.GetTree().getChild (1);
    EXPECT_EQ (added.getProperty (IDs::markerText).toString(), "3/4");
    EXPECT_TRUE (static_cast<bool> (added.getProperty (IDs::addedBar)));
    EXPECT_EQ (static_cast<int> (signatures.GetTree().getChild (2).getProperty (IDs::barNumber)), 6)
        << "the signature after the new line keeps its line under the new numbering";

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state(), before);
}

TEST_F (TimeSignatureChange, AShortListOrAMissingMarkerRecordsNoStep)
{
    useBars ({ 0, 2 }, 1.5);
    const auto before = state();
    // perform returns false for this short list, so the undo manager records nothing and the state
    // is untouched.
    EXPECT_FALSE (undoManager.perform (new TimeSignaturesChangeAction (beats, signatures, 0, Mode::KeepBeats,
                                                                       signature (0.0, 4, 4, 0), signature (0.0, 3, 4, 0), 0.0, 0)));
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (state(), before);

    useTwoSecondBars();
    // Index 4 names no marker here, so again nothing is performed or recorded.
    EXPECT_FALSE (undoManager.perform (new TimeSignaturesChangeAction (beats, signatures, 4, Mode::KeepBeats,
                                                                       signature (0.0, 4, 4, 0), signature (0.0, 3, 4, 0), 0.0, 0)));
    EXPECT_FALSE (undoManager.canUndo());

    TimeSignaturesChangeAction unperformed (beats, signatures, 0, Mode::KeepBars, signature (0.0, 4, 4, 0),
                                            signature (0.0, 3, 4, 0), 0.0, 0);
    // An action that was never performed reports false from undo.
    EXPECT_FALSE (unperformed.undo());
}

TEST_F (TimeSignatureChange, AnUnusableSignatureIsWrittenAsItWillRead)
{
    // A numerator of 0 would group the beats in bars of none.
    useTwoSecondBars ({ marker (0.0, "4/4", 0), marker (4.0, "4/4", 2), marker (10.0, "4/4", 5) });
    ASSERT_TRUE (undoManager.perform (new TimeSignaturesChangeAction (beats, signatures, 1, Mode::KeepBeats,
                                                                      signature (4.0, 4, 4, 2), signature (4.0, 0, 5, 2), 0.0, 0)));
    EXPECT_EQ (signatures.GetTree().getChild (1).getProperty (IDs::markerText).toString(), "1/4");
    EXPECT_EQ (times(), (std::vector<float> { 0, 2, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 7.5f, 8, 8.5f, 9, 9.5f, 10, 12, 14, 16, 18, 20 }));
}
