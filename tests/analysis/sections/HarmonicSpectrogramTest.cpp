/*
 * Tests ComputeHarmonicSpectrogram on 11025 Hz signals. The result has 252 columns, three per
 * semitone over seven octaves from C1, and one row per 256-sample hop. Silence comes out as 0
 * everywhere, and a click is suppressed while a steady tone stays loudest. HarmonicPercussiveMasks
 * is checked on its own. The function reports progress at 20, 30 and 50, and returns null when
 * stopped at any of them.
 */
#include "analysis/sections/HarmonicSpectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
std::vector<float> sine (double hz, double seconds, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) (seconds * 11025));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * (double) i / 11025.0);
    return x;
}

// Cells are decibels, so each one is turned back into amplitude, 10^(v / 20), before averaging
// down the rows.
int loudestColumn (const Block2d<float>& s)
{
    std::vector<double> mean ((size_t) s.cols);
    for (int t = 0; t < s.rows; ++t)
        for (int c = 0; c < s.cols; ++c)
            mean[(size_t) c] += std::pow (10.0, s.data[(size_t) (t * s.cols + c)] / 20.0);
    return (int) (std::max_element (mean.begin(), mean.end()) - mean.begin());
}

float at (const Block2d<float>& s, int t, int c) { return s.data[(size_t) (t * s.cols + c)]; }
} // namespace

TEST (HarmonicSpectrogram, HasSevenOctavesFromC1)
{
    // C1 is column 0 and C2 is column 36. A4 lies 45 semitones above C1, so it is column 45 × 3 =
    // 135.
    for (auto [hz, column] : { std::pair { 65.406, 36 }, std::pair { 32.703, 0 }, std::pair { 440.0, 135 } })
    {
        int percent = 0;
        const auto s = ComputeHarmonicSpectrogram (sine (hz, 4.0), {}, percent);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->cols, 252);
        // Integer division: 44100 / 256 gives 172 rows.
        EXPECT_EQ (s->rows, 4 * 11025 / 256);
        EXPECT_EQ (loudestColumn (*s), column) << hz << " Hz";
    }
}

TEST (HarmonicSpectrogram, SilenceIsZeroDecibelsAndAShortSignalHasNoFrames)
{
    int percent = 0;
    const auto silent = ComputeHarmonicSpectrogram (std::vector<float> (5000, 0.0f), {}, percent);
    ASSERT_NE (silent, nullptr);
    EXPECT_TRUE (std::all_of (silent->data.begin(), silent->data.end(), [] (float v) { return v == 0.0f; }));

    const auto shortOne = ComputeHarmonicSpectrogram (std::vector<float> (255, 0.1f), {}, percent);
    ASSERT_NE (shortOne, nullptr);
    // 255 samples are one short of a hop. The result has zero rows but is still non-null, because
    // null means a stop.
    EXPECT_EQ (shortOne->rows, 0);
}

TEST (HarmonicSpectrogram, KeepsASteadyToneAndSuppressesAClick)
{
    auto x = sine (440.0, 3.0, 0.1f);
    // Sample 16384 falls at the start of frame 64.
    const size_t clickAt = 256 * 64;
    x[clickAt] += 1.0f;

    int percent = 0;
    const auto s = ComputeHarmonicSpectrogram (x, {}, percent);
    ASSERT_NE (s, nullptr);

    const auto clickFrame = (int) (clickAt / 256);
    EXPECT_GT (at (*s, 20, 135), -1.0f);  // the tone stays the loudest
    EXPECT_GT (at (*s, clickFrame, 135), -3.0f);
    for (auto column : { 220, 240, 250 }) // far above the tone, where only the click has energy
        EXPECT_LT (at (*s, clickFrame, column), -60.0f) << column;

    // Two zero inputs give masks of zero rather than NaN. A much larger first input pushes the
    // first mask towards 1.
    EXPECT_EQ (HarmonicPercussiveMasks (0.0f, 0.0f), (std::pair { 0.0f, 0.0f }));
    EXPECT_GT (HarmonicPercussiveMasks (1.0f, 0.01f).first, 0.99f);
    EXPECT_LT (HarmonicPercussiveMasks (0.01f, 1.0f).first, 1e-4f);
}

TEST (HarmonicSpectrogram, ReportsThreeCheckpointsAndStopsOnRequest)
{
    std::vector<int> reported;
    // percent is updated at each checkpoint. After a stop it holds the checkpoint that stopped the
    // run.
    int percent = 10;
    const auto whole = ComputeHarmonicSpectrogram (sine (100.0, 1.0), [&] (int p) { reported.push_back (p); return false; },
                                                   percent);
    EXPECT_NE (whole, nullptr);
    EXPECT_EQ (reported, (std::vector<int> { 20, 30, 50 }));

    for (int stopAt : { 20, 30, 50 })
    {
        percent = 10;
        EXPECT_EQ (ComputeHarmonicSpectrogram (sine (100.0, 1.0), [&] (int p) { return p == stopAt; }, percent), nullptr);
        EXPECT_EQ (percent, stopAt);
    }
}
