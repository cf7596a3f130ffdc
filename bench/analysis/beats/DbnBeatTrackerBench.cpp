/*
 * Times the DBN beat tracker in two ways: decoding synthetic activations for four- and five-minute
 * songs, and building the tracker. Decoding uses one shared static tracker, so its build cost
 * stays out of those timings.
 */
#include "analysis/beats/DbnBeatTracker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
// 44,100 / 512 ≈ 86.13 activation frames per second.
constexpr double framesPerSecond = 44100.0 / 512.0;

/** Activations like a network's: soft peaks at a drifting tempo over a noisy floor. */
xt::xtensor<float, 1> songActivations (int minutes)
{
    // Four minutes gives round(240 × 86.13) = 20,672 frames.
    const auto frames = (size_t) std::lround (minutes * 60.0 * framesPerSecond);
    xt::xtensor<float, 1> activations = xt::xtensor<float, 1>::from_shape ({ frames });
    std::mt19937 random (16);
    std::uniform_real_distribution<float> noise (0.06f, 0.2f);

    double phase = 0.0;
    for (size_t f = 0; f < frames; ++f)
    {
        // The tempo swings between 112 and 124 BPM over a 90-second cycle. The phase counts beats.
        const double bpm = 118.0 + 6.0 * std::sin (2.0 * M_PI * (double) f / (framesPerSecond * 90.0));
        phase += bpm / 60.0 / framesPerSecond;
        // The distance is from the nearest whole beat, in frames. At 120 BPM, a phase 0.1 off is
        // 0.1 × 0.5 s × 86.13 ≈ 4.3 frames, which gives about 0.0001, so the noise floor wins.
        const double distance = std::abs (phase - std::round (phase)) * 60.0 / bpm * framesPerSecond;
        activations (f) = std::max (noise (random), (float) (0.95 * std::exp (-0.5 * distance * distance)));
    }
    return activations;
}

const DbnBeatTracker& tracker()
{
    static const DbnBeatTracker instance;
    return instance;
}
} // namespace

// Decoding a whole song's activations: cropping, Viterbi over 4189 states and beat extraction.
static void BM_DbnBeatTrackerProcess (benchmark::State& state)
{
    const auto activations = songActivations ((int) state.range (0));
    std::vector<double> beats;
    for (auto _ : state)
    {
        // Each iteration gets a fresh copy, so every run starts from the same activations.
        auto copy = activations;
        tracker().Process (copy, beats);
        benchmark::DoNotOptimize (beats.data());
    }
    state.counters["frames"] = (double) activations.size();
    state.counters["beats"] = (double) beats.size();
    state.counters["secondsPerMinuteOfAudio"] = benchmark::Counter (
        (double) state.range (0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_DbnBeatTrackerProcess)->Arg (4)->Arg (5)->Unit (benchmark::kMillisecond)->UseRealTime();

// The one-time set-up of the tracker: state space, transition and observation models.
static void BM_DbnBeatTrackerBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        DbnBeatTracker built;
        // Reading the transition model keeps the construction from being optimised away.
        benchmark::DoNotOptimize (built.transitionModel->logProbabilities.data());
    }
}
BENCHMARK (BM_DbnBeatTrackerBuild)->Unit (benchmark::kMillisecond);
