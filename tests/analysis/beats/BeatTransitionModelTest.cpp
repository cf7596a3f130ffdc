/*
 * Checks the sparse transition model of the beat tracker's state space, in which each tempo
 * interval is a block of states, one per frame of the beat. Transitions are grouped by
 * destination: pointers(s) .. pointers(s + 1) index the entries of prevStates and the (log)
 * probabilities that lead into state s. Inside a block a state is entered only from the state
 * before it, while a block's first state is entered from the ends of blocks whose tempo is close,
 * weighted by ExponentialTransition. MakeSparse does the grouping, and small and empty spaces
 * check the edge cases.
 */
#include "analysis/beats/BeatTransitionModel.h"

#include <gtest/gtest.h>
#include <xtensor/xbuilder.hpp>

#include <cmath>
#include <vector>

namespace
{
// 60 / 215 s per beat at 44100 / 512 frames per second gives about 24.04 frames; the next line
// gives about 93.96 frames for 55 bpm.
constexpr double trackerMinInterval = 60.0 * 44100.0 / (512.0 * 215.0);
constexpr double trackerMaxInterval = 60.0 * 44100.0 / (512.0 * 55.0);

const BeatIntervalStateSpace& trackerSpace()
{
    static const BeatIntervalStateSpace space (trackerMinInterval, trackerMaxInterval);
    return space;
}

const BeatTransitionModel& trackerModel()
{
    static const BeatTransitionModel model (trackerSpace());
    return model;
}
} // namespace

TEST (BeatTransitionModel, TrackerSpaceHas6655TransitionsGroupedByDestination)
{
    const auto& model = trackerModel();

    // One pointer per state plus the closing one: 4189 states, the sum of the block lengths 24 ..
    // 94.
    ASSERT_EQ (model.pointers.size(), 4190u);
    EXPECT_EQ (model.pointers (4189), 6655);
    EXPECT_EQ (model.prevStates.size(), 6655u);
    EXPECT_EQ (model.probabilities.size(), 6655u);
    EXPECT_EQ (model.logProbabilities.size(), 6655u);
    // State 0 has 14 incoming transitions (pointers 0 to 14), states 1 .. 23 have one each, so
    // state 24, which starts the 25-frame block, begins at 14 + 23 = 37 and has 16 of its own.
    for (auto [state, pointer] : { std::pair { 0, 0 }, { 1, 14 }, { 2, 15 }, { 3, 16 }, { 24, 37 }, { 25, 53 } })
        EXPECT_EQ (model.pointers (state), pointer) << "state " << state;
    EXPECT_EQ (model.stateSpace, &trackerSpace());
    EXPECT_EQ (model.transitionLambda, 100.0);

    int inside = 0, between = 0;
    for (int s = 0; s < 4189; ++s)
    {
        ASSERT_LE (model.pointers (s), model.pointers (s + 1));
        const auto count = model.pointers (s + 1) - model.pointers (s);
        // A position of 0 marks the first state of a block, which is the only kind of state
        // reached from other blocks.
        if (trackerSpace().statePositions (s) == 0.0)
        {
            EXPECT_GE (count, 14) << s;
            EXPECT_LE (count, 50) << s;
            between += count;
        }
        else
        {
            ASSERT_EQ (count, 1) << s;
            EXPECT_EQ (model.prevStates (model.pointers (s)), s - 1);
            EXPECT_EQ (model.logProbabilities (model.pointers (s)), 0.0);
            ++inside;
        }
    }
    // 4118 = 4189 states minus the 71 block starts, and 2537 = 6655 - 4118 transitions go between
    // blocks.
    EXPECT_EQ (inside, 4118);
    EXPECT_EQ (between, 2537);
}

TEST (BeatTransitionModel, BlockStartsAreEnteredFromTheEndsOfBlocksWithACloseTempo)
{
    const auto& model = trackerModel();
    const auto& space = trackerSpace();

    // State 0 starts the 24-frame block: reached from the ends of the 24 .. 37 frame blocks, in order.
    std::vector<int32_t> expected;
    // lastStates(k) for k = 0 .. 13 are the ends of the 24 .. 37 frame blocks.
    for (int k = 0; k <= 13; ++k)
        expected.push_back (space.lastStates (k));
    EXPECT_EQ (std::vector<int32_t> (model.prevStates.begin(), model.prevStates.begin() + 14), expected);

    // Every block can repeat its own tempo.
    for (int k = 0; k < space.numIntervals; ++k)
    {
        // The incoming range of block k's first state, in which its own last state must appear.
        const auto begin = model.prevStates.begin() + model.pointers (space.firstStates (k));
        const auto end = model.prevStates.begin() + model.pointers (space.firstStates (k) + 1);
        EXPECT_NE (std::find (begin, end, space.lastStates (k)), end) << "block " << k;
    }
}

TEST (BeatTransitionModel, ProbabilitiesLeavingEachStateFormADistribution)
{
    const auto& model = trackerModel();
    // Indexed by the source state, so each sum adds up what leaves one state, whatever its
    // destinations.
    std::vector<double> outgoing (4189, 0.0);
    for (size_t p = 0; p < model.prevStates.size(); ++p)
    {
        EXPECT_GT (model.probabilities (p), 0.0);
        EXPECT_LE (model.logProbabilities (p), 0.0);
        EXPECT_DOUBLE_EQ (model.logProbabilities (p), std::log (model.probabilities (p)));
        outgoing[(size_t) model.prevStates (p)] += model.probabilities (p);
    }
    for (size_t s = 0; s < outgoing.size(); ++s)
        EXPECT_NEAR (outgoing[s], 1.0, 1e-12) << "state " << s;
}

