#include "analysis/beats/BarDetectorJob.h"
#include "analysis/beats/BeatActivationFeatures.h"
#include "analysis/beats/BeatModel.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
/** The built-in model when the build has one; otherwise a stand-in of a trained model's size and
    cost (tests/data/onnx/tcn_beat_model.onnx, made by tools/testdata/make_beat_test_models.py). */
BeatModel& benchModel (benchmark::State& state)
{
    static BeatModel model;
    static const bool builtIn = [] {
        int size = 0;
        if (BinaryData::getNamedResource (BeatModel::builtInResourceName, size) != nullptr)
            return true;
        juce::MemoryBlock bytes;
        juce::File (QUAVERO_TEST_DATA_DIR).getChildFile ("onnx/tcn_beat_model.onnx").loadFileAsData (bytes);
        model.useModelData (std::move (bytes));
        return false;
    }();
    state.SetLabel (builtIn ? "built-in model" : "stand-in model");
    return model;
}

/** A song at 11,025 Hz: a bass line, a chord, a melody and a noise drum every half second. */
std::vector<float> song (int minutes)
{
    std::mt19937 random (1);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    std::vector<float> samples ((size_t) (minutes * 60 * 11025));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        const auto root = 110.0 * std::exp2 ((double) ((int) (t / 2.0) % 4 * 5 % 12) / 12.0);
        const auto sinceBeat = (float) std::fmod (t, 0.5);
        samples[i] = (float) (0.2 * std::sin (2.0 * std::numbers::pi * root * 0.5 * t)
                              + 0.1 * std::sin (2.0 * std::numbers::pi * root * 1.25 * t)
                              + 0.1 * std::sin (2.0 * std::numbers::pi * root * 4.0 * t))
                     + 0.3f * std::exp (-sinceBeat * 30.0f) * gauss (random);
    }
    return samples;
}

void perMinuteOfAudio (benchmark::State& state)
{
    state.counters["secondsPerMinuteOfAudio"] = benchmark::Counter (
        (double) state.range (0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// The model run alone, with the session the beat detection job uses: features in, one activation
// per frame out. CPU time is the whole process's, runtime threads included.
static void BM_BeatModelInference (benchmark::State& state)
{
    auto& model = benchModel (state);
    const auto loaded = model.LoadModel();
    auto features = BeatActivationFeatures::compute (song ((int) state.range (0)));
    for (auto _ : state)
    {
        auto activations = loaded->computeActivations (*features);
        benchmark::DoNotOptimize (activations.data());
    }
    state.counters["frames"] = (double) features->rows;
    perMinuteOfAudio (state);
}
BENCHMARK (BM_BeatModelInference)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The built-in model on one core, as a user's machine busy with other work would run it: a
// session of its own with one intra-op thread, features of a four-minute song in, activations out.
static void BM_BuiltInBeatModelInferenceOneThread (benchmark::State& state)
{
    const auto& ort = OnnxRuntime::api();
    int size = 0;
    const void* bytes = BinaryData::getNamedResource (BeatModel::builtInResourceName, size);
    if (bytes == nullptr)
    {
        state.SkipWithError ("this build has no built-in beat model");
        return;
    }
    OrtSessionOptions* rawOptions = nullptr;
    OnnxRuntime::check (ort.CreateSessionOptions (&rawOptions));
    const OnnxRuntime::Owned<OrtSessionOptions> options (rawOptions);
    OnnxRuntime::check (ort.SetIntraOpNumThreads (rawOptions, 1));
    OnnxRuntime::check (ort.SetInterOpNumThreads (rawOptions, 1));
    OnnxRuntime::check (ort.SetSessionGraphOptimizationLevel (rawOptions, ORT_ENABLE_ALL));
    const auto environment = OnnxRuntime::getEnvironment();
    OrtSession* rawSession = nullptr;
    OnnxRuntime::check (ort.CreateSessionFromArray (environment.get(), bytes, (size_t) size, rawOptions, &rawSession));
    const OnnxRuntime::Owned<OrtSession> session (rawSession);

    OrtMemoryInfo* rawMemoryInfo = nullptr;
    OnnxRuntime::check (ort.CreateCpuMemoryInfo (OrtDeviceAllocator, OrtMemTypeDefault, &rawMemoryInfo));
    const OnnxRuntime::Owned<OrtMemoryInfo> memoryInfo (rawMemoryInfo);
    auto features = BeatActivationFeatures::compute (song ((int) state.range (0)));
    const int64_t shape[] = { 1, features->rows, features->cols, 1 };
    OrtValue* rawInput = nullptr;
    OnnxRuntime::check (ort.CreateTensorWithDataAsOrtValue (rawMemoryInfo, features->data.data(),
                                                            features->data.size() * sizeof (float), shape, 4,
                                                            ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &rawInput));
    const OnnxRuntime::Owned<OrtValue> input (rawInput);
    const char* const inputNames[] = { "input" };
    const char* const outputNames[] = { "beats" };
    for (auto _ : state)
    {
        OrtValue* rawOutput = nullptr;
        OnnxRuntime::check (ort.Run (rawSession, nullptr, inputNames, &rawInput, 1, outputNames, 1, &rawOutput));
        const OnnxRuntime::Owned<OrtValue> output (rawOutput);
        benchmark::DoNotOptimize (rawOutput);
    }
    state.counters["frames"] = (double) features->rows;
    state.counters["modelBytes"] = (double) size;
    perMinuteOfAudio (state);
}
BENCHMARK (BM_BuiltInBeatModelInferenceOneThread)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Inference and decoding: the model's activations turned into beat times.
static void BM_BeatInferenceAndDecoding (benchmark::State& state)
{
    auto& model = benchModel (state);
    const auto loaded = model.LoadModel();
    auto features = BeatActivationFeatures::compute (song ((int) state.range (0)));
    std::vector<double> beats;
    for (auto _ : state)
    {
        auto activations = loaded->computeActivations (*features);
        loaded->getTracker().Process (activations, beats);
        benchmark::DoNotOptimize (beats.data());
    }
    state.counters["beats"] = (double) beats.size();
    perMinuteOfAudio (state);
}
BENCHMARK (BM_BeatInferenceAndDecoding)->Arg (4)->Arg (5)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What one beat detection job does after its set-up: features, inference and decoding.
static void BM_BeatDetectionWholeSong (benchmark::State& state)
{
    auto& model = benchModel (state);
    model.LoadModel();
    const auto samples = song ((int) state.range (0));
    std::vector<double> beats;
    for (auto _ : state)
    {
        BarDetectorJob::detectBeats (samples, model, beats);
        benchmark::DoNotOptimize (beats.data());
    }
    perMinuteOfAudio (state);
}
BENCHMARK (BM_BeatDetectionWholeSong)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The one-time set-up: session from memory and tracker.
static void BM_BeatModelLoad (benchmark::State& state)
{
    auto& model = benchModel (state);
    for (auto _ : state)
    {
        model.unloadModel();
        benchmark::DoNotOptimize (model.LoadModel().get());
    }
}
BENCHMARK (BM_BeatModelLoad)->Unit (benchmark::kMillisecond)->UseRealTime();
