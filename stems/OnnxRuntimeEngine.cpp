/*
 * Wraps one ONNX Runtime CPU session. initialize takes the program's shared environment, and
 * loadModel builds a session with thread settings chosen from the processor count, recording the
 * model's input and output descriptions and the first input and output names. run validates
 * shapes, binds the input and output tensors over vectors the engine owns, copies the input in and
 * calls the session, then passes the output buffer to a callback. Tensors are rebuilt only when a
 * shape changes. releaseRunBuffers and unload drop them, and the memory info is recreated lazily
 * by the next run.
 */
#include "stems/OnnxRuntimeEngine.h"

#include "stems/OnnxRuntimeRunContext.h"

#include <cpu_provider_factory.h>

#include <limits>
#include <thread>

namespace
{
struct TypeInfoRelease
{
    // Lets a unique_ptr free type info through the runtime's API.
    void operator() (OrtTypeInfo* info) const noexcept { OnnxRuntime::api().ReleaseTypeInfo (info); }
};

// Turns a thrown runtime error into a failure result whose message starts with the given prefix.
OnnxRuntimeResult failureFrom (const char* prefix, const std::exception& e)
{
    return OnnxRuntimeResult::failure (juce::String (prefix) + juce::String::fromUTF8 (e.what()));
}
} // namespace

OnnxRuntimeEngine::OnnxRuntimeEngine() = default;
OnnxRuntimeEngine::~OnnxRuntimeEngine() = default;

OnnxRuntimeResult OnnxRuntimeEngine::initialize (const char* logId)
{
    // The runtime keeps one environment per process: the engine shares the program's, so the log
    // identifier only names the engine in our own texts.
    juce::ignoreUnused (logId);
    OnnxRuntimeResult result;
    try
    {
        // A thrown error leaves m_env empty, so isInitialized stays false and Corvane_Backend's
        // loadModel gives up.
        m_env = OnnxRuntime::getEnvironment();
        m_version = OrtGetApiBase()->GetVersionString();
        result = OnnxRuntimeResult::success ("ONNX Runtime initialized, version " + m_version);
    }
    catch (const std::exception& e)
    {
        result = failureFrom ("ONNX Runtime failed: ", e);
    }
    // Each call records its message as the status, whether it succeeded or failed.
    m_status = result.message;
    return result;
}

OnnxRuntimeEngine::SessionSettings OnnxRuntimeEngine::sessionSettingsFor (unsigned hardwareThreads)
{
    SessionSettings settings;
    // Machines with fewer than 9 threads keep the library's intra-op default. A 12-thread machine
    // gets 6 threads, and a 40-thread machine is capped at 16.
    if (hardwareThreads >= 9)
        settings.intraOpThreads = (int) std::min (hardwareThreads / 2, 16u);
    return settings;
}

