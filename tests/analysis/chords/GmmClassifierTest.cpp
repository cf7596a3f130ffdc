/*
 * Tests GmmClassifier, which expands a set of per-quality Gaussian mixture models into labels at
 * 12 roots plus N and scores chroma frames against them. Models come from the built-in binary
 * container, read through a memstream, from text files through LoadTextModels, or from hand-made
 * one-component sets. Classify takes a ChromaBand with either a fixed frame period or explicit
 * frame times. Labels, indices and scores are then checked against the vocabulary layout.
 */
#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/GmmClassifier.h"
#include "analysis/chords/memstream.h"
#include "support/CapturedErrors.h"
#include "support/ChordModelFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace testsupport;

namespace
{
std::shared_ptr<ModelSet> firstBuiltInShapeSet()
{
    const auto& bytes = builtInShapeContainer();
    memstream stream (bytes.data(), bytes.size());
    ChordRecognitionModelData data;
    std::vector<std::shared_ptr<ModelSet>> sets;
    // Loader messages printed to std::cout are captured while the container loads.
    CapturedErrors quiet (std::cout);
    EXPECT_TRUE (LoadBinaryModels (stream, data, sets));
    // at(0) throws if the container yielded no model sets.
    return sets.at (0);
}

std::shared_ptr<ModelSet> setOf (const std::vector<std::pair<std::string, std::vector<double>>>& models)
{
    auto set = std::make_shared<ModelSet>();

    for (const auto& [label, mean] : models)
    {
        auto model = std::make_unique<GaussianMixtureDiagonal>();
        model->label = label;
        model->componentCount = 1;
        model->weights = { 1.0 };
        // Each hand-made model gets a single full-weight component centred on the given mean, with
        // 0.1 in every dimension.
        model->components.push_back ({ (int32_t) mean.size(), mean, std::vector<double> (mean.size(), 0.1), {}, 0.0 });
        model->computeCoefficients();
        set->push_back (std::move (model));
    }

    return set;
}

ChromaBand bandOf (const std::vector<std::vector<double>>& frames)
{
    ChromaBand band ((int32_t) frames.size(), 12);
    for (size_t f = 0; f < frames.size(); ++f)
        for (size_t j = 0; j < 12; ++j)
            band.data[f * 12 + j] = (float) frames[f][j];
    return band;
}

ChordClassifierSettings withNormalisation (int mode)
{
    ChordClassifierSettings settings;
    settings.normalisationMode = mode;
    return settings;
}
} // namespace

TEST (GmmClassifier, BuiltInQualitiesGiveTheFourHundredNineLabelVocabulary)
{
    GmmClassifier classifier (withNormalisation (1));
    classifier.SetModels (firstBuiltInShapeSet());

    const auto& labels = classifier.labels();
    // The 409 labels are N plus 34 qualities at 12 roots each; index 1 is C:7 and 13 is C/3, so
    // each quality's roots fill 12 consecutive indices from C to B.
    ASSERT_EQ (labels.size(), 409u);
    EXPECT_EQ (labels[0], "N");

    struct Case { const char* label; int index; };
    for (auto c : { Case { "C:7", 1 }, Case { "Db:7", 2 }, Case { "B:7", 12 }, Case { "C/3", 13 }, Case { "C:m/b3", 73 },
                    Case { "C", 85 }, Case { "Gb", 91 }, Case { "C:6", 133 }, Case { "C/b7", 241 }, Case { "C:mM7", 313 },
                    Case { "C:m13", 397 }, Case { "B:m13", 408 } })
    {
        EXPECT_EQ (labels[(size_t) c.index], c.label);
        EXPECT_EQ (classifier.labelIndex (c.label), c.index);
    }

    // The quality name min/b3 finds the block whose C label is C:m/b3, at 73.
    EXPECT_EQ (classifier.qualityIndex ("min/b3"), 73);
}

TEST (GmmClassifier, QuietFramesScoreNoChordAndEnergeticOnesScoreTheModels)
{
    GmmClassifier normalised (withNormalisation (1));
    normalised.SetModels (firstBuiltInShapeSet());

    std::vector<double> quiet (12, 0.0999);   // sum 1.1988: below 0.1 per pitch class
    auto cMajor = qualityChroma ("maj");
    // The quiet frame gives N 0.99 and splits the remaining 0.01 evenly over the 408 chord labels.
    normalised.Classify (bandOf ({ quiet, cMajor }), 0.1);

    const auto& quietRow = normalised.scores()[0];
    EXPECT_NEAR (quietRow[0], 0.99, 1e-12);
    EXPECT_NEAR (quietRow[85], 0.01 / 408, 1e-15);
    // A scalar second argument sets the frame period; explicit times leave secondsPerFrame at
    // zero.
    EXPECT_DOUBLE_EQ (normalised.secondsPerFrame(), 0.1);

    const auto& chordRow = normalised.scores()[1];
    EXPECT_EQ (std::max_element (chordRow.begin(), chordRow.end()) - chordRow.begin(), 85); // "C"

    GmmClassifier raw (withNormalisation (0));
    raw.SetModels (firstBuiltInShapeSet());
    raw.Classify (bandOf ({ cMajor }), std::vector<double> { 1.5 });
    // With normalisation 0 the frame still scores N, with the fixed energeticScoreForN.
    EXPECT_EQ (raw.scores()[0][0], GmmClassifier::energeticScoreForN);
    EXPECT_EQ (raw.frameTimes(), std::vector<double> { 1.5 });
    EXPECT_EQ (raw.secondsPerFrame(), 0.0);
}

