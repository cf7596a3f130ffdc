/*
 * Tests BVntSegment on synthetic beat chroma. NameSections turns group indices into section names.
 * The degenerate cases are a band too short to analyse, a flat novelty, and Standardise with no
 * spread. Boundaries are found on an A B A C layout, with progress checkpoints and an early stop.
 * Two small helpers are checked as well: ConvolveCentered and ChromaExtractor::makeBandRange.
 */
#include "analysis/chords/ChromaExtractor.h"
#include "analysis/chords/ConvolveCentered.h"
#include "analysis/sections/BVntSegment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Names = std::vector<std::string>;

/** Beat chroma of passages of 30 beats, each of one kind: a chord shape that slowly brightens, repeated
    exactly whenever its kind returns. */
ChromaBand passages (const std::vector<int>& kinds, int length = 30)
{
    // Each kind is a three-note chord. Each row also holds one note at (kind × 5 + 1) mod 12,
    // brightening by 0.02 per beat, so rows within a passage differ. For example, kind 0 adds
    // pitch 1. Rows are 0.5 s apart.
    const std::vector<std::vector<int>> chords { { 0, 4, 7 }, { 2, 5, 9 }, { 1, 6, 10 } };
    ChromaBand band ((int) kinds.size() * length, 12);
    int row = 0;
    for (auto kind : kinds)
        for (int i = 0; i < length; ++i, ++row)
        {
            for (auto pitch : chords[(size_t) kind])
                band.data[(size_t) (row * 12 + pitch)] = 1.0f;
            band.data[(size_t) (row * 12 + (kind * 5 + 1) % 12)] = 0.02f * (float) i;
            band.rowTimes.push_back (0.5 * row);
        }
    return band;
}
} // namespace

TEST (BVntSegment, NamesSectionsByHowOftenTheirGroupReturns)
{
    struct Case { std::vector<int> groups; Names names; };
    // Thirty distinct groups: the first is Intro, the last is Outro, and the 28 between are
    // lettered A to Z, then AA and AB.
    Names thirty { "Intro" };
    for (char c = 'A'; c <= 'Z'; ++c)
        thirty.push_back (std::string (1, c));
    thirty.insert (thirty.end(), { "AA", "AB", "Outro" });
    std::vector<int> distinct (30);
    for (int i = 0; i < 30; ++i)
        distinct[(size_t) i] = i;

    // In these cases a group that returns becomes Verse, or Chorus for the second one. A group
    // seen only once is Intro when it comes first and Outro when it comes last.
    for (const auto& c : { Case { { 0, 1, 0, 2, 0, 1, 3 }, { "Verse", "Chorus", "Verse", "Break", "Verse", "Chorus", "Outro" } },
                           Case { { 0, 1, 2, 1, 3 }, { "Intro", "Verse", "A", "Verse", "Outro" } },
                           Case { { 0, 1, 2, 0, 1 }, { "Verse", "Chorus", "Break", "Verse", "Chorus" } },
                           Case { { 5, 6 }, { "Intro", "Outro" } },
                           Case { { -1, -1, 4 }, { "Verse", "Verse", "Outro" } },
                           Case { distinct, thirty } })
        EXPECT_EQ (BVntSegment::NameSections (c.groups), c.names);
}

TEST (BVntSegment, TooShortABandGivesNothingAndAFlatNoveltyOneSection)
{
    BVntSegment shortOne;
    // Two passages of seven beats, 14 rows in all, are too short: Analyze leaves every output
    // empty.
    shortOne.Analyze (passages ({ 0, 1 }, 7), [] (int) { return false; }, 7.0);
    EXPECT_TRUE (shortOne.boundaries.empty() && shortOne.boundaryTimes.empty() && shortOne.labels.empty());

    // A lag matrix that never changes along time has a flat novelty: one section, the whole song.
    EXPECT_EQ (BVntSegment::Novelty (std::vector<float> (9, 1.0f), 3), (std::vector<float> { 0, 0, 0 }));
    // With no novelty peak, the boundaries are only the first and last rows, 0 and 39.
    EXPECT_EQ (BVntSegment().PeakBoundaries (std::vector<float> (40, 0.0f)), (std::vector<int> { 0, 39 }));
    EXPECT_EQ (BVntSegment::NameSections ({ -1 }), (Names { "Intro" }));
    std::vector<float> flat (5, 3.0f);
    BVntSegment::Standardise (flat);
    EXPECT_EQ (flat, std::vector<float> (5, 0.0f)); // no spread: zeros, not NaN
}

