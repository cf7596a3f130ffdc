#include "analysis/beats/BeatActivationFeatures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
/** Four minutes at 11,025 Hz: a bass line, a chord, a melody and a noise drum every half second. */
std::vector<float> fourMinuteSong()
{
    std::mt19937 random (1);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    std::vector<float> song ((size_t) (240 * 11025));
    for (size_t i = 0; i < song.size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        const auto bar = (int) (t / 2.0) % 4;
        const auto root = 110.0 * std::exp2 ((double) (bar * 5 % 12) / 12.0);
        const auto sinceBeat = (float) std::fmod (t, 0.5);
        song[i] = (float) (0.2 * std::sin (2.0 * std::numbers::pi * root * 0.5 * t)
                           + 0.1 * std::sin (2.0 * std::numbers::pi * root * 1.25 * t)
                           + 0.1 * std::sin (2.0 * std::numbers::pi * root * 1.5 * t)
                           + 0.1 * std::sin (2.0 * std::numbers::pi * root * 4.0 * t))
                  + 0.3f * std::exp (-sinceBeat * 30.0f) * gauss (random);
    }
    return song;
}
} // namespace

// The beat job's feature stage for a whole song on one core.
static void BM_BeatActivationFeaturesFourMinuteSong (benchmark::State& state)
{
    const auto song = fourMinuteSong();
    for (auto _ : state)
    {
        auto features = BeatActivationFeatures::compute (song);
        benchmark::DoNotOptimize (features->data.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) song.size());
}
BENCHMARK (BM_BeatActivationFeaturesFourMinuteSong)->Unit (benchmark::kMillisecond);
