/*
 * Checks that estimateKeyFromChords turns a "Chords" tree of timed chord markers into a key
 * number, or -1 when the chords tell nothing. It also checks the two helpers it rests on:
 * chordTemplateFor, which maps a chord quality to a template, and correlateKeyProfile, which
 * scores a pitch-class set against a key profile for each of the twelve tonics. The expected keys
 * are 0 for C major, 3 for E-flat major and 21 for A minor.
 */
#include "models/KeyEstimation.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One chord marker to build: its label as the chord analysis writes it, such as "A:min" or "N",
// and its start and end times.
struct Chord { const char* label; double start, end; };

/** A "Chords" tree of markers, the way the chord analysis and song files give it. */
juce::ValueTree chordsTree (std::initializer_list<Chord> chords)
{
    juce::ValueTree tree ("Chords");

    // Each chord becomes one Marker child in the given order; no undo manager is passed, so
    // building leaves no undo history.
    for (const auto& c : chords)
        tree.appendChild (juce::ValueTree ("Marker", { { "startTime", c.start }, { "endTime", c.end },
                                                       { "markerText", juce::String (c.label) } }),
                          nullptr);

    return tree;
}
} // namespace

TEST (KeyEstimation, ChordsOfEqualLengthGiveTheirKey)
{
    // Each chord holds two time units, so no chord outweighs another and the labels alone decide
    // the key.
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "C", 0, 2 }, { "F", 2, 4 }, { "G", 4, 6 } })), 0);
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "A:min", 0, 2 }, { "D:min", 2, 4 }, { "E", 4, 6 } })), 21);
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "Eb:maj", 0, 2 }, { "Ab:maj7", 2, 4 }, { "Bb:7", 4, 6 } })), 3);
}

TEST (KeyEstimation, ASplitVoteFallsBackToTheTriadProfiles)
{
    // The three profile pairs pick A minor, C major and F major; the triad pair's choice wins.
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "A:min", 0, 4 }, { "F", 4, 6 }, { "C", 6, 8 }, { "G", 8, 10 } })),
               21);
}

TEST (KeyEstimation, QualitiesOutsideTheTemplatesCountTheirRootAlone)
{
    // The first two must agree because a quality with no template of its own, such as maj7(9), is
    // weighed as the root alone, just like "1". maj7 has its own template, so that estimate is
    // only checked to give some key.
    const auto withList = estimateKeyFromChords (chordsTree ({ { "C:maj7(9)", 0, 2 }, { "G:7", 2, 3 } }));
    const auto rootOnly = estimateKeyFromChords (chordsTree ({ { "C:1", 0, 2 }, { "G:7", 2, 3 } }));
    const auto asMaj7 = estimateKeyFromChords (chordsTree ({ { "C:maj7", 0, 2 }, { "G:7", 2, 3 } }));

    EXPECT_EQ (withList, rootOnly);
    EXPECT_EQ (chordTemplateFor ("maj7(9)"), chordTemplateFor ("1"));
    EXPECT_EQ (chordTemplateFor ("maj11"), chordTemplateFor ("1"));
    EXPECT_NE (chordTemplateFor ("maj7"), chordTemplateFor ("1"));
    EXPECT_GE (asMaj7, 0);
}

TEST (KeyEstimation, ChordsThatTellNothingGiveNoKey)
{
    EXPECT_EQ (estimateKeyFromChords (juce::ValueTree ("Chords")), -1);
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "N", 0, 10 }, { "X", 10, 20 } })), -1);

    // Three diminished sevenths cover the twelve pitch classes evenly.
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "C:dim7", 0, 1.5 }, { "Db:dim7", 1.5, 3 }, { "D:dim7", 3, 4.5 } })),
               -1);

    // Zero-length chords weigh nothing.
    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "C", 3, 3 }, { "G", 3, 3 } })), -1);
}

TEST (KeyEstimation, UnreadableTimesAreSkippedRatherThanSpoilingTheEstimate)
{
    // The F# chord never ends and the Db chord has no start; the result is still C major, so
    // neither one weights the estimate.
    const auto infinity = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    EXPECT_EQ (estimateKeyFromChords (chordsTree ({ { "C", 0, 2 }, { "F", 2, 4 }, { "G", 4, 6 },
                                                    { "F#", 6, infinity }, { "Db", nan, 8 } })),
               0);
}

TEST (KeyEstimation, CorrelationScoresEveryTonicAndZeroesWeakOnes)
{
    const auto cMajorTriad = makePitchClassSet ({ 0, 4, 7 });
    // The first profile's major table is scored against the C major triad. The C tonic shares all
    // three pitch classes and scores sqrt(3), the A tonic shares only E and scores 1, and Db
    // scores 0.
    const auto scores = correlateKeyProfile (kKeyProfiles[0].major, cMajorTriad);

    EXPECT_FLOAT_EQ (scores[0], std::sqrt (3.0f));
    EXPECT_FLOAT_EQ (scores[9], 1.0f); // A: only E is shared with the A major triad
    EXPECT_FLOAT_EQ (scores[1], 0.0f);

    PitchClassProfile negative {};
    // With every pitch class weighted -1, no tonic may score below zero, so each score comes out
    // as 0.
    negative.fill (-1.0f);
    for (auto s : correlateKeyProfile (kKeyProfiles[1].major, negative))
        EXPECT_EQ (s, 0.0f);
}
