/*
 * Checks the lyric-file reader and the time-stamp writer. `parse` turns text into timed lines, tag
 * pairs and a list of error messages, and `formatTimeStamp` writes seconds as a bracketed
 * minutes:seconds stamp. The cases cover fractions of one to three digits, negative stamps, empty
 * text, ignored brackets, tags kept with their spacing, and faults counted until the reading is
 * abandoned. A saved corpus of inputs is replayed to check that every parsed time is non-negative.
 */
#include "lyrics/LrcFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (LrcFormat, ReadsStampsTagsAndFaults)
{
    // Every stamped line also yields a "..." pause at 0 s ahead of it. The fraction reads as a
    // decimal: ".5", ".50" and ".500" all give 62.5, and ".05" gives 62.05. Empty text becomes
    // "..." and surrounding spaces are trimmed.
    const struct { juce::String line; float time; juce::String text; } stamps[] = {
        { "[00:12.34]Hello", 12.34f, "Hello" },   { "[01:02.5]x", 62.5f, "x" },       { "[01:02.50]x", 62.5f, "x" },
        { "[01:02.500]x", 62.5f, "x" },            { "[1:2.3]x", 62.3f, "x" },          { "[01:02.05]x", 62.05f, "x" },
        { "[-00:05.00]x", 5.0f, "x" },             { "[00:05.00]", 5.0f, "..." },       { "  [00:05.00]   a b ", 5.0f, "a b" },
        { "[03:25.67]x", 205.67f, "x" },
    };
    for (const auto& c : stamps)
    {
        const auto parsed = LrcFormat::parse (c.line);
        ASSERT_EQ (parsed.lines.size(), 2u) << c.line << ": a leading pause and the line";
        EXPECT_EQ (parsed.lines[0].text, "...");
        EXPECT_FLOAT_EQ (parsed.lines[1].time, c.time) << c.line;
        EXPECT_EQ (parsed.lines[1].text, c.text) << c.line;
    }

    // A stamp without a fraction, a negative non-zero minute field and non-time brackets produce
    // no lines at all.
    for (const juce::String ignored : { "[01:02]x", "[-01:05.00]x", "[Chorus]", "[[x]]", "[xyz:abc]" })
        EXPECT_TRUE (LrcFormat::parse (ignored).lines.empty()) << ignored;

    EXPECT_EQ (LrcFormat::parse ("[00:00.00]Hello").lines.size(), 1u) << "no pause before a line at 0 s";

    const auto tags = LrcFormat::parse ("[AR: Someone]\n[offset:+500]");
    ASSERT_EQ (tags.tags.size(), 2u);
    EXPECT_EQ (tags.tags[0].key, "AR");
    EXPECT_EQ (tags.tags[0].value, " Someone");
    EXPECT_EQ (tags.tags[1].value, "+500");

    // Three different faults are reported in order without abandoning the read, and the stamped
    // line still gives the pause plus "ok".
    const auto faults = LrcFormat::parse ("[abc\n[]\nplain\n[00:01.00]ok");
    EXPECT_EQ (faults.errors, (juce::StringArray { "Missing ']'", "Empty brackets", "Expecting line to start with '['" }));
    EXPECT_FALSE (faults.abandoned);
    EXPECT_EQ (faults.lines.size(), 2u);
    EXPECT_TRUE (LrcFormat::parse ("a\nb\nc\nd\n[00:01.00]ok").abandoned) << "the fourth fault ends the reading";
}

TEST (LrcFormat, SeveralStampsMakeSeveralLinesInTimeOrder)
{
    const auto parsed = LrcFormat::parse ("[00:20.00]late\n[00:12.00][00:25.00]chorus");
    ASSERT_EQ (parsed.lines.size(), 4u);
    const std::pair<float, juce::String> expected[] = { { 0.0f, "..." }, { 12.0f, "chorus" }, { 20.0f, "late" }, { 25.0f, "chorus" } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (parsed.lines[i].time, expected[i].first);
        EXPECT_EQ (parsed.lines[i].text, expected[i].second);
    }
}

TEST (LrcFormat, TimeStampsCarryTheirRounding)
{
    EXPECT_EQ (LrcFormat::formatTimeStamp (12.34f), "[00:12.34]");
    EXPECT_EQ (LrcFormat::formatTimeStamp (75.5f), "[01:15.50]");
    // 59.996 s rounds up to 60.00, which carries into the minutes; 6000 s needs a three-digit
    // minute field.
    EXPECT_EQ (LrcFormat::formatTimeStamp (59.996f), "[01:00.00]");
    EXPECT_EQ (LrcFormat::formatTimeStamp (6000.0f), "[100:00.00]");
}

// The fuzzer's saved inputs, replayed: each must read without a crash or a hang.
TEST (LrcFormat, FuzzCorpusReadsSafely)
{
    // The corpus sits two levels above the test data directory; an empty folder fails the test
    // instead of passing with nothing checked.
    const auto corpus = juce::File (QUAVERO_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("tools/fuzz/corpus/Lrc");
    const auto files = corpus.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_FALSE (files.isEmpty());
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const auto parsed = LrcFormat::parse (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
        for (const auto& line : parsed.lines)
            EXPECT_GE (line.time, 0.0f) << file.getFileName();
    }
}
