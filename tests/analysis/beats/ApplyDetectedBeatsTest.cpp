/*
 * Tests how detected beats become bars and a time signature: nearestBeatIndex maps a marker time
 * to a beat, chooseMeter scores candidate beats-per-bar counts and phases against chord-change
 * times, makeBarStarts turns the choice into bar timings, and ApplyDetectedBeats writes both into
 * the application's models through the undo manager. The fixture sets up a 20 s song at 44.1 kHz
 * and, unless a test replaces it, one signature marker.
 */
#include "analysis/beats/ApplyDetectedBeats.h"

#include "models/Identifiers.h"
#include "support/ScopedApp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DetectedBeats;

namespace
{
// Beat i falls at i seconds, so beat index k sits at k + 1 seconds.
std::vector<double> beatsEverySecond (int count)
{
    std::vector<double> beats;
    for (int i = 1; i <= count; ++i)
        beats.push_back (i);
    return beats;
}

juce::ValueTree chordChangesAt (std::initializer_list<double> times)
{
    juce::ValueTree chords (IDs::Chords);
    for (auto t : times)
        chords.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, t }, { IDs::markerText, "C" } }), nullptr);
    return chords;
}

std::vector<float> barTimes (const BeatTimings& bars)
{
    std::vector<float> times;
    for (const auto& e : bars)
        times.push_back (e.time);
    return times;
}

/** The application's models with a song of 20 s and, unless told otherwise, one "4/4" marker. */
class ApplyDetectedBeatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        beats().SetSampleRate (44100.0f);
        beats().SetAudioLength (20.0);
        useSignatureMarker (true);
    }

    void useSignatureMarker (bool withMarker)
    {
        juce::ValueTree tree (IDs::TimeSigs);
        if (withMarker)
            tree.appendChild (TimeSignatureDataModel::CreateMarker ({ 0.0, 4, 4, 0, false }), nullptr);
        signatures().SetTree (tree, nullptr);
    }

    // The candidates go in as a pointer range, the sections tree is a fresh empty one on each
    // call, and the undo manager records the change so it can be undone.
    void apply (const std::vector<double>& beatTimes, std::vector<int32_t> candidates, const juce::ValueTree* markers)
    {
        ApplyDetectedBeats (beatTimes, candidates.data(), candidates.data() + candidates.size(), markers,
                            juce::ValueTree (IDs::Sections), &undo);
    }

    /** The bar lines within the detected beats (the model extends the grid to the whole song). */
    std::vector<float> songBarTimes()
    {
        auto times = barTimes (*beats().GetBeatTimings());
        std::erase_if (times, [] (float t) { return t < 0.5f || t > 16.0f; });
        return times;
    }

    BeatsDataModel& beats() { return scoped.app->m_beatsModel; }
    TimeSignatureDataModel& signatures() { return scoped.app->m_timeSignatureModel; }

    testsupport::ScopedApp scoped;
    juce::UndoManager undo;
};
} // namespace

TEST (DetectedBeats, NearestBeatOfAMarker)
{
    const std::vector<double> beats { 1.0, 2.0, 3.0 };

    struct Case { double time; int index; };
    // A time halfway between two beats (1.5) goes to the earlier one, times before the first or
    // after the last beat go to the ends, and an empty list gives -1.
    for (auto c : { Case { 0.2, 0 }, Case { 1.0, 0 }, Case { 1.4, 0 }, Case { 1.5, 0 }, Case { 1.6, 1 }, Case { 2.5, 1 },
                    Case { 2.9, 2 }, Case { 7.0, 2 } })
        EXPECT_EQ (nearestBeatIndex (beats, c.time), c.index) << c.time;

    EXPECT_EQ (nearestBeatIndex ({ 4.0 }, 9.0), 0);
    EXPECT_EQ (nearestBeatIndex ({}, 1.0), -1);
}

