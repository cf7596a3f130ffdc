/*
 * Tests the observation model that links activations to the states of a beat interval space.
 * pointers(s) is 1 for a beat state and 0 otherwise, with the beat states at the start of each
 * block, and LogDensities gives each frame a non-beat and a beat log density.
 */
#include "analysis/beats/RNNBeatTrackingObservationModel.h"

#include <gtest/gtest.h>
#include <xtensor/xmath.hpp>

#include <cmath>
#include <limits>

namespace
{
constexpr double trackerMinInterval = 60.0 * 44100.0 / (512.0 * 215.0);
constexpr double trackerMaxInterval = 60.0 * 44100.0 / (512.0 * 55.0);
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

int beatStatesOfInterval (int length)
{
    const BeatIntervalStateSpace space (length, length);
    const RNNBeatTrackingObservationModel model (space, 16.0);
    int count = 0;
    // Counts the leading beat states; the sum check then shows that none come later in the block.
    while (count < length && model.pointers (count) == 1)
        ++count;
    EXPECT_EQ (xt::sum (model.pointers)(), count) << "the beat states of " << length << " come first";
    return count;
}
} // namespace

TEST (RNNBeatTrackingObservationModel, DensitiesAreTheLogsOfTheActivationAndItsComplement)
{
    const BeatIntervalStateSpace space (24.0, 24.0);
    const RNNBeatTrackingObservationModel model (space, 16.0);

    struct Case { float activation; double nonBeat, beat; };
    // The non-beat density is log((1 - a) / 15) with lambda 16: 0.5 gives log(1/30), about -3.401,
    // and 0 gives log(1/15). The beat density is the float log of a, as the 0.9 case compares
    // exactly.
    for (auto c : { Case { 0.5f, -3.4011973816621555, -0.6931471824645996 },
                    Case { 0.0f, -2.70805020110221, minusInfinity },
                    Case { 1.0f, minusInfinity, 0.0 },
                    Case { 0.9f, -5.010635055677705, (double) std::log (0.9f) } })
    {
        const auto densities = model.LogDensities (xt::xtensor<float, 1> { c.activation });
        ASSERT_EQ (densities.shape(0), 1u);
        EXPECT_EQ (densities (0, 0), c.nonBeat) << c.activation;
        EXPECT_EQ (densities (0, 1), c.beat) << c.activation;
    }

    const auto none = model.LogDensities (xt::xtensor<float, 1>::from_shape ({ 0 }));
    EXPECT_EQ (none.shape(0), 0u);
    EXPECT_EQ (none.shape(1), 2u);
}

TEST (RNNBeatTrackingObservationModel, BeatStatesAreTheFirstSixteenthOfEachBeat)
{
    struct Case { int interval, beatStates; };
    // The count rounds up: 24 / 16 = 1.5 gives 2, and 33 / 16 is just over 2 and gives 3.
    for (auto c : { Case { 24, 2 }, Case { 32, 2 }, Case { 33, 3 }, Case { 94, 6 }, Case { 1, 1 } })
        EXPECT_EQ (beatStatesOfInterval (c.interval), c.beatStates) << c.interval;

    const BeatIntervalStateSpace space (trackerMinInterval, trackerMaxInterval);
    const RNNBeatTrackingObservationModel model (space, 16.0);
    EXPECT_EQ (model.pointers.size(), 4189u);
    EXPECT_EQ (xt::sum (model.pointers)(), 294);
    EXPECT_EQ (model.observationLambda, 16.0);
}
