#pragma once

#include "analysis/Block2d.h"

#include <vector>

/**
    One pitch band's chroma: one row per frame or per beat, 12 columns (pitch classes C = 0 to B = 11).
    Frame chroma has a fixed row period; beat chroma has the start time of each row instead.
*/
struct ChromaBand : Block2d<float>
{
    ChromaBand() = default;
    ChromaBand (int32_t numRows, int32_t numCols) : Block2d<float> (numRows, numCols) {}

    float secondsPerRow = 0.0f;     // frame chroma
    std::vector<double> rowTimes;   // beat chroma: start of each row, seconds
};

/** The chroma of every pitch band, lowest band first. */
using ChromagramBands = std::vector<ChromaBand>;