TEST (BVntSegment, FindsTheChangesBetweenPassagesAndShiftsThemByTheEmbedding)
{
    // Four passages of 30 rows each give 120 rows at 0.5 s, and the song length passed is 61 s.
    const auto band = passages ({ 0, 1, 0, 2 }); // A B A C

    BVntSegment stopped;
    std::vector<int> reported;
    // Stopping at checkpoint 40 leaves five boundaries already found, while labels and times stay
    // empty.
    stopped.Analyze (band, [&] (int p) { reported.push_back (p); return p == 40; }, 61.0);
    EXPECT_EQ (reported, (std::vector<int> { 10, 20, 30, 40 }));
    EXPECT_TRUE (stopped.labels.empty() && stopped.boundaryTimes.empty());
    ASSERT_EQ (stopped.boundaries.size(), 5u);

    BVntSegment segment;
    reported.clear();
    segment.Analyze (band, [&] (int p) { reported.push_back (p); return false; }, 61.0);
    // The full run goes on past 40, to 70, 80 and 90.
    EXPECT_EQ (reported, (std::vector<int> { 10, 20, 30, 40, 70, 80, 90 }));
    ASSERT_EQ (segment.boundaries.size(), 5u);
    EXPECT_EQ (segment.boundaries.front(), 0);
    EXPECT_EQ (segment.boundaries.back(), 119);
    for (size_t i = 1; i < 4; ++i)
    {
        // After checkpoint 40, each inner boundary moves one row later. It ends within 3 rows of
        // the true change at 30, 60 or 90.
        EXPECT_EQ (segment.boundaries[i], stopped.boundaries[i] + 1) << i;
        EXPECT_NEAR (segment.boundaries[i], 30 * (int) i, 3) << i;
        // Boundary times come from the rows' times, 0.5 s per row. The last time is the song
        // length, 61.0, not row 119's 59.5.
        EXPECT_FLOAT_EQ (segment.boundaryTimes[i], 0.5f * (float) segment.boundaries[i]);
    }
    EXPECT_EQ (segment.boundaryTimes.back(), 61.0f);
    // Five boundaries enclose four sections. The returning A becomes Verse.
    EXPECT_EQ (segment.labels, (Names { "Verse", "A", "Verse", "Outro" }));
}

TEST (BVntSegment, ChromaBandHelpersOnSmallCases)
{
    // Only full-kernel positions are computed: 1+2+3, 2+3+4 and 3+4+5 give 6, 9 and 12. The ends
    // repeat the nearest value.
    EXPECT_EQ (ConvolveCentered ({ 1, 2, 3, 4, 5 }, { 1, 1, 1 }), (std::vector<float> { 6, 6, 9, 12, 12 }));
    EXPECT_EQ (ConvolveCentered ({ 1, 2, 3, 4 }, { 1, 2 }), (std::vector<float> { 7, 7, 10, 10 }));
    EXPECT_EQ (ConvolveCentered ({ 1, 2, 3 }, { 2 }), (std::vector<float> { 2, 4, 6 }));
    EXPECT_EQ (ConvolveCentered ({ 1, 2 }, { 1, 1, 1 }), (std::vector<float> { 0, 0 })); // the kernel never fits

    // The four values are a unit-height Gaussian sampled at x = 0 to 3 with its peak at x = 2. For
    // example, x = 0 gives exp(-2) ≈ 0.135.
    const auto range = ChromaExtractor::makeBandRange (2, 1, 0, 4);
    ASSERT_EQ (range.size(), 4u);
    for (int x = 0; x < 4; ++x)
        EXPECT_FLOAT_EQ (range[(size_t) x], (float) std::exp (-(x - 2) * (x - 2) / 2.0)) << x;
}
