/*
 * Marks each state of the beat interval state space as a beat state (position below 1 / lambda) or
 * not, and turns activations into a frames-by-two array of log densities, one column per kind.
 */
#include "analysis/beats/RNNBeatTrackingObservationModel.h"

#include <xtensor/xmath.hpp>
#include <xtensor/xview.hpp>

RNNBeatTrackingObservationModel::RNNBeatTrackingObservationModel (const BeatIntervalStateSpace& space,
                                                                  double lambda)
    : pointers (xt::cast<int32_t> (space.statePositions < 1.0 / lambda)),
      observationLambda (lambda)
{
}

xt::xtensor<double, 2> RNNBeatTrackingObservationModel::LogDensities (const xt::xtensor<float, 1>& observations) const
{
    auto densities = xt::xtensor<double, 2>::from_shape ({ observations.size(), 2 });
    // With lambda 16 and activation 0.5, column 0 holds log (0.5 / 15), about -3.40, and column 1
    // holds log 0.5, about -0.69.
    xt::view (densities, xt::all(), 0) = xt::log ((1.0 - xt::cast<double> (observations)) / (observationLambda - 1.0));
    // The beat density is taken in single precision, as the activations come.
    xt::view (densities, xt::all(), 1) = xt::cast<double> (xt::log (observations));
    return densities;
}
