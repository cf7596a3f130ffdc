/*
 * Checks the running median filter against hand-worked cases, both into a separate buffer and in
 * place, and checks that windows it cannot apply leave the output untouched.
 */
#include "analysis/sections/MedianFilter.h"

#include <gtest/gtest.h>

#include <vector>

TEST (MedianFilter, GivesTheRunningMedianWithMirroredBorders)
{
    struct Case { std::vector<float> input; int window; std::vector<float> expected; };

    // Worked case, window 2 on 1, 5, 2: the border repeats the edge sample, so position 0 sees 1,
    // 1 and gives 1, while positions 1 and 2 see 1, 5 and 5, 2, whose upper medians are both 5.
    for (const auto& c : { Case { { 1, 5, 2 }, 3, { 1, 2, 2 } },
                           Case { { 1, 5, 2 }, 2, { 1, 5, 5 } },  // upper median, reaching left
                           Case { { 1, 2, 3, 4, 5 }, 4, { 2, 2, 3, 4, 5 } },
                           Case { { 3, 1, 4, 1, 5, 9, 2, 6 }, 5, { 3, 3, 3, 4, 4, 5, 6, 6 } },
                           Case { { 3, 1, 4 }, 1, { 3, 1, 4 } } })
    {
        // Filled with -1 so that any position the filter skips shows up in the comparison.
        std::vector<float> out (c.input.size(), -1.0f);
        MedianFilter (c.input.data(), (int) c.input.size(), c.window, out.data());
        EXPECT_EQ (out, c.expected) << "window " << c.window;

        auto inPlace = c.input;
        MedianFilter (inPlace.data(), (int) inPlace.size(), c.window, inPlace.data());
        EXPECT_EQ (inPlace, c.expected) << "in place, window " << c.window;
    }
}

TEST (MedianFilter, LeavesTheOutputAloneWhenItCannotFilter)
{
    const std::vector<float> input { 1, 2, 3 };
    for (auto window : { 0, -3, 13 }) // 13 would mirror 6 samples of a sequence of 3
    {
        std::vector<float> out { 7, 7, 7 };
        MedianFilter (input.data(), 3, window, out.data());
        EXPECT_EQ (out, (std::vector<float> { 7, 7, 7 })) << window;
    }
}
