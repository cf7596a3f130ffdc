/*
 * Smoke-tests that ONNX Runtime's C API can load a small beat model from bytes in memory and run
 * it on the CPU. ort() fetches the API table once, and check() turns a non-null status into a test
 * failure after freeing the status. The test creates the environment, session options, session and
 * CPU memory info in that order, runs one input tensor to three outputs, checks known values, and
 * then releases the outputs and the created objects.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <onnxruntime_c_api.h>

namespace
{
const OrtApi& ort()
{
    // The table is looked up on first use and kept in a function-local static; the argument is the
    // requested API version.
    static const OrtApi* api = OrtGetApiBase()->GetApi (23);
    return *api;
}

void check (OrtStatus* status)
{
    if (status != nullptr)
    {
        const std::string message = ort().GetErrorMessage (status);
        ort().ReleaseStatus (status);
        FAIL() << message;
    }
}
} // namespace

TEST (OnnxRuntime, RunsATinyBeatModelFromMemory)
{
    // A null table means the installed runtime does not provide the requested API version; its
    // version string is printed on failure.
    ASSERT_NE (OrtGetApiBase()->GetApi (23), nullptr) << OrtGetApiBase()->GetVersionString();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (testsupport::testDataFile ("onnx/tiny_beat_model.onnx").loadFileAsData (bytes));

    OrtEnv* env = nullptr;
    OrtSessionOptions* options = nullptr;
    OrtSession* session = nullptr;
    OrtMemoryInfo* memoryInfo = nullptr;
    check (ort().CreateEnv (ORT_LOGGING_LEVEL_WARNING, "smoke", &env));
    check (ort().CreateSessionOptions (&options));
    check (ort().SetIntraOpNumThreads (options, 1));
    check (ort().CreateSessionFromArray (env, bytes.getData(), bytes.getSize(), options, &session));
    check (ort().CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, &memoryInfo));

    constexpr int64_t frames = 1000, bands = 81;
    std::vector<float> input ((size_t) (frames * bands));
    for (int64_t t = 0; t < frames; ++t)
        for (int64_t b = 0; b < bands; ++b)
            input[(size_t) (t * bands + b)] = (float) t + (float) b; // mean over bands: t + 40

    // Batch 1 × 1000 frames × 81 bands × 1, row-major, so element (t, b) sits at t × 81 + b,
    // matching the fill above.
    const int64_t shape[] = { 1, frames, bands, 1 };
    OrtValue* inputTensor = nullptr;
    // The tensor wraps the input vector's storage rather than owning it, so input must outlive the
    // run.
    check (ort().CreateTensorWithDataAsOrtValue (memoryInfo, input.data(), input.size() * sizeof (float), shape, 4,
                                                 ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputTensor));

    const char* inputNames[] = { "input" };
    const char* outputNames[] = { "beats", "downbeats", "tempo" };
    OrtValue* outputs[3] = {};
    check (ort().Run (session, nullptr, inputNames, &inputTensor, 1, outputNames, 3, outputs));

    float* beats = nullptr;
    float* downbeats = nullptr;
    float* tempo = nullptr;
    check (ort().GetTensorMutableData (outputs[0], (void**) &beats));
    check (ort().GetTensorMutableData (outputs[1], (void**) &downbeats));
    check (ort().GetTensorMutableData (outputs[2], (void**) &tempo));

    OrtTensorTypeAndShapeInfo* info = nullptr;
    check (ort().GetTensorTypeAndShape (outputs[0], &info));
    int64_t beatShape[3] = {};
    check (ort().GetDimensions (info, beatShape, 3));
    ort().ReleaseTensorTypeAndShapeInfo (info);
    EXPECT_EQ (beatShape[1], frames);
    EXPECT_EQ (beatShape[2], 1);

    // Values checked against the fixed model: beats equal the band mean t + 40 and downbeats t +
    // 80 for each frame, and the largest of the first 300 tempo values sits at index 120.
    for (int64_t t : { 0, 1, 500, 999 })
    {
        EXPECT_FLOAT_EQ (beats[t], (float) t + 40.0f);
        EXPECT_FLOAT_EQ (downbeats[t], (float) t + 80.0f);
    }
    EXPECT_EQ (std::max_element (tempo, tempo + 300) - tempo, 120);

    // Run allocated each output; they are released here together with the objects created above.
    for (auto* value : outputs)
        ort().ReleaseValue (value);
    ort().ReleaseValue (inputTensor);
    ort().ReleaseMemoryInfo (memoryInfo);
    ort().ReleaseSession (session);
    ort().ReleaseSessionOptions (options);
    ort().ReleaseEnv (env);
}
