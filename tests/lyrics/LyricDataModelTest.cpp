/*
 * Tests the lyric data model bound to a "Lyric" value tree. It covers the current-line index as
 * the playhead moves, LRC and plain-text imports as single undo steps, LRC export round trips, and
 * text export grouped by sections. `BoundModel` binds the model to a child of a song tree with an
 * undo manager and reads each line's start and text straight from the tree, so results are checked
 * in the tree rather than through the model. `Recorder` counts replacement notices and logs every
 * current-line index the model announces.
 */
#include "lyrics/LyricDataModel.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : LyricDataModel::Listener
{
    void lyricsReplaced (LyricDataModel&, juce::ValueTree&, juce::UndoManager*) override { ++replaced; }
    void currentLyricChanged (int index) override { current.push_back (index); }
    int replaced = 0;
    std::vector<int> current;
};

/** A model bound to a song's own "Lyric" tree with its undo manager, as an activated document binds it. */
struct BoundModel
{
    BoundModel() { model.SetTree (lyric, &undo); }

    // Each child's start passes through double to float so it compares with the float
    // expectations.
    std::vector<std::pair<float, juce::String>> lines() const
    {
        std::vector<std::pair<float, juce::String>> result;
        for (const auto& line : lyric)
            result.emplace_back ((float) (double) line[IDs::startTime], line[IDs::markerText].toString());
        return result;
    }

    juce::ValueTree song { IDs::SongData };
    juce::ValueTree lyric = song.getOrCreateChildWithName (IDs::Lyric, nullptr);
    juce::UndoManager undo;
    LyricDataModel model;
};

using Lines = std::vector<std::pair<float, juce::String>>;
} // namespace

TEST (LyricDataModel, BindingTellsLineZeroAndTheCurrentLineFollowsThePlayhead)
{
    BoundModel bound;
    Recorder recorder;
    bound.model.addListener (&recorder);
    // Binding again after the listener is added announces one replacement and index 0.
    bound.model.SetTree (bound.lyric, &bound.undo);
    EXPECT_EQ (recorder.current, (std::vector<int> { 0 })) << "told even though the index was 0 already";
    EXPECT_EQ (recorder.replaced, 1);

    ASSERT_TRUE (bound.model.ImportLrcLyrics ("[00:00.00]a\n[00:05.00]b\n[00:10.00]c", 20.0f));
    // At 4.999 s line b (starting at 5 s) is not yet current. At the song's end of 20 s and
    // beyond, no line holds the time and the index falls back to 0.
    const struct { double time; int line; } table[] = {
        { 5.0, 1 }, { 4.999, 0 }, { 12.0, 2 }, { 3.0, 0 } /* jump back: found on the second pass */, { 20.0, 0 }, { 25.0, 0 },
    };
    for (const auto& c : table)
    {
        bound.model.updateCurrentLyric (c.time);
        EXPECT_EQ (bound.model.getCurrentLyricIndex(), c.line) << c.time;
    }

    // A line that ends before it starts is never current.
    bound.lyric.getChild (1).setProperty (IDs::endTime, 2.0, nullptr);
    // Line b now ends at 2 s, before its 5 s start, so a lookup at 6 s gives 0 instead of 1.
    EXPECT_EQ (bound.model.getLyricIndexAtTime (2, 6.0), 0);

    // Moving a start re-evaluates the line at the last playhead time; an end does not.
    bound.model.updateCurrentLyric (11.0);
    bound.lyric.getChild (2).setProperty (IDs::endTime, 10.5, nullptr);
    // At 11 s line c is current. Pulling its end to 10.5 s leaves the index at 2, though 11 s is
    // now past that end.
    EXPECT_EQ (bound.model.getCurrentLyricIndex(), 2);
    bound.lyric.getChild (2).setProperty (IDs::startTime, 11.5, nullptr);
    // Moving c's start to 11.5 s re-evaluates at the last time, 11 s, and no line holds it.
    EXPECT_EQ (bound.model.getCurrentLyricIndex(), 0);
    bound.model.removeListener (&recorder);
}

