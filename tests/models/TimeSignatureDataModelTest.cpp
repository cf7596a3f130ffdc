/*
 * Tests TimeSignatureDataModel linked both ways with a BeatsDataModel whose audio is 19 seconds
 * long. Markers are built as Marker children of a TimeSigs tree and handed over with SetTree,
 * which rewrites texts it cannot use and tells the listeners. Lookups by time then read the
 * signatures back, and anchoring moves markers onto the bar lines held by the beats model. A
 * signature ends at the next marker's start, or at the audio length for the last one.
 */
#include "models/TimeSignatureDataModel.h"

#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
// Builds a marker at start with the given text. The bar number is stored only when one is passed,
// since the default var is void, so a marker can be left without one.
juce::ValueTree signatureMarker (double start, const juce::String& text, juce::var barNumber = {})
{
    juce::ValueTree marker (IDs::Marker, { { IDs::startTime, start }, { IDs::markerText, text } });

    if (! barNumber.isVoid())
        marker.setProperty (IDs::barNumber, barNumber, nullptr);

    return marker;
}

// Adds the markers as children of a TimeSigs tree, in the order given and without undo.
juce::ValueTree signaturesTree (std::initializer_list<juce::ValueTree> markers)
{
    juce::ValueTree tree (IDs::TimeSigs);

    for (const auto& marker : markers)
        tree.appendChild (marker, nullptr);

    return tree;
}

struct RecordingListener : TimeSignatureDataModel::Listener
{
    // Logs the tree type, with ":undo" added when the change came with an undo manager, so a test
    // can tell SetTree's call from NotifyChanged's.
    void timeSignaturesChanged (const juce::ValueTree& tree, juce::UndoManager* undoManager) override
    {
        log.add (tree.getType().toString() + (undoManager != nullptr ? ":undo" : ""));
    }

    juce::StringArray log;
};
} // namespace

class TimeSignatures : public ::testing::Test
{
protected:
    // Each model gets a pointer to the other before any test runs. The 19-second length is what
    // the last signature's end time reports.
    void SetUp() override
    {
        signatures.SetBeatsDataModel (&beats);
        beats.SetTimeSignatureDataModel (&signatures);
        beats.SetAudioLength (19.0);
    }

    /** Bar lines every two seconds, 0 to 20. */
    void useTwoSecondBars()
    {
        auto list = std::make_shared<BeatTimings>();

        // Bars are numbered 0 to 10. The line at 20 lies past the 19-second audio.
        for (int bar = 0; bar <= 10; ++bar)
            list->push_back ({ 2.0f * static_cast<float> (bar), bar, 1, 0 });

        beats.SetBeatTimings (list, true, nullptr, false);
    }

    std::vector<double> starts() const
    {
        std::vector<double> result;

        for (const auto& marker : signatures.GetTree())
            result.push_back (marker.getProperty (IDs::startTime));

        return result;
    }

    TimeSignatureDataModel signatures;
    BeatsDataModel beats;
};

TEST_F (TimeSignatures, LookupsAnswerAtAnyTime)
{
    signatures.SetTree (signaturesTree ({ signatureMarker (0.0, "4/4", 0), signatureMarker (10.0, "3/4", 5) }), nullptr);

    struct Case { double time; int index; int numerator; double end; };

    // A time a few millionths below a marker's start (9.999995) already counts as that marker,
    // while 9.99 does not. A time before the first marker (-1) falls to the first.
    for (auto c : { Case { 10.000005, 1, 3, 19.0 }, Case { 9.99, 0, 4, 10.0 }, Case { -1.0, 0, 4, 10.0 },
                    Case { 9.999995, 1, 3, 19.0 }, Case { 5.0, 0, 4, 10.0 }, Case { 12.0, 1, 3, 19.0 } })
    {
        EXPECT_EQ (signatures.GetIndexAt (c.time), c.index) << c.time;
        EXPECT_EQ (signatures.GetBeatsPerBarAt (c.time), c.numerator) << c.time;
        EXPECT_EQ (signatures.GetTimeSignatureAt (c.time).numerator, c.numerator) << c.time;
        EXPECT_EQ (signatures.GetEndTimeAt (c.time), c.end) << c.time;
    }

    EXPECT_EQ (signatures.GetTimeSignatures(),
               (std::vector<TimeSignature> { { 0.0, 4, 4, 0, false }, { 10.0, 3, 4, 5, false } }));
}

