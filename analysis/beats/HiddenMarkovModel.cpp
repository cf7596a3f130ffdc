#include "analysis/beats/HiddenMarkovModel.h"

#include <xtensor/xbuilder.hpp>
#include <xtensor/xmath.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

HiddenMarkovModel::HiddenMarkovModel (std::shared_ptr<const BeatTransitionModel> transitions,
                                      std::shared_ptr<const RNNBeatTrackingObservationModel> observations)
    : transitionModel (std::move (transitions)),
      observationModel (std::move (observations))
{
    if (transitionModel == nullptr || observationModel == nullptr)
        throw std::invalid_argument ("HiddenMarkovModel needs a transition and an observation model");

    const auto numStates = (int32_t) transitionModel->pointers.size() - 1;
    if (numStates > maxStates)
        throw std::invalid_argument ("HiddenMarkovModel: too many states for 16-bit back-pointers");
    if ((int32_t) observationModel->pointers.size() != numStates)
        throw std::invalid_argument ("HiddenMarkovModel: the models were built from different state spaces");

    initialDistribution = xt::ones<double> ({ (size_t) numStates }) * (1.0 / numStates);
}

xt::xtensor<int32_t, 1> HiddenMarkovModel::Viterbi (const xt::xtensor<float, 1>& observations) const
{
    const auto numStates = (size_t) transitionModel->pointers.size() - 1;
    const auto numFrames = observations.size();
    if (numFrames == 0 || numStates == 0)
        return xt::xtensor<int32_t, 1>::from_shape ({ 0 });

    const xt::xtensor<double, 2> densities = observationModel->LogDensities (observations);
    xt::xtensor<double, 1> previous = xt::log (initialDistribution);
    auto current = xt::xtensor<double, 1>::from_shape ({ numStates });

    // Zero-filled so that back-tracking can only ever read a valid state number.
    xt::xtensor<int16_t, 2> backPointers = xt::zeros<int16_t> ({ numFrames, numStates });

    const auto* pointers = transitionModel->pointers.data();
    const auto* prevStates = transitionModel->prevStates.data();
    const auto* logProbabilities = transitionModel->logProbabilities.data();
    const auto* kinds = observationModel->pointers.data();

    // Not -infinity: a state that nothing can reach keeps this bound, and nothing built on it wins.
    constexpr double bound = std::numeric_limits<double>::lowest();

    for (size_t f = 0; f < numFrames; ++f)
    {
        const auto* frameDensities = densities.data() + 2 * f;
        auto* frameBackPointers = backPointers.data() + f * numStates;
        const double* previousScores = previous.data();
        double* currentScores = current.data();

        for (size_t s = 0; s < numStates; ++s)
        {
            const double density = frameDensities[kinds[s]];
            double best = bound;

            for (auto p = pointers[s]; p < pointers[s + 1]; ++p)
            {
                const double candidate = (previousScores[prevStates[p]] + density) + logProbabilities[p];
                if (candidate > best) // NaN and -infinity never win; the first of equals stays
                {
                    best = candidate;
                    frameBackPointers[s] = (int16_t) prevStates[p];
                }
            }
            currentScores[s] = best;
        }
        std::swap (previous, current);
    }

    // After the last swap the final scores are in `previous`.
    const auto finalState = (size_t) (std::max_element (previous.begin(), previous.end()) - previous.begin());
    if (! (previous[finalState] > bound))
        return xt::xtensor<int32_t, 1>::from_shape ({ 0 });

    auto path = xt::xtensor<int32_t, 1>::from_shape ({ numFrames });
    auto state = (int32_t) finalState;
    for (auto f = numFrames; f-- > 0;)
    {
        path[f] = state;
        state = backPointers (f, (size_t) state);
    }
    return path;
}
