/*
 * Tests the beat model wrapper. A BeatModel takes either its built-in resource or the bytes handed
 * to useModelData, and LoadModel builds one shared Loaded object from them, which is counted by
 * getNumLoads and reused until new data arrives. A failed load returns nullptr, writes one error
 * line per attempt and is tried again on the next call. A Loaded turns a block of frames by 81
 * bands into one activation per frame, and the last test runs synthetic songs through
 * BarDetectorJob::detectBeats and scores the beats it finds.
 */
#include "analysis/beats/BeatModel.h"

#include "analysis/beats/BarDetectorJob.h"

#include "analysis/beats/BeatTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <thread>

using beattests::modelBytes;

TEST (BeatModel, BuiltInModelLoadsOrItsAbsenceIsReported)
{
    BeatModel model;
    // Created before LoadModel so that any error line written while loading lands in the captured
    // text that the expectations read.
    beattests::CapturedErrors errors;
    int size = 0;
    // Whether the build carries the resource decides which outcome is right, so the test holds for
    // builds with and without the built-in model.
    if (BinaryData::getNamedResource (BeatModel::builtInResourceName, size) != nullptr)
    {
        EXPECT_NE (model.LoadModel(), nullptr) << errors.get();
    }
    else
    {
        EXPECT_EQ (model.LoadModel(), nullptr);
        EXPECT_NE (errors.get().find ("ERROR: The beat model could not be loaded: this build has no built-in beat model"),
                   std::string::npos)
            << errors.get();
    }
}

TEST (BeatModel, LoadsOnceAndSharesTheModelAlsoWithConcurrentCallers)
{
    BeatModel model;
    // useModelData only stores the bytes: nothing is loaded until LoadModel is called, as the next
    // line checks.
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    EXPECT_EQ (model.getLoaded(), nullptr);

    std::vector<std::shared_ptr<const BeatModel::Loaded>> seen (4);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of `seen`, and all threads are joined before any slot
    // is read.
    for (auto& s : seen)
        threads.emplace_back ([&model, &s] { s = model.LoadModel(); });
    for (auto& t : threads)
        t.join();

    ASSERT_NE (seen[0], nullptr);
    // Every caller, racing or not, must get the same pointer, and getNumLoads must still be 1, so
    // the model was built once.
    for (auto& s : seen)
        EXPECT_EQ (s, seen[0]);
    EXPECT_EQ (model.LoadModel(), seen[0]);
    EXPECT_EQ (&model.LoadModel()->getTracker(), &seen[0]->getTracker());
    EXPECT_EQ (model.getNumLoads(), 1);
}

TEST (BeatModel, CreatesTheEnvironmentOnlyWhenThereIsNone)
{
    // Starts without an environment, so the first load has to create one and the second has to
    // find and reuse it.
    OnnxRuntime::releaseEnvironment();
    ASSERT_EQ (OnnxRuntime::findEnvironment(), nullptr);

    BeatModel model;
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    const auto first = model.LoadModel();
    const auto environment = OnnxRuntime::findEnvironment();
    ASSERT_NE (environment, nullptr);

    // New data makes the next LoadModel build a new Loaded, so the load count goes up to 2 while
    // the environment stays the same.
    model.useModelData (modelBytes ("tiny_beat_model.onnx"));
    const auto second = model.LoadModel();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first);
    EXPECT_EQ (OnnxRuntime::findEnvironment(), environment);
    EXPECT_EQ (model.getNumLoads(), 2);

    // Forgotten at shutdown, the environment lives on for the sessions still in use.
    OnnxRuntime::releaseEnvironment();
    Block2d<float> features (3, 81);
    EXPECT_EQ (second->computeActivations (features).size(), 3u);
}

TEST (BeatModel, GarbageIsRefusedWithoutACrashAndTriedAgainNextTime)
{
    BeatModel model;
    // Sixteen bytes of text, not a model: the runtime must reject them and report an error rather
    // than crash.
    model.useModelData (juce::MemoryBlock ("this is no model", 16));
    {
        beattests::CapturedErrors errors;
        EXPECT_EQ (model.LoadModel(), nullptr);
        // Both calls try again and each writes one error line, which is why three lines come back
        // from the captured text.
        EXPECT_EQ (model.LoadModel(), nullptr);
        EXPECT_EQ (juce::StringArray::fromLines (errors.get()).size(), 3) << errors.get(); // two lines and the last newline
        // rfind with position 0 matches only at the start, so this checks that the text begins
        // with the error prefix.
        EXPECT_EQ (errors.get().rfind ("ERROR: The beat model could not be loaded: ", 0), 0u) << errors.get();
    }
    // Failed attempts are not counted as loads.
    EXPECT_EQ (model.getNumLoads(), 0);

    model.useModelData (modelBytes ("click_beat_model.onnx"));
    EXPECT_NE (model.LoadModel(), nullptr);
    EXPECT_EQ (model.getNumLoads(), 1);
}

TEST (BeatModel, GivesOneActivationPerFrameFromTheFeaturesInPlace)
{
    BeatModel model;
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    const auto loaded = model.LoadModel();
    ASSERT_NE (loaded, nullptr);

    // The click model's activation of a frame is clip (4 x mean of its bands, 0, 1).
    const std::vector<float> means { 0.0f, 0.05f, 0.125f, 0.2f, 0.25f, 0.9f, -0.3f };
    Block2d<float> features ((int32_t) means.size(), 81);
    for (size_t t = 0; t < means.size(); ++t)
        for (size_t b = 0; b < 81; ++b)
            features.data[t * 81 + b] = means[t] + (b % 2 == 0 ? 0.01f : -0.01f) * (b == 80 ? 0.0f : 1.0f);

    const auto activations = loaded->computeActivations (features);
    ASSERT_EQ (activations.size(), means.size());
    for (size_t t = 0; t < means.size(); ++t)
        EXPECT_NEAR (activations (t), std::clamp (4.0f * means[t], 0.0f, 1.0f), 1e-5f) << t;

    // Zero frames must give zero activations, not an error.
    Block2d<float> none (0, 81);
    EXPECT_EQ (loaded->computeActivations (none).size(), 0u);
}

