/*
 * Checks that Block2d stores rows times cols zero-filled elements row by row, holds no data when
 * either dimension is zero and throws invalid_argument on a negative one.
 */
#include "analysis/Block2d.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (Block2d, IsCreatedZeroFilledAndStoredRowByRow)
{
    Block2d<float> block (2, 3);
    EXPECT_EQ (block.data.size(), 6u);
    EXPECT_TRUE (std::all_of (block.data.begin(), block.data.end(), [] (float x) { return x == 0.0f; }));

    block.data[3] = 7.0f;  // element (1, 0)
    EXPECT_EQ (block.data[(size_t) (1 * block.cols + 0)], 7.0f);

    EXPECT_TRUE (Block2d<int> (0, 5).data.empty());
    EXPECT_TRUE (Block2d<int> (4, 0).data.empty());
    EXPECT_THROW (Block2d<int> (-1, 2), std::invalid_argument);
}
