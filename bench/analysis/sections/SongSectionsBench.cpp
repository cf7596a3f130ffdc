/*
 * Benchmarks the song-section pipeline, the harmonic spectrogram and the MFCC step on one shared
 * four-minute float song at 11,025 Hz, built once on first use.
 */
#include "analysis/sections/HarmonicSpectrogram.h"
#include "analysis/sections/Mfcc.h"
#include "analysis/sections/SongSections_LSD.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
/** Four minutes at 120 BPM: verse and chorus chords alternating every 16 bars, with noise. */
const std::vector<float>& fourMinuteSong()
{
    static const std::vector<float> song = []
    {
        std::mt19937 random (3);
        std::normal_distribution<float> gauss (0.0f, 0.02f);
        std::vector<float> x ((size_t) (240 * 11025));
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto t = (double) i / 11025.0;
            // Switches every 32 s, the length of 16 bars of four beats at 120 BPM; t = 40 s falls
            // in block 1, which is a chorus.
            const auto chorus = (int) (t / 32.0) % 2 == 1;
            double v = 0;
            for (auto hz : chorus ? std::vector<double> { 392.0, 493.9, 587.3 } : std::vector<double> { 220.0, 261.6, 329.6 })
                v += std::sin (2.0 * std::numbers::pi * hz * t);
            x[i] = (float) (0.1 * v) + gauss (random);
        }
        return x;
    }();
    return song;
}

std::vector<double> beatsEveryHalfSecond()
{
    std::vector<double> beats;
    // Beat times from 0.5 to 239.5 s in half-second steps: 479 values, none at zero.
    for (int b = 1; b < 480; ++b)
        beats.push_back (0.5 * b);
    return beats;
}
} // namespace

// The whole section pipeline of a four-minute song (480 beats).
static void BM_SongSectionsFourMinutes (benchmark::State& state)
{
    const auto& song = fourMinuteSong();
    const auto beats = beatsEveryHalfSecond();
    for (auto _ : state)
    {
        // A new analysis object per iteration, so no state carries over between runs.
        SongSections_LSD analysis;
        benchmark::DoNotOptimize (analysis.Analyze (song, 11025, &beats, 120.0f, 4, 2, 13, nullptr, {}));
    }
}
BENCHMARK (BM_SongSectionsFourMinutes)->Unit (benchmark::kMillisecond);

static void BM_HarmonicSpectrogramFourMinutes (benchmark::State& state)
{
    const auto& song = fourMinuteSong();
    for (auto _ : state)
    {
        // Passed by reference for the call to report progress into, and reset to 0 on each
        // iteration.
        int percent = 0;
        benchmark::DoNotOptimize (ComputeHarmonicSpectrogram (song, {}, percent));
    }
}
BENCHMARK (BM_HarmonicSpectrogramFourMinutes)->Unit (benchmark::kMillisecond);

static void BM_MfccFourMinutes (benchmark::State& state)
{
    const auto& song = fourMinuteSong();
    // Declared outside the loop, so each later iteration writes into a vector that still holds the
    // previous result.
    std::vector<std::vector<float>> out;
    for (auto _ : state)
        ComputeMfcc (out, song.data(), song.data() + song.size(), 11025, 1024, 256, "reflect", 128, 5512, 13);
}
BENCHMARK (BM_MfccFourMinutes)->Unit (benchmark::kMillisecond);
