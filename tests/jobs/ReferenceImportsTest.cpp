#include "jobs/Analyzers.h"
#include "jobs/BarReferenceMarkerTrack.h"
#include "jobs/ChordReferenceMarkerTrack.h"
#include "jobs/ExtraSectionMarkerTrack.h"
#include "models/Identifiers.h"
#include "ui/workspace/WaveformWorkArea.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Test and folder names stay clear of the words that make a label file a section file.
juce::File writeFile (const juce::String& folder, const juce::String& name, const juce::String& text)
{
    const auto dir = testsupport::freshOutputFolder ("plain").getChildFile (folder);
    dir.createDirectory();
    const auto file = dir.getChildFile (name);
    file.replaceWithText (text, false, false, "\n");
    return file;
}

struct Span
{
    double start, end;
    const char* label;
};

std::vector<Span> spansOf (const juce::ValueTree& tree)
{
    std::vector<Span> spans;
    for (const auto& marker : tree)
        spans.push_back ({ marker[IDs::startTime], marker[IDs::endTime], nullptr });
    return spans;
}

juce::StringArray labelsOf (const juce::ValueTree& tree)
{
    juce::StringArray labels;
    for (const auto& marker : tree)
        labels.add (marker[IDs::markerText].toString());
    return labels;
}

std::vector<float> barTimes (const BeatTimings& bars)
{
    std::vector<float> times;
    for (const auto& bar : bars)
        times.push_back (bar.time);
    return times;
}

Analyzers::BeatFileContents beatsEvery (double from, double step, std::vector<int> numbers)
{
    Analyzers::BeatFileContents beats;
    for (size_t i = 0; i < numbers.size(); ++i)
        beats.times.push_back (from + step * (double) i);
    beats.numbers = std::move (numbers);
    return beats;
}
} // namespace

