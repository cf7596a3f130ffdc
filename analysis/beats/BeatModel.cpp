/*
 * Holds the program's single beat model behind one mutex. useBuiltInModel and useModelData choose
 * the model bytes and drop the loaded model, LoadModel builds a Loaded on first need, and
 * getLoaded and unloadModel read or drop it. A Loaded owns an ONNX Runtime session, its run
 * options, the environment and a beat tracker. Callers hold it by shared pointer, so dropping it
 * here leaves runs already under way untouched. computeActivations feeds one song's features
 * through the session and checks the type and length of its output.
 */
#include "analysis/beats/BeatModel.h"

#include <BinaryData.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>

BeatModel::BeatModel() = default;
BeatModel::~BeatModel() = default;
BeatModel::Loaded::~Loaded() = default;

BeatModel& BeatModel::getInstance()
{
    // A function-local static is built on the first call, and since C++11 that construction is
    // thread-safe.
    static BeatModel instance;
    return instance;
}

void BeatModel::useBuiltInModel()
{
    const std::scoped_lock guard (lock);
    chosenModel.reset();
    // Only this reference is dropped; a run still holding the old Loaded keeps it alive until the
    // run ends.
    loaded.reset();
}

void BeatModel::useModelData (juce::MemoryBlock modelBytes)
{
    const std::scoped_lock guard (lock);
    chosenModel = std::make_shared<const juce::MemoryBlock> (std::move (modelBytes));
    loaded.reset();
}

std::shared_ptr<const BeatModel::Loaded> BeatModel::LoadModel()
{
    const std::scoped_lock guard (lock);
    // The check and the load both happen under the lock, so threads asking at once wait and then
    // share one Loaded instead of each building a session.
    if (loaded == nullptr)
    {
        try
        {
            loaded = load();
            // Counted only when load returned without throwing.
            ++numLoads;
        }
        catch (const std::exception& e)
        {
            // On failure loaded stays null, so this call returns null and the next call tries
            // again.
            std::cerr << "ERROR: The beat model could not be loaded: " << e.what() << std::endl;
        }
    }
    return loaded;
}

void BeatModel::unloadModel()
{
    // Declared before the guard, so it is destroyed after the mutex is released. If this was the
    // last reference, the session is torn down outside the lock.
    std::shared_ptr<const Loaded> released;
    const std::scoped_lock guard (lock);
    released.swap (loaded);
}

std::shared_ptr<const BeatModel::Loaded> BeatModel::getLoaded() const
{
    const std::scoped_lock guard (lock);
    return loaded;
}

// Called from LoadModel with the lock held, which also covers the read of chosenModel.
std::shared_ptr<const BeatModel::Loaded> BeatModel::load() const
{
    const auto& ort = OnnxRuntime::api();

    // The size always comes from the model itself: the built-in one is whatever the build embedded.
    const void* modelData = nullptr;
    size_t modelSize = 0;
    if (chosenModel != nullptr)
    {
        modelData = chosenModel->getData();
        modelSize = chosenModel->getSize();
    }
    else
    {
        int size = 0;
        // Writes the resource's size through the int reference; a null pointer means the build
        // embedded no such resource.
        modelData = BinaryData::getNamedResource (builtInResourceName, size);
        if (modelData == nullptr)
            throw std::runtime_error ("this build has no built-in beat model (resources/beat_model.onnx)");
        modelSize = (size_t) size;
    }

    // Built with new because Loaded's constructor is private to BeatModel. If any later check
    // throws, the partly filled result is released with its members.
    std::shared_ptr<Loaded> result (new Loaded());

    OrtSessionOptions* rawOptions = nullptr;
    OnnxRuntime::check (ort.CreateSessionOptions (&rawOptions));
    // The session options are needed only until the session exists and are freed when load returns
    // or throws. The run options are kept in result, because every Run uses them.
    const OnnxRuntime::Owned<OrtSessionOptions> options (rawOptions);

    OrtRunOptions* rawRunOptions = nullptr;
    OnnxRuntime::check (ort.CreateRunOptions (&rawRunOptions));
    result->runOptions.reset (rawRunOptions);
    // Clears the terminate flag, so runs with these options are not cancelled.
    OnnxRuntime::check (ort.RunOptionsUnsetTerminate (rawRunOptions));

    // Memory goes back to the system between songs: initializers skip the arena, and the arena
    // shrinks after every run.
    OnnxRuntime::check (ort.AddSessionConfigEntry (rawOptions, "session.use_device_allocator_for_initializers", "1"));
    OnnxRuntime::check (ort.AddRunConfigEntry (rawRunOptions, "memory.enable_memory_arena_shrinkage", "cpu:0"));
    OnnxRuntime::check (ort.SetSessionGraphOptimizationLevel (rawOptions, ORT_ENABLE_ALL));

    // One thread per run, never spinning: the analyses run side by side on the app's pool, and
    // runtime threads that wait busily on every core were slower than one thread on a loaded
    // machine and would compete with the audio thread.
    OnnxRuntime::check (ort.SetIntraOpNumThreads (rawOptions, 1));
    OnnxRuntime::check (ort.SetInterOpNumThreads (rawOptions, 1));
    OnnxRuntime::check (ort.AddSessionConfigEntry (rawOptions, "session.intra_op.allow_spinning", "0"));

    result->environment = OnnxRuntime::getEnvironment();

    OrtSession* rawSession = nullptr;
    OnnxRuntime::check (ort.CreateSessionFromArray (result->environment.get(), modelData, modelSize, rawOptions, &rawSession));
    result->session.reset (rawSession);

    result->tracker = std::make_unique<const DbnBeatTracker>();
    return result;
}

