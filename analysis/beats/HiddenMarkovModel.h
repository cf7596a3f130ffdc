#pragma once

#include "analysis/beats/BeatTransitionModel.h"
#include "analysis/beats/RNNBeatTrackingObservationModel.h"

#include <xtensor/xtensor.hpp>

#include <cstdint>
#include <memory>

/** The beat tracker's hidden Markov model: its transition and observation models and a uniform
    initial distribution, with Viterbi decoding of the most likely state sequence.

    Immutable once built: Viterbi only reads it, so several threads may decode with one model.
*/
class HiddenMarkovModel
{
public:
    /** The back-pointers of the decoding are 16-bit, which bounds the number of states. */
    static constexpr int32_t maxStates = 32767;

    /** Throws std::invalid_argument for a missing model or more than maxStates states. */
    HiddenMarkovModel (std::shared_ptr<const BeatTransitionModel> transitions,
                       std::shared_ptr<const RNNBeatTrackingObservationModel> observations);

    /** The most likely state of every frame of the activations. Returns an empty path when there
        are no frames or when no path scores above the lowest finite double, which is what
        impossible frames (NaN densities, or long stretches that only -infinity densities allow)
        leave behind.

        Memory: two bytes of back-pointers per state and frame.
    */
    xt::xtensor<int32_t, 1> Viterbi (const xt::xtensor<float, 1>& observations) const;

    std::shared_ptr<const BeatTransitionModel> transitionModel;
    std::shared_ptr<const RNNBeatTrackingObservationModel> observationModel;
    xt::xtensor<double, 1> initialDistribution; // uniform over the states
};