TEST (ReferenceImports, TheKindOfLabelFileComesFromItsExtensionAndFolders)
{
    const struct { const char* path; bool sections; } cases[] = {
        { "/tmp/q/My Sections/song.lab", true },
        { "/tmp/q/Music/song.lab", false },
        { "/song.lab", false },
        { "/tmp/q/Music/song.sec", true },
        { "/tmp/q/Music/song.section", true },
        { "/tmp/q/Music/song.SEC", false },
        { "/tmp/q/Sections/song.SEC", true },
        { "/tmp/q/Segment Labels/a/song.lab", true },
        { "/tmp/q/SegLab/a/b/song.lab", true },
        { "/tmp/q/seglab.v1/song.lab", true }, // the folder's name without its extension
        { "/tmp/q/x.section/song.lab", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Analyzers::IsSectionLabelFile (juce::File (c.path)), c.sections) << c.path;
}

TEST (ReferenceImports, ChordLabelLinesMergeEqualNeighbours)
{
    const struct { const char* text; juce::StringArray labels; std::vector<std::pair<double, double>> spans; } cases[] = {
        { "0 1 C\n1 2.5 C\n2.5 4 G:min\n", { "C", "G:min" }, { { 0.0, 2.5 }, { 2.5, 4.0 } } },
        { "0 1 C\n1 2\n2 3 C\n", { "C", "C" }, { { 0.0, 1.0 }, { 2.0, 3.0 } } },
        { "0 1 C\r\n\r\n# comment\n1 2 C \r\n2 3\tF\r\n", { "C", "F" }, { { 0.0, 2.0 }, { 2.0, 3.0 } } },
        { "", {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto tree = Analyzers::ReadLabelFile (writeFile ("Music", "song.lab", c.text));
        EXPECT_TRUE (tree.hasType (IDs::Chords));
        EXPECT_EQ (labelsOf (tree).joinIntoString ("|"), c.labels.joinIntoString ("|")) << c.text;
        const auto spans = spansOf (tree);
        ASSERT_EQ (spans.size(), c.spans.size()) << c.text;
        for (size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_EQ (spans[i].start, c.spans[i].first) << c.text;
            EXPECT_EQ (spans[i].end, c.spans[i].second) << c.text;
        }
    }
}

TEST (ReferenceImports, SectionLabelLinesEachMakeABeigeMarker)
{
    const auto file = writeFile ("Music", "song.sec", juce::String::fromUTF8 (
                                 "start end label\n0 10 Verse\n10 12.345   Verse \r\n\n12.345 20 Refrän\r\n30 40\n"));
    const auto tree = Analyzers::ReadLabelFile (file);

    EXPECT_TRUE (tree.hasType (IDs::SectionTimings));
    EXPECT_EQ (tree[IDs::LabFilename].toString(), file.getFullPathName());
    const juce::StringArray expected { juce::String ("Verse"), juce::String ("Verse"), juce::String::fromUTF8 ("Refr\xc3\xa4n"), juce::String() };
    EXPECT_EQ (labelsOf (tree).joinIntoString ("|"), expected.joinIntoString ("|"));
    ASSERT_EQ (tree.getNumChildren(), 4);
    EXPECT_EQ ((double) tree.getChild (1)[IDs::endTime], 12.345000267028809);
    EXPECT_EQ ((double) tree.getChild (2)[IDs::startTime], 12.345000267028809);
    for (const auto& marker : tree)
    {
        EXPECT_TRUE (marker.hasType (IDs::Marker));
        EXPECT_EQ (marker[IDs::markerColor].toString(), "fff5f5dc");
    }

    // A missing file reads as empty: no markers.
    EXPECT_EQ (Analyzers::ReadLabelFile (file.getSiblingFile ("gone.sec")).getNumChildren(), 0);
}

TEST (ReferenceImports, BeatNumbersGiveTimeSignaturesAndBars)
{
    {   // Regular 4/4 from 0.5 s.
        const auto beats = beatsEvery (0.5, 0.5, { 1, 2, 3, 4, 1, 2, 3, 4, 1, 2 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_EQ (sigs, (std::vector<TimeSignature> { { 0.5, 4, 4, -1, false } }));
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beats, true, sigs)), (std::vector<float> { 0.5f, 2.5f, 4.5f }));
    }
    {   // Four bars of 4, then bars of 3.
        auto beats = beatsEvery (0.0, 1.0, { 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 1, 2, 3, 1 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_EQ (sigs, (std::vector<TimeSignature> { { 0.0, 4, 4, -1, false }, { 16.0, 3, 4, -1, false } }));
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beats, true, sigs)),
                   (std::vector<float> { 0.0f, 4.0f, 8.0f, 12.0f, 16.0f, 19.0f, 22.0f }));
    }
    {   // Begins inside a bar.
        const auto beats = beatsEvery (1.0, 1.0, { 3, 4, 1, 2, 3, 4, 1, 2 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_EQ (sigs, (std::vector<TimeSignature> { { 0.0, 4, 4, -1, false } }));
        const auto bars = Analyzers::BarsFromBeats (beats, true, sigs);
        EXPECT_EQ (barTimes (bars), (std::vector<float> { 3.0f, 7.0f }));
        EXPECT_EQ (bars.front().bar, 1);
        EXPECT_EQ (bars.front().beat, 1);
    }
    {   // A change between two bar starts makes the next beat a bar start.
        const auto beats = beatsEvery (0.0, 1.0, { -1, -1, -1, -1, -1, -1, -1, -1, -1 });
        const std::vector<TimeSignature> sigs { { 0.0, 4, 4, -1, false }, { 5.5, 2, 4, -1, false } };
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beats, false, sigs)), (std::vector<float> { 0.0f, 4.0f, 6.0f, 8.0f }));
    }
    {   // No signature at all: bars of 4 beats.
        const auto beats = beatsEvery (0.0, 1.0, { 2, 3, 4, 5, 6 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_TRUE (sigs.empty());
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beatsEvery (0.0, 1.0, { 1, 2, 3, 4, 5, 6 }), false, sigs)),
                   (std::vector<float> { 0.0f, 4.0f }));
    }
}

TEST (ReferenceImports, BeatFileLinesAreReadOrSkipped)
{
    const auto beats = Analyzers::ReadBeatFile (writeFile ("Music", "song.beats",
                                                           "time beat\r\n0.5 1\r\n\r\n   \n1.0\t2 extra\n12.345\n# end\n"));
    EXPECT_EQ (beats.times, (std::vector<double> { 0.5, 1.0, 12.345000267028809 }));
    EXPECT_EQ (beats.numbers, (std::vector<int> { 1, 2, -1 }));

    EXPECT_TRUE (Analyzers::ReadBeatFile (writeFile ("Music", "empty.txt", "")).times.empty());
    EXPECT_TRUE (Analyzers::ReadBeatFile (writeFile ("Music", "blank.txt", "\n\r\n\n")).times.empty());
}
