/*
 * Tests Viterbi decoding of the hidden Markov model built from a transition and an observation
 * model over one beat state space. The path comes out one state per frame, from a uniform start,
 * and is compared with a plain search that tries every transition of every state and keeps full
 * back-pointers. Impossible observations give an empty path, and models whose two halves do not
 * match, or a missing transition model, are refused.
 */
#include "analysis/beats/HiddenMarkovModel.h"

#include <gtest/gtest.h>
#include <xtensor/xmath.hpp>

#include <cmath>
#include <limits>
#include <random>

namespace
{
struct SmallModel
{
    // `space` is declared before `hmm`, so it is built first; both models are constructed from it
    // while `hmm` is initialised.
    explicit SmallModel (double minInterval, double maxInterval)
        : space (minInterval, maxInterval),
          hmm (std::make_shared<BeatTransitionModel> (space), std::make_shared<RNNBeatTrackingObservationModel> (space, 16.0))
    {
    }

    BeatIntervalStateSpace space;
    HiddenMarkovModel hmm;
};

/** Viterbi in its plainest form: every transition of every state, in order, with full back-pointers. */
xt::xtensor<int32_t, 1> plainViterbi (const HiddenMarkovModel& hmm, const xt::xtensor<float, 1>& activations)
{
    const auto& t = *hmm.transitionModel;
    const auto numStates = t.pointers.size() - 1;
    // Column 0 holds the non-beat density and column 1 the beat density;
    // observationModel->pointers(s) selects a state's column.
    const auto densities = hmm.observationModel->LogDensities (activations);
    std::vector<double> previous (numStates), current (numStates);
    for (size_t s = 0; s < numStates; ++s)
        previous[s] = std::log (hmm.initialDistribution (s));
    std::vector<std::vector<int32_t>> back (activations.size(), std::vector<int32_t> (numStates, 0));

    for (size_t f = 0; f < activations.size(); ++f)
    {
        for (size_t s = 0; s < numStates; ++s)
        {
            current[s] = std::numeric_limits<double>::lowest();
            for (auto p = t.pointers (s); p < t.pointers (s + 1); ++p)
            {
                // The sum is grouped the same way for every candidate; the test compares paths
                // exactly, and ties are decided by these rounded sums.
                const auto candidate = (previous[(size_t) t.prevStates (p)] + densities (f, (size_t) hmm.observationModel->pointers (s)))
                                     + t.logProbabilities (p);
                // Strictly greater keeps the first of equal candidates, so ties go to the earlier
                // entry in the transition order.
                if (candidate > current[s])
                {
                    current[s] = candidate;
                    back[f][s] = t.prevStates (p);
                }
            }
        }
        std::swap (previous, current);
    }

    // max_element returns the first of equal final scores, again preferring the lower state.
    auto state = (int32_t) (std::max_element (previous.begin(), previous.end()) - previous.begin());
    auto path = xt::xtensor<int32_t, 1>::from_shape ({ activations.size() });
    // Walks back from the last frame, reading each frame's state before following its
    // back-pointer.
    for (auto f = activations.size(); f-- > 0;)
    {
        path (f) = state;
        state = back[f][(size_t) state];
    }
    return path;
}
} // namespace

TEST (HiddenMarkovModel, StartsFromAUniformDistribution)
{
    const SmallModel tracker (60.0 * 44100.0 / (512.0 * 215.0), 60.0 * 44100.0 / (512.0 * 55.0));
    ASSERT_EQ (tracker.hmm.initialDistribution.size(), 4189u);
    // log(1 / 4189) is about -8.3402.
    EXPECT_EQ (std::log (tracker.hmm.initialDistribution (0)), -8.340217320947035);
    EXPECT_EQ (tracker.hmm.initialDistribution (4188), tracker.hmm.initialDistribution (0));
}

TEST (HiddenMarkovModel, PathFollowsTheBeatsOfOneInterval)
{
    // One 4-frame interval: states 0 .. 3, only state 0 is a beat state. Strong activations on
    // frames 2 and 6 pin state 0 there, and the path cycles through the block in between.
    const SmallModel model (4.0, 4.0);
    const xt::xtensor<float, 1> activations { 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f };

    const auto path = model.hmm.Viterbi (activations);

    // State 0 is the beat state, so frames 2 and 6 sit on it and the path counts 1, 2, 3 between
    // them.
    EXPECT_EQ (path, (xt::xtensor<int32_t, 1> { 2, 3, 0, 1, 2, 3, 0, 1 }));
    EXPECT_EQ (model.hmm.Viterbi (activations), path) << "decoding keeps no state";
}

