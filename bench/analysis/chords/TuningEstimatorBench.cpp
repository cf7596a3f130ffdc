/*
 * Times tuning estimation on three minutes of audio (1,984,500 samples at 11,025 Hz): a three-note
 * chord over Gaussian noise, with every partial scaled by 1.006. Only estimate_tuning runs inside
 * the timing loop.
 */
#include "analysis/chords/TuningEstimator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

// A three-minute song at the analysis rate: a detuned chord of harmonic tones over noise.
static void BM_EstimateTuningThreeMinutes (benchmark::State& state)
{
    std::mt19937 random (3);
    std::normal_distribution<double> gauss (0.0, 0.05);
    std::vector<double> song ((size_t) (180 * 11025));
    for (size_t i = 0; i < song.size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        double sum = gauss (random);
        for (const double root : { 220.0, 277.18, 329.63 })
            for (int k = 1; k <= 4; ++k)
                sum += 0.1 / k * std::sin (2.0 * std::numbers::pi * root * 1.006 * k * t);
        song[i] = sum;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (estimate_tuning (song.data(), (int32_t) song.size(), 11025, TuningParameters {}));

    state.SetItemsProcessed (state.iterations() * (int64_t) song.size());
}
BENCHMARK (BM_EstimateTuningThreeMinutes)->Unit (benchmark::kMillisecond);