TEST (LyricDataModel, AnImportIsOneUndoStepAndLeavesNoIndexPastTheLines)
{
    BoundModel bound;
    ASSERT_TRUE (bound.model.ImportLrcLyrics ("[00:00.00]a\n[00:05.00]b\n[00:10.00]c\n[00:15.00]d", 20.0f));
    bound.model.updateCurrentLyric (16.0);
    ASSERT_EQ (bound.model.getCurrentLyricIndex(), 3);

    // The index was 3, which would be past the two new lines, so it is searched again at 16 s and
    // gives 1. The pause ends at the first line's 1 s start, and the last line ends at the 20 s
    // song length.
    ASSERT_TRUE (bound.model.ImportLrcLyrics ("[00:01.00]only", 20.0f));
    EXPECT_EQ (bound.lines(), (Lines { { 0.0f, "..." }, { 1.0f, "only" } }));
    EXPECT_EQ (bound.model.getCurrentLyricIndex(), 1) << "searched again at the playhead";
    EXPECT_EQ ((float) (double) bound.lyric.getChild (0)[IDs::endTime], 1.0f);
    EXPECT_EQ ((float) (double) bound.lyric.getChild (1)[IDs::endTime], 20.0f);
    EXPECT_EQ (bound.undo.getUndoDescription(), "Import Lyrics");

    ASSERT_TRUE (bound.undo.undo());
    EXPECT_EQ (bound.lines().size(), 4u);
    ASSERT_TRUE (bound.undo.redo());
    EXPECT_EQ (bound.lines().size(), 2u);

    // Four faulty lines: abandoned, the lines stay, tags already read stay set.
    EXPECT_FALSE (bound.model.ImportLrcLyrics ("[ti:Kept]\nw\nx\ny\nz\n[00:03.00]never", 20.0f));
    EXPECT_EQ (bound.lines().size(), 2u);
    EXPECT_EQ (bound.model.m_title.get(), "Kept");
}

TEST (LyricDataModel, ExportedLrcReadsBackToTheSameLines)
{
    BoundModel bound;
    // Export writes the title, a fixed `re` tag, and each line as its stamp, a space and the text.
    // The `by` and `offset` tags are not written although `offset` was read, and 59.996 s is
    // written as 01:00.00.
    ASSERT_TRUE (bound.model.ImportLrcLyrics ("[ti:T]\n[by:me]\n[offset:+500]\n[00:12.34]Hello\n[01:15.5]World\n[00:59.996]Edge", 100.0f));
    EXPECT_EQ (bound.model.m_offset.get(), "+500");
    EXPECT_EQ (bound.model.ExportLrc(), "[ti:T]\n[re:Quavero]\n[00:00.00] ...\n[00:12.34] Hello\n[01:15.50] World\n[01:00.00] Edge\n");

    const auto before = bound.lines();
    // Reading the export back keeps every time within 0.005 s, the rounding of a hundredths stamp.
    ASSERT_TRUE (bound.model.ImportLrcLyrics (bound.model.ExportLrc(), 100.0f));
    const auto after = bound.lines();
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_NEAR (after[i].first, before[i].first, 0.005f);
        EXPECT_EQ (after[i].second, before[i].second);
    }
}

TEST (LyricDataModel, PlainTextIsSpreadOverTheSong)
{
    // Blank and whitespace lines are dropped. Three lines over 70 s sit at 5, 25 and 45 s, with a
    // closing pause at 65 s ending at 70. A leading "..." is not doubled. A 0.5 s length spreads
    // the text as over 180 s. Whitespace-only text leaves the tree empty.
    const struct { juce::String text; float length; Lines lines; float lastEnd; } cases[] = {
        { "a\n\nb\n   \nc", 70.0f, { { 0, "..." }, { 5, "a" }, { 25, "b" }, { 45, "c" }, { 65, "..." } }, 70.0f },
        { "...\na\nb", 70.0f, { { 0, "..." }, { 20, "a" }, { 40, "b" }, { 60, "..." } }, 70.0f },
        { "a", 0.5f, { { 0, "..." }, { 5, "a" }, { 175, "..." } }, 180.0f },
        { " \n", 70.0f, {}, 0.0f },
    };
    for (const auto& c : cases)
    {
        BoundModel bound;
        // Each case starts from an earlier import, so the text import must replace those lines.
        bound.model.ImportLrcLyrics ("[00:01.00]old", 10.0f);
        bound.model.ImportTextLyrics (c.text, c.length);
        EXPECT_EQ (bound.lines(), c.lines) << c.text;
        if (! c.lines.empty())
        {
            EXPECT_EQ ((float) (double) bound.lyric.getChild (bound.lyric.getNumChildren() - 1)[IDs::endTime], c.lastEnd);
        }
    }
}

TEST (LyricDataModel, TextWithSectionNamesPlacesEachByTheLinesMiddle)
{
    BoundModel bound;
    bound.model.ImportLrcLyrics ("[00:00.00]one\n[00:10.00]two\n[00:14.00]three", 20.0f);
    juce::ValueTree sections ("SectionTimings");
    sections.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 }, { IDs::markerText, "Intro" } }), nullptr);
    sections.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 13.0 }, { IDs::markerText, "Verse" } }), nullptr);

    EXPECT_EQ (bound.model.getLyricsAsText (false), "one\ntwo\nthree");
    // "Verse" at 13 s is past the middle of "two" (10 to 14 s, middle 12), so it heads "three". A
    // blank line separates each later section from the one before it.
    EXPECT_EQ (bound.model.getLyricsAsText (sections), "[Intro]\none\ntwo\n\n[Verse]\nthree");
}
