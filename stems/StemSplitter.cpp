/*
 * Separates planar audio into stems with an ONNX model by cutting the song into fixed-size chunks,
 * running each through the engine and overlap-adding the outputs. planFor derives the chunk size,
 * overlap, hop, fade and padding, and makeWindow builds the crossfade. checkChunkOutput validates
 * each output tensor before the engine callback accumulates it. separateSourceToResult ties these
 * together and finally divides by the summed window weights. Cancellation is polled before each
 * chunk, inside the callback and after each run, from both the cancel callback and the run
 * context's abort flag.
 */
#include "stems/StemSplitter.h"

#include "stems/OnnxRuntimeRunContext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace
{
int roundedPercent (int done, int total)
{
    // Zero when there is nothing to count; 1 of 3 chunks gives 33.
    return total < 1 ? 0 : (int) std::lround ((double) done * 100.0 / (double) total);
}

// Only the message is set; every other field keeps its default.
StemSplitter::Result failed (std::string message)
{
    StemSplitter::Result result;
    result.message = std::move (message);
    return result;
}
} // namespace

std::optional<StemSplitter::ChunkPlan> StemSplitter::planFor (const OnnxRuntimeEngine::ModelInfo& model,
                                                              int numFrames) const
{
    ChunkPlan plan;
    int64_t c = chunkSize;
    // Dimension 2 of the first input is the chunk length when fixed; a negative (dynamic) or
    // out-of-range value keeps the configured chunkSize.
    if (! model.inputs.empty() && model.inputs.front().shape.size() >= 3)
    {
        const auto modelChunk = model.inputs.front().shape[2];
        if (modelChunk >= 1 && modelChunk <= std::numeric_limits<int32_t>::max())
            c = modelChunk;
    }
    plan.chunkSize = (int) c;

    const int rate = sampleRate;
    if (plan.chunkSize >= 2 && rate > 0 && overlapSeconds > 0.0)
    {
        const auto v = std::llround (overlapSeconds * rate);
        // Overlap is clamped to 0..chunkSize-1 so the hop stays at least 1. E.g. a 441000 chunk at
        // 44100 Hz with 0.5 s overlap gives overlap 22050, hop 418950 and fade min(22050, 44100) =
        // 22050.
        plan.overlap = v >= plan.chunkSize - 1 ? plan.chunkSize - 1 : (int) std::max<long long> (0, v);
        plan.hop = plan.chunkSize - plan.overlap;
        plan.fade = plan.overlap > 0 ? std::min (plan.overlap, plan.chunkSize / 10) : 0;
    }
    else
    {
        plan.hop = plan.chunkSize;
    }

    plan.numStems = stemNames.size();
    if (plan.chunkSize <= 0 || plan.hop <= 0 || plan.numStems <= 0 || channels <= 0 || numFrames < 0)
        return std::nullopt;

    const int64_t n = numFrames;
    // Reflection padding of one overlap at each end needs more than twice the overlap in source
    // frames; shorter songs run unpadded.
    plan.padded = plan.overlap > 0 && n > 2 * (int64_t) plan.overlap;
    const int64_t length = plan.padded ? n + 2 * (int64_t) plan.overlap : n;
    if (length > std::numeric_limits<int32_t>::max())
        return std::nullopt;

    plan.paddedLength = (int) length;
    // Ceiling division: 882000 frames padded to 926100, over a hop of 418950, need 3 chunks; zero
    // frames need none.
    plan.numChunks = (int) ((plan.hop + length - 1) / plan.hop);
    plan.outputElementsPerChunk = (int64_t) plan.numStems * plan.chunkSize * channels;
    plan.inputShape = { 1, channels, plan.chunkSize };
    plan.outputShape = { 1, plan.numStems, channels, plan.chunkSize };
    return plan;
}

std::vector<float> StemSplitter::makeWindow (int size, int fade)
{
    std::vector<float> window ((size_t) size, 1.0f);
    if (fade >= 2)
    {
        for (int i = 0; i < std::min (fade, size); ++i)
        {
            // A linear ramp from 0 to 1 over fade samples at both ends, e.g. fade 4 gives 0, 1/3,
            // 2/3, 1; with fade below 2 the window stays flat.
            const auto ramp = (float) i / (float) (fade - 1);
            window[(size_t) i] = ramp;
            window[(size_t) (size - 1 - i)] = ramp;
        }
    }
    return window;
}