OnnxRuntimeResult OnnxRuntimeEngine::loadModel (const juce::String& path, const LoadOptions& options)
{
    // A relative path is resolved against the working directory; JUCE keeps an absolute path as
    // given.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (path.isEmpty() || ! file.existsAsFile())
        return OnnxRuntimeResult::failure ("ONNX model file does not exist: " + path);

    OnnxRuntimeResult result;
    try
    {
        const auto& ort = OnnxRuntime::api();
        if (m_env == nullptr)
            m_env = OnnxRuntime::getEnvironment();

        OrtSessionOptions* rawOptions = nullptr;
        OnnxRuntime::check (ort.CreateSessionOptions (&rawOptions));
        const OnnxRuntime::Owned<OrtSessionOptions> sessionOptions (rawOptions);
        OnnxRuntime::check (OrtSessionOptionsAppendExecutionProvider_CPU (rawOptions, options.useCpuArena ? 1 : 0));

        auto hardware = std::thread::hardware_concurrency();
        // This ensures at least one thread is assumed when the count is unknown.
        if (hardware == 0)
            hardware = std::max (1u, std::thread::hardware_concurrency());
        const auto settings = sessionSettingsFor (hardware);
        OnnxRuntime::check (ort.SetSessionExecutionMode (rawOptions, settings.sequential ? ORT_SEQUENTIAL : ORT_PARALLEL));
        OnnxRuntime::check (ort.SetInterOpNumThreads (rawOptions, settings.interOpThreads));
        if (settings.intraOpThreads)
            OnnxRuntime::check (ort.SetIntraOpNumThreads (rawOptions, *settings.intraOpThreads));

        // Config entries are added after the threading settings and before the optimisation level;
        // any entry the runtime rejects throws, and the load fails.
        for (const auto& [key, value] : options.configEntries)
            OnnxRuntime::check (ort.AddSessionConfigEntry (rawOptions, key.c_str(), value.c_str()));

        OnnxRuntime::check (ort.SetSessionGraphOptimizationLevel (rawOptions, (GraphOptimizationLevel) settings.optimisationLevel));

        OrtSession* rawSession = nullptr;
        OnnxRuntime::check (ort.CreateSession (m_env.get(), file.getFullPathName().toRawUTF8(), rawOptions, &rawSession));
        OnnxRuntime::Owned<OrtSession> session (rawSession);

        ModelInfo info { file.getFullPathName(), cpuProviderName,
                         describeTensors (*session, true), describeTensors (*session, false) };

        // The new session is fully built before the old one is replaced, so the old buffers are
        // dropped here and a later run binds tensors to the new model's shapes.
        releaseRunBuffers();
        m_session = std::move (session);
        m_modelInfo = std::move (info);
        // Only the first input and the first output are used by run; other outputs are described
        // but never fetched.
        m_inputName = m_modelInfo.inputs.empty() ? std::string() : m_modelInfo.inputs.front().name.toStdString();
        m_outputName = m_modelInfo.outputs.empty() ? std::string() : m_modelInfo.outputs.front().name.toStdString();

        result = OnnxRuntimeResult::success ("Loaded ONNX model: " + file.getFileName() + "\n"
                                             + "Execution provider: " + cpuProviderName);
    }
    catch (const std::exception& e)
    {
        // A failed load also unloads any previously loaded model, leaving the engine without a
        // session.
        unload();
        result = failureFrom ("ONNX model load failed: ", e);
    }
    m_status = result.message;
    return result;
}

void OnnxRuntimeEngine::unload()
{
    m_session.reset();
    m_modelInfo = {};
    m_inputName.clear();
    m_outputName.clear();
    releaseRunBuffers();
}

void OnnxRuntimeEngine::releaseRunBuffers()
{
    for (auto* tensor : { &m_input, &m_output })
    {
        // Each OrtValue is released before the vector it points into is cleared, so no value is
        // left over freed data.
        tensor->value.reset();
        tensor->shape = {};
        tensor->data = {};
    }
    // The next run recreates the memory info.
    m_memoryInfo.reset();
}

juce::String OnnxRuntimeEngine::shapeToText (const std::vector<int64_t>& shape)
{
    if (shape.empty())
        return "scalar";

    juce::StringArray dims;
    for (auto d : shape)
        dims.add (d < 0 ? juce::String ("?") : juce::String (d));
    return "[" + dims.joinIntoString (", ") + "]";
}

