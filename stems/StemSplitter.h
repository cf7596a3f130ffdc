#pragma once

#include "stems/OnnxRuntimeEngine.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class OnnxRuntimeRunContext;

/** Runs a separation model over a whole song in overlapping chunks of the model's length and
    overlap-adds the chunks' stems with a flat-topped window.

    The configuration is read, never changed, by a separation; a separation runs on the calling
    thread (the separation job's). Cancellation may be asked for from any thread.
*/
class StemSplitter
{
public:
    /** The input signal, planar: channel 0's frames, then channel 1's. */
    struct SourceView
    {
        const std::vector<float>& samples;
        int numChannels = 2;
        int numFrames = 0;
        double sampleRate = 44100.0;
    };

    struct ChunkPlan
    {
        int chunkSize = 0, overlap = 0, hop = 0, fade = 0, numStems = 0;
        bool padded = false;
        int paddedLength = 0, numChunks = 0;
        int64_t outputElementsPerChunk = 0;
        std::vector<int64_t> inputShape, outputShape;
    };

    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        std::string message;
        std::map<std::string, std::shared_ptr<std::vector<float>>> stems;
        int channels = 0, frames = 0;
        int chunksProcessed = 0;
        double elapsedMs = 0.0;
    };

    using ProgressCallback = std::function<void (const std::string& stage, int percent)>;
    using CancelCallback = std::function<bool()>;

    int sampleRate = 44100;
    int channels = 2;
    int chunkSize = 352800;
    double overlapSeconds = 4.0;
    juce::StringArray stemNames { "bass", "drums", "other", "vocals", "guitar", "piano" };

    /** The chunk plan for a signal of the given length with the model the engine holds; an empty
        optional when the configuration cannot split anything. */
    std::optional<ChunkPlan> planFor (const OnnxRuntimeEngine::ModelInfo&, int numFrames) const;

    /** The base window: ones with linear ramps of `fade` samples at both ends. */
    static std::vector<float> makeWindow (int chunkSize, int fade);

    /** The checks a chunk's output must pass before it is added: rank 4, shape [1, S, channels, C]
        and the planned element count. */
    static OnnxRuntimeResult checkChunkOutput (const ChunkPlan&, int numChannels, const float* data,
                                               size_t count, const int64_t* shape, size_t rank);

    Result separateSourceToResult (OnnxRuntimeEngine&, const SourceView&, const ProgressCallback&,
                                   const CancelCallback&, OnnxRuntimeRunContext*) const;
};
