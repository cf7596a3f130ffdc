/*
 * Finds the most likely state of every frame by Viterbi decoding over a sparse transition model,
 * where the transitions into state s are entries pointers[s] up to pointers[s + 1]. The
 * constructor checks that both models describe the same states. It also works out what Viterbi
 * reads: a back-pointer column for each state with more than one incoming transition, and runs of
 * states that each only follow the state before them. Viterbi scores the frames forward, stores
 * back-pointers only for the choice states, and walks them back from the best final score.
 */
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

    // The transition pointers hold one entry more than there are states, so 5 states need 6
    // pointers and 5 observation kinds.
    const auto numStates = (int32_t) transitionModel->pointers.size() - 1;
    if ((int32_t) observationModel->pointers.size() != numStates)
        throw std::invalid_argument ("HiddenMarkovModel: the models were built from different state spaces");

    const auto* pointers = transitionModel->pointers.data();
    const auto* kinds = observationModel->pointers.data();

    choiceColumns.assign ((size_t) std::max (0, numStates), -1);
    for (int32_t s = 0; s < numStates; ++s)
    {
        const auto fanIn = pointers[s + 1] - pointers[s];
        largestFanIn = std::max (largestFanIn, fanIn);
        // Columns are handed out in state order: fan-ins 1, 3, 1, 2 give columns -1, 0, -1, 1 and
        // two choice states, so each frame's row of back-pointers holds 2 entries.
        if (fanIn > 1)
            choiceColumns[(size_t) s] = (int32_t) numChoiceStates++;
    }
    // A stored choice is a place from 0 to 65535, which covers exactly 65536 incoming transitions.
    if (largestFanIn > maxIncomingTransitions)
        throw std::invalid_argument ("HiddenMarkovModel: too many transitions into one state for 16-bit back-pointers");

    runLogProbabilities.assign ((size_t) std::max (0, numStates), 0.0);
    const auto followsPrevious = [&] (int32_t s)
    {
        // True for a state whose one incoming transition comes from the state just below it; state
        // 0 never qualifies.
        return s > 0 && pointers[s + 1] - pointers[s] == 1 && transitionModel->prevStates[(size_t) pointers[s]] == s - 1;
    };
    for (int32_t s = 0; s < numStates;)
    {
        auto end = s + 1;
        if (followsPrevious (s))
        {
            // The run grows while the next state also follows its neighbour and has the same kind,
            // so one density serves the whole run; a change of kind starts a new run at that
            // state.
            while (end < numStates && followsPrevious (end) && kinds[end] == kinds[s])
                ++end;
            for (auto r = s; r < end; ++r)
                runLogProbabilities[(size_t) r] = transitionModel->logProbabilities[(size_t) pointers[r]];
            runs.push_back ({ s, end, kinds[s] });
        }
        else
        {
            // Other states are gathered up to the next follower and scored one at a time; their
            // kind -1 marks them.
            while (end < numStates && ! followsPrevious (end))
                ++end;
            runs.push_back ({ s, end, -1 });
        }
        s = end;
    }

    initialDistribution = xt::ones<double> ({ (size_t) numStates }) * (1.0 / numStates);
}