std::vector<OnnxRuntimeEngine::TensorInfo> OnnxRuntimeEngine::describeTensors (const OrtSession& session, bool inputs)
{
    const auto& ort = OnnxRuntime::api();
    size_t count = 0;
    OnnxRuntime::check (inputs ? ort.SessionGetInputCount (&session, &count)
                               : ort.SessionGetOutputCount (&session, &count));

    OrtAllocator* allocator = nullptr;
    OnnxRuntime::check (ort.GetAllocatorWithDefaultOptions (&allocator));

    std::vector<TensorInfo> described;
    for (size_t i = 0; i < count; ++i)
    {
        char* rawName = nullptr;
        OnnxRuntime::check (inputs ? ort.SessionGetInputName (&session, i, allocator, &rawName)
                                   : ort.SessionGetOutputName (&session, i, allocator, &rawName));
        // Each name was allocated by the runtime's allocator and is freed by that same allocator
        // when the loop step ends.
        const std::unique_ptr<char, std::function<void (char*)>> name (
            rawName, [allocator] (char* p) { OnnxRuntime::api().ReleaseStatus (OnnxRuntime::api().AllocatorFree (allocator, p)); });

        OrtTypeInfo* rawType = nullptr;
        OnnxRuntime::check (inputs ? ort.SessionGetInputTypeInfo (&session, i, &rawType)
                                   : ort.SessionGetOutputTypeInfo (&session, i, &rawType));
        const std::unique_ptr<OrtTypeInfo, TypeInfoRelease> type (rawType);

        TensorInfo info;
        info.name = name != nullptr && *name != 0 ? juce::String::fromUTF8 (name.get()) : juce::String ("<unnamed>");

        ONNXType kind = ONNX_TYPE_UNKNOWN;
        OnnxRuntime::check (ort.GetOnnxTypeFromTypeInfo (rawType, &kind));
        if (kind == ONNX_TYPE_TENSOR)
        {
            const OrtTensorTypeAndShapeInfo* tensorInfo = nullptr;
            OnnxRuntime::check (ort.CastTypeInfoToTensorInfo (rawType, &tensorInfo));
            size_t rank = 0;
            OnnxRuntime::check (ort.GetDimensionsCount (tensorInfo, &rank));
            // Dimensions default to -1 (unknown) before the runtime fills them in.
            info.shape.assign (rank, -1);
            if (rank > 0)
                OnnxRuntime::check (ort.GetDimensions (tensorInfo, info.shape.data(), rank));
            info.shapeText = shapeToText (info.shape);
        }
        else
        {
            info.shapeText = "<not a tensor>";
        }
        described.push_back (std::move (info));
    }
    return described;
}

OnnxRuntimeResult OnnxRuntimeEngine::validateShape (const std::vector<int64_t>& shape, const char* label,
                                                    size_t& elementCount)
{
    const juce::String prefix = juce::String ("ONNX ") + label + " tensor shape ";
    if (shape.empty())
        return OnnxRuntimeResult::failure (prefix + "is empty");

    uint64_t count = 1;
    for (auto d : shape)
    {
        // Dynamic (-1) or zero dimensions are refused, so callers must pass concrete shapes. For
        // example, {1, 2, 352800} gives 705600 elements.
        if (d <= 0)
            return OnnxRuntimeResult::failure (prefix + "contains an invalid dimension");
        // The product is checked before each multiplication so that the element count cannot wrap
        // around.
        if (count > std::numeric_limits<uint64_t>::max() / (uint64_t) d)
            return OnnxRuntimeResult::failure (prefix + "is too large");
        count *= (uint64_t) d;
    }
    // A tensor's byte length must also fit in memory sizes.
    if (count > std::numeric_limits<size_t>::max() / sizeof (float))
        return OnnxRuntimeResult::failure (prefix + "is too large");

    elementCount = (size_t) count;
    return OnnxRuntimeResult::success ("ONNX tensor shape is valid");
}

void OnnxRuntimeEngine::bindTensor (Tensor& tensor, const std::vector<int64_t>& shape, size_t elementCount)
{
    // The same shape and size reuse the existing tensor; this keeps getTensorsCreated still across
    // the chunks of one separation.
    if (tensor.value != nullptr && tensor.shape == shape && tensor.data.size() == elementCount)
        return;

    // The old value goes before its buffer is reassigned, because the OrtValue points at that
    // buffer rather than copying it.
    tensor.value.reset();
    tensor.shape = shape;
    tensor.data.assign (elementCount, 0.0f);

    OrtValue* created = nullptr;
    OnnxRuntime::check (OnnxRuntime::api().CreateTensorWithDataAsOrtValue (
        m_memoryInfo.get(), tensor.data.data(), elementCount * sizeof (float), tensor.shape.data(),
        tensor.shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &created));
    tensor.value.reset (created);
    ++m_tensorsCreated;
}