TEST (GmmClassifier, AChordMovedToAnotherRootScoresAsTheSameQualityThere)
{
    GmmClassifier classifier (withNormalisation (0));
    classifier.SetModels (firstBuiltInShapeSet());

    // Rotating the chroma up by k semitones must move its score to the same quality at root k;
    // C:m7 sits at 181, so root k sits at 181 + k.
    auto chroma = qualityChroma ("min7");
    chroma[1] = 0.2; // a passing note, so that the vector is not symmetric
    std::vector<std::vector<double>> frames;

    for (int k = 0; k < 12; ++k)
    {
        std::vector<double> moved (12);
        for (int j = 0; j < 12; ++j)
            moved[(size_t) ((j + k) % 12)] = chroma[(size_t) j];
        frames.push_back (moved);
    }

    classifier.Classify (bandOf (frames), 0.1);
    const auto atC = classifier.scores()[0][181]; // C:m7
    ASSERT_GT (atC, 0.0);

    for (int k = 1; k < 12; ++k)
        EXPECT_NEAR (classifier.scores()[(size_t) k][(size_t) (181 + k)], atC, atC * 1e-9) << k;
}

TEST (GmmClassifier, NoChordModelAndDuplicateQualities)
{
    const std::vector<double> cMajor = qualityChroma ("maj");
    const std::vector<double> flat (12, 0.3);

    GmmClassifier withN (withNormalisation (0));
    // Two qualities give 1 + 2 * 12 = 25 labels, with C:m at 13 after the 12 major labels; the N
    // model gives no label of its own.
    auto set = setOf ({ { "maj", cMajor }, { "N", flat }, { "min", qualityChroma ("min") } });
    const auto& noChordModel = *(*set)[1];
    withN.SetModels (set);
    ASSERT_EQ (withN.labels().size(), 25u);
    EXPECT_EQ (withN.labels()[13], "C:m");
    withN.Classify (bandOf ({ flat }), 0.1);
    // The N score is that model's own likelihood for the frame.
    const auto expected = noChordModel.Likelihood (flat.data());
    EXPECT_NEAR (withN.scores()[0][0], expected, expected * 1e-6);

    // a second model of one quality gets no labels and no scores of its own: the first one counts
    GmmClassifier duplicates (withNormalisation (0));
    duplicates.SetModels (setOf ({ { "maj", cMajor }, { "maj", flat }, { "min", qualityChroma ("min") } }));
    ASSERT_EQ (duplicates.labels().size(), 25u);
    EXPECT_EQ (duplicates.labels().back(), "B:m");
    duplicates.Classify (bandOf ({ cMajor }), 0.1);
    EXPECT_EQ (duplicates.scores()[0].size(), 25u);
    // The C major frame must score C, index 1, over a hundred times above Db.
    EXPECT_GT (duplicates.scores()[0][1], duplicates.scores()[0][2] * 100); // C from the triad model, not the flat one
}

TEST (GmmClassifier, TextModelFilesLoadAndUnusableOnesAreRejected)
{
    const auto folder = freshOutputFolder ("GmmText");
    auto write = [&folder] (const char* name, const std::string& text)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file.getFullPathName().toStdString();
    };

    // Each Gmm line holds a label, a component count, a weight, the dimension 2, a zero, two means
    // and two variances; the empty label loads as N, and variance 0.5 gives inverse variance 2.
    const auto good = write ("good.gmmtext", "header line\nModels 2\n"
                                             "Gmm:maj 1 1.0 2 0 1.0 0.0 0.5 0.5\n"
                                             "Gmm: 1 1.0 2 0 0.0 1.0 0.5 0.5\n");
    const auto set = LoadTextModels (good);
    ASSERT_NE (set, nullptr);
    ASSERT_EQ (set->size(), 2u);
    EXPECT_EQ ((*set)[0]->label, "maj");
    EXPECT_EQ ((*set)[1]->label, "N");
    EXPECT_DOUBLE_EQ ((*set)[0]->components[0].inverseVariance[1], 2.0);

    CapturedErrors output (std::cout);
    const auto duplicate = write ("dup.gmmtext", "h\nModels 2\nGmm:maj 1 1.0 2 0 1 0 .5 .5\nGmm:maj 1 1.0 2 0 1 0 .5 .5\n");
    const auto tooMany = write ("big.gmmtext", "h\nModels 1\nGmm:maj 201 1.0\n");
    const auto truncated = write ("cut.gmmtext", "h\nModels 1\nGmm:maj 1 1.0 2 0 1\n");
    // Duplicate labels, 201 components, a truncated line and a missing file each make
    // LoadTextModels return null.
    for (const auto& path : { duplicate, tooMany, truncated, folder.getChildFile ("missing").getFullPathName().toStdString() })
        EXPECT_EQ (LoadTextModels (path), nullptr) << path;

    GmmClassifier classifier (withNormalisation (1));
    // One quality plus the N model gives 13 labels, and a failed Load leaves only N.
    EXPECT_TRUE (classifier.Load (good));
    EXPECT_EQ (classifier.labels().size(), 13u);
    EXPECT_FALSE (classifier.Load (duplicate));
    EXPECT_EQ (classifier.labels().size(), 1u);
    EXPECT_NE (output.get().find ("ERROR: Model file not file: " + duplicate), std::string::npos);
}
