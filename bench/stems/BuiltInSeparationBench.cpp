#include "stems/Corvane_Backend.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <vector>

// The shipped 4-stem model on a 4-minute song through the back end (chunks, overlap-add, the
// rest). The goal is under 1x the song's duration on 2 cores: run it as
//   taskset -c 0,1 build/bench/quavero_bench --benchmark_filter=BuiltInSeparation
// and read "x_duration" (wall seconds per second of audio).
static void BM_BuiltInSeparationFourMinutes (benchmark::State& state)
{
    const auto model = juce::File (QUAVERO_TEST_DATA_DIR).getChildFile ("../../resources/separation")
                           .getChildFile (Corvane_Backend::fourStemModelName);
    if (! model.existsAsFile())
    {
        state.SkipWithError ("no shipped separation model");
        return;
    }
    const int frames = 44100 * 240;
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    juce::Random random (1);
    for (int i = 0; i < frames; ++i)
    {
        const float beat = (i % 22050) < 2000 ? random.nextFloat() - 0.5f : 0.0f;
        left[(size_t) i] = 0.3f * std::sin (0.0137f * (float) i) + 0.2f * std::sin (0.061f * (float) i) + beat;
        right[(size_t) i] = 0.3f * std::sin (0.0141f * (float) i) + 0.2f * std::sin (0.059f * (float) i) + beat;
    }
    const float* channels[] { left.data(), right.data() };

    Corvane_Backend backend;
    backend.setModelPath (model.getFullPathName().toWideCharPointer());
    for (auto _ : state)
    {
        StemMap stems;
        const auto start = std::chrono::steady_clock::now();
        if (! backend.Process (channels, frames, stems, nullptr))
        {
            state.SkipWithError ("separation failed");
            return;
        }
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        state.counters["x_duration"] = seconds / 240.0;
    }
}
BENCHMARK (BM_BuiltInSeparationFourMinutes)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
