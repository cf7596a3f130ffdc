/*
 * Tests that PackedGaussianMixture gives the same densities as the GaussianMixtureDiagonal it is
 * built from, and that it refuses models it cannot pack. It also tests that
 * ChordClassifier::Viterbi with uniform transitions picks the same path as a plain search over
 * every predecessor. randomModel builds each model with normalised weights and computed
 * coefficients before anything packs it. The density test then compares the packed batch
 * Likelihoods with the model's own per-point Likelihood.
 */
#include "analysis/chords/ChordClassifier.h"
#include "analysis/chords/PackedGaussianMixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Means lie in [0, 0.7) and variances span 1e-6 to 1e-1. computeCoefficients runs only after every
// component and weight is final, so it sees the finished model. Tests that edit coefficients
// afterwards do so on purpose.
GaussianMixtureDiagonal randomModel (std::mt19937& random, int components, int dimension)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    GaussianMixtureDiagonal model;
    model.label.assign (1, 'q'); // not = "q": GCC 12 warns wrongly about that assignment
    model.componentCount = components;
    double total = 0.0;
    for (int k = 0; k < components; ++k)
    {
        // The 0.01 keeps every weight above zero, even when the draw is 0.
        model.weights.push_back (unit (random) + 0.01);
        total += model.weights.back();
        GaussianMixtureDiagonal::Component c;
        c.dimension = dimension;
        for (int j = 0; j < dimension; ++j)
        {
            c.mean.push_back (unit (random) * 0.7);
            // variances as trained models have them: from the floor up to broad
            c.variance.push_back (std::pow (10.0, -6.0 + 5.0 * unit (random)));
        }
        model.components.push_back (std::move (c));
    }
    // Dividing by the running total makes the weights sum to one. For example, 0.5 and 1.5 become
    // 0.25 and 0.75.
    for (auto& w : model.weights)
        w /= total;
    model.computeCoefficients();
    return model;
}
} // namespace

TEST (PackedGaussianMixture, GivesTheDensityOfTheModel)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (const auto components : { 1, 7, 8, 127, 140, 200 })
    {
        const auto model = randomModel (random, components, 12);
        const PackedGaussianMixture packed (model);
        ASSERT_TRUE (packed.usable());

        // points near a component's mean (large densities) and anywhere (tiny ones), as rows of 13
        std::vector<double> points;
        for (int p = 0; p < 30; ++p)
        {
            // Even points sit within 1e-4 of a mean, giving large densities. Odd points fall
            // anywhere in the box, giving tiny densities. p modulo the component count cycles
            // through the means.
            const auto& near = model.components[(size_t) p % model.components.size()].mean;
            for (int j = 0; j < 12; ++j)
                points.push_back (p % 2 == 0 ? near[(size_t) j] + 1e-4 * unit (random) : unit (random) * 0.7);
            points.push_back (99.0); // beyond the model's dimension: not read
        }
        std::vector<double> densities (30);
        // The row stride of 13 is one more than the model's 12 dimensions. The 99.0 in each last
        // column would change every density if it were read.
        packed.Likelihoods (points.data(), 30, 13, densities.data());

        for (int p = 0; p < 30; ++p)
        {
            const auto expected = model.Likelihood (points.data() + p * 13);
            // Below 1e-250 a relative tolerance of 1e-9 means nothing, so such points only need a
            // packed density under 1e-240.
            if (expected > 1e-250)
                EXPECT_NEAR (densities[(size_t) p], expected, expected * 1e-9) << components << " components, point " << p;
            else
                EXPECT_LT (densities[(size_t) p], 1e-240) << components << " components, point " << p;
        }
    }
}

TEST (PackedGaussianMixture, LeavesModelsItCannotPackToTheModel)
{
    std::mt19937 random (3);
    auto mixed = randomModel (random, 3, 12);
    // One component of a different dimension makes the model unpackable. Below, a negative
    // coefficient does the same, and so does an empty model.
    mixed.components[1].dimension = 11;
    auto negative = randomModel (random, 3, 12);
    negative.coefficients[2] = -1.0;

    EXPECT_FALSE (PackedGaussianMixture (mixed).usable());
    EXPECT_FALSE (PackedGaussianMixture (negative).usable());
    EXPECT_FALSE (PackedGaussianMixture (GaussianMixtureDiagonal {}).usable());
    // A fresh model of the same shape stays usable, so each refusal comes from its own edit.
    EXPECT_TRUE (PackedGaussianMixture (randomModel (random, 3, 12)).usable());
}

// The reference keeps delta, the best log score ending in each state at each frame, and back, the
// predecessor that gave it. The strict > keeps the lowest index on ties. Emissions take only the
// values 0, -1, -2 and -3, so ties are common.
TEST (ChordClassifierViterbi, UniformTransitionsDecodeAsTheFullSearch)
{
    // Emissions on a coarse grid, so that many sums tie and the lower-index rule is exercised.
    std::mt19937 random (11);
    std::uniform_int_distribution<int> level (0, 3);

    for (const auto n : { 1, 2, 5, 25 })
    {
        // For n = 1, the third probability 1/n is 1.0.
        for (const auto p : { 0.96, 0.5, 1.0 / n })
        {
            ChordTransitions transitions;
            ChordClassifier::BuildUniformTransitions (transitions, n, p);
            const int frames = 60;
            std::vector<double> emissions ((size_t) (frames * n));
            for (auto& e : emissions)
                e = -1.0 * level (random);

            // the full search over every predecessor, first index on ties
            std::vector<double> delta ((size_t) (frames * n));
            std::vector<int32_t> back ((size_t) (frames * n));
            for (int j = 0; j < n; ++j)
                delta[(size_t) j] = emissions[(size_t) j] + transitions.logInitial[(size_t) j];
            for (int t = 1; t < frames; ++t)
                for (int j = 0; j < n; ++j)
                {
                    int best = 0;
                    for (int i = 1; i < n; ++i)
                        if (delta[(size_t) ((t - 1) * n + i)] + transitions.logTransitions[(size_t) (i * n + j)]
                            > delta[(size_t) ((t - 1) * n + best)] + transitions.logTransitions[(size_t) (best * n + j)])
                            best = i;
                    back[(size_t) (t * n + j)] = best;
                    delta[(size_t) (t * n + j)] = delta[(size_t) ((t - 1) * n + best)]
                                                + transitions.logTransitions[(size_t) (best * n + j)] + emissions[(size_t) (t * n + j)];
                }
            std::vector<int32_t> expected ((size_t) frames, 0);
            // With one state the path is all zeros already. Otherwise max_element returns the
            // first maximum, which also favours the lower index on a tie.
            if (n >= 2)
            {
                const auto* last = delta.data() + (frames - 1) * n;
                expected.back() = (int32_t) (std::max_element (last, last + n) - last);
            }
            // Backtracking: the state at frame t is the predecessor stored for the state chosen at
            // frame t + 1.
            for (int t = frames - 2; t >= 0; --t)
                expected[(size_t) t] = back[(size_t) ((t + 1) * n + expected[(size_t) t + 1])];

            EXPECT_EQ (ChordClassifier::Viterbi (emissions, frames, n, transitions, {}), expected) << n << " states, p " << p;
        }
    }
}
