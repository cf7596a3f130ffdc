/*
 * Holds the lane scale factor in one file-local float behind a plain getter and setter.
 */
#include "ui/tracks/LaneScaleFactor.h"

namespace
{
float laneScaleFactor = 1.0f;
} // namespace

float getLaneScaleFactor() noexcept
{
    return laneScaleFactor;
}

void setLaneScaleFactor (float factor) noexcept
{
    laneScaleFactor = factor;
}
