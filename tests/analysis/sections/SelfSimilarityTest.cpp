/*
 * Checks the self-distance matrix, its cosine variant and the lag transform on tiny frame sets
 * whose expected values can be worked out by hand. rowsOf packs nested rows into a row-major
 * Block2d. x stands for the missingDistance entries, which the distance routine writes where no
 * distance is given.
 */
#include "analysis/sections/SelfSimilarity.h"

#include <gtest/gtest.h>

namespace
{
Block2d<float> rowsOf (const std::vector<std::vector<float>>& rows)
{
    // Each row is copied at an offset of r times its own width, so every row must be as wide as
    // the first.
    Block2d<float> block ((int) rows.size(), (int) rows.front().size());
    for (size_t r = 0; r < rows.size(); ++r)
        std::copy (rows[r].begin(), rows[r].end(), block.data.begin() + (long) (r * rows[r].size()));
    return block;
}

constexpr float x = missingDistance;
} // namespace

TEST (SelfSimilarity, EuclideanDistancesOfEmbeddedFrames)
{
    struct Case { std::vector<std::vector<float>> frames; int m; std::vector<float> expected; };

    // With m 1 each entry is the squared difference of two one-value frames: frames 0 and 3 give
    // 9, frames 1 and 3 give 4, and the diagonal stays missing.
    for (const auto& c : { Case { { { 0 }, { 1 }, { 3 } }, 1, { x, 1, 9, 1, x, 4, 9, 4, x } },
                           Case { { { 0 }, { 1 }, { 3 }, { 6 } }, 2,
                                  { x, 5, x, 13, 5, x, 5, 34, x, 5, x, 13, 13, 34, 13, x } },
                           Case { { { 4 } }, 1, { x } },
                           Case { { { 0 }, { 1 } }, 2, { x, x, x, x } },   // no pair of whole windows
                           Case { { { 0 }, { 1 } }, 3, { x, x, x, x } } })
    {
        // Starting at 1 by 7 checks that the output is reshaped to frames by frames, whatever its
        // earlier size.
        Block2d<float> out (1, 7); // reshaped
        ComputeSelfDistance (rowsOf (c.frames), c.m, false, out);
        EXPECT_EQ (out.rows, (int) c.frames.size());
        EXPECT_EQ (out.cols, (int) c.frames.size());
        EXPECT_EQ (out.data, c.expected) << c.frames.size() << " frames, m " << c.m;
    }
}

TEST (SelfSimilarity, CosineDistanceIsTwoMinusTheSimilarityClampedToZeroToTwo)
{
    struct Case { const char* name; std::vector<float> a, b; float expected; };

    // Entries 1 and 2 of the 2 by 2 output are the distances a to b and b to a. The cases pin
    // identical frames to 1, orthogonal and opposite frames to 2, and a zero frame to 0.
    for (const auto& c : { Case { "identical", { 1, 2 }, { 1, 2 }, 1.0f },
                           Case { "orthogonal", { 1, 0 }, { 0, 3 }, 2.0f },
                           Case { "opposite", { 1, 2 }, { -1, -2 }, 2.0f },
                           Case { "zeros", { 0, 0 }, { 1, 2 }, 0.0f } })
    {
        Block2d<float> out;
        ComputeSelfDistance (rowsOf ({ c.a, c.b }), 1, true, out);
        EXPECT_NEAR (out.data[1], c.expected, 1e-6f) << c.name;
        EXPECT_EQ (out.data[1], out.data[2]) << c.name;
    }
}

TEST (SelfSimilarity, LagFormTurnsDiagonalsIntoRowsAndBack)
{
    // Lag row l, column j holds recurrence entry ((j + l) mod 3, j): row 1 gets 4, 8, 3 and row 2
    // gets 7, 2, 6. LagToRecurrence must then restore the original order.
    auto m = rowsOf ({ { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } }); // a .. i
    RecurrenceToLag (m);
    EXPECT_EQ (m.data, (std::vector<float> { 1, 5, 9, 4, 8, 3, 7, 2, 6 }));

    LagToRecurrence (m);
    EXPECT_EQ (m.data, (std::vector<float> { 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}
