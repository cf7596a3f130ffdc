#pragma once

#include <xtensor/xtensor.hpp>

#include <cstdint>

/** The hidden states of the beat tracker: one block of states per whole beat interval, one state
    per frame of that interval, so that a path advances one state per frame through a beat.

    Blocks are in ascending order of interval and states are numbered from 0 without gaps; the
    transition and observation models and the decoder all use this numbering. The fields are
    filled by the constructor and only read afterwards, so any number of threads may share one.
*/
class BeatIntervalStateSpace
{
public:
    /** Builds the blocks for every whole interval between the two bounds (in frames, rounded to the
        nearest whole number, halves away from zero). Bounds that cross give an empty space. */
    BeatIntervalStateSpace (double minInterval, double maxInterval);

    xt::xtensor<int32_t, 1> intervals;      // the beat intervals in frames, ascending
    xt::xtensor<double, 1> statePositions;  // each state's position inside its beat, in [0, 1)
    xt::xtensor<int32_t, 1> stateIntervals; // the interval of each state's block
    xt::xtensor<int32_t, 1> firstStates;    // the first state of each block
    xt::xtensor<int32_t, 1> lastStates;     // the last state of each block
    int32_t numStates = 0;
    int32_t numIntervals = 0;
};
