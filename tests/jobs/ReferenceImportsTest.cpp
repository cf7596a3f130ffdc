/*
 * Tests how reference files are read and turned into reference lanes. It covers how a label file
 * is judged to hold sections or chords, how label lines and beat lines are parsed, and how beat
 * numbers become time signatures and bars. It also checks that opening such files in a running app
 * adds lanes to the main work area without changing the song's own models. Small helpers write
 * text files into fresh output folders and flatten marker trees into spans, labels and bar times
 * for comparison. ImportSong sets up a 20 s song with a bar every 2 s and one chord, then builds
 * the work area that the lanes are added to.
 */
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

// label is left null: callers compare spans by time only and take labels from labelsOf.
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

// Gives one evenly spaced time per beat number, starting at from: beatsEvery (0.5, 0.5, { 1, 2, 3
// }) gives times 0.5, 1.0 and 1.5.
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
    // A file holds sections if its extension is .sec or .section (case-sensitive, so .SEC alone is
    // not enough) or if a folder above it, taken without its extension, has a name like those
    // here. Folder names match regardless of case (SegLab and seglab.v1), and a folder's own
    // extension does not count, as x.section shows.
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
    // Neighbouring lines with the same label merge into one span. A line with no label breaks the
    // run and is dropped, so the second case keeps two separate C spans. Blank lines, lines
    // starting with #, carriage returns, trailing spaces and tab separators are all handled, and
    // an empty file gives an empty Chords tree.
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
    // Section lines are not merged: the two Verse lines stay two markers, a line without a label
    // gets an empty label, and the header line gives no marker.
    const auto file = writeFile ("Music", "song.sec", juce::String::fromUTF8 (
                                 "start end label\n0 10 Verse\n10 12.345   Verse \r\n\n12.345 20 Refrän\r\n30 40\n"));
    const auto tree = Analyzers::ReadLabelFile (file);

    EXPECT_TRUE (tree.hasType (IDs::SectionTimings));
    EXPECT_EQ (tree[IDs::LabFilename].toString(), file.getFullPathName());
    const juce::StringArray expected { juce::String ("Verse"), juce::String ("Verse"), juce::String::fromUTF8 ("Refr\xc3\xa4n"), juce::String() };
    EXPECT_EQ (labelsOf (tree).joinIntoString ("|"), expected.joinIntoString ("|"));
    ASSERT_EQ (tree.getNumChildren(), 4);
    // 12.345 comes back as 12.345000267028809, its value at float precision.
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
        // Beat number 1 marks a bar start. Bars of 4 beats from 0.5 s, one beat every 0.5 s, start
        // at 0.5, 2.5 and 4.5, and the trailing 1, 2 still counts as a bar at 4.5.
        const auto beats = beatsEvery (0.5, 0.5, { 1, 2, 3, 4, 1, 2, 3, 4, 1, 2 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_EQ (sigs, (std::vector<TimeSignature> { { 0.5, 4, 4, -1, false } }));
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beats, true, sigs)), (std::vector<float> { 0.5f, 2.5f, 4.5f }));
    }
    {   // Four bars of 4, then bars of 3.
        // After four bars of 4 (beats at 0 to 15 s), the run of 3s begins at 16 s, so a second
        // signature starts there. Bars then fall every 3 s at 16, 19 and 22, the last being a lone
        // beat 1.
        auto beats = beatsEvery (0.0, 1.0, { 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 1, 2, 3, 1 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_EQ (sigs, (std::vector<TimeSignature> { { 0.0, 4, 4, -1, false }, { 16.0, 3, 4, -1, false } }));
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beats, true, sigs)),
                   (std::vector<float> { 0.0f, 4.0f, 8.0f, 12.0f, 16.0f, 19.0f, 22.0f }));
    }
    {   // Begins inside a bar.
        // Starting on beat 3 at 1 s, the signature is placed at 0.0 rather than at the first beat,
        // and the first bar is at 3 s, where beat 1 falls, numbered bar 1, beat 1.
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
        // Bars here come only from the given signatures. 4/4 from 0 puts bars at 0 and 4; the 2/4
        // change at 5.5 falls before the next 4/4 bar start at 8, so beat 6 becomes a bar start
        // and 2-beat bars follow at 8.
        const std::vector<TimeSignature> sigs { { 0.0, 4, 4, -1, false }, { 5.5, 2, 4, -1, false } };
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beats, false, sigs)), (std::vector<float> { 0.0f, 4.0f, 6.0f, 8.0f }));
    }
    {   // No signature at all: bars of 4 beats.
        // Beat numbers without a 1 give no signature, and BarsFromBeats then makes bars of 4 beats
        // from the first beat: 0 and 4 for six beats.
        const auto beats = beatsEvery (0.0, 1.0, { 2, 3, 4, 5, 6 });
        const auto sigs = Analyzers::TimeSignaturesFromBeatNumbers (beats);
        EXPECT_TRUE (sigs.empty());
        EXPECT_EQ (barTimes (Analyzers::BarsFromBeats (beatsEvery (0.0, 1.0, { 1, 2, 3, 4, 5, 6 }), false, sigs)),
                   (std::vector<float> { 0.0f, 4.0f }));
    }
}