xt::xtensor<float, 1> BeatModel::Loaded::computeActivations (Block2d<float>& features) const
{
    const auto& ort = OnnxRuntime::api();
    // Zero frames give empty activations without touching the session.
    if (features.rows == 0)
        return xt::xtensor<float, 1>::from_shape ({ 0 });

    OrtMemoryInfo* rawMemoryInfo = nullptr;
    // The memory info describes a CPU buffer, so the input tensor can wrap the features' own
    // storage without copying. This is why features is not const.
    OnnxRuntime::check (ort.CreateCpuMemoryInfo (OrtDeviceAllocator, OrtMemTypeDefault, &rawMemoryInfo));
    const OnnxRuntime::Owned<OrtMemoryInfo> memoryInfo (rawMemoryInfo);

    // For 1,000 frames the shape is [1, 1000, 81, 1], and the buffer is 1,000 × 81 × 4 = 324,000
    // bytes.
    const int64_t shape[] = { 1, features.rows, features.cols, 1 };
    OrtValue* rawInput = nullptr;
    OnnxRuntime::check (ort.CreateTensorWithDataAsOrtValue (rawMemoryInfo, features.data.data(), features.data.size() * sizeof (float),
                                                            shape, 4, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &rawInput));
    const OnnxRuntime::Owned<OrtValue> input (rawInput);

    const char* const inputNames[] = { "input" };
    const char* const outputNames[] = { "beats" };
    OrtValue* rawOutput = nullptr;
    // Feeds one input and requests only the "beats" output; the names must match the model's.
    OnnxRuntime::check (ort.Run (session.get(), runOptions.get(), inputNames, &rawInput, 1, outputNames, 1, &rawOutput));
    const OnnxRuntime::Owned<OrtValue> output (rawOutput);

    OrtTensorTypeAndShapeInfo* rawInfo = nullptr;
    OnnxRuntime::check (ort.GetTensorTypeAndShape (rawOutput, &rawInfo));
    const OnnxRuntime::Owned<OrtTensorTypeAndShapeInfo> info (rawInfo);

    ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
    size_t count = 0;
    OnnxRuntime::check (ort.GetTensorElementType (rawInfo, &type));
    OnnxRuntime::check (ort.GetTensorShapeElementCount (rawInfo, &count));
    if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        throw OnnxRuntime::Error ("the beat model's \"beats\" output is not float", ORT_INVALID_GRAPH);
    // For 1,000 frames the output must hold exactly 1,000 floats. Any other count or element type
    // throws before the data is read.
    if (count != (size_t) features.rows)
        throw OnnxRuntime::Error ("the beat model gave " + std::to_string (count) + " activations for "
                                      + std::to_string (features.rows) + " frames",
                                  ORT_INVALID_GRAPH);

    float* values = nullptr;
    OnnxRuntime::check (ort.GetTensorMutableData (rawOutput, (void**) &values));
    auto activations = xt::xtensor<float, 1>::from_shape ({ count });
    // Copied out because values points into the output tensor, which is freed when output goes out
    // of scope at return.
    std::copy (values, values + count, activations.begin());
    return activations;
}
