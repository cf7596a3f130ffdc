/*
 * Tests OnnxRuntimeEngine, the layer over ONNX Runtime that the separator uses. initialize() comes
 * before loadModel(), which fills a model description and a status line. run() then checks the
 * input size against its shape, runs the session and hands the output to a callback whose result
 * decides the outcome. The static helpers are tested on their own: validateShape counts the
 * elements of a shape, and sessionSettingsFor picks thread settings from a processor count.
 */
#include "stems/OnnxRuntimeEngine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::String modelPath (const char* name)
{
    return testsupport::testDataFile (juce::String ("onnx/") + name).getFullPathName();
}

void load (OnnxRuntimeEngine& engine, const char* name)
{
    // Failures here use EXPECT rather than ASSERT, so the calling test goes on and reports its own
    // later checks.
    EXPECT_TRUE (engine.initialize ("Corvane").ok);
    const auto loaded = engine.loadModel (modelPath (name));
    EXPECT_TRUE (loaded.ok) << loaded.message;
}
} // namespace

TEST (OnnxRuntimeEngine, LoadsAModelAndDescribesItsTensors)
{
    OnnxRuntimeEngine engine;
    EXPECT_EQ (engine.getStatus(), "ONNX Runtime not initialized");

    const auto initialized = engine.initialize ("Corvane");
    ASSERT_TRUE (initialized.ok);
    EXPECT_TRUE (initialized.message.startsWith ("ONNX Runtime initialized, version ")) << initialized.message;

    const auto loaded = engine.loadModel (modelPath ("gain_stems.onnx"));
    ASSERT_TRUE (loaded.ok) << loaded.message;
    EXPECT_EQ (loaded.message, "Loaded ONNX model: gain_stems.onnx\nExecution provider: CPUExecutionProvider");
    EXPECT_EQ (engine.getStatus(), loaded.message);

    const auto& info = engine.getModelInfo();
    ASSERT_EQ (info.inputs.size(), 1u);
    ASSERT_EQ (info.outputs.size(), 1u);
    EXPECT_EQ (info.inputs[0].name, "mix");
    // Dimensions the model leaves open are shown as ?; the input is one batch of two channels of
    // any length, and the output adds a stem axis of 3.
    EXPECT_EQ (info.inputs[0].shapeText, "[1, 2, ?]");
    EXPECT_EQ (info.outputs[0].shapeText, "[1, 3, 2, ?]");
    EXPECT_EQ (info.executionProvider, "CPUExecutionProvider");

    engine.unload();
    EXPECT_FALSE (engine.isLoaded());
    // unload clears the model description as well as the session.
    EXPECT_TRUE (engine.getModelInfo().inputs.empty());
}

TEST (OnnxRuntimeEngine, RefusesMissingAndBrokenModelsWithoutKeepingHalfALoad)
{
    OnnxRuntimeEngine engine;
    load (engine, "gain_stems.onnx");
    const auto status = engine.getStatus();

    const auto folder = testsupport::testDataFile ("onnx").getFullPathName();
    // A folder is not a model file, so it fails the existence check, and that early failure keeps
    // the loaded model and its status.
    const auto missing = engine.loadModel (folder);
    EXPECT_FALSE (missing.ok);
    EXPECT_EQ (missing.message, "ONNX model file does not exist: " + folder);
    EXPECT_EQ (engine.getStatus(), status);
    EXPECT_TRUE (engine.isLoaded()); // a failed file check changes nothing

    const auto garbage = testsupport::freshOutputFolder ("broken-model").getChildFile ("broken.onnx");
    ASSERT_TRUE (garbage.replaceWithText ("this is not a model"));
    // A file that exists but does not parse fails inside the runtime: the status takes the failure
    // message and the previous model is gone.
    const auto broken = engine.loadModel (garbage.getFullPathName());
    EXPECT_FALSE (broken.ok);
    EXPECT_TRUE (broken.message.startsWith ("ONNX model load failed: ")) << broken.message;
    EXPECT_EQ (engine.getStatus(), broken.message);
    EXPECT_FALSE (engine.isLoaded());
}