xt::xtensor<int32_t, 1> HiddenMarkovModel::Viterbi (const xt::xtensor<float, 1>& observations) const
{
    if (observations.size() == 0 || choiceColumns.empty())
        return xt::xtensor<int32_t, 1>::from_shape ({ 0 });

    const auto numStates = choiceColumns.size();
    const auto numFrames = observations.size();

    const xt::xtensor<double, 2> densities = observationModel->LogDensities (observations);
    // Every state starts at log (1 / numStates), and the first frame is reached from it through
    // one transition, as every later frame is.
    xt::xtensor<double, 1> previous = xt::log (initialDistribution);
    auto current = xt::xtensor<double, 1>::from_shape ({ numStates });

    // A choice is the winner's place among its state's incoming transitions. Every frame writes
    // its whole row, 0 where nothing wins, so back-tracking can only ever read a valid state.
    std::vector<uint16_t> choices (numFrames * numChoiceStates);
    std::vector<double> candidates ((size_t) largestFanIn);

    const auto* pointers = transitionModel->pointers.data();
    const auto* prevStates = transitionModel->prevStates.data();
    const auto* logProbabilities = transitionModel->logProbabilities.data();
    const auto* kinds = observationModel->pointers.data();
    const auto* columns = choiceColumns.data();

    // Not -infinity: a state that nothing can reach keeps this bound, and nothing built on it wins.
    constexpr double bound = std::numeric_limits<double>::lowest();

    for (size_t f = 0; f < numFrames; ++f)
    {
        const auto* frameDensities = densities.data() + 2 * f;
        auto* frameChoices = choices.data() + f * numChoiceStates;
        const double* previousScores = previous.data();
        double* currentScores = current.data();

        for (const auto& run : runs)
        {
            if (run.kind >= 0)
            {
                const double density = frameDensities[run.kind];
                for (auto s = run.begin; s < run.end; ++s)
                {
                    // Each run state reads only its neighbour's score from the previous frame, so
                    // runs can be scored in any order and need no back-pointer.
                    const double candidate = (previousScores[s - 1] + density) + runLogProbabilities[(size_t) s];
                    currentScores[s] = candidate > bound ? candidate : bound; // NaN and -infinity never win
                }
                continue;
            }

            for (auto s = (size_t) run.begin; s < (size_t) run.end; ++s)
            {
                const double density = frameDensities[kinds[s]];
                const auto first = pointers[s], end = pointers[s + 1];
                double best = bound;

                if (columns[s] < 0)
                {
                    // A state without incoming transitions keeps the bound; with one, its only
                    // source is the back-pointer, so nothing is stored.
                    if (first < end)
                    {
                        const double candidate = (previousScores[prevStates[first]] + density) + logProbabilities[first];
                        if (candidate > best)
                            best = candidate;
                    }
                }
                else
                {
                    // Scored first, then searched in four independent lanes: one chain of
                    // comparisons through every candidate would wait on each of them.
                    const auto count = (size_t) (end - first);
                    for (size_t k = 0; k < count; ++k)
                        candidates[k] = (previousScores[prevStates[first + k]] + density) + logProbabilities[first + k];

                    double laneBest[4] = { bound, bound, bound, bound };
                    size_t laneChoice[4] = { 0, 0, 0, 0 };
                    size_t k = 0;
                    // Lane l takes candidates l, l + 4, l + 8 and so on, and the tail below keeps
                    // that through k % 4; strict comparison keeps each lane's earliest maximum.
                    for (; k + 4 <= count; k += 4)
                        for (size_t lane = 0; lane < 4; ++lane)
                            if (candidates[k + lane] > laneBest[lane]) // NaN and -infinity never win
                            {
                                laneBest[lane] = candidates[k + lane];
                                laneChoice[lane] = k + lane;
                            }
                    for (; k < count; ++k)
                        if (candidates[k] > laneBest[k % 4])
                        {
                            laneBest[k % 4] = candidates[k];
                            laneChoice[k % 4] = k;
                        }

                    // The first of equals wins, as in one pass in order.
                    size_t choice = 0;
                    // For candidates -3, -1, -1, -2, -1 the lanes hold -1 at 4, -1 at 1, -1 at 2
                    // and -2 at 3: lane 0 sets best -1 with choice 4, lane 1 lowers the choice to
                    // 1, so place 1 wins. Ties at the bound are never taken, which leaves choice
                    // 0.
                    for (size_t lane = 0; lane < 4; ++lane)
                        if (laneBest[lane] > best || (laneBest[lane] == best && best > bound && laneChoice[lane] < choice))
                        {
                            best = laneBest[lane];
                            choice = laneChoice[lane];
                        }
                    frameChoices[columns[s]] = (uint16_t) choice;
                }
                currentScores[s] = best;
            }
        }
        std::swap (previous, current);
    }

    // After the last swap the final scores are in `previous`.
    const auto finalState = (size_t) (std::max_element (previous.begin(), previous.end()) - previous.begin());
    // When every final score sits at the bound, no state was reachable through the whole sequence.
    if (! (previous[finalState] > bound))
        return xt::xtensor<int32_t, 1>::from_shape ({ 0 });

    auto path = xt::xtensor<int32_t, 1>::from_shape ({ numFrames });
    auto state = (int32_t) finalState;
    for (auto f = numFrames; f-- > 0;)
    {
        path[f] = state;
        const auto first = pointers[state];
        // The choice stored at frame f names the state of frame f - 1, so the step back from frame
        // 0 leads to the initial distribution and its result is dropped.
        if (const auto column = columns[state]; column >= 0)
            state = prevStates[first + choices[f * numChoiceStates + (size_t) column]];
        else
            state = first < pointers[state + 1] ? prevStates[first] : 0;
    }
    return path;
}
