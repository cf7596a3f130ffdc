/*
 * Checks the beat-interval state space, which gives each whole interval between the rounded bounds
 * a block of states, one per frame of that interval, numbered back to back. Each state records its
 * block's interval and its position within the beat, j / length, starting at 0.
 */
#include "analysis/beats/BeatIntervalStateSpace.h"

#include <gtest/gtest.h>

namespace
{
// The bounds the beat detection uses: 215 and 55 beats per minute at 86.1328125 frames per second.
constexpr double trackerMinInterval = 60.0 * 44100.0 / (512.0 * 215.0);
// These come to about 24.04 and 93.96 frames, which round to intervals 24 through 94: 71 intervals
// and (24 + 94) × 71 / 2 = 4189 states.
constexpr double trackerMaxInterval = 60.0 * 44100.0 / (512.0 * 55.0);

void expectConsistentNumbering (const BeatIntervalStateSpace& space)
{
    ASSERT_EQ ((int) space.intervals.size(), space.numIntervals);
    ASSERT_EQ ((int) space.statePositions.size(), space.numStates);
    ASSERT_EQ ((int) space.stateIntervals.size(), space.numStates);
    ASSERT_EQ ((int) space.firstStates.size(), space.numIntervals);
    ASSERT_EQ ((int) space.lastStates.size(), space.numIntervals);

    // Blocks must leave no gaps: each starts where the previous one ended, and the last ends at
    // numStates - 1.
    int32_t next = 0;
    for (int k = 0; k < space.numIntervals; ++k)
    {
        const auto length = space.intervals (k);
        EXPECT_EQ (space.firstStates (k), next) << "block " << k;
        EXPECT_EQ (space.lastStates (k), next + length - 1) << "block " << k;
        for (int j = 0; j < length; ++j)
        {
            EXPECT_EQ (space.stateIntervals (next + j), length);
            EXPECT_DOUBLE_EQ (space.statePositions (next + j), j * (1.0 / length));
            EXPECT_LT (space.statePositions (next + j), 1.0);
        }
        EXPECT_EQ (space.statePositions (next), 0.0) << "a block starts exactly on the beat";
        next += length;
    }
    EXPECT_EQ (next, space.numStates);
}
} // namespace

TEST (BeatIntervalStateSpace, TrackerBoundsGiveSeventyOneIntervalsAnd4189States)
{
    const BeatIntervalStateSpace space (trackerMinInterval, trackerMaxInterval);

    EXPECT_EQ (space.numIntervals, 71);
    EXPECT_EQ (space.numStates, 4189);
    EXPECT_EQ (space.intervals (0), 24);
    EXPECT_EQ (space.intervals (70), 94);
    // Block 1 starts after the 24 states of block 0, and block 2 after 24 + 25 = 49.
    for (auto [k, first, last] : { std::tuple { 0, 0, 23 }, { 1, 24, 48 }, { 2, 49, 74 }, { 3, 75, 101 }, { 70, 4095, 4188 } })
    {
        EXPECT_EQ (space.firstStates (k), first) << "block " << k;
        EXPECT_EQ (space.lastStates (k), last) << "block " << k;
    }
    expectConsistentNumbering (space);
}

TEST (BeatIntervalStateSpace, BoundsRoundToTheNearestIntervalWithHalvesAwayFromZero)
{
    struct Case { double minInterval, maxInterval; int first, last; };
    // 24.5 rounds up to 25, 24.49 down to 24 and 30.5 up to 31, while 23.5 and 24.4999 both give
    // the single interval 24.
    for (auto c : { Case { 24.5, 30.0, 25, 30 }, Case { 24.49, 30.5, 24, 31 }, Case { 23.5, 24.4999, 24, 24 } })
    {
        const BeatIntervalStateSpace space (c.minInterval, c.maxInterval);
        ASSERT_GT (space.numIntervals, 0) << c.minInterval;
        EXPECT_EQ (space.intervals (0), c.first) << c.minInterval;
        EXPECT_EQ (space.intervals (space.numIntervals - 1), c.last) << c.maxInterval;
        expectConsistentNumbering (space);
    }
}

TEST (BeatIntervalStateSpace, BoundsOnOneIntervalGiveOneEvenlySpacedBlock)
{
    for (auto length : { 1, 7, 32 })
    {
        // Bounds 0.3 either side of a whole length round to that length alone.
        const BeatIntervalStateSpace space (length - 0.3, length + 0.3);
        EXPECT_EQ (space.numIntervals, 1);
        EXPECT_EQ (space.numStates, length);
        expectConsistentNumbering (space);
    }
}

TEST (BeatIntervalStateSpace, CrossedBoundsGiveAnEmptySpace)
{
    // A minimum above the maximum gives no intervals, and the numbering check still holds on the
    // empty arrays.
    const BeatIntervalStateSpace space (40.0, 30.0);
    EXPECT_EQ (space.numIntervals, 0);
    EXPECT_EQ (space.numStates, 0);
    expectConsistentNumbering (space);
}

TEST (BeatIntervalStateSpace, IntervalsBelowOneFrameAreLeftOut)
{
    // 0.2 rounds to 0, which is dropped, so the intervals are 1, 2 and 3 with 6 states.
    const BeatIntervalStateSpace space (0.2, 3.0);
    EXPECT_EQ (space.intervals (0), 1);
    EXPECT_EQ (space.numStates, 1 + 2 + 3);
    expectConsistentNumbering (space);
}
