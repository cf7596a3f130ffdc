/*
 * Benchmarks the chord analysis front end on a synthetic four-minute song at 11,025 Hz. One case
 * times the whole extractor from samples, with and without beat reduction. The other times the
 * chroma stage alone, on a spectrogram computed before timing starts. The song is built once and
 * shared by every run.
 */
#include "analysis/chords/ChromaExtractor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace
{
/** The record of the built-in chord models, with or without the beat reduction. */
ChromaParameters chordParameters (bool beatSynchronous)
{
    auto p = ChromaParameters::builtInChordModels();
    // Set from the benchmark's single argument: a range(0) of 1 gives beat-synchronous output, and
    // 0 gives frame chroma only.
    p.beatSynchronous = beatSynchronous ? 1 : 0;
    return p;
}

/** Four minutes of changing triads over noise at 11,025 Hz. */
const std::vector<double>& fourMinuteSong()
{
    // Built on the first call and then kept: 240 × 11,025 = 2,646,000 samples, so the synthesis
    // never enters a timing loop.
    static const auto song = []
    {
        std::mt19937 random (3);
        std::normal_distribution<double> gauss (0.0, 0.02);
        const double roots[4] { 261.63, 220.0, 349.23, 392.0 };
        std::vector<double> out ((size_t) (240 * 11025));
        for (size_t i = 0; i < out.size(); ++i)
        {
            const auto t = (double) i / 11025.0;
            // The root changes every 22,050 samples (2 s) and cycles through the four roots;
            // sample 50,000 falls in block 2, so its root is 349.23.
            const auto root = roots[(i / (2 * 11025)) % 4];
            for (auto ratio : { 1.0, 1.26, 1.5 })
                out[i] += 0.15 * std::sin (2.0 * std::numbers::pi * root * ratio * t);
            out[i] += gauss (random);
        }
        return out;
    }();
    return song;
}

std::vector<double> beatsEvery (double seconds, double until)
{
    std::vector<double> beats;
    // Starts one step in and stops before until: for (0.5, 240.0) this gives 479 beats, from 0.5
    // to 239.5.
    for (double t = seconds; t < until; t += seconds)
        beats.push_back (t);
    return beats;
}
} // namespace

// The chord analysis's front end on a four-minute song: spectrogram and frame chroma (and beat chroma).
static void BM_ChromaExtractorFourMinutes (benchmark::State& state)
{
    const auto& song = fourMinuteSong();
    const auto beats = beatsEvery (0.5, 240.0);
    const auto p = chordParameters (state.range (0) != 0);

    for (auto _ : state)
    {
        ChromaExtractor extractor;
        extractor.Init (p, {}, 440.0, 0.0f);
        benchmark::DoNotOptimize (extractor.ComputeFeatures (song, "song", beats, nullptr, 440.0f, 0.0f));
        benchmark::DoNotOptimize (extractor.frameBands()[0].data.data());
    }
    // Throughput is counted in input samples, 2,646,000 per iteration.
    state.SetItemsProcessed (state.iterations() * (int64_t) song.size());
}
BENCHMARK (BM_ChromaExtractorFourMinutes)->Arg (0)->Arg (1)->ArgName ("beats")->Unit (benchmark::kMillisecond);

// The chroma stage alone, from the spectrogram of a four-minute song.
static void BM_ChromaExtractorChromaStageFourMinutes (benchmark::State& state)
{
    const auto& song = fourMinuteSong();
    GaborConstQSpectrogram spectrogram (60, 32.703197f, 440.0, 1024, song.size());
    // Computed once before the loop, so only ComputeChroma is timed, and throughput counts
    // spectrogram frames.
    spectrogram.Compute (song, 0.0f);

    ChromaExtractor extractor;
    extractor.Init (chordParameters (false), {}, 440.0, 0.0f);
    for (auto _ : state)
    {
        extractor.ComputeChroma (spectrogram.GetMagnitudes());
        benchmark::DoNotOptimize (extractor.frameBands()[0].data.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) spectrogram.GetFrameCount());
}
BENCHMARK (BM_ChromaExtractorChromaStageFourMinutes)->Unit (benchmark::kMillisecond);
