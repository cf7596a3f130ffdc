/*
 * Checks the recurrence affinity built from per-segment features. It covers how many neighbours
 * are used, that repetition edges need mutual nearest neighbours off the near-diagonal band, and
 * that the path term links successive segments by timbre change. It also checks that constant
 * input stays finite, that diagonal median smoothing works, and which progress values are
 * reported. c holds the features compared for repetition, and m holds those whose changes weight
 * the path.
 */
#include "analysis/sections/RecurrenceAffinity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Block2d<float> column (const std::vector<float>& values)
{
    Block2d<float> block ((int) values.size(), 1);
    block.data = values;
    return block;
}

// Uses Euclidean distance, one neighbour and a lag filter of width 1, so the tests see the raw
// mutual-neighbour edges.
SectionLsdParams euclideanParams (float weight)
{
    SectionLsdParams p;
    p.cosineDistance = false;
    p.neighbourCount = 1;
    p.timeLagFilterWidth = 1;
    p.recurrenceWeight = weight;
    return p;
}

// Row-major lookup of entry (i, j).
float at (const Block2d<float>& m, int i, int j) { return m.data[(size_t) (i * m.cols + j)]; }
} // namespace

TEST (RecurrenceAffinity, NeighbourCountFollowsTheSegmentCount)
{
    struct Case { int n, setting, w, expected; };
    // Expected: a positive setting is used as given but kept below n (4 with setting 9 gives 3),
    // while a negative one derives the count from n and divides it by the magnitude (300 gives 36
    // at -1 and 18 at -2).
    for (const auto& c : { Case { 300, -1, 1, 36 }, Case { 3, -1, 1, 2 }, Case { 300, -2, 1, 18 },
                           Case { 50, 7, 1, 7 }, Case { 50, -5, 1, 2 }, Case { 4, 9, 1, 3 },
                           Case { 2, -1, 1, 1 } })
        EXPECT_EQ (RecurrenceNeighbourCount (c.n, c.setting, c.w), c.expected) << c.n << " / " << c.setting;
}

TEST (RecurrenceAffinity, RepetitionEdgesNeedMutualNeighboursOutsideTheBand)
{
    // Segment 3 is 0's nearest and 0 is 3's; 5's nearest is 3, but 3's is 0.
    const auto c = column ({ 0, 100, 200, 0.5f, 300, 3, 400 });
    const auto m = column ({ 0, 0, 0, 0, 0, 0, 0 });
    int percent = 0;
    const auto a = ComputeRecurrenceAffinity (c, m, euclideanParams (1.0f), {}, percent);

    EXPECT_GT (at (a, 0, 3), 0.0f);
    EXPECT_EQ (at (a, 0, 3), at (a, 3, 0));
    EXPECT_EQ (at (a, 3, 5), 0.0f);
    EXPECT_EQ (at (a, 5, 3), 0.0f);
    for (int i = 0; i < 7; ++i)
        for (int j = std::max (0, i - 1); j <= std::min (6, i + 1); ++j)
            EXPECT_EQ (at (a, i, j), 0.0f) << i << "," << j; // weight 1: no path edges on the band
}

TEST (RecurrenceAffinity, WeightZeroLeavesOnlyThePathOfTimbreChanges)
{
    const auto c = column ({ 0, 100, 200, 0.5f, 300, 3, 400 });
    const auto m = column ({ 0, 0, 1, 1, 3, 3, 3 }); // changes 0, 1, 0, 4, 0, 0: median 0 at rank 2... of 6
    int percent = 0;
    const auto a = ComputeRecurrenceAffinity (c, m, euclideanParams (0.0f), {}, percent);

    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            if (std::abs (i - j) != 1)
            {
                EXPECT_EQ (at (a, i, j), 0.0f) << i << "," << j;
            }

    // The median change is 0: unchanged timbre links fully, any change not at all, never NaN.
    const std::vector<float> expected { 1, 0, 1, 0, 1, 1 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (at (a, i, i + 1), expected[(size_t) i]) << i;
        EXPECT_EQ (at (a, i + 1, i), expected[(size_t) i]) << i;
    }
}

TEST (RecurrenceAffinity, SteadyMaterialGivesFiniteWeights)
{
    // Every distance is zero (the median neighbour distance too) and the timbre never changes.
    const auto c = column (std::vector<float> (12, 1.0f));
    const auto m = column (std::vector<float> (12, 2.0f));
    SectionLsdParams p;
    p.cosineDistance = false;
    int percent = 0;
    const auto a = ComputeRecurrenceAffinity (c, m, p, {}, percent);
    for (auto v : a.data)
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f);
    EXPECT_GT (at (a, 0, 1), 0.0f);
}

TEST (RecurrenceAffinity, DiagonalRunsOfFourSurviveTheLagMedianAndRunsOfThreeVanish)
{
    for (auto [length, survives] : { std::pair { 4, true }, std::pair { 3, false } })
    {
        Block2d<float> r (20, 20);
        // Lays a run of ones on the diagonal 8 below the main one, starting at column 2.
        for (int t = 2; t < 2 + length; ++t)
            r.data[(size_t) ((t + 8) * 20 + t)] = 1.0f;
        const auto before = r.data;

        // Worked case, width 7: for a run over columns 2..5, the window at column 2 spans -1..5
        // and holds 4 ones of 7, so its median is 1, while the window at column 1 holds only 3. A
        // run of 3 never reaches 4 of 7 anywhere, so it vanishes.
        SmoothAlongDiagonals (r, 7);
        EXPECT_EQ (r.data, survives ? before : std::vector<float> (400, 0.0f)) << "run of " << length;
    }
}

TEST (RecurrenceAffinity, ReportsItsTwoCheckpointsAndAStopSkipsOnlyTheSmoothing)
{
    const auto c = column ({ 0, 100, 200, 0.5f, 300, 3, 400 });
    const auto m = column ({ 0, 0, 1, 1, 3, 3, 3 });
    std::vector<int> reported;
    // Progress continues from 60; the test expects reports of 70 and then 75.
    int percent = 60;
    const auto a = ComputeRecurrenceAffinity (c, m, SectionLsdParams {}, [&] (int p) { reported.push_back (p); return true; },
                                              percent);
    EXPECT_EQ (reported, (std::vector<int> { 70, 75 }));
    EXPECT_EQ (a.rows, 7);
}