OnnxRuntimeResult OnnxRuntimeEngine::run (const std::vector<float>& input, const std::vector<int64_t>& inputShape,
                                          const std::vector<int64_t>& outputShape, const OutputCallback& callback,
                                          OnnxRuntimeRunContext* context)
{
    if (m_session == nullptr)
        return OnnxRuntimeResult::failure ("ONNX model is not loaded");
    if (m_inputName.empty() || m_outputName.empty())
        return OnnxRuntimeResult::failure ("ONNX model does not expose primary input/output names");
    if (input.empty())
        return OnnxRuntimeResult::failure ("ONNX input tensor is empty");
    if (inputShape.empty())
        return OnnxRuntimeResult::failure ("ONNX input tensor shape is empty");

    try
    {
        const auto& ort = OnnxRuntime::api();
        if (m_memoryInfo == nullptr)
        {
            OrtMemoryInfo* info = nullptr;
            // An arena CPU memory info is made once and used by both bound tensors until
            // releaseRunBuffers.
            OnnxRuntime::check (ort.CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, &info));
            m_memoryInfo.reset (info);
        }

        size_t inputCount = 0;
        if (auto checked = validateShape (inputShape, "input", inputCount); ! checked.ok)
            return checked;
        if (inputCount != input.size())
            return OnnxRuntimeResult::failure ("ONNX input tensor shape does not match the input buffer size");
        // A size mismatch returns before binding, so the previously bound tensors stay intact.
        bindTensor (m_input, inputShape, inputCount);

        size_t outputCount = 0;
        if (auto checked = validateShape (outputShape, "output", outputCount); ! checked.ok)
            return checked;
        // The output is bound before the run, so the session writes straight into m_output.data.
        bindTensor (m_output, outputShape, outputCount);

        std::copy (input.begin(), input.end(), m_input.data.begin());

        OrtRunOptions* rawRunOptions = nullptr;
        OnnxRuntime::check (ort.CreateRunOptions (&rawRunOptions));
        const OnnxRuntime::Owned<OrtRunOptions> ownRunOptions (rawRunOptions);
        // The context's run options carry its terminate flag, which lets abort stop this call from
        // another thread; without a context, fresh options are used for this call only.
        const OrtRunOptions* runOptions = context != nullptr ? context->runOptions.get() : rawRunOptions;

        const char* inputNames[] = { m_inputName.c_str() };
        const char* outputNames[] = { m_outputName.c_str() };
        const OrtValue* inputs[] = { m_input.value.get() };
        OrtValue* outputs[] = { m_output.value.get() };
        OnnxRuntime::check (ort.Run (m_session.get(), runOptions, inputNames, inputs, 1, outputNames, 1, outputs));

        if (! callback)
            return OnnxRuntimeResult::success ("ONNX inference completed");

        // The data handed over stays valid only until the next run or releaseRunBuffers, so the
        // callback must copy out what it keeps.
        const auto delivered = callback (m_output.data.data(), m_output.data.size(),
                                         m_output.shape.data(), m_output.shape.size());
        // A callback failure is returned unchanged, so its own message reaches the caller.
        if (! delivered.ok)
            return delivered;
        return OnnxRuntimeResult::success ("ONNX inference completed");
    }
    catch (const std::exception& e)
    {
        // Any runtime error during binding or Run, a terminated run included, becomes a failure
        // here, with the bound tensors kept for the next call.
        return failureFrom ("ONNX inference failed: ", e);
    }
}
