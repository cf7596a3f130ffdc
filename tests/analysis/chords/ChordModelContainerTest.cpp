/*
 * Tests LoadBinaryModels on chord model containers built by the fixture writer: the built-in
 * shape, older and unknown format versions, label and block quirks, inputs that must be refused,
 * and the likelihood of a loaded model. load() feeds a byte string through a memstream and keeps
 * the loader's result, the parameters record, the model sets and everything printed to std::cout,
 * so tests can check exact error lines. recordWithSets sets the record's bandCount, which the
 * tests use as the number of model blocks the loader reads.
 */
#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/memstream.h"
#include "support/CapturedErrors.h"
#include "support/ChordModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace testsupport;

namespace
{
// One loader run: its return value, what it filled in, and what it printed.
struct Loaded
{
    bool ok = false;
    ChordRecognitionModelData data;
    std::vector<std::shared_ptr<ModelSet>> sets;
    std::string output;
};

Loaded load (const std::string& bytes)
{
    Loaded result;
    // Captures std::cout while the loader runs, since its error lines go there.
    CapturedErrors output (std::cout);
    memstream stream (bytes.data(), bytes.size());
    result.ok = LoadBinaryModels (stream, result.data, result.sets);
    result.output = output.get();
    return result;
}

ChromaParameters recordWithSets (int count)
{
    auto record = builtInContainerRecord();
    record.bandCount = count;
    return record;
}

TestModelBlock blockOf (std::vector<TestGmm> models)
{
    TestModelBlock block;
    block.models = std::move (models);
    return block;
}

// Compares the whole struct as raw bytes, padding included.
bool sameRecord (const ChromaParameters& a, const ChromaParameters& b)
{
    return std::memcmp (&a, &b, sizeof (ChromaParameters)) == 0;
}
} // namespace

TEST (ChordModelContainer, ContainerOfTheBuiltInShapeLoadsFiveSetsOfThirtyFourModels)
{
    const auto& bytes = builtInShapeContainer();
    // The built-in shape's exact size in bytes.
    ASSERT_EQ (bytes.size(), 4'798'663u);

    const auto loaded = load (bytes);
    ASSERT_TRUE (loaded.ok) << loaded.output;
    EXPECT_TRUE (sameRecord (loaded.data.parameters, builtInContainerRecord()));
    ASSERT_EQ (loaded.sets.size(), 5u);
    EXPECT_TRUE (ChordModelContainer::usableModelSets (loaded.sets));

    for (const auto& set : loaded.sets)
    {
        ASSERT_EQ (set->size(), 34u);

        for (size_t m = 0; m < set->size(); ++m)
        {
            const auto& model = *(*set)[m];
            EXPECT_EQ (model.label, builtInChordQualities()[m]); // leftovers after the terminator dropped
            EXPECT_EQ (model.componentCount, model.label == "#11" ? 127 : 140);
            EXPECT_EQ (model.components.front().dimension, 12);
        }
    }

    const auto& first = *(*loaded.sets[0])[0];
    // The weights are equal, 1/140 each, and a variance of 0.01 is read with its inverse, 100,
    // computed at load.
    EXPECT_DOUBLE_EQ (first.weights[3], 1.0 / 140);
    EXPECT_DOUBLE_EQ (first.components[2].variance[5], 0.01);
    EXPECT_DOUBLE_EQ (first.components[2].inverseVariance[5], 100.0);
}

TEST (ChordModelContainer, OlderAndUnknownVersionsAndWrongMagic)
{
    const auto block = blockOf ({ singleGaussian ("maj", { 1, 0, 0 }, 0.5) });

    // version 1: the record keeps its values before loading, the set count follows the version
    const auto v1 = load (writeChordModelContainer (builtInContainerRecord(), { block, block }, 1, 0, 2));
    ASSERT_TRUE (v1.ok) << v1.output;
    EXPECT_TRUE (sameRecord (v1.data.parameters, ChordRecognitionModelData::recordBeforeLoading()));
    EXPECT_EQ (v1.sets.size(), 2u);

    // Version 0 loads with no sets: the loader accepts it, but usableModelSets does not.
    const auto v0 = load (writeChordModelContainer (builtInContainerRecord(), {}, 0));
    EXPECT_TRUE (v0.ok);
    EXPECT_TRUE (v0.sets.empty());
    EXPECT_FALSE (ChordModelContainer::usableModelSets (v0.sets)); // the chord job fails on it

    const auto v3 = load (writeChordModelContainer (builtInContainerRecord(), {}, 3));
    EXPECT_FALSE (v3.ok);
    EXPECT_EQ (v3.output, "ERROR: Chord Model file has unrecognized file format\n");

    auto wrongMagic = writeChordModelContainer (recordWithSets (1), { block });
    // Changing the first byte spoils the container's magic.
    wrongMagic[0] = 'c';
    const auto bad = load (wrongMagic);
    EXPECT_FALSE (bad.ok);
    EXPECT_EQ (bad.output, "ERROR: File is not a Chord Model file\n");
}