TEST (ReferenceImports, BeatFileLinesAreReadOrSkipped)
{
    // The header line, blank and space-only lines and the # line are skipped. A line with an extra
    // field keeps its first two fields, and a time alone gets beat number -1. Times pass through
    // float precision, as 12.345 shows.
    const auto beats = Analyzers::ReadBeatFile (writeFile ("Music", "song.beats",
                                                           "time beat\r\n0.5 1\r\n\r\n   \n1.0\t2 extra\n12.345\n# end\n"));
    EXPECT_EQ (beats.times, (std::vector<double> { 0.5, 1.0, 12.345000267028809 }));
    EXPECT_EQ (beats.numbers, (std::vector<int> { 1, 2, -1 }));

    // Empty and blank-only files give no beats.
    EXPECT_TRUE (Analyzers::ReadBeatFile (writeFile ("Music", "empty.txt", "")).times.empty());
    EXPECT_TRUE (Analyzers::ReadBeatFile (writeFile ("Music", "blank.txt", "\n\r\n\n")).times.empty());
}

namespace
{
/** A song of 20 s with 4/4 bars every 2 s, chords and sections, and the main work area on the desktop. */
struct ImportSong
{
    // Ten bars, one every 2 s with bar index i and beat 1, and a single D chord over the whole 20
    // s.
    ImportSong()
    {
        app.m_audioModel.audioLength = 20.0;
        app.m_viewAreaModel.totalRange = juce::Range<double> (0.0, 20.0);
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 20.0 });
        app.m_beatsModel.SetAudioLength (20.0);
        auto bars = std::make_shared<BeatTimings>();
        for (int i = 0; i < 10; ++i)
            bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
        app.m_beatsModel.SetBeatTimings (bars, true, nullptr, true);
        juce::ValueTree chords (IDs::Chords);
        chords.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 }, { IDs::endTime, 20.0 }, { IDs::markerText, "D" } }), nullptr);
        app.m_chordsModel.SetChords (chords, nullptr);

        // The work area is built from the app's models, and opened files become its reference
        // lanes.
        workArea = std::make_unique<WaveformWorkArea> (layout, &app.m_viewAreaModel, &app.m_transportModel, &app.m_audioThumbnailModel,
                                                       &app.m_beatsModel, &app.m_audioModel, &app.m_stemsModel);
        workArea->setSize (800, 420);
    }

    /** Everything the song's own models hold. */
    juce::String songState()
    {
        // Joins the XML of the beats, time signature, chords and sections trees with the bar
        // count, so one string comparison shows whether any of them changed.
        return app.m_beatsModel.GetBeatsTree().toXmlString() + app.m_timeSignatureModel.GetTree().toXmlString()
             + app.m_chordsModel.GetChordsTree().toXmlString() + app.m_sectionsModel.m_sectionTimings.toXmlString()
             + juce::String ((int) app.m_beatsModel.GetBeatTimings()->size());
    }

    // scoped comes before app so the app exists when the reference binds to it; workArea is
    // declared last, so it is destroyed before the models it points to.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    juce::ValueTree layout { "Layout" };
    std::unique_ptr<WaveformWorkArea> workArea;
};

// Unlike writeFile, writes into a folder the caller chooses, so several files can share one
// folder.
juce::File writeIn (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.replaceWithText (text, false, false, "\n");
    return file;
}
} // namespace

