#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** A median-cut colour quantiser: reduces a list of RGB pixels to at most a given number of colours.

    Pixels are counted in a 32 x 32 x 32 histogram; the box of colours (always narrowed to the cells that
    hold pixels) is split at the median of its
    longest side, first the most populated boxes, then (for the last quarter of the colours) those with
    the most pixels times volume. The colours are the mean colours of the boxes' pixels, the most significant
    (pixels times volume) first; empty boxes give none. Pure function, any thread.
*/
namespace MedianCutQuantiser
{
using Rgb = std::array<uint8_t, 3>;

std::vector<Rgb> quantise (const std::vector<Rgb>& pixels, int maxColours);
} // namespace MedianCutQuantiser
