#pragma once

#include "analysis/Block2d.h"
#include "analysis/OnnxRuntime.h"
#include "analysis/beats/DbnBeatTracker.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** The beat model: the neural network that turns beat activation features into one beat activation
    per frame, run through ONNX Runtime, together with the tracker that decodes the activations.

    The program uses one of them (getInstance). It is set up by the first beat detection that needs it
    and kept for the rest of the program run. The model is the built-in resource unless another one is
    chosen (an evaluation or a freshly trained model); choosing one drops the loaded model, and the
    next LoadModel loads the new one. Runs already under way keep the model they started with.

    Model interface: input "input", float [1, T, 81, 1]; output "beats", float, one activation in
    0..1 per frame (T values). Other outputs ("downbeats", "tempo") are not read.
*/
class BeatModel
{
public:
    /** The built-in model's resource, resources/beat_model.onnx. */
    static constexpr const char* builtInResourceName = "beat_model_onnx";

    BeatModel();
    ~BeatModel();

    /** The program's beat model. */
    static BeatModel& getInstance();

    //==============================================================================
    /** Uses the built-in model (the default). Any thread. */
    void useBuiltInModel();

    /** Uses the given bytes of an ONNX model instead of the built-in one. Any thread. */
    void useModelData (juce::MemoryBlock modelBytes);

    //==============================================================================
    /** A loaded model and its tracker; shared read-only by every run that uses it, also at once. */
    class Loaded
    {
    public:
        ~Loaded();

        /** One beat activation per row of the features (frames x 81). The session reads the
            features' storage in place. Throws OnnxRuntime::Error when the run fails. */
        xt::xtensor<float, 1> computeActivations (Block2d<float>& features) const;

        const DbnBeatTracker& getTracker() const noexcept { return *tracker; }

    private:
        friend class BeatModel;
        Loaded() = default;

        std::shared_ptr<OrtEnv> environment;
        OnnxRuntime::Owned<OrtRunOptions> runOptions;
        OnnxRuntime::Owned<OrtSession> session;
        std::unique_ptr<const DbnBeatTracker> tracker;
    };

    /** The loaded model, loading it first when needed: session and tracker are built once, even when
        several threads ask at the same moment. Returns null when the model cannot be loaded, after
        writing why ("ERROR: " and the reason) to the standard error stream; the next call tries again.
        Any thread. */
    std::shared_ptr<const Loaded> LoadModel();

    /** Forgets the loaded model; runs under way keep theirs. The next LoadModel loads it again. */
    void unloadModel();

    /** The loaded model, or null when none is loaded; loads nothing. */
    std::shared_ptr<const Loaded> getLoaded() const;

    /** How often a model was loaded successfully. */
    int getNumLoads() const noexcept { return numLoads.load(); }

private:
    std::shared_ptr<const Loaded> load() const;
    juce::MemoryBlock readModelBytes() const;

    mutable std::mutex lock;
    std::shared_ptr<const Loaded> loaded;
    std::shared_ptr<const juce::MemoryBlock> chosenModel; // null: the built-in model
    std::atomic<int> numLoads { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatModel)
};
