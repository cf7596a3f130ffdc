/*
 * Times the constant-Q spectrogram on a four-minute synthetic song at 11,025 Hz: a 261.63 Hz sine
 * with Gaussian noise.
 */
#include "analysis/GaborConstQSpectrogram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

// The chord analysis's spectrogram for a four-minute song: 60 bands per octave from C1, 1024 hop.
static void BM_GaborConstQSpectrogramChordsFourMinutes (benchmark::State& state)
{
    // The fixed seed makes the noise, and so the input, the same in every run: 240 × 11,025 =
    // 2,646,000 samples.
    std::mt19937 random (2);
    std::normal_distribution<double> gauss (0.0, 0.05);
    std::vector<double> song ((size_t) (240 * 11025));
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = 0.3 * std::sin (2.0 * std::numbers::pi * 261.63 * (double) i / 11025.0) + gauss (random);

    for (auto _ : state)
    {
        // The spectrogram is built inside the loop, so its set-up is timed along with Compute.
        // 32.703197 Hz is C1.
        GaborConstQSpectrogram spectrogram (60, 32.703197f, 440.0, 1024, song.size());
        spectrogram.Compute (song, 0.0f);
        benchmark::DoNotOptimize (spectrogram.GetMagnitudes().data.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) song.size());
}
BENCHMARK (BM_GaborConstQSpectrogramChordsFourMinutes)->Unit (benchmark::kMillisecond);
