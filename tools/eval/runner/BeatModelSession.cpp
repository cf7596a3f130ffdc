/*
 * Wraps the ONNX Runtime C API to load a beat model from a file and run it on one block of beat
 * features. load builds every runtime handle into a fresh Handles and keeps it only if all five
 * steps succeed, so a failed load leaves any earlier model in place. activations reads the stored
 * handles without changing them: it wraps the feature rows as an input tensor, runs the session
 * and copies the output into a vector. Every runtime status passes through succeeded, which turns
 * it into error text and frees it.
 */
#include "runner/BeatModelSession.h"

#include <onnxruntime_c_api.h>

namespace
{
const OrtApi& ort()
{
    // The API table is fetched once, for API version 23, and every later call shares it.
    static const OrtApi* api = OrtGetApiBase()->GetApi (23);
    return *api;
}

/** Turns a status into an error text; true when there was none. */
bool succeeded (OrtStatus* status, juce::String& error)
{
    if (status == nullptr)
        return true;
    error = juce::String ("ONNX Runtime: ") + ort().GetErrorMessage (status);
    // The status is released here, so callers get only the text.
    ort().ReleaseStatus (status);
    return false;
}
} // namespace

struct BeatModelSession::Handles
{
    OrtEnv* env = nullptr;
    OrtSessionOptions* options = nullptr;
    OrtSession* session = nullptr;
    OrtMemoryInfo* memoryInfo = nullptr;

    // Handles are released in the reverse order of their creation, and any left null by a failed
    // load are skipped.
    ~Handles()
    {
        if (memoryInfo != nullptr) ort().ReleaseMemoryInfo (memoryInfo);
        if (session != nullptr) ort().ReleaseSession (session);
        if (options != nullptr) ort().ReleaseSessionOptions (options);
        if (env != nullptr) ort().ReleaseEnv (env);
    }
};

BeatModelSession::BeatModelSession() = default;
BeatModelSession::~BeatModelSession() = default;

bool BeatModelSession::load (const juce::File& modelFile, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (! modelFile.loadFileAsData (bytes) || bytes.getSize() == 0)
    {
        error = "cannot read the beat model " + modelFile.getFullPathName();
        return false;
    }
    // The handles are built off to the side: if a step fails, this unique_ptr frees whatever was
    // made so far.
    auto handles = std::make_unique<Handles>();
    // One thread: the kit measures CPU time per analysis, and runs songs side by side.
    const bool ok = succeeded (ort().CreateEnv (ORT_LOGGING_LEVEL_WARNING, "eval", &handles->env), error)
                    && succeeded (ort().CreateSessionOptions (&handles->options), error)
                    && succeeded (ort().SetIntraOpNumThreads (handles->options, 1), error)
                    && succeeded (ort().CreateSessionFromArray (handles->env, bytes.getData(), bytes.getSize(),
                                                                handles->options, &handles->session),
                                  error)
                    && succeeded (ort().CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault,
                                                             &handles->memoryInfo),
                                  error);
    if (ok)
        m_handles = std::move (handles);
    return ok;
}

bool BeatModelSession::activations (Block2d<float>& features, std::vector<float>& result, juce::String& error) const
{
    result.clear();
    // result was cleared first, so every failing path leaves it empty.
    if (m_handles == nullptr)
    {
        error = "no beat model loaded";
        return false;
    }
    // Zero rows succeed with an empty result, and the model does not run.
    if (features.rows == 0)
        return true;

    // For example, 500 rows of 81 columns give the shape [1, 500, 81, 1] over 40,500 floats.
    const int64_t shape[] = { 1, features.rows, features.cols, 1 };
    OrtValue* input = nullptr;
    OrtValue* output = nullptr;
    const char* inputNames[] = { "input" };
    const char* outputNames[] = { "beats" };
    float* beats = nullptr;
    OrtTensorTypeAndShapeInfo* info = nullptr;
    size_t count = 0;
    // The input tensor wraps the features' own buffer rather than a copy, which is why features is
    // taken non-const.
    const bool ok = succeeded (ort().CreateTensorWithDataAsOrtValue (m_handles->memoryInfo, features.data.data(),
                                                                     features.data.size() * sizeof (float), shape, 4,
                                                                     ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input),
                               error)
                    && succeeded (ort().Run (m_handles->session, nullptr, inputNames, &input, 1, outputNames, 1, &output),
                                  error)
                    && succeeded (ort().GetTensorTypeAndShape (output, &info), error)
                    && succeeded (ort().GetTensorShapeElementCount (info, &count), error)
                    && succeeded (ort().GetTensorMutableData (output, (void**) &beats), error);
    // The output must hold one value per feature row; a [1, T, 1] output gives a count of T.
    if (ok && count == (size_t) features.rows)
        result.assign (beats, beats + count);
    else if (ok)
        error = "the beat model gave " + juce::String ((juce::int64) count) + " activations for "
                + juce::String (features.rows) + " frames";

    // These are freed whether or not the run succeeded. beats points into output, so the copy into
    // result has to happen before this.
    if (info != nullptr) ort().ReleaseTensorTypeAndShapeInfo (info);
    if (output != nullptr) ort().ReleaseValue (output);
    if (input != nullptr) ort().ReleaseValue (input);
    return ok && count == (size_t) features.rows;
}
