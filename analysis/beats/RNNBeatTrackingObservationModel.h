#pragma once

#include "analysis/beats/BeatIntervalStateSpace.h"

#include <xtensor/xtensor.hpp>

#include <cstdint>

/** Turns beat activations into log observation densities for the beat tracker's states.

    It knows two kinds of state: beat states, the first 1 / observationLambda of every beat
    period, and all others. `pointers` gives each state's kind, which is also its column in the
    density array, so the decoder picks a state's density with one index. Immutable once built;
    LogDensities may be called from several threads at once.
*/
class RNNBeatTrackingObservationModel
{
public:
    RNNBeatTrackingObservationModel (const BeatIntervalStateSpace& space, double observationLambda);

    /** One row per activation: column 0 the log density of the other states,
        log ((1 - a) / (lambda - 1)), column 1 that of the beat states, log (a) in single precision.
        Activations outside [0, 1] give NaN or infinite densities, which the decoder never picks. */
    xt::xtensor<double, 2> LogDensities (const xt::xtensor<float, 1>& observations) const;

    xt::xtensor<int32_t, 1> pointers; // per state: 1 on a beat state, 0 elsewhere
    double observationLambda;
};