TEST (BeatModel, RunFailuresAreErrorsOfTheRuntime)
{
    BeatModel model;
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    const auto loaded = model.LoadModel();
    ASSERT_NE (loaded, nullptr);

    // 40 bands where the model expects 81: the failure comes out of the runtime as
    // OnnxRuntime::Error.
    Block2d<float> wrongBands (10, 40);
    EXPECT_THROW (loaded->computeActivations (wrongBands), OnnxRuntime::Error);
}

namespace
{
/** Mono 11,025 Hz music at a steady tempo: a plucked bass and chord tone on every beat, with or
    without a kick on the beats and a hi-hat on the off-beats. The beats fall from one beat on. */
std::vector<float> steadySong (double bpm, bool drums, double seconds, std::vector<double>& beatTimes)
{
    // The seeded generator makes the hi-hat noise, and so each song, the same on every run.
    std::vector<float> samples ((size_t) (seconds * 11025.0));
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const auto beat = 60.0 / bpm;
    const double roots[] = { 110.0, 146.83, 98.0, 130.81 };
    // Beats stop one second before the end; at 100 bpm over 30 s a beat is 0.6 s, so n runs from 1
    // to 48 (48 x 0.6 = 28.8 < 29).
    for (int n = 1; n * beat < seconds - 1.0; ++n)
    {
        const auto time = n * beat;
        beatTimes.push_back (time);
        const auto start = (size_t) std::lround (time * 11025.0);
        // The root note changes every four beats and cycles through the four roots.
        const auto root = roots[(n / 4) % 4];
        // Each note lasts one beat and is cut off at the end of the buffer.
        for (size_t i = 0; i < (size_t) (beat * 11025.0) && start + i < samples.size(); ++i)
        {
            const auto t = (double) i / 11025.0;
            auto value = 0.25 * std::exp (-t * 6.0) * (std::sin (2.0 * std::numbers::pi * root * t)
                                                       + 0.5 * std::sin (2.0 * std::numbers::pi * root * 2.5198 * t)
                                                       + 0.4 * std::sin (2.0 * std::numbers::pi * root * 3.0 * t));
            if (drums)
            {
                // The kick's pitch falls from 110 Hz (50 + 60 at t = 0) toward 50 Hz.
                value += 0.6 * std::exp (-t * 25.0) * std::sin (2.0 * std::numbers::pi * (50.0 + 60.0 * std::exp (-t * 40.0)) * t);
                // The hi-hat starts half a beat after the beat, so it marks only the off-beats.
                const auto sinceOffbeat = t - beat / 2.0;
                if (sinceOffbeat >= 0.0)
                    value += 0.15 * std::exp (-sinceOffbeat * 80.0) * noise (random);
            }
            // Added rather than assigned, so a note's tail overlaps the next note without being
            // erased.
            samples[start + i] += (float) value;
        }
    }
    return samples;
}
} // namespace

TEST (BeatModel, TheBuiltInModelFindsTheBeatsOfSteadyMusic)
{
    BeatModel model;
    // Unlike the first test, this one needs the built-in model and fails outright without it.
    ASSERT_NE (model.LoadModel(), nullptr) << "this build has no built-in beat model";

    struct Case { double bpm; bool drums; };
    for (const auto c : { Case { 100.0, true }, Case { 128.0, false }, Case { 84.0, false } })
    {
        std::vector<double> truth;
        const auto samples = steadySong (c.bpm, c.drums, 30.0, truth);
        std::vector<double> beats;
        ASSERT_TRUE (BarDetectorJob::detectBeats (samples, model, beats));
        ASSERT_GE (beats.size(), 3u) << c.bpm;

        // The tempo of the median beat interval, and the beats that lie within 70 ms of a true one.
        std::vector<double> intervals;
        for (size_t i = 1; i < beats.size(); ++i)
            intervals.push_back (beats[i] - beats[i - 1]);
        // nth_element places the middle interval (the upper of the two middle ones for an even
        // count) at index size / 2 without fully sorting.
        std::nth_element (intervals.begin(), intervals.begin() + (long) intervals.size() / 2, intervals.end());
        // A 4% tolerance: at 100 bpm the median tempo must lie between 96 and 104 bpm.
        EXPECT_NEAR (60.0 / intervals[intervals.size() / 2], c.bpm, 0.04 * c.bpm) << c.bpm << (c.drums ? " drums" : "");

        const auto hits = std::count_if (beats.begin(), beats.end(), [&truth] (double b) {
            return std::any_of (truth.begin(), truth.end(), [b] (double t) { return std::abs (t - b) <= 0.07; });
        });
        // At least 90% of the true beats, measured by detected beats that fall within 70 ms of
        // one.
        EXPECT_GE ((double) hits, 0.9 * (double) truth.size()) << c.bpm << (c.drums ? " drums" : "");
        // At least 90% of the detected beats must lie near a true beat, so extra beats are limited
        // as well.
        EXPECT_GE ((double) hits, 0.9 * (double) beats.size()) << c.bpm << (c.drums ? " drums" : "");
    }
}