TEST (HiddenMarkovModel, PathChangesTempoBetweenBeats)
{
    // Blocks of 8 and 9 frames (states 0 .. 7 and 8 .. 16); four beats 8 frames apart, then four 9 apart.
    const SmallModel model (8.0, 9.0);
    xt::xtensor<float, 1> activations = xt::xtensor<float, 1>::from_shape ({ 64 });
    activations.fill (0.01f);
    for (auto beat : { 0, 8, 16, 24, 33, 42, 51, 60 })
        activations (beat) = 0.9f;

    const auto path = model.hmm.Viterbi (activations);

    ASSERT_EQ (path.size(), activations.size());
    for (size_t f = 0; f < path.size(); ++f)
        EXPECT_EQ (model.hmm.observationModel->pointers (path (f)) == 1, activations (f) > 0.5f) << "frame " << f;
    // A beat's block is the interval up to the next beat.
    EXPECT_EQ (path (16), 0);
    // A block holds the interval up to the next beat, so the beat at frame 24, followed by a
    // 9-frame gap, enters state 8.
    EXPECT_EQ (path (24), 8) << "the beat before the first longer gap enters the 9-frame block";
    EXPECT_EQ (path (33), 8);
}

TEST (HiddenMarkovModel, DecodesLikeAPlainSearchOverEveryTransition)
{
    // The beat tracker's own model, and a wider one whose beats may start from over 100 others.
    const SmallModel tracker (60.0 * 44100.0 / (512.0 * 215.0), 60.0 * 44100.0 / (512.0 * 55.0));
    // Blocks up to 400 frames, so a block start has many incoming transitions, which exercises a
    // long incoming range.
    const SmallModel wide (4.0, 400.0);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (0.0f, 0.3f);

    for (const auto* model : { &tracker, &wide })
    {
        // Beats every 40 to 47 frames over noise, with ties where the noise repeats.
        xt::xtensor<float, 1> activations = xt::xtensor<float, 1>::from_shape ({ 1500 });
        for (size_t f = 0; f < activations.size(); ++f)
            activations (f) = f % 40 < 2 && f / 40 % 3 != 1 ? 0.9f : std::round (noise (random) * 8.0f) / 8.0f + 0.01f;

        EXPECT_EQ (model->hmm.Viterbi (activations), plainViterbi (model->hmm, activations))
            << model->hmm.initialDistribution.size() << " states";
    }
}

TEST (HiddenMarkovModel, ImpossibleObservationsGiveAnEmptyPath)
{
    const SmallModel model (4.0, 4.0); // one beat state in every 4 frames
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { const char* name; xt::xtensor<float, 1> activations; };
    for (const auto& c : { Case { "no frames", xt::xtensor<float, 1>::from_shape ({ 0 }) },
                           Case { "NaN", { 0.5f, nan, 0.5f } },
                           Case { "two certain beats in a row", { 0.5f, 1.0f, 1.0f, 0.5f } },
                           Case { "four frames without a beat", { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f } } })
        EXPECT_EQ (model.hmm.Viterbi (c.activations).size(), 0u) << c.name;

    // One frame fewer of each is still possible.
    EXPECT_EQ (model.hmm.Viterbi ({ 0.5f, 1.0f, 0.5f }).size(), 3u);
    // Three zeros fill the three non-beat states exactly, so this path still exists.
    EXPECT_EQ (model.hmm.Viterbi ({ 0.5f, 0.0f, 0.0f, 0.0f, 0.5f }).size(), 5u);
}

TEST (HiddenMarkovModel, RefusesModelsItCannotDecode)
{
    const BeatIntervalStateSpace small (4.0, 5.0), other (6.0, 6.0);
    // The two models come from spaces of different sizes, 9 and 6 states.
    EXPECT_THROW (HiddenMarkovModel (std::make_shared<BeatTransitionModel> (small), std::make_shared<RNNBeatTrackingObservationModel> (other, 16.0)),
                  std::invalid_argument);
    EXPECT_THROW (HiddenMarkovModel (nullptr, std::make_shared<RNNBeatTrackingObservationModel> (small, 16.0)), std::invalid_argument);
}
