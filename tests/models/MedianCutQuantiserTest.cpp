/*
 * Checks that MedianCutQuantiser::quantise reduces a list of pixels to at most the number of
 * colours asked for, ordered by how many pixels each colour stands for, and that it gives nothing
 * back for no pixels.
 */
#include "models/MedianCutQuantiser.h"

#include <gtest/gtest.h>

using MedianCutQuantiser::Rgb;

TEST (MedianCutQuantiser, GivesTheDistinctColoursMostSignificantFirstAndNeverMoreThanAsked)
{
    std::vector<Rgb> pixels (30, Rgb { 200, 10, 10 });
    pixels.insert (pixels.end(), 90, Rgb { 10, 10, 200 });
    pixels.insert (pixels.end(), 10, Rgb { 10, 200, 10 });

    // With 90 blue, 30 red and 10 green pixels, the three distinct colours come back in that
    // order; asking for 2 cuts the result to two.
    EXPECT_EQ (MedianCutQuantiser::quantise (pixels, 10), (std::vector<Rgb> { { 10, 10, 200 }, { 200, 10, 10 }, { 10, 200, 10 } }));
    EXPECT_EQ (MedianCutQuantiser::quantise (pixels, 2).size(), 2u);
    EXPECT_TRUE (MedianCutQuantiser::quantise ({}, 4).empty());

    // Many shades collapse into at most the asked number of colours.
    std::vector<Rgb> ramp;
    for (int v = 0; v < 256; ++v)
        ramp.push_back ({ (uint8_t) v, (uint8_t) (255 - v), 128 });
    // Each of the 256 pixels is a different colour, so all 30 colours asked for are filled.
    EXPECT_EQ (MedianCutQuantiser::quantise (ramp, 30).size(), 30u);
}
