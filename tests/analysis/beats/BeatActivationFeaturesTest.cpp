/*
 * Checks the beat model's input features: one row per whole 128-sample frame at 11025 Hz, 81
 * semitone-spaced columns of log-compressed magnitudes from about 29 Hz upward, row T lined up
 * with sample T × 128, and results identical bit for bit across repeated runs and threads.
 */
#include "analysis/beats/BeatActivationFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <numbers>
#include <random>

namespace
{
std::vector<float> tone (double frequency, double seconds, double amplitude = 0.5)
{
    std::vector<float> out ((size_t) (seconds * 11025.0));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * frequency * (double) i / 11025.0));
    return out;
}

// A 196 Hz tone with a decaying noise burst every half second and a quieter 587.33 Hz tone, seeded
// so each call gives the same samples.
std::vector<float> drumsAndChords (double seconds)
{
    std::mt19937 random (11);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    auto out = tone (196.0, seconds, 0.2);
    const auto beat = (size_t) (11025 * 0.5);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto sinceBeat = (float) (i % beat) / 11025.0f;
        out[i] += 0.4f * std::exp (-sinceBeat * 40.0f) * gauss (random)
                  + 0.1f * (float) std::sin (2.0 * std::numbers::pi * 587.33 * (double) i / 11025.0);
    }
    return out;
}

float feature (const Block2d<float>& f, int frame, int column)
{
    return f.data[(size_t) (frame * f.cols + column)];
}

int loudestColumn (const Block2d<float>& f, int frame)
{
    // Rows are frames of cols features each, and max_element returns the first of equal maxima.
    const auto* row = f.data.data() + (size_t) (frame * f.cols);
    return (int) (std::max_element (row, row + f.cols) - row);
}
} // namespace

TEST (BeatActivationFeatures, HasOneRowPerWholeFrameAndEightyOneColumns)
{
    struct Case { size_t samples; int frames; };
    // Only whole frames count: 127 samples give none, 767 give 5 and 11025 give 86.
    for (auto c : { Case { 0, 0 }, Case { 127, 0 }, Case { 128, 1 }, Case { 128 * 5 + 127, 5 }, Case { 11025, 86 } })
    {
        const auto features = BeatActivationFeatures::compute (std::vector<float> (c.samples, 0.1f));
        ASSERT_NE (features, nullptr);
        EXPECT_EQ (features->rows, c.frames) << c.samples;
        EXPECT_EQ (features->cols, 81);
        EXPECT_EQ (features->data.size(), (size_t) c.frames * 81u) << c.samples;
    }
}

TEST (BeatActivationFeatures, CompressesMagnitudesLogarithmically)
{
    EXPECT_EQ (BeatActivationFeatures::compress (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (BeatActivationFeatures::compress (1.0f), 2.0043213f);
    EXPECT_FLOAT_EQ (BeatActivationFeatures::compress (9.0f), 2.9547248f);
    // 86.1328125 is 11025 / 128, one frame per 128 samples.
    EXPECT_EQ (BeatActivationFeatures::framesPerSecond, 86.1328125);
}

TEST (BeatActivationFeatures, ColumnsRiseBySemitonesFrom29HzWith440HzInColumn47)
{
    struct Case { double frequency; int column; };
    // Columns rise one per semitone, so 196 Hz sits 14 below 440 Hz in column 47 and 2959.96 Hz 33
    // above it in column 80; the middle frame's value matches compress of the tone's 0.5
    // amplitude.
    for (auto c : { Case { 440.0, 47 }, Case { 29.135, 0 }, Case { 196.0, 33 }, Case { 2959.96, 80 } })
    {
        const auto features = BeatActivationFeatures::compute (tone (c.frequency, 3.0));
        for (int frame = 60; frame < features->rows - 60; ++frame)
            ASSERT_EQ (loudestColumn (*features, frame), c.column) << c.frequency << " Hz, frame " << frame;
        EXPECT_NEAR (feature (*features, features->rows / 2, c.column), BeatActivationFeatures::compress (0.5f), 1e-3);
    }
}

TEST (BeatActivationFeatures, AToneAboveTheTopColumnLeavesTheFeaturesEmpty)
{
    const auto features = BeatActivationFeatures::compute (tone (3951.07, 3.0));  // band 5
    const auto interior = features->data.begin() + 60 * features->cols;
    // Sixty frames at each end are left out, so only frames inside the steady tone are checked.
    EXPECT_LT (*std::max_element (interior, features->data.end() - 60 * features->cols), 1e-3f);
}

TEST (BeatActivationFeatures, RowTDescribesTheAudioAroundSampleTTimes128)
{
    std::vector<float> click (128 * 200, 0.0f);
    // A single click at sample 12800 must peak in frame 100 of every column.
    click[128 * 100] = 1.0f;
    const auto features = BeatActivationFeatures::compute (click);
    for (int column = 0; column < 81; ++column)
    {
        int peak = 0;
        for (int frame = 1; frame < features->rows; ++frame)
            if (feature (*features, frame, column) > feature (*features, peak, column))
                peak = frame;
        EXPECT_EQ (peak, 100) << column;
    }
}

TEST (BeatActivationFeatures, AreBitIdenticalOnEveryRunAndThread)
{
    const auto song = drumsAndChords (20.0);
    const auto reference = BeatActivationFeatures::compute (song);

    std::vector<std::future<std::shared_ptr<Block2d<float>>>> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back (std::async (std::launch::async, [&song] { return BeatActivationFeatures::compute (song); }));

    for (auto& run : runs)
    {
        const auto features = run.get();
        ASSERT_EQ (features->data.size(), reference->data.size());
        EXPECT_EQ (std::memcmp (features->data.data(), reference->data.data(), reference->data.size() * sizeof (float)), 0);
    }
}