TEST_F (TimeSignatures, WithoutMarkersEverythingIsFourFour)
{
    EXPECT_EQ (signatures.GetIndexAt (0.0), 0);
    // With no markers only time 0 finds index 0, and any later time finds -1. The other lookups
    // still answer a default 4/4 that ends at the audio length.
    EXPECT_EQ (signatures.GetIndexAt (3.0), -1);
    EXPECT_EQ (signatures.GetTimeSignatureAt (3.0), (TimeSignature { 0.0, 4, 4, 1, false }));
    EXPECT_EQ (signatures.GetBeatsPerBarAt (3.0), 4);
    EXPECT_EQ (signatures.GetEndTimeAt (3.0), 19.0);
    EXPECT_TRUE (signatures.GetTimeSignatures().empty());

    // Nothing is in force to overwrite, and nothing is added.
    signatures.SetTimeSignature ({ 3.0, 3, 4, 1, false }, false);
    EXPECT_EQ (signatures.GetTree().getNumChildren(), 0);
}

TEST_F (TimeSignatures, BindingCorrectsUnusableTextsAndTellsTheListeners)
{
    RecordingListener listener;
    signatures.addListener (&listener);

    struct Case { const char* stored; const char* bound; };
    // Numerators are held to 1..16, a denominator of 3 becomes 4, and an unreadable text becomes
    // 4/4. A text with no slash keeps its number over 4, as 6 becomes 6/4.
    const Case cases[] { { "5/3", "5/4" }, { "0/8", "1/8" }, { "20/4", "16/4" }, { "7/8", "7/8" }, { "", "4/4" },
                         { "x/y", "4/4" }, { "-3/16", "1/16" }, { "99999999999/2", "16/2" }, { "6", "6/4" } };

    auto tree = signaturesTree ({});

    for (int i = 0; i < juce::numElementsInArray (cases); ++i)
        tree.appendChild (signatureMarker (2.0 * i, cases[i].stored, i), nullptr);

    juce::UndoManager undo;
    signatures.SetTree (tree, &undo);

    for (int i = 0; i < juce::numElementsInArray (cases); ++i)
        EXPECT_EQ (tree.getChild (i).getProperty (IDs::markerText).toString(), cases[i].bound) << cases[i].stored;

    // The corrections are written outside the undo manager, so nothing can be undone. The listener
    // is still told once, and with that manager.
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (listener.log.joinIntoString (" "), "TimeSigs:undo");

    // NotifyChanged calls the listeners with no undo manager.
    signatures.NotifyChanged();
    EXPECT_EQ (listener.log[1], "TimeSigs");
    signatures.removeListener (&listener);
}

TEST_F (TimeSignatures, MarkersWrittenLaterStillReadSafely)
{
    useTwoSecondBars();
    signatures.SetTree (signaturesTree ({ signatureMarker (0.0, "4/4", 0) }), nullptr);

    // A numerator of 0 written after binding must not divide the bar by zero.
    signatures.SetTimeSignature ({ 0.0, 0, 5, 0, false }, true);
    // The raw text stays in the tree and only reading corrects it, to 1/4, so one beat fills each
    // two-second bar.
    EXPECT_EQ (signatures.GetTree().getChild (0).getProperty (IDs::markerText).toString(), "0/5");
    EXPECT_EQ (signatures.GetTimeSignatureAt (1.0), (TimeSignature { 0.0, 1, 4, 0, false }));
    EXPECT_EQ (signatures.GetBeatsPerBarAt (1.0), 1);

    // With one beat per two-second bar a beat step is 2 s, and a half-note snap at 2.9 goes back
    // to the line at 2.0.
    EXPECT_FLOAT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 3.0), 2.0f);
    EXPECT_FLOAT_EQ (beats.GetFirstBeatDuration(), 2.0f);
    EXPECT_FLOAT_EQ (beats.Snap (static_cast<int> (SnappingValue::HalfNote), 2.9, 0), 2.0f);

    int bar = 0, beat = 0;
    float bpm = 0;
    // 3.9 s is reported as beat 1, and one beat every 2 s gives 30 BPM.
    beats.GetBarBeatAt (bar, beat, bpm, 3.9);
    EXPECT_EQ (beat, 1);
    EXPECT_FLOAT_EQ (bpm, 30.0f);

    signatures.GetTree().getChild (0).setProperty (IDs::markerText, "seven/eight", nullptr);
    EXPECT_EQ (signatures.GetTimeSignatures().front().numerator, 4) << "edits in the tree are read afresh";
}

