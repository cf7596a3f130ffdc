#include "analysis/beats/BeatModel.h"

#include "analysis/beats/BeatTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <thread>

using beattests::modelBytes;

TEST (BeatModel, BuiltInModelLoadsOrItsAbsenceIsReported)
{
    BeatModel model;
    beattests::CapturedErrors errors;
    int size = 0;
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
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    EXPECT_EQ (model.getLoaded(), nullptr);

    std::vector<std::shared_ptr<const BeatModel::Loaded>> seen (4);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back ([&model, &s] { s = model.LoadModel(); });
    for (auto& t : threads)
        t.join();

    ASSERT_NE (seen[0], nullptr);
    for (auto& s : seen)
        EXPECT_EQ (s, seen[0]);
    EXPECT_EQ (model.LoadModel(), seen[0]);
    EXPECT_EQ (&model.LoadModel()->getTracker(), &seen[0]->getTracker());
    EXPECT_EQ (model.getNumLoads(), 1);
}

TEST (BeatModel, CreatesTheEnvironmentOnlyWhenThereIsNone)
{
    OnnxRuntime::releaseEnvironment();
    ASSERT_EQ (OnnxRuntime::findEnvironment(), nullptr);

    BeatModel model;
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    const auto first = model.LoadModel();
    const auto environment = OnnxRuntime::findEnvironment();
    ASSERT_NE (environment, nullptr);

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
    model.useModelData (juce::MemoryBlock ("this is no model", 16));
    {
        beattests::CapturedErrors errors;
        EXPECT_EQ (model.LoadModel(), nullptr);
        EXPECT_EQ (model.LoadModel(), nullptr);
        EXPECT_EQ (juce::StringArray::fromLines (errors.get()).size(), 3) << errors.get(); // two lines and the last newline
        EXPECT_EQ (errors.get().rfind ("ERROR: The beat model could not be loaded: ", 0), 0u) << errors.get();
    }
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

    Block2d<float> none (0, 81);
    EXPECT_EQ (loaded->computeActivations (none).size(), 0u);
}

TEST (BeatModel, RunFailuresAreErrorsOfTheRuntime)
{
    BeatModel model;
    model.useModelData (modelBytes ("click_beat_model.onnx"));
    const auto loaded = model.LoadModel();
    ASSERT_NE (loaded, nullptr);

    Block2d<float> wrongBands (10, 40);
    EXPECT_THROW (loaded->computeActivations (wrongBands), OnnxRuntime::Error);
}
