#pragma once

#include "analysis/OnnxRuntime.h"
#include "stems/OnnxRuntimeResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OnnxRuntimeRunContext;

/** One ONNX model on the CPU, run one inference at a time with input and output tensors bound to
    buffers the engine owns, so that a long separation creates them once.

    Used from one thread at a time (the separation job's); only the run context's terminate flag is
    touched from elsewhere. Every fallible step reports through OnnxRuntimeResult.
*/
class OnnxRuntimeEngine
{
public:
    /** One model input or output as the session describes it. */
    struct TensorInfo
    {
        juce::String name;
        juce::String shapeText; // "[1, 2, ?]", "scalar" or "<not a tensor>"
        std::vector<int64_t> shape;
    };

    struct ModelInfo
    {
        juce::String modelPath;
        juce::String executionProvider;
        std::vector<TensorInfo> inputs, outputs;
    };

    struct LoadOptions
    {
        bool useCpuArena = true;
        std::vector<std::pair<std::string, std::string>> configEntries;
    };

    /** How a session is threaded and optimised on a machine with the given processor count. */
    struct SessionSettings
    {
        bool sequential = true;
        int interOpThreads = 1;
        std::optional<int> intraOpThreads; // empty: the library's default
        int optimisationLevel = ORT_ENABLE_ALL;
    };

    using OutputCallback = std::function<OnnxRuntimeResult (const float* data, size_t elementCount,
                                                             const int64_t* shape, size_t rank)>;

    static constexpr const char* cpuProviderName = "CPUExecutionProvider";

    OnnxRuntimeEngine();
    ~OnnxRuntimeEngine();

    //==============================================================================
    OnnxRuntimeResult initialize (const char* logId);
    OnnxRuntimeResult loadModel (const juce::String& path, const LoadOptions& options);
    OnnxRuntimeResult loadModel (const juce::String& path) { return loadModel (path, LoadOptions()); }
    void unload();
    void releaseRunBuffers();

    /** One inference: copies the input into the bound input tensor, runs the session and hands the
        bound output to the callback. The context, when given, supplies the run options. */
    OnnxRuntimeResult run (const std::vector<float>& input, const std::vector<int64_t>& inputShape,
                           const std::vector<int64_t>& outputShape, const OutputCallback& callback,
                           OnnxRuntimeRunContext* context);

    static OnnxRuntimeResult validateShape (const std::vector<int64_t>& shape, const char* label,
                                            size_t& elementCount);
    static std::vector<TensorInfo> describeTensors (const OrtSession& session, bool inputs);
    static SessionSettings sessionSettingsFor (unsigned hardwareThreads);
    static juce::String shapeToText (const std::vector<int64_t>& shape);

    //==============================================================================
    bool isInitialized() const noexcept { return m_env != nullptr; }
    bool isLoaded() const noexcept { return m_session != nullptr; }
    const ModelInfo& getModelInfo() const noexcept { return m_modelInfo; }
    const juce::String& getVersion() const noexcept { return m_version; }
    const juce::String& getStatus() const noexcept { return m_status; }

    /** How often an input or output tensor was created since the engine was made: equal shapes
        from run to run keep it still. */
    int getTensorsCreated() const noexcept { return m_tensorsCreated; }

private:
    struct Tensor
    {
        std::vector<int64_t> shape;
        std::vector<float> data;
        OnnxRuntime::Owned<OrtValue> value;
    };

    void bindTensor (Tensor&, const std::vector<int64_t>& shape, size_t elementCount);

    std::shared_ptr<OrtEnv> m_env;
    OnnxRuntime::Owned<OrtSession> m_session;
    OnnxRuntime::Owned<OrtMemoryInfo> m_memoryInfo;
    ModelInfo m_modelInfo;
    std::string m_inputName, m_outputName;
    Tensor m_input, m_output;
    juce::String m_version;
    juce::String m_status { "ONNX Runtime not initialized" };
    int m_tensorsCreated = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnnxRuntimeEngine)
};
