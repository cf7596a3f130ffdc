#pragma once

#include "analysis/beats/BeatIntervalStateSpace.h"

#include <xtensor/xtensor.hpp>

#include <cstdint>
#include <tuple>

/** Which states of a BeatIntervalStateSpace lead to which in one frame, and how likely.

    Inside a beat a path moves on by one state with certainty; from the last state of a block it
    may enter the first state of any block whose interval is close enough, with a probability that
    falls exponentially with the relative tempo change. Transitions are stored sparsely and grouped
    by destination state, the order in which the Viterbi decoder walks them, with their log
    probabilities ready so that the decoder adds instead of multiplying. Immutable once built.
*/
class BeatTransitionModel
{
public:
    /** Builds every transition of the space. The space must outlive the model. */
    explicit BeatTransitionModel (const BeatIntervalStateSpace& space);

    /** Tempo-change probabilities from each interval of `from` (rows) to each of `to` (columns):
        exp (-lambda * |to / from - 1|), values not above 2^-52 dropped, each row normalised to 1. */
    static xt::xtensor<double, 2> ExponentialTransition (const xt::xtensor<int32_t, 1>& from,
                                                         const xt::xtensor<int32_t, 1>& to,
                                                         double lambda);

    /** Groups parallel (destination, previous, probability) arrays by destination, ascending and
        stable within a destination. Returns the previous states, the pointers (entries
        pointers[s] .. pointers[s + 1] - 1 lead into state s) and the probabilities. */
    static std::tuple<xt::xtensor<int32_t, 1>, xt::xtensor<int32_t, 1>, xt::xtensor<double, 1>>
        MakeSparse (const xt::xtensor<int32_t, 1>& destinations,
                    const xt::xtensor<int32_t, 1>& previous,
                    const xt::xtensor<double, 1>& probabilities);

    xt::xtensor<int32_t, 1> pointers;        // numStates + 1 entries; the last is the transition count
    xt::xtensor<int32_t, 1> prevStates;      // the state each transition leaves
    xt::xtensor<double, 1> probabilities;    // linear
    xt::xtensor<double, 1> logProbabilities; // natural logarithms of probabilities
    const BeatIntervalStateSpace* stateSpace = nullptr;
    double transitionLambda = 100.0;
};
