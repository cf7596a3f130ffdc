#pragma once

#include "analysis/beats/BeatTransitionModel.h"
#include "analysis/beats/RNNBeatTrackingObservationModel.h"

#include <xtensor/xtensor.hpp>

#include <cstdint>
#include <memory>
#include <vector>

/** The beat tracker's hidden Markov model: its transition and observation models and a uniform
    initial distribution, with Viterbi decoding of the most likely state sequence.

    Immutable once built: Viterbi only reads it, so several threads may decode with one model.
*/
class HiddenMarkovModel
{
public:
    /** A back-pointer is the winner's place among its state's incoming transitions, in 16 bits. */
    static constexpr int32_t maxIncomingTransitions = 65536;

    /** Throws std::invalid_argument for a missing model, models of different state spaces, or a
        state with more than maxIncomingTransitions incoming transitions. */
    HiddenMarkovModel (std::shared_ptr<const BeatTransitionModel> transitions,
                       std::shared_ptr<const RNNBeatTrackingObservationModel> observations);

    /** The most likely state of every frame of the activations. Returns an empty path when there
        are no frames or when no path scores above the lowest finite double, which is what
        impossible frames (NaN densities, or long stretches that only -infinity densities allow)
        leave behind.

        Memory: back-pointers are kept only for the states with more than one incoming transition
        (one per beat interval in the beat tracker), two bytes each and frame.
    */
    xt::xtensor<int32_t, 1> Viterbi (const xt::xtensor<float, 1>& observations) const;

    std::shared_ptr<const BeatTransitionModel> transitionModel;
    std::shared_ptr<const RNNBeatTrackingObservationModel> observationModel;
    xt::xtensor<double, 1> initialDistribution; // uniform over the states

private:
    // Per state: its column in a frame's row of back-pointers, or -1 when it has at most one
    // incoming transition, whose source is then the only possible back-pointer.
    std::vector<int32_t> choiceColumns;

    // Consecutive states that each follow only the state before them and share one density
    // (the inside of a beat) are scored as a run, in a loop the compiler vectorises.
    struct Run
    {
        int32_t begin, end; // states
        int32_t kind;       // the density column of every state of the run; -1: not a run
    };
    std::vector<Run> runs;
    std::vector<double> runLogProbabilities; // per state: its only transition's, in a run
    size_t numChoiceStates = 0;
    int32_t largestFanIn = 0;
};