OnnxRuntimeResult StemSplitter::checkChunkOutput (const ChunkPlan& plan, int numChannels, const float* data,
                                                  size_t count, const int64_t* shape, size_t rank)
{
    if (rank != 4)
        return OnnxRuntimeResult::failure ("Expected ONNX output rank 4, got rank " + juce::String ((juce::int64) rank));
    if (shape == nullptr)
        return OnnxRuntimeResult::failure ("ONNX output shape is empty");
    // Expects [1, stems, channels, chunk], the layout accumulate reads as one row of chunk samples
    // per stem and channel.
    if (shape[0] != 1 || shape[1] != plan.numStems || shape[2] != numChannels || shape[3] != plan.chunkSize)
        return OnnxRuntimeResult::failure ("Unexpected ONNX output shape: [" + juce::String (shape[0]) + ", "
                                           + juce::String (shape[1]) + ", " + juce::String (shape[2]) + ", "
                                           + juce::String (shape[3]) + "]");
    if (data == nullptr || (int64_t) count != plan.outputElementsPerChunk)
        return OnnxRuntimeResult::failure ("ONNX output tensor element count does not match the expected stem output");
    return OnnxRuntimeResult::success ("ONNX output is as planned");
}

StemSplitter::Result StemSplitter::separateSourceToResult (OnnxRuntimeEngine& engine, const SourceView& source,
                                                           const ProgressCallback& progress,
                                                           const CancelCallback& cancel,
                                                           OnnxRuntimeRunContext* context) const
{
    if (! engine.isLoaded())
        return failed ("ONNX model is not loaded");

    const auto& model = engine.getModelInfo();
    if (model.inputs.empty() || model.outputs.empty())
        return failed ("ONNX model does not expose input/output tensor metadata");

    const auto sourceRate = std::llround (source.sampleRate);
    // The plan counts in the configured rate, so other rates are refused rather than resampled;
    // 44099.7 Hz rounds to 44100 and passes.
    if (sampleRate != sourceRate)
        return failed ("Expected " + std::to_string (sampleRate) + " Hz audio, got " + std::to_string (sourceRate) + " Hz");

    // Samples are planar: channel c occupies frames c·N through c·N+N-1.
    if (source.numChannels < 0 || source.numFrames < 0
        || source.samples.size() < (size_t) source.numChannels * (size_t) source.numFrames)
        return failed ("Audio sample vector is smaller than the supplied channel/sample dimensions");

    const auto maybePlan = planFor (model, source.numFrames);
    if (! maybePlan)
        return failed ("Invalid stem splitter chunk configuration");

    const auto& plan = *maybePlan;
    const int C = plan.chunkSize, O = plan.overlap, H = plan.hop, F = plan.fade, S = plan.numStems;
    const int L = plan.paddedLength, N = source.numFrames;
    const auto numChannels = (size_t) channels;

    std::vector<float> accumulator ((size_t) S * numChannels * (size_t) L, 0.0f);
    std::vector<float> windowSum ((size_t) L, 0.0f);
    const auto baseWindow = makeWindow (C, F);
    std::vector<float> chunkWindow ((size_t) C, 1.0f);
    std::vector<const float*> sourceStarts (numChannels, nullptr);
    bool silentChannel = false;
    for (size_t c = 0; c < numChannels; ++c)
    {
        // Model channels beyond the source's stay null and are fed silence; source channels beyond
        // the model's are ignored.
        if ((int) c < source.numChannels)
            sourceStarts[c] = source.samples.data() + c * (size_t) N;
        else
            silentChannel = true;
    }
    std::vector<float> input (numChannels * (size_t) C, 0.0f);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [start] {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    };
    const auto cancelRequested = [&] {
        return (cancel && cancel()) || (context != nullptr && context->abortRequested.load());
    };

    int chunksDone = 0;
    const auto cancelled = [&] {
        if (progress)
            progress ("Aborted", roundedPercent (chunksDone, plan.numChunks));
        Result result;
        result.cancelled = true;
        result.message = "Aborted";
        result.chunksProcessed = chunksDone;
        result.elapsedMs = elapsedMs();
        return result;
    };

    for (int pos = 0; pos < L; pos += H)
    {
        if (cancelRequested())
            return cancelled();

        // Valid frames in this chunk; only the last chunk can hold fewer than C.
        const int V = std::min (C, L - pos);
        const bool first = pos == 0;
        const bool reachesEnd = (int64_t) pos + C >= L;

        // The song's outer ends are not faded: nothing overlaps them.
        const float* window = baseWindow.data();
        // The first chunk keeps full weight over its leading F samples; otherwise a chunk reaching
        // the end keeps full weight from C-F to its last valid frame.
        if (first || reachesEnd)
        {
            std::copy_n (baseWindow.begin(), V, chunkWindow.begin());
            if (first)
                std::fill_n (chunkWindow.begin(), std::min ({ F, C, V }), 1.0f);
            else
                for (int i = C - std::min (F, C); i < V; ++i)
                    chunkWindow[(size_t) i] = 1.0f;
            window = chunkWindow.data();
        }

        const int remaining = L - pos;
        const bool partial = remaining < C;
        const bool longPartial = partial && remaining > C / 2 + 1;
        // The buffer is cleared only when part of it will not be overwritten: a short tail, or a
        // channel with no source.
        if ((partial && ! longPartial) || silentChannel)
            std::fill (input.begin(), input.end(), 0.0f);

        for (size_t c = 0; c < numChannels; ++c)
        {
            const float* x = sourceStarts[c];
            if (x == nullptr)
                continue;

            float* row = input.data() + c * (size_t) C;
            if (plan.padded)
            {
                // Padded position p maps to source frame p-O; only chunks touching the padding
                // take the per-sample path.
                if (pos >= O && pos + V <= N + O)
                {
                    std::copy_n (x + (pos - O), V, row);
                }
                else
                {
                    // Reflection about the edge samples, without repeating them.
                    for (int i = 0; i < V; ++i)
                    {
                        const int p = pos + i;
                        // With O = 3, padded positions 0, 1 and 2 read x[3], x[2] and x[1], and
                        // position N+O reads x[N-2]; the indices stay in range because padding
                        // requires N > 2O.
                        row[i] = p < O ? x[O - p] : (p < N + O ? x[p - O] : x[2 * N + O - 2 - p]);
                    }
                }
            }
            else
            {
                std::copy_n (x + pos, V, row);
            }

            // A tail longer than half a chunk is completed by mirroring its own last samples. E.g.
            // with C 1000 and 600 valid frames, positions 600..999 get row[598] down to row[199].
            // A shorter tail stays zero, and the half-chunk bound keeps V-2-k from going negative.
            if (longPartial)
                for (int k = 0; k < C - V; ++k)
                    row[V + k] = row[V - 2 - k];
        }

        const auto accumulate = [&] (const float* data, size_t count, const int64_t* shape, size_t rank) {
            // Checked again here so that a cancel during inference discards the chunk instead of
            // adding it.
            if (cancelRequested())
                return OnnxRuntimeResult::failure ("Aborted");
            if (auto checked = checkChunkOutput (plan, (int) numChannels, data, count, shape, rank); ! checked.ok)
                return checked;

            // Output row s·channels+c is stem s, channel c, added at the chunk's position and
            // weighted by the window.
            for (size_t row = 0; row < (size_t) S * numChannels; ++row)
            {
                const float* in = data + row * (size_t) C;
                float* out = accumulator.data() + row * (size_t) L + (size_t) pos;
                for (int i = 0; i < V; ++i)
                    out[i] += window[i] * in[i];
            }
            // The window weight is summed once per frame, not per row, since every row shares it.
            for (int i = 0; i < V; ++i)
                windowSum[(size_t) (pos + i)] += window[i];
            return OnnxRuntimeResult::success ("ONNX inference completed");
        };

        const auto step = engine.run (input, plan.inputShape, plan.outputShape, accumulate, context);
        // Counted even when the run fails, so a cancellation reports how far inference got.
        ++chunksDone;

        if (! step.ok)
        {
            // A run that failed because of cancellation, e.g. through the terminate flag, reports
            // Aborted rather than the engine's error.
            if (cancelRequested())
                return cancelled();
            return failed (step.message.toStdString());
        }

        if (cancelRequested())
            return cancelled();
        if (progress)
            progress ("Processing", roundedPercent (chunksDone, plan.numChunks));
    }

    // Drops the padding; when padded, frames = L - 2O = N.
    const int offset = plan.padded ? O : 0;
    const int frames = plan.padded ? L - 2 * O : L;
    std::vector<float> gain ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        gain[(size_t) i] = 1.0f / std::max (windowSum[(size_t) (offset + i)], 1e-8f);

    Result result;
    for (int s = 0; s < S; ++s)
    {
        auto stem = std::make_shared<std::vector<float>> (numChannels * (size_t) frames);
        for (size_t c = 0; c < numChannels; ++c)
        {
            const float* acc = accumulator.data() + ((size_t) s * numChannels + c) * (size_t) L + (size_t) offset;
            float* out = stem->data() + c * (size_t) frames;
            for (int i = 0; i < frames; ++i)
                out[i] = acc[i] * gain[(size_t) i];
        }
        // Stems are keyed by name, so a repeated name keeps only the later stem.
        result.stems[stemNames[s].toStdString()] = std::move (stem);
    }

    result.ok = true;
    result.message = "Separated " + std::to_string (S) + " stems";
    result.channels = channels;
    result.frames = frames;
    // Only a completed run reaches here, so every planned chunk was processed.
    result.chunksProcessed = plan.numChunks;
    result.elapsedMs = elapsedMs();
    return result;
}
