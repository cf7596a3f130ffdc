/*
 * Lays out the tracker's states. Each whole interval from lo to hi gets a block of that many
 * consecutive states, and every state records its position inside its beat and its block's
 * interval.
 */
#include "analysis/beats/BeatIntervalStateSpace.h"

#include <xtensor/xbuilder.hpp>
#include <xtensor/xmath.hpp>
#include <xtensor/xview.hpp>

#include <algorithm>
#include <cmath>

BeatIntervalStateSpace::BeatIntervalStateSpace (double minInterval, double maxInterval)
{
    // A block needs at least one state: an interval below one frame could never hold a beat.
    const auto lo = std::max<int32_t> (1, (int32_t) std::round (minInterval));
    const auto hi = (int32_t) std::round (maxInterval);

    // Crossed bounds give zero intervals, and with them empty arrays and no states.
    numIntervals = std::max (0, hi - lo + 1);
    intervals = xt::arange<int32_t> (lo, lo + numIntervals);
    numStates = numIntervals > 0 ? xt::sum (intervals)() : 0;

    // Bounds 2.4 and 4.6 give intervals 2..5 with cumulative sums 2, 5, 9, 14. That makes
    // lastStates 1, 4, 8, 13, firstStates 0, 2, 5, 9, and 14 states.
    lastStates = xt::cumsum (intervals) - 1;
    firstStates = lastStates - intervals + 1;

    statePositions = xt::xtensor<double, 1>::from_shape ({ (size_t) numStates });
    stateIntervals = xt::xtensor<int32_t, 1>::from_shape ({ (size_t) numStates });

    for (int32_t k = 0; k < numIntervals; ++k)
    {
        const auto length = intervals (k), first = firstStates (k);
        // A block of 4 gets positions 0, 0.25, 0.5 and 0.75.
        xt::view (statePositions, xt::range (first, first + length)) = xt::arange<double> (length) * (1.0 / length);
        xt::view (stateIntervals, xt::range (first, first + length)) = length;
    }
}
