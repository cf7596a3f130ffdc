/*
 * Builds the tracker's transitions in two groups and stores them grouped by destination.
 * Inside-beat transitions link each state that does not start a block to its predecessor with
 * probability 1. Between-beat transitions come from ExponentialTransition, an interval-by-interval
 * matrix whose nonzero entries join one block's last state to another block's first state.
 * MakeSparse counting-sorts the combined arrays by destination, and the log probabilities are
 * taken last for the decoder.
 */
#include "analysis/beats/BeatTransitionModel.h"

#include <xtensor/xbuilder.hpp>
#include <xtensor/xindex_view.hpp>
#include <xtensor/xmath.hpp>
#include <xtensor/xoperation.hpp>
#include <xtensor/xsort.hpp>
#include <xtensor/xview.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

BeatTransitionModel::BeatTransitionModel (const BeatIntervalStateSpace& space)
    : stateSpace (&space)
{
    // Inside a beat: every state that does not start a block follows the state before it.
    const xt::xtensor<int32_t, 1> allStates = xt::arange<int32_t> (std::max (0, space.numStates));
    // With intervals 2..5 (first states 0, 2, 5, 9), this gives states 1, 3, 4, 6, 7, 8, 10 and so
    // on, each entered from the state one below it.
    const xt::xtensor<int32_t, 1> insideDestinations = xt::setdiff1d (allStates, space.firstStates);
    const xt::xtensor<int32_t, 1> insidePrevious = insideDestinations - 1;
    const xt::xtensor<double, 1> insideProbabilities = xt::ones<double> (insideDestinations.shape());

    // Between beats: from the last state of block i to the first state of block j.
    const xt::xtensor<int32_t, 1> fromIntervals = xt::index_view (space.stateIntervals, space.lastStates);
    // Both index lists have one entry per block, so fromIntervals and toIntervals both equal the
    // block intervals and the matrix is square.
    const xt::xtensor<int32_t, 1> toIntervals = xt::index_view (space.stateIntervals, space.firstStates);
    const auto tempo = ExponentialTransition (fromIntervals, toIntervals, transitionLambda);

    // Each kept (row, column) pair is a source block and a destination block whose probability
    // survived ExponentialTransition's cut.
    const auto kept = xt::nonzero (tempo); // row-major order
    const auto& rows = kept[0];
    const auto& columns = kept[1];
    const auto betweenCount = rows.size();

    xt::xtensor<int32_t, 1> betweenDestinations = xt::xtensor<int32_t, 1>::from_shape ({ betweenCount });
    xt::xtensor<int32_t, 1> betweenPrevious = xt::xtensor<int32_t, 1>::from_shape ({ betweenCount });
    xt::xtensor<double, 1> betweenProbabilities = xt::xtensor<double, 1>::from_shape ({ betweenCount });
    for (size_t t = 0; t < betweenCount; ++t)
    {
        // Translates block indices to states. In the 2..5 example, row 1 and column 2 mean state 4
        // (last of interval 3) to state 5 (first of interval 4).
        betweenDestinations (t) = space.firstStates (columns[t]);
        betweenPrevious (t) = space.lastStates (rows[t]);
        betweenProbabilities (t) = tempo (rows[t], columns[t]);
    }

    std::tie (prevStates, pointers, probabilities) =
        MakeSparse (xt::concatenate (xt::xtuple (insideDestinations, betweenDestinations)),
                    xt::concatenate (xt::xtuple (insidePrevious, betweenPrevious)),
                    xt::concatenate (xt::xtuple (insideProbabilities, betweenProbabilities)));
    // Every stored probability is positive: inside transitions are 1, and between-beat entries are
    // kept nonzero values divided by a positive row sum.
    logProbabilities = xt::log (probabilities);
}

xt::xtensor<double, 2> BeatTransitionModel::ExponentialTransition (const xt::xtensor<int32_t, 1>& from,
                                                                   const xt::xtensor<int32_t, 1>& to,
                                                                   double lambda)
{
    // Broadcasting gives ratio(i, j) = to[j] / from[i]. From 40 to 44 frames the ratio is 1.1, so
    // the weight before normalisation is exp(-100 × 0.1) ≈ 4.5e-5.
    const auto ratio = xt::view (xt::cast<double> (to), xt::newaxis(), xt::all())
                     / xt::view (xt::cast<double> (from), xt::all(), xt::newaxis());
    xt::xtensor<double, 2> values = xt::exp (-lambda * xt::abs (ratio - 1.0));

    // Too unlikely to be worth a transition: keeps the model sparse.
    values = xt::where (values > std::numeric_limits<double>::epsilon(), values, 0.0);

    const xt::xtensor<double, 2> rowSums = xt::sum (values, { 1 }, xt::keep_dims);
    return values / rowSums;
}

std::tuple<xt::xtensor<int32_t, 1>, xt::xtensor<int32_t, 1>, xt::xtensor<double, 1>>
    BeatTransitionModel::MakeSparse (const xt::xtensor<int32_t, 1>& destinations,
                                     const xt::xtensor<int32_t, 1>& previous,
                                     const xt::xtensor<double, 1>& probabilities)
{
    const auto count = destinations.size();
    if (previous.size() != count || probabilities.size() != count)
        throw std::invalid_argument ("MakeSparse: the transition arrays differ in length");

    // The state count covers every state named on either side, so no write can fall outside.
    int32_t numStates = 0;
    for (size_t t = 0; t < count; ++t)
    {
        if (previous (t) < 0 || destinations (t) < 0)
            throw std::invalid_argument ("MakeSparse: negative state number");
        // The state count is one more than the largest state number named on either side.
        numStates = std::max ({ numStates, previous (t) + 1, destinations (t) + 1 });
    }

    // A counting sort by destination: stable, and a state without incoming transitions simply
    // gets an empty range instead of breaking the pointers.
    xt::xtensor<int32_t, 1> pointers = xt::zeros<int32_t> ({ (size_t) numStates + 1 });
    for (size_t t = 0; t < count; ++t)
        ++pointers (destinations (t) + 1);
    pointers = xt::cumsum (pointers);

    xt::xtensor<int32_t, 1> sortedPrevious = xt::xtensor<int32_t, 1>::from_shape ({ count });
    xt::xtensor<double, 1> sortedProbabilities = xt::xtensor<double, 1>::from_shape ({ count });
    // Holds each destination's next free slot, starting at its pointer. Filling in input order
    // keeps entries stable within a destination.
    std::vector<int32_t> next (pointers.begin(), pointers.end() - 1);
    for (size_t t = 0; t < count; ++t)
    {
        // The cast is sound because negative states were rejected above.
        const auto slot = (size_t) next[(size_t) destinations (t)]++;
        sortedPrevious (slot) = previous (t);
        sortedProbabilities (slot) = probabilities (t);
    }
    return { std::move (sortedPrevious), std::move (pointers), std::move (sortedProbabilities) };
}