TEST (OnnxRuntimeEngine, ValidatesShapes)
{
    struct Case { std::vector<int64_t> shape; const char* message; size_t count; };
    // Zero and negative dimensions are both invalid, and an empty shape has its own message. 2^40
    // × 2^40 = 2^80 elements cannot fit the count, so that shape is reported as too large. The
    // count stays 0 on each failure and is 1 × 2 × 3 = 6 for the valid shape.
    for (const auto& c : { Case { { 1, 2, 0 }, "ONNX input tensor shape contains an invalid dimension", 0 },
                           Case { {}, "ONNX input tensor shape is empty", 0 },
                           Case { { 1, -1, 2 }, "ONNX input tensor shape contains an invalid dimension", 0 },
                           Case { { 1LL << 40, 1LL << 40 }, "ONNX input tensor shape is too large", 0 },
                           Case { { 1, 2, 3 }, "ONNX tensor shape is valid", 6 } })
    {
        size_t count = 0;
        const auto result = OnnxRuntimeEngine::validateShape (c.shape, "input", count);
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.ok, c.count > 0);
        EXPECT_EQ (count, c.count);
    }
}

TEST (OnnxRuntimeEngine, RunsInferencesOnTensorsItCreatesOnceForEqualShapes)
{
    OnnxRuntimeEngine unloaded;
    // run fails with this message when no model is loaded.
    const auto none = unloaded.run ({ 1.0f }, { 1 }, { 1 }, {}, nullptr);
    EXPECT_EQ (none.message, "ONNX model is not loaded");

    OnnxRuntimeEngine engine;
    load (engine, "gain_stems.onnx");
    // Shape [1, 2, 2] needs 4 floats but only 3 are given, so the run is refused before inference.
    const auto mismatch = engine.run ({ 1.0f, 2.0f, 3.0f }, { 1, 2, 2 }, { 1, 3, 2, 2 }, {}, nullptr);
    EXPECT_EQ (mismatch.message, "ONNX input tensor shape does not match the input buffer size");

    std::vector<float> received;
    // The callback receives the output data, its element count, and the shape's dimensions with
    // their count. Its result decides the run's outcome, though a success is reported with the
    // engine's own message, not "kept".
    const auto keep = [&] (const float* data, size_t count, const int64_t*, size_t) {
        received.assign (data, data + count);
        return OnnxRuntimeResult::success ("kept");
    };
    const std::vector<float> input { 1.0f, 2.0f, 3.0f, 4.0f };
    for (int run = 0; run < 2; ++run)
    {
        const auto result = engine.run (input, { 1, 2, 2 }, { 1, 3, 2, 2 }, keep, nullptr);
        ASSERT_TRUE (result.ok) << result.message;
        EXPECT_EQ (result.message, "ONNX inference completed");
    }
    // After two runs with equal shapes, the engine reports 2 tensors created.
    EXPECT_EQ (engine.getTensorsCreated(), 2);
    // gain_stems scales the input [1, 2, 3, 4] by 0.5, -1 and 2 into its three stems, laid out
    // stem by stem.
    EXPECT_EQ (received, (std::vector<float> { 0.5f, 1.0f, 1.5f, 2.0f, -1.0f, -2.0f, -3.0f, -4.0f, 2.0f, 4.0f, 6.0f, 8.0f }));

    // A failing callback's message is returned unchanged.
    const auto refused = engine.run (input, { 1, 2, 2 }, { 1, 3, 2, 2 },
                                     [] (const float*, size_t, const int64_t*, size_t) { return OnnxRuntimeResult::failure ("no thanks"); },
                                     nullptr);
    EXPECT_EQ (refused.message, "no thanks");

    // An expected output shape of 4 stems where the model gives 3 makes the runtime fail, and the
    // message carries the prefix shown.
    const auto wrongOutput = engine.run (input, { 1, 2, 2 }, { 1, 4, 2, 2 }, keep, nullptr);
    EXPECT_FALSE (wrongOutput.ok);
    EXPECT_TRUE (wrongOutput.message.startsWith ("ONNX inference failed: ")) << wrongOutput.message;
}

TEST (OnnxRuntimeEngine, ThreadsASessionByTheMachinesProcessorCount)
{
    struct Case { unsigned processors; std::optional<int> intraOp; };
    // The cases expect no intra-op thread count up to 8 processors, then half the count rounded
    // down (9 gives 4), capped at 16 from 32 up. Every setting is sequential, with one inter-op
    // thread and optimisation level 99.
    for (const auto& c : { Case { 1, {} }, Case { 8, {} }, Case { 9, 4 }, Case { 10, 5 }, Case { 12, 6 },
                           Case { 32, 16 }, Case { 40, 16 } })
    {
        const auto settings = OnnxRuntimeEngine::sessionSettingsFor (c.processors);
        EXPECT_EQ (settings.intraOpThreads, c.intraOp) << c.processors;
        EXPECT_TRUE (settings.sequential);
        EXPECT_EQ (settings.interOpThreads, 1);
        EXPECT_EQ (settings.optimisationLevel, 99);
    }
}
