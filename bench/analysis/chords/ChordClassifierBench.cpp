/*
 * Times GMM chord scoring on four minutes of random chroma, against random mixture models shaped
 * like the built-in ones. One benchmark scores a single band with a single model set. The other
 * classifies all five bands and rebuilds the models in every iteration. Fixed seeds keep models
 * and chroma the same from run to run.
 */
#include "analysis/chords/ChordClassifier.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// 240 × 11,025 / 1024 ≈ 2583.98, rounded up to 2584.
constexpr int framesInFourMinutes = 2584; // 240 s at 11,025 / 1024 frames per second

/** Model data of the built-in shape: 5 sets of 34 qualities, 140 components (127 for one), D = 12. */
std::shared_ptr<ChordRecognitionModelData> builtInShapeModels()
{
    std::mt19937 random (5);
    std::uniform_real_distribution<double> value (0.0, 0.6);
    auto data = std::make_shared<ChordRecognitionModelData>();
    data->parameters = ChromaParameters::builtInChordModels();

    for (int s = 0; s < 5; ++s)
    {
        auto set = std::make_shared<ModelSet>();
        for (int q = 0; q < 34; ++q)
        {
            auto model = std::make_unique<GaussianMixtureDiagonal>();
            // The labels run from q0 to q33: the quality index with 'q' inserted in front.
            model->label = std::to_string (q).insert (0, 1, 'q');
            // Quality 28 is the one with 127 components. Weights are uniform, so with 140
            // components each weight is about 0.00714.
            model->componentCount = q == 28 ? 127 : 140;
            model->weights.assign ((size_t) model->componentCount, 1.0 / model->componentCount);
            for (int k = 0; k < model->componentCount; ++k)
            {
                GaussianMixtureDiagonal::Component c;
                c.dimension = 12;
                for (int j = 0; j < 12; ++j)
                {
                    c.mean.push_back (value (random));
                    // Variances fall between 0.01 and 0.07, so none is zero.
                    c.variance.push_back (0.01 + value (random) * 0.1);
                }
                model->components.push_back (std::move (c));
            }
            // Called only after every component of this mixture has been pushed.
            model->computeCoefficients();
            set->push_back (std::move (model));
        }
        data->modelSets.push_back (std::move (set));
    }

    return data;
}

ChromagramBands fourMinutesOfChroma()
{
    std::mt19937 random (9);
    std::uniform_real_distribution<float> value (0.0f, 0.6f);
    ChromagramBands bands;
    for (int b = 0; b < 5; ++b)
    {
        ChromaBand band (framesInFourMinutes, 12);
        for (auto& v : band.data)
            v = value (random);
        // Each row spans 1024 / 11,025 ≈ 0.0929 s, the same hop that the frame count assumes.
        band.secondsPerRow = 1024.0f / 11025.0f;
        bands.push_back (std::move (band));
    }
    return bands;
}
} // namespace

// Scoring one band of a four-minute song against 34 chord-quality mixtures on 12 roots.
static void BM_GmmClassifierOneBandFourMinutes (benchmark::State& state)
{
    // Models and chroma are built once, outside the loop, so only classification is timed.
    const auto data = builtInShapeModels();
    const auto bands = fourMinutesOfChroma();
    ChordClassifierSettings settings;

    for (auto _ : state)
    {
        // A new classifier in each iteration. Only the first model set and the first band are
        // used.
        GmmClassifier classifier (settings);
        classifier.SetModels (data->modelSets.front());
        classifier.Classify (bands.front(), (double) bands.front().secondsPerRow);
        benchmark::DoNotOptimize (classifier.scores().data());
    }
}
BENCHMARK (BM_GmmClassifierOneBandFourMinutes)->Unit (benchmark::kMillisecond);

// The whole classification of a four-minute song: five bands scored, combined and decoded over 409 labels.
static void BM_ChordClassifierFourMinutes (benchmark::State& state)
{
    const auto bands = fourMinutesOfChroma();
    ChordClassifierSettings settings;

    for (auto _ : state)
    {
        // Here the models are rebuilt inside the loop, so random generation and
        // computeCoefficients count towards the time.
        const auto data = builtInShapeModels();
        ChordClassifier classifier (settings, data->parameters);
        classifier.SetModel (data);
        classifier.Classify (bands, "bench", {});
        benchmark::DoNotOptimize (classifier.labelPath().data());
    }
}
BENCHMARK (BM_ChordClassifierFourMinutes)->Unit (benchmark::kMillisecond);
