/*
 * Checks the marker lookups of NotesDataModel on a Markers tree: which marker holds a given time,
 * and the next and previous marker start times. The cases include the small tolerance around a
 * start and what happens before the first marker or past the last. It also checks that binding a
 * song's tree with SetTree tells each listener once, in order, and that the model then reads that
 * same tree, so later edits to it show in the lookups.
 */
#include "models/NotesDataModel.h"

#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
// Each marker spans one time unit from its start and carries the text "note".
juce::ValueTree markersAt (std::initializer_list<double> starts)
{
    juce::ValueTree markers (IDs::Markers);

    for (auto start : starts)
        markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start },
                                                             { IDs::endTime, start + 1.0 },
                                                             { IDs::markerText, "note" } }),
                             nullptr);
    return markers;
}

struct RecordingListener : NotesDataModel::Listener
{
    explicit RecordingListener (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}

    // Logs the listener name, tree type and child count, plus ":undo" when an undo manager was
    // passed.
    void notesChanged (juce::ValueTree& tree, juce::UndoManager* undoManager) override
    {
        log.add (name + ":" + tree.getType().toString() + ":" + juce::String (tree.getNumChildren())
                 + (undoManager != nullptr ? ":undo" : ""));
    }

    juce::StringArray& log;
    juce::String name;
};
} // namespace

class NotesAt10_20_30 : public ::testing::Test
{
protected:
    void SetUp() override { model.SetTree (markersAt ({ 10.0, 20.0, 30.0 }), nullptr); }
    NotesDataModel model;
};

TEST_F (NotesAt10_20_30, MarkerIndexIsTheMarkerHoldingTheTime)
{
    struct Case { double t; int index; };

    // A time before the first start gives -1, and a time past the last start gives the last marker
    // even beyond its end (40 gives 2). 19.999995 already counts as the marker at 20, while 19.99
    // does not.
    for (auto c : { Case { 5, -1 }, Case { 10, 0 }, Case { 15, 0 }, Case { 20.000001, 1 }, Case { 19.999995, 1 },
                    Case { 19.99, 0 }, Case { 40, 2 } })
        EXPECT_EQ (model.GetMarkerIndexAt (c.t), c.index) << c.t;
}

TEST_F (NotesAt10_20_30, NextMarkerTimeStopsAtTheLastMarker)
{
    struct Case { double t; float next; };

    // From the last start onward the answer stays at 30 and never goes past it.
    for (auto c : { Case { 5, 10 }, Case { 10, 20 }, Case { 15, 20 }, Case { 30, 30 }, Case { 40, 30 } })
        EXPECT_EQ (model.GetNextMarkerTime (c.t), c.next) << c.t;
}

TEST_F (NotesAt10_20_30, PreviousMarkerTimeStepsBackFromAStartAndStopsAtTheFirstWhenAsked)
{
    struct Case { bool stopAtFirst; double t; float previous; };

    // With stopAtFirst, a time exactly at a start steps back to the start before it (20 gives 10),
    // and any time up to the first start gives 0. Without it, the first start, 10, is the lowest
    // answer, and 20.000001 counts as being at 20.
    for (auto c : { Case { true, 5, 0 }, Case { true, 10, 0 }, Case { true, 15, 10 }, Case { true, 20, 10 },
                    Case { true, 40, 30 }, Case { false, 5, 10 }, Case { false, 10, 10 }, Case { false, 20.000001, 10 } })
        EXPECT_EQ (model.GetPreviousMarkerTime (c.stopAtFirst, c.t), c.previous) << c.stopAtFirst << " " << c.t;
}

TEST (NotesDataModel, WithoutMarkersEveryLookupGivesNothing)
{
    NotesDataModel model;

    // A fresh model still has an empty Markers tree, so the lookups give -1 or 0.
    EXPECT_EQ (model.GetTree().getType(), IDs::Markers);
    EXPECT_EQ (model.GetMarkerIndexAt (3.0), -1);
    EXPECT_EQ (model.GetNextMarkerTime (3.0), 0.0f);
    EXPECT_EQ (model.GetPreviousMarkerTime (true, 3.0), 0.0f);
    EXPECT_EQ (model.GetPreviousMarkerTime (false, 3.0), 0.0f);
}

TEST (NotesDataModel, BindingToASongTellsEachListenerOnceInOrder)
{
    NotesDataModel model;
    juce::StringArray log;
    RecordingListener first (log, "first"), second (log, "second");
    model.addListener (&first);
    model.addListener (&second);
    // The second add of first is ignored, so first is told only once.
    model.addListener (&first);

    juce::UndoManager songUndo;
    auto songMarkers = markersAt ({ 1.0, 2.0 });
    model.SetTree (songMarkers, &songUndo);

    EXPECT_EQ (log.joinIntoString (" "), "first:Markers:2:undo second:Markers:2:undo");
    // This is the song's own tree, not a copy, so the marker appended below shows up in the
    // lookup.
    EXPECT_EQ (model.GetTree(), songMarkers);

    // The lookups follow edits the notes lane makes in the song's tree.
    songMarkers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 5.0 } }), nullptr);
    EXPECT_EQ (model.GetNextMarkerTime (2.5), 5.0f);

    model.removeListener (&second);
    // Only first is still listening, and with no undo manager its entry has no ":undo".
    model.SetTree (markersAt ({}), nullptr);
    EXPECT_EQ (log.size(), 3);
    EXPECT_EQ (log[2], "first:Markers:0");

    model.removeListener (&first);
}