TEST (ReferenceImports, OpenedFilesBecomeReferenceLanes)
{
    ImportSong song;
    const auto folder = testsupport::freshOutputFolder ("ImportLanes");
    const auto sectionFile = writeIn (folder, "song.sec", "0 8 Intro\n8 16 Verse\n16 20 Outro\n");
    const auto chordFile = writeIn (folder, "song.lab", "0 4 C\n4 6 C\n6 12 G:min\n12 20 F\n");
    const auto beatFile = writeIn (folder, "song.beats", "0.5 1\n1.0 2\n1.5 3\n2.0 1\n2.5 2\n3.0 3\n3.5 1\n4.0 2\n4.5 3\n");
    const auto before = song.songState();

    // Each file goes through openFiles; the empty beats file adds no lane, so three lanes follow,
    // titled in the order the files were opened.
    song.app.openFiles (sectionFile);
    song.app.openFiles (chordFile);
    song.app.openFiles (beatFile);
    song.app.openFiles (writeIn (folder, "empty.txt", "\n\n")); // no beats: no lane

    const auto& lanes = song.workArea->getReferenceTracks();
    ASSERT_EQ (lanes.size(), 3u);
    juce::StringArray titles;
    for (const auto& header : song.workArea->getReferenceHeaders())
        titles.add (header->getHeaderName());
    EXPECT_EQ (titles, juce::StringArray ({ "sections", "chords", "bars" }));

    auto* sections = dynamic_cast<ExtraSectionMarkerTrack*> (lanes[0].get());
    ASSERT_NE (sections, nullptr);
    EXPECT_EQ (sections->lane->getNumMarkers(), 3);
    EXPECT_EQ (sections->sections.m_sectionTimings[IDs::LabFilename].toString(), sectionFile.getFullPathName());
    EXPECT_EQ (sections->lane->getMarker (1).state[IDs::markerColor].toString(), "fff5f5dc");
    // its model follows the song's bars
    EXPECT_EQ (sections->sections.m_beatsModel, &song.app.m_beatsModel);

    auto* chords = dynamic_cast<ChordReferenceMarkerTrack*> (lanes[1].get());
    ASSERT_NE (chords, nullptr);
    // The two C lines merge, which leaves three chords.
    EXPECT_EQ (labelsOf (chords->chords.GetChordsTree()), juce::StringArray ({ "C", "G:min", "F" }));
    EXPECT_EQ (chords->lane->getNumMarkers(), 3);
    EXPECT_EQ ((double) chords->lane->getMarker (2).state[IDs::endTime], 20.0); // the last chord ends with the song

    auto* bars = dynamic_cast<BarReferenceMarkerTrack*> (lanes[2].get());
    ASSERT_NE (bars, nullptr);
    EXPECT_EQ (bars->beatsTree[IDs::BeatsFilename].toString(), beatFile.getFullPathName());
    EXPECT_EQ (bars->beats.GetSampleRate(), 44100.0f);
    EXPECT_EQ (bars->beats.GetAudioLength(), 20.0);
    // Beat numbers that repeat 1, 2, 3 give a numerator of 3.
    EXPECT_EQ (bars->timeSignatures.GetTimeSignatures().front().numerator, 3);
    // bars at 0.5, 2.0, 3.5 after the lead-in a bar before the first, then on to the song's end
    const auto laneBars = barTimes (*bars->beats.GetBeatTimings());
    ASSERT_GE (laneBars.size(), 4u);
    // The first bar lies at -1.0, one 1.5 s bar before the first bar at 0.5.
    EXPECT_EQ (std::vector<float> (laneBars.begin(), laneBars.begin() + 4), (std::vector<float> { -1.0f, 0.5f, 2.0f, 3.5f }));
    // At 44100 Hz, a bar at 0.5 s starts at sample 22050.
    EXPECT_EQ (bars->beats.GetBeatTimings()->at (1).samplePosition, 22050);

    // Importing leaves the song's own beats, signatures, chords and sections exactly as they were.
    EXPECT_EQ (song.songState(), before);

    // The same file again adds another lane.
    song.app.openFiles (chordFile);
    // lanes refers to the work area's own list, so it sees the new lane.
    EXPECT_EQ (lanes.size(), 4u);
    // The extra lane is removed again so the snapshot shows only the three imported lanes.
    song.workArea->removeReferenceTrack (lanes[3].get());

    song.workArea->addToDesktop (0);
    song.workArea->setVisible (true);
    testsupport::pumpMessagesFor (100);
    EXPECT_TRUE (testsupport::saveSnapshot (*song.workArea, "ImportedReferenceLanes").existsAsFile());
    song.workArea->removeFromDesktop();
}
