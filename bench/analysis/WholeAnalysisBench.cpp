#include "analysis/beats/BarDetectorJob.h"
#include "analysis/beats/BeatModel.h"
#include "analysis/chords/TuningEstimatorJob.h"
#include "audio/MonoAnalysisCopy.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <numbers>
#include <random>

// Every analysis the program has, on a four-minute stereo song at 44.1 kHz as it sits in memory after
// loading: the mono analysis copy, then tuning and beats (add chords, key and sections as they come).
// Counters: "cpu_s_per_audio_min" is the whole process's CPU time (every thread) per minute of
// audio; the time column is the wall time of one whole analysis.
namespace
{
constexpr double songSeconds = 240.0;
constexpr double songRate = 44100.0;

/** A song: a bass line and a chord that change every two seconds, a melody, a noise drum on every
    half second, the two sides a little apart. */
ReferenceCountedBuffer::Ptr song()
{
    static const ReferenceCountedBuffer::Ptr made = []
    {
        const auto n = (int) (songSeconds * songRate);
        ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("allAudio", songRate, 2, n);
        std::mt19937 random (5);
        std::normal_distribution<float> gauss (0.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (double) i / songRate;
            const auto root = 110.0 * 1.004 * std::exp2 ((double) ((int) (t / 2.0) % 4 * 5 % 12) / 12.0);
            const auto sinceBeat = (float) std::fmod (t, 0.5);
            const auto tonal = 0.2 * std::sin (2.0 * std::numbers::pi * root * 0.5 * t)
                             + 0.1 * std::sin (2.0 * std::numbers::pi * root * 1.25 * t)
                             + 0.1 * std::sin (2.0 * std::numbers::pi * root * 1.5 * t)
                             + 0.1 * std::sin (2.0 * std::numbers::pi * root * 4.0 * t);
            const auto drum = 0.3f * std::exp (-sinceBeat * 30.0f) * gauss (random);
            buffer->audio.setSample (0, i, (float) tonal + drum);
            buffer->audio.setSample (1, i, (float) (0.9 * tonal) + drum);
        }
        buffer->numSamplesLoaded = n;
        return buffer;
    }();
    return made;
}

std::shared_ptr<const std::vector<double>> monoCopy()
{
    ProgressableMemoryAudioSource source (song(), 0.0);
    return MonoAnalysisCopy::make (source, song()->audio.getNumSamples(), songRate);
}

bool modelLoaded (benchmark::State& state)
{
    if (BeatModel::getInstance().LoadModel() != nullptr)
        return true;
    state.SkipWithError ("the beat model could not be loaded");
    return false;
}

void reportCpu (benchmark::State& state, std::clock_t start)
{
    const auto cpuSeconds = (double) (std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["cpu_s_per_audio_min"] = cpuSeconds / (double) state.iterations() / (songSeconds / 60.0);
}
} // namespace

// One analysis after the other on the benchmark's thread.
static void BM_WholeAnalysisOneThread (benchmark::State& state)
{
    if (! modelLoaded (state))
        return;
    song();

    const auto start = std::clock();
    for (auto _ : state)
    {
        const auto mono = monoCopy();
        benchmark::DoNotOptimize (estimate_tuning (mono->data(), (int32_t) mono->size(), MonoAnalysisCopy::sampleRate, TuningParameters {}));

        const std::vector<float> samples (mono->begin(), mono->end());
        std::vector<double> beats;
        BarDetectorJob::detectBeats (samples, BeatModel::getInstance(), beats);
        benchmark::DoNotOptimize (beats.data());
    }
    reportCpu (state, start);
}
BENCHMARK (BM_WholeAnalysisOneThread)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// As the app runs it: the copy, then every analysis as a job on the app's pool, done when the last
// result has reached the message thread.
static void BM_WholeAnalysis (benchmark::State& state)
{
    if (! modelLoaded (state))
        return;
    song();
    ProgressMonitoredThreadPool pool;

    const auto start = std::clock();
    for (auto _ : state)
    {
        const auto mono = monoCopy();
        int results = 0;
        pool.AddJob (std::make_unique<TuningEstimatorJob> ("", mono, MonoAnalysisCopy::sampleRate,
                                                           [&results] (double, double, TuningEstimator::CallbackStatus) { ++results; }));
        pool.AddJob (std::make_unique<BarDetectorJob> (BarDetectorTask::defaultJobName, mono, nullptr, juce::Range<double>(), 0,
                                                       [&results] (juce::ValueTree, std::shared_ptr<std::vector<double>>, float,
                                                                   BarDetectorTask::CallbackStatus) { ++results; }));
        while (results < 2)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    reportCpu (state, start);
}
BENCHMARK (BM_WholeAnalysis)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