TEST (BeatTransitionModel, TempoChangesFallOffExponentially)
{
    const auto& intervals = trackerSpace().intervals;
    // Rows are the source intervals and columns the destination intervals, all 71 of each.
    const auto tempo = BeatTransitionModel::ExponentialTransition (intervals, intervals, 100.0);

    EXPECT_NEAR (tempo (0, 0), 0.98449615, 5e-9);   // 24 -> 24
    EXPECT_NEAR (tempo (0, 1), 0.01526348, 5e-9);   // 24 -> 25
    EXPECT_NEAR (tempo (70, 70), 0.65486850, 5e-9); // 94 -> 94

    // From 24 frames the next beat can come 24 .. 32 frames later, from 94 frames 61 .. 94.
    for (int j = 0; j < 71; ++j)
    {
        // Outside these ranges the weights fall to or below machine epsilon and are dropped, as
        // the next test pins down.
        EXPECT_EQ (tempo (0, j) > 0.0, j + 24 <= 32) << "24 -> " << j + 24;
        EXPECT_EQ (tempo (70, j) > 0.0, j + 24 >= 61) << "94 -> " << j + 24;
    }
}

TEST (BeatTransitionModel, WeightsNotAboveMachineEpsilonAreDropped)
{
    // Doubling the interval has the weight exp (-lambda). No double lambda makes that exactly 2^-52,
    // so the border is tested with the two neighbouring lambdas on either side of it.
    constexpr double lambdaJustBelow = 36.04365338911715, lambdaJustAbove = 36.04365338911716;
    ASSERT_GT (std::exp (-lambdaJustBelow), 0x1p-52);
    ASSERT_LT (std::exp (-lambdaJustAbove), 0x1p-52);

    // From 10 frames to 10 or to 20; 20 doubles the interval.
    const xt::xtensor<int32_t, 1> from { 10 }, to { 10, 20 };
    EXPECT_GT (BeatTransitionModel::ExponentialTransition (from, to, lambdaJustBelow) (0, 1), 0.0);

    const auto dropped = BeatTransitionModel::ExponentialTransition (from, to, lambdaJustAbove);
    // The dropped weight leaves only the stay, and renormalising that row makes it exactly 1.
    EXPECT_EQ (dropped (0, 0), 1.0);
    EXPECT_EQ (dropped (0, 1), 0.0);
}

TEST (BeatTransitionModel, OneIntervalCyclesThroughItsStates)
{
    for (auto length : { 1, 5 })
    {
        // min equals max, so there is one block of `length` states.
        const BeatIntervalStateSpace space (length, length);
        const BeatTransitionModel model (space);

        ASSERT_EQ (model.pointers.size(), (size_t) length + 1);
        for (int s = 0; s <= length; ++s)
            EXPECT_EQ (model.pointers (s), s);
        for (int s = 0; s < length; ++s)
        {
            // The block's first state is entered from its own last state, so the path goes round
            // the block.
            EXPECT_EQ (model.prevStates (s), (s + length - 1) % length);
            EXPECT_EQ (model.probabilities (s), 1.0);
            EXPECT_EQ (model.logProbabilities (s), 0.0);
        }
    }
}

TEST (BeatTransitionModel, EmptySpaceHasNoTransitions)
{
    // min above max leaves no states, so pointers hold only the closing 0.
    const BeatIntervalStateSpace space (10.0, 5.0);
    const BeatTransitionModel model (space);
    EXPECT_EQ (model.pointers, (xt::xtensor<int32_t, 1> { 0 }));
    EXPECT_EQ (model.prevStates.size(), 0u);
}

TEST (BeatTransitionModel, MakeSparseGroupsByDestinationKeepingInputOrder)
{
    // State 1 has no incoming transition: its range is empty and the pointers still never decrease.
    const xt::xtensor<int32_t, 1> destinations { 2, 0, 2, 0, 3 };
    const xt::xtensor<int32_t, 1> previous { 1, 3, 0, 2, 2 };
    const xt::xtensor<double, 1> probabilities { 0.1, 0.2, 0.3, 0.4, 0.5 };

    // Dest 0 collects entries 1 and 3 (prev 3 and 2), dest 1 none, dest 2 entries 0 and 2, dest 3
    // entry 4, giving the pointers 0, 2, 2, 4, 5.
    const auto [prevStates, pointers, sorted] = BeatTransitionModel::MakeSparse (destinations, previous, probabilities);

    EXPECT_EQ (pointers, (xt::xtensor<int32_t, 1> { 0, 2, 2, 4, 5 }));
    EXPECT_EQ (prevStates, (xt::xtensor<int32_t, 1> { 3, 2, 1, 0, 2 }));
    EXPECT_EQ (sorted, (xt::xtensor<double, 1> { 0.2, 0.4, 0.1, 0.3, 0.5 }));

    // Inputs of different lengths are refused with std::invalid_argument.
    EXPECT_THROW (BeatTransitionModel::MakeSparse (destinations, xt::xtensor<int32_t, 1> { 1 }, probabilities),
                  std::invalid_argument);
}