TEST (ChordModelContainer, LabelsModelCountsAndFailedBlocks)
{
    // A label holding a NUL keeps only the text before it, and an all-NUL label reads as "N".
    auto leftovers = singleGaussian (std::string ("7\0junk", 6), { 1, 0 }, 1.0);
    auto allZero = singleGaussian (std::string (15, '\0'), { 0, 1 }, 1.0);
    auto wrongBlock = blockOf ({ singleGaussian ("maj", { 1, 0 }, 1.0) });
    wrongBlock.magic = "GMM Modelz";

    // Three sets from three blocks: one with those two models, one empty, and one whose block
    // magic is wrong.
    const auto loaded = load (writeChordModelContainer (recordWithSets (3), { blockOf ({ leftovers, allZero }), blockOf ({}), wrongBlock }));
    ASSERT_TRUE (loaded.ok) << loaded.output;
    ASSERT_EQ (loaded.sets.size(), 3u);
    EXPECT_EQ ((*loaded.sets[0])[0]->label, "7");
    EXPECT_EQ ((*loaded.sets[0])[1]->label, "N");
    ASSERT_NE (loaded.sets[1], nullptr); // a block without models is an empty set, not a failed one
    EXPECT_TRUE (loaded.sets[1]->empty());
    // A block with the wrong magic leaves a null set and an error line, while the load as a whole
    // still succeeds.
    EXPECT_EQ (loaded.sets[2], nullptr);
    EXPECT_NE (loaded.output.find ("ERROR: File is not a GMM file"), std::string::npos);
    EXPECT_FALSE (ChordModelContainer::usableModelSets (loaded.sets));
}

TEST (ChordModelContainer, ContainersThatWouldOverrunTheirBuffersAreRejected)
{
    const auto good = singleGaussian ("maj", { 1, 0, 0 }, 0.5);
    auto tooManyComponents = good;
    tooManyComponents.weights.assign (201, 1.0 / 201);
    tooManyComponents.means.assign (201, { 1, 0, 0 });
    tooManyComponents.variances.assign (201, { 0.5, 0.5, 0.5 });
    auto noComponents = good;
    noComponents.componentCount = 0;
    auto noDimensions = singleGaussian ("maj", {}, 0.5);
    auto zeroVariance = singleGaussian ("maj", { 1, 0, 0 }, 0.0);

    // The same container without faults loads, so each case below fails only because of its own
    // change.
    const auto full = writeChordModelContainer (recordWithSets (1), { blockOf ({ good }) });
    ASSERT_TRUE (load (full).ok);

    struct Case { const char* what; std::string bytes; };
    // Each case must make the load fail and print an error line: a declared record length beyond
    // the record, 201 components, none, zero dimensions, a zero variance, eleven or no sets, a
    // repeated label, and three truncations.
    const Case cases[] {
        { "record longer than the record", writeChordModelContainer (recordWithSets (1), { blockOf ({ good }) }, 2, 193) },
        { "201 components", writeChordModelContainer (recordWithSets (1), { blockOf ({ tooManyComponents }) }) },
        { "no components", writeChordModelContainer (recordWithSets (1), { blockOf ({ noComponents }) }) },
        { "no dimensions", writeChordModelContainer (recordWithSets (1), { blockOf ({ noDimensions }) }) },
        { "zero variance", writeChordModelContainer (recordWithSets (1), { blockOf ({ zeroVariance }) }) },
        { "eleven sets", writeChordModelContainer (recordWithSets (11), { blockOf ({ good }) }) },
        { "no sets", writeChordModelContainer (recordWithSets (0), {}) },
        { "duplicate labels", writeChordModelContainer (recordWithSets (1), { blockOf ({ good, good }) }) },
        { "ends inside the record", full.substr (0, 100) },
        { "ends inside a model", full.substr (0, full.size() - 9) },
        { "ends before a block", writeChordModelContainer (recordWithSets (2), { blockOf ({ good }) }) },
    };

    for (const auto& c : cases)
    {
        const auto loaded = load (c.bytes);
        EXPECT_FALSE (loaded.ok) << c.what;
        EXPECT_NE (loaded.output.find ("ERROR: "), std::string::npos) << c.what;
    }
}

TEST (ChordModelContainer, LikelihoodAtTheMeanOfOneGaussian)
{
    const std::vector<double> variances { 0.5, 2.0, 0.25 };
    auto model = singleGaussian ("maj", { 0.1, 0.2, 0.3 }, 1.0);
    model.variances = { variances };

    const auto loaded = load (writeChordModelContainer (recordWithSets (1), { blockOf ({ model }) }));
    ASSERT_TRUE (loaded.ok) << loaded.output;

    const auto& gmm = *(*loaded.sets[0])[0];
    const double mean[] { 0.1, 0.2, 0.3 };
    // At the mean the exponent vanishes, leaving (2π)^(-3/2) / sqrt(0.5 × 2 × 0.25), which is
    // (2π)^(-3/2) / 0.5.
    const auto expected = std::pow (2.0 * std::numbers::pi, -1.5) / std::sqrt (0.5 * 2.0 * 0.25);
    EXPECT_NEAR (gmm.Likelihood (mean), expected, expected * 1e-12);

    const double away[] { 1.1, 0.2, 0.3 }; // one unit off along a variance of 0.5
    // One unit off along variance 0.5 gives an exponent of -1² / (2 × 0.5) = -1, so the likelihood
    // falls by a factor of e.
    EXPECT_NEAR (gmm.Likelihood (away), expected * std::exp (-1.0), expected * 1e-12);
}