TEST (DetectedBeats, ChordChangesChooseTheMeterAndThePhase)
{
    const auto beats = beatsEverySecond (16);

    const auto noMarkers = chooseMeter (beats, { 4 }, {});
    EXPECT_EQ (noMarkers.beatsPerBar, 4);
    EXPECT_EQ (noMarkers.phase, 0);

    // Changes at 2, 5, 8, 11 and 14 s sit on beat indices 1, 4, 7, 10 and 13, every third beat
    // from index 1, so three beats per bar with phase 1 wins and four scores nothing.
    const auto everyThird = chooseMeter (beats, { 3, 4 }, { 2, 5, 8, 11, 14 });
    EXPECT_EQ (everyThird.scores, (std::vector<float> { 48.0f, 0.0f }));
    EXPECT_EQ (everyThird.beatsPerBar, 3);
    EXPECT_EQ (everyThird.phase, 1);

    // Bars start at beat index 1 and every third beat after it; the second bar is numbered 2,
    // starts on beat 1 and lies at 5 s × 44100 samples.
    const auto bars = makeBarStarts (beats, 3, 1, 44100.0f);
    EXPECT_EQ (barTimes (*bars), (std::vector<float> { 2, 5, 8, 11, 14 }));
    EXPECT_EQ ((*bars)[1].bar, 2);
    EXPECT_EQ ((*bars)[1].beat, 1);
    EXPECT_EQ ((*bars)[1].samplePosition, 5 * 44100);

    EXPECT_EQ (chooseMeter (beats, { 3, 4 }, { 5.0 }).beatsPerBar, 3);      // one marker: the first candidate
    EXPECT_EQ (chooseMeter (beats, { 3, 4 }, { 0.5, 5.0 }).scores[0], 0.0f); // a change on beat 0 counts nothing
}

TEST (DetectedBeats, UnusableCandidatesAreIgnoredAndASingleOneWinsUnscored)
{
    const auto beats = beatsEverySecond (8);
    const std::vector<double> changes { 2, 3, 5, 8 };

    struct Case { std::vector<int32_t> candidates; int32_t chosen; };
    // Candidates of zero or below are dropped and four is chosen when none remain; a single usable
    // candidate wins without a score, and 1 is accepted alone but loses to 4.
    for (const auto& c : { Case { { 1 }, 1 }, Case { { 0 }, 4 }, Case { { -3 }, 4 }, Case { {}, 4 }, Case { { 0, 3 }, 3 },
                           Case { { 1, 4 }, 4 } })
    {
        const auto choice = chooseMeter (beats, c.candidates, changes);
        EXPECT_EQ (choice.beatsPerBar, c.chosen);
        for (auto s : choice.scores)
            EXPECT_TRUE (std::isfinite (s));
    }

    // One beat per bar makes each of the 8 beats a bar start.
    EXPECT_EQ (makeBarStarts (beats, 1, 0, 100.0f)->size(), 8u);
}

TEST_F (ApplyDetectedBeatsTest, BeatsBecomeUndoableBarsAndTheMeterTheFirstSignature)
{
    undo.beginNewTransaction ("Analyze Beats");
    // Four beats per bar with phase 0 and no chord markers put bars on the beats at 1, 5, 9 and 13
    // s.
    apply (beatsEverySecond (16), { 4 }, nullptr);

    EXPECT_EQ (songBarTimes(), (std::vector<float> { 1, 5, 9, 13 }));
    EXPECT_EQ (signatures().GetTimeSignatureAt (0.0).numerator, 4);

    const auto changes = chordChangesAt ({ 2, 5, 8, 11, 14 });
    undo.beginNewTransaction ("Run All Algorithms");
    apply (beatsEverySecond (16), { 3, 4 }, &changes);

    EXPECT_EQ (songBarTimes(), (std::vector<float> { 2, 5, 8, 11, 14 }));
    EXPECT_EQ (signatures().GetTimeSignatureAt (0.0).numerator, 3);

    // Each apply runs in its own transaction, so one undo brings back the four-beat grid.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (songBarTimes(), (std::vector<float> { 1, 5, 9, 13 }));
}

TEST_F (ApplyDetectedBeatsTest, NoBeatsGiveNoBarsAndTheFirstCandidate)
{
    // Without beats there are no bars, and the first candidate still becomes the signature.
    apply ({}, { 3, 4 }, nullptr);

    EXPECT_TRUE (songBarTimes().empty());
    EXPECT_EQ (signatures().GetTimeSignatureAt (0.0).numerator, 3);
}

TEST_F (ApplyDetectedBeatsTest, ASongWithoutASignatureMarkerGetsOne)
{
    // With no signature marker present, applying creates exactly one.
    useSignatureMarker (false);
    const auto changes = chordChangesAt ({ 2, 5, 8, 11, 14 });
    apply (beatsEverySecond (16), { 3, 4 }, &changes);

    ASSERT_EQ (signatures().GetTree().getNumChildren(), 1);
    EXPECT_EQ (signatures().GetTimeSignatureAt (0.0).numerator, 3);
}