TEST_F (TimeSignatures, AnchoringByBarNumberKeepsMarkersOnTheirBars)
{
    useTwoSecondBars();
    signatures.SetTree (signaturesTree ({ signatureMarker (0.7, "4/4"),       // first, no bar: the lead-in line
                                          signatureMarker (6.5, "3/4", 3),
                                          signatureMarker (21.0, "6/8", 11) }), // no such line
                        nullptr);

    juce::UndoManager undo;
    signatures.AnchorMarkersToBars (true, &undo);

    // The unnumbered first marker goes to bar 0 at 0.0 and the bar-3 marker goes to 6.0. The
    // bar-11 marker is removed because lines go only up to bar 10.
    EXPECT_EQ (starts(), (std::vector<double> { 0.0, 6.0 }));
    EXPECT_EQ (static_cast<int> (signatures.GetTree().getChild (0).getProperty (IDs::barNumber)), 0);
    EXPECT_EQ (static_cast<double> (signatures.GetTree().getChild (1).getProperty (IDs::prevTime)), 6.0);

    // The moves and the removal all went through the one undo manager, so a single undo restores
    // all three markers at their old times.
    undo.undo();
    EXPECT_EQ (starts(), (std::vector<double> { 0.7, 6.5, 21.0 }));
}

TEST_F (TimeSignatures, AnchoringByTimeMovesMarkersToTheNearestLine)
{
    useTwoSecondBars();
    signatures.SetTree (signaturesTree ({ signatureMarker (0.0, "4/4", 0),
                                          signatureMarker (4.3, "3/4", 7),      // 0.3 s after a line
                                          signatureMarker (9.0, "5/4", 1),      // half-way: the later line
                                          signatureMarker (19.0, "6/8", 9) }),  // at the audio end
                        nullptr);

    signatures.AnchorMarkersToBars (false, nullptr);

    // The stored bar numbers are ignored here. 4.3 goes back to 4.0 as bar 2, 9.0 goes forward to
    // 10.0 as bar 5, and the marker at 19.0 is removed, which leaves three.
    EXPECT_EQ (starts(), (std::vector<double> { 0.0, 4.0, 10.0 }));
    EXPECT_EQ (static_cast<int> (signatures.GetTree().getChild (1).getProperty (IDs::barNumber)), 2);
    EXPECT_EQ (static_cast<int> (signatures.GetTree().getChild (2).getProperty (IDs::barNumber)), 5);
    EXPECT_FALSE (signatures.GetTree().getChild (0).hasProperty (IDs::prevTime)) << "a marker on its line is not touched";
}

TEST_F (TimeSignatures, AnchoringWithoutBarsChangesNothing)
{
    // No beat timings are set in this test, so there are no bar lines and the marker stays at 3.0
    // despite its bar number.
    signatures.SetTree (signaturesTree ({ signatureMarker (3.0, "4/4", 7) }), nullptr);
    signatures.AnchorMarkersToBars (true, nullptr);
    EXPECT_EQ (starts(), (std::vector<double> { 3.0 }));
}

TEST (TimeSignatureDataModel, MarkersAreMadeAndFormattedAsStored)
{
    // CreateMarker writes the signature as n/d text, and ParseMarker reads every field back. A
    // bare Marker reads as 4/4 at time 0, bar 0.
    const auto marker = TimeSignatureDataModel::CreateMarker ({ 4.5, 7, 8, 3, true });

    EXPECT_TRUE (marker.hasType (IDs::Marker));
    EXPECT_EQ (marker.getProperty (IDs::markerText).toString(), "7/8");
    EXPECT_EQ (TimeSignatureDataModel::ParseMarker (marker), (TimeSignature { 4.5, 7, 8, 3, true }));
    EXPECT_EQ (TimeSignatureDataModel::ParseMarker (juce::ValueTree (IDs::Marker)), (TimeSignature { 0.0, 4, 4, 0, false }));
    EXPECT_EQ (TimeSignatureDataModel::FormatTimeSignature (12, 16), "12/16");
}
