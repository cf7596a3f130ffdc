#include "analysis/chords/ChordEstimatorJob.h"
#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/TuningEstimator.h"
#include "jobs/ProgressMonitorTask.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
/** Four minutes at 11,025 Hz: a four-note chord on a new root every two seconds, each note with
    three harmonics, a little noise, 20 cents sharp. */
std::shared_ptr<const std::vector<double>> fourMinuteSong()
{
    static const auto song = []
    {
        constexpr int rate = 11025;
        auto audio = std::make_shared<std::vector<double>> ((size_t) (240 * rate));
        std::mt19937 random (4);
        std::normal_distribution<double> noise (0.0, 0.01);
        const int shapes[4][4] { { 0, 4, 7, 12 }, { 0, 3, 7, 10 }, { 0, 4, 7, 10 }, { 0, 4, 7, 11 } };
        for (size_t n = 0; n < audio->size(); ++n)
        {
            const auto t = (double) n / rate;
            const auto chord = (int) (t / 2.0);
            const auto root = 45 + chord * 7 % 12;
            double sample = noise (random);
            for (auto step : shapes[chord % 4])
                for (int h = 1; h <= 3; ++h)
                    sample += 0.1 / h * std::sin (2.0 * std::numbers::pi * h * 440.0 * std::exp2 ((root + step - 69 + 0.2) / 12.0) * t);
            (*audio)[n] = sample;
        }
        return std::shared_ptr<const std::vector<double>> (std::move (audio));
    }();
    return song;
}
} // namespace

// The whole chord job on one core, as the pool's thread runs it: the tuning estimate, reading the
// built-in chord model container, chroma in five bands, 409 labels scored per frame, the decoding
// and the segments. The goal is under 2 s of CPU for a four-minute song.
static void BM_ChordJobFourMinutesOneCore (benchmark::State& state)
{
    if (ChordModelContainer::builtInBytes().first == nullptr)
    {
        state.SkipWithError ("this build carries no chord models");
        return;
    }
    const auto audio = fourMinuteSong();

    for (auto _ : state)
    {
        const auto tuning = TuningEstimator::referenceFor (estimate_tuning (audio->data(), (int32_t) audio->size(), 11025, TuningParameters {}));
        ChordEstimatorJob job ("Chord bench", audio, {}, 0, "Best", nullptr, (float) tuning.referenceHz, (float) tuning.deviation, {},
                               [] (const juce::ValueTree&, ChordEstimatorTask::CallbackStatus) {});
        job.setTaskProgressMonitor (std::make_shared<ProgressMonitorTask> ("Chord bench"));
        std::vector<ChordClassifier::LabeledSegment> segments;
        const auto status = job.computeChords (segments, (float) tuning.referenceHz, (float) tuning.deviation);
        if (status != ChordEstimatorTask::CallbackStatus::finished)
            state.SkipWithError ("the chord job failed");
        benchmark::DoNotOptimize (segments.data());
    }
}
BENCHMARK (BM_ChordJobFourMinutesOneCore)->Unit (benchmark::kMillisecond);
