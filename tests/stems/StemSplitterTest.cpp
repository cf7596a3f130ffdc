/*
 * Drives StemSplitter against small ONNX test models whose outputs are known functions of their
 * input, so each stem can be checked sample by sample. Each test loads a model into an
 * OnnxRuntimeEngine, sets the splitter's overlap and stem names, and may ask planFor for the chunk
 * layout. It then calls separateSourceToResult and checks the result, the progress callbacks or
 * both. The three models apply a fixed per-stem gain, add an index ramp, or output a chunk mean,
 * which exposes stem routing, overlap weighting and how the last chunk is filled. Other tests feed
 * bad input, a bad output shape or a cancel request and check the reported message.
 */
#include "stems/StemSplitter.h"

#include "stems/OnnxRuntimeRunContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Initializes the engine and loads a model from the test data folder's onnx directory; failures
// use EXPECT, so the test carries on and then fails on the unloaded engine.
void load (OnnxRuntimeEngine& engine, const char* name)
{
    EXPECT_TRUE (engine.initialize ("Corvane").ok);
    const auto loaded = engine.loadModel (testsupport::testDataFile (juce::String ("onnx/") + name).getFullPathName());
    EXPECT_TRUE (loaded.ok) << loaded.message;
}

/** Planar stereo: a sine on the left, a slower one in opposite phase on the right. */
std::vector<float> stereoSignal (int frames)
{
    // Planar layout: all left-channel frames first, then all right-channel frames, so frame i of
    // channel c sits at c * frames + i, the indexing every test below relies on.
    std::vector<float> samples (2 * (size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        samples[(size_t) i] = 0.5f * std::sin (0.01f * (float) i);
        samples[(size_t) (frames + i)] = -0.25f * std::sin (0.003f * (float) i);
    }
    return samples;
}

// Records each progress callback as a (stage, percent) pair; the callback captures this, so the
// Progress object must outlive the separation call that uses it.
struct Progress
{
    std::vector<std::pair<std::string, int>> calls;
    StemSplitter::ProgressCallback callback() { return [this] (const std::string& s, int p) { calls.emplace_back (s, p); }; }
};
} // namespace

TEST (StemSplitter, SeparatesAMinuteChunkByChunkIntoPlanarStems)
{
    OnnxRuntimeEngine engine;
    load (engine, "gain_stems.onnx");
    StemSplitter splitter;
    splitter.overlapSeconds = 0.1;
    splitter.stemNames = { "bass", "drums", "other" };

    // One minute at 44100 Hz (60 * 44100).
    const int frames = 2646000;
    const auto samples = stereoSignal (frames);

    // Worked plan: a 0.1 s overlap is 4410 frames and the hop is 352800 - 4410 = 348390. The song
    // is padded by one overlap at each end to 2646000 + 2 * 4410 = 2654820. Eight chunks are
    // needed because seven reach only 352800 + 6 * 348390 = 2443140.
    const auto plan = splitter.planFor (engine.getModelInfo(), frames);
    ASSERT_TRUE (plan.has_value());
    EXPECT_EQ (plan->chunkSize, 352800); // the model leaves its length free
    EXPECT_EQ (plan->overlap, 4410);
    EXPECT_EQ (plan->hop, 348390);
    EXPECT_EQ (plan->fade, 4410);
    EXPECT_TRUE (plan->padded);
    EXPECT_EQ (plan->paddedLength, 2654820);
    EXPECT_EQ (plan->numChunks, 8);

    Progress progress;
    // Planar stereo input with its frame count and rate, the progress recorder, no cancel
    // predicate and no run context.
    const auto result = splitter.separateSourceToResult (engine, { samples, 2, frames, 44100.0 }, progress.callback(), {}, nullptr);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.message, "Separated 3 stems");
    EXPECT_EQ (result.channels, 2);
    EXPECT_EQ (result.frames, frames);
    EXPECT_EQ (result.chunksProcessed, 8);
    // Two tensors over eight chunks means the engine does not create new tensors for each chunk.
    EXPECT_EQ (engine.getTensorsCreated(), 2);

    // One progress call per chunk; the first is 1 of 8 = 12.5 percent, reported as 13.
    ASSERT_EQ (progress.calls.size(), 8u);
    EXPECT_EQ (progress.calls.front(), std::make_pair (std::string ("Processing"), 13));
    EXPECT_EQ (progress.calls.back(), std::make_pair (std::string ("Processing"), 100));

    // The gain model scales the mix by a fixed factor per stem. Each stem must therefore equal
    // gain times input within 1e-5 everywhere, including the crossfaded overlaps and the song's
    // ends.
    const std::pair<const char*, float> gains[] = { { "bass", 0.5f }, { "drums", -1.0f }, { "other", 2.0f } };
    for (const auto& [name, gain] : gains)
    {
        ASSERT_EQ (result.stems.count (name), 1u) << name;
        const auto& stem = *result.stems.at (name);
        ASSERT_EQ (stem.size(), samples.size());
        float worst = 0.0f;
        for (size_t i = 0; i < stem.size(); ++i)
            worst = std::max (worst, std::abs (stem[i] - gain * samples[i]));
        EXPECT_LT (worst, 1e-5f) << name;
    }
}

TEST (StemSplitter, WeightsOverlappingChunksByTheirWindows)
{
    // The ramp model adds i / (C - 1) at chunk index i, so every position's output is the
    // window-weighted mean of the ramps of the chunks that cover it.
    OnnxRuntimeEngine engine;
    load (engine, "ramp_stems.onnx");
    StemSplitter splitter;
    splitter.stemNames = { "all" };

    // First case: a 0.5 s overlap (22050 frames) on 5 s plus 123 frames, which is padded. Second
    // case: a 0.9 s overlap (39690 frames) on 79000 frames, which is not.
    struct Case { double overlapSeconds; int frames; bool padded; };
    for (const auto& c : { Case { 0.5, 5 * 44100 + 123, true },
                           Case { 0.9, 79000, false } }) // too short to extend; a long last chunk
    {
        splitter.overlapSeconds = c.overlapSeconds;
        const auto samples = stereoSignal (c.frames);
        const auto plan = splitter.planFor (engine.getModelInfo(), c.frames);
        ASSERT_TRUE (plan.has_value());
        ASSERT_EQ (plan->padded, c.padded);
        const int C = plan->chunkSize, O = plan->overlap, H = plan->hop, F = plan->fade, L = plan->paddedLength;
        // The chunk size comes from the model, and the fade stays at 4410 frames for both
        // overlaps, so fade length and overlap are separate values.
        ASSERT_EQ (C, 44100);
        ASSERT_EQ (F, 4410);

        const auto result = splitter.separateSourceToResult (engine, { samples, 2, c.frames, 44100.0 }, {}, {}, nullptr);
        ASSERT_TRUE (result.ok) << result.message;
        const auto& out = *result.stems.at ("all");

        // The window of a chunk at index i: linear ramps of F samples, none at the song's outer ends.
        const auto weight = [&] (int chunkStart, int i) {
            // A chunk is last once it reaches the padded end; a chunk that is both first and last
            // gets no fade-in but still fades out at its end.
            const bool first = chunkStart == 0, last = chunkStart + C >= L;
            // ramp(0) is 0 and ramp(F - 1) is 1; with F = 4410, the sample 2205 in from an edge
            // weighs 2205 / 4409, about 0.5.
            const auto ramp = [&] (int k) { return k < F ? (double) k / (F - 1) : 1.0; };
            const double in = first ? 1.0 : ramp (i);
            const double outRamp = (last && ! first) ? 1.0 : ramp (C - 1 - i);
            return std::min (in, outRamp);
        };

        double worst = 0.0;
        for (int channel = 0; channel < 2; ++channel)
        {
            // Checks every 7th frame, then every frame of the last 50, so the song's end under the
            // last chunk's window is fully covered.
            for (int q = 0; q < c.frames; q += (q < c.frames - 50 ? 7 : 1))
            {
                // Output frame q maps to padded position p, shifted by one overlap when the song
                // was padded.
                const int p = q + (c.padded ? O : 0);
                double sum = 0.0, weights = 0.0;
                // Steps through every chunk start by hop, skips chunks that do not contain p, and
                // sums each chunk's ramp value i / (C - 1) weighted by its window.
                for (int start = 0; start < L; start += H)
                {
                    const int i = p - start;
                    if (i < 0 || i >= C)
                        continue;
                    const double w = weight (start, i);
                    sum += w * (i / (double) (C - 1));
                    weights += w;
                }
                // The ramp model adds its ramp to the input, so the expected output is the input
                // plus the weighted mean; the 1e-8 floor avoids dividing by zero where every
                // window is zero.
                const double expected = samples[(size_t) (channel * c.frames + q)] + sum / std::max (weights, 1e-8);
                worst = std::max (worst, std::abs (expected - out[(size_t) (channel * c.frames + q)]));
            }
        }
        EXPECT_LT (worst, 1e-5) << c.overlapSeconds;
    }

    // Shorter than twice the overlap, so not extended: the first chunk's start is the song's and
    // must not fade in.
    splitter.overlapSeconds = 0.5;
    const int shortFrames = 30000;
    const std::vector<float> ones (2 * (size_t) shortFrames, 1.0f);
    const auto shortResult = splitter.separateSourceToResult (engine, { ones, 2, shortFrames, 44100.0 }, {}, {}, nullptr);
    ASSERT_TRUE (shortResult.ok) << shortResult.message;
    // With all-ones input and a ramp of 0 at chunk index 0, the output is exactly 1.0. This is
    // checked on the left channel's first frame and, at index shortFrames, on the right channel's.
    EXPECT_NEAR ((*shortResult.stems.at ("all"))[0], 1.0f, 1e-6f);
    EXPECT_NEAR ((*shortResult.stems.at ("all"))[shortFrames], 1.0f, 1e-6f);
}

TEST (StemSplitter, FillsAShortLastChunkWithSilenceAndALongOneByMirroring)
{
    // Without overlap every chunk stands alone; the mean model shows what filled the last one.
    OnnxRuntimeEngine engine;
    load (engine, "mean_stems.onnx");
    StemSplitter splitter;
    splitter.overlapSeconds = 0.0;
    splitter.stemNames = { "all" };
    const int C = 44100;

    // Two leftover counts one frame apart around half a chunk: 22051 leftover frames are filled
    // with silence, 22052 by mirroring.
    for (const auto& [remaining, mirrored] : { std::pair { C / 2 + 1, false }, std::pair { C / 2 + 2, true } })
    {
        const int frames = C + remaining;
        const std::vector<float> ones (2 * (size_t) frames, 1.0f);
        const auto result = splitter.separateSourceToResult (engine, { ones, 2, frames, 44100.0 }, {}, {}, nullptr);
        ASSERT_TRUE (result.ok) << result.message;
        // With no overlap, 44100 frames plus the remainder take exactly two chunks.
        EXPECT_EQ (result.chunksProcessed, 2);

        const auto& out = *result.stems.at ("all");
        EXPECT_NEAR (out[0], 1.0f, 1e-6f);
        // With all-ones input the mean model outputs the chunk's mean. A silence-filled last chunk
        // holding 22051 ones gives 22051 / 44100, about 0.5; a mirrored one gives 1.
        const float expectedLast = mirrored ? 1.0f : (float) remaining / (float) C;
        EXPECT_NEAR (out[(size_t) frames - 1], expectedLast, 1e-5f) << remaining;
        // Last frame of the right channel in planar layout.
        EXPECT_NEAR (out[2 * (size_t) frames - 1], expectedLast, 1e-5f) << remaining;
    }
}

TEST (StemSplitter, RefusesWhatItCannotSeparate)
{
    // 100 samples hold 50 stereo frames; claiming 51 frames needs 102 samples and trips the size
    // check.
    const std::vector<float> samples (100, 0.0f);
    OnnxRuntimeEngine unloaded;
    StemSplitter splitter;
    EXPECT_EQ (splitter.separateSourceToResult (unloaded, { samples, 2, 50, 44100.0 }, {}, {}, nullptr).message,
               "ONNX model is not loaded");

    OnnxRuntimeEngine engine;
    load (engine, "gain_stems.onnx");
    splitter.stemNames = { "bass", "drums", "other" };
    struct Case { int frames; double rate; const char* message; };
    for (const auto& c : { Case { 50, 48000.0, "Expected 44100 Hz audio, got 48000 Hz" },
                           Case { 51, 44100.0, "Audio sample vector is smaller than the supplied channel/sample dimensions" } })
    {
        const auto result = splitter.separateSourceToResult (engine, { samples, 2, c.frames, c.rate }, {}, {}, nullptr);
        EXPECT_FALSE (result.ok);
        EXPECT_FALSE (result.cancelled);
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.frames, 0);
        EXPECT_TRUE (result.stems.empty());
    }

    // With no stem names the configuration is refused even though the engine and audio are valid.
    splitter.stemNames.clear();
    EXPECT_EQ (splitter.separateSourceToResult (engine, { samples, 2, 50, 44100.0 }, {}, {}, nullptr).message,
               "Invalid stem splitter chunk configuration");
}

TEST (StemSplitter, ChecksEachChunksOutputAgainstThePlan)
{
    StemSplitter splitter;
    splitter.stemNames = { "bass", "drums", "other" };
    // A hand-built model description whose last input dimension is free, so planFor picks its own
    // chunk of 352800 frames even for a 1000-frame song.
    OnnxRuntimeEngine::ModelInfo model;
    model.inputs.push_back ({ "mix", "[1, 2, ?]", { 1, 2, -1 } });
    const auto plan = *splitter.planFor (model, 1000);
    // The buffer matches the planned output exactly, so only the shape or count argument can make
    // each case fail.
    const std::vector<float> data ((size_t) plan.outputElementsPerChunk);

    const int64_t fourStems[] = { 1, 4, 2, 352800 };
    const int64_t planned[] = { 1, 3, 2, 352800 };
    struct Case { const int64_t* shape; size_t rank; size_t count; const char* message; };
    // Cases: four stems where three are planned, rank 3, a null shape pointer, and an element
    // count of 17 that does not match.
    for (const auto& c : { Case { fourStems, 4, data.size(), "Unexpected ONNX output shape: [1, 4, 2, 352800]" },
                           Case { planned, 3, data.size(), "Expected ONNX output rank 4, got rank 3" },
                           Case { nullptr, 4, data.size(), "ONNX output shape is empty" },
                           Case { planned, 4, 17, "ONNX output tensor element count does not match the expected stem output" } })
        EXPECT_EQ (StemSplitter::checkChunkOutput (plan, 2, data.data(), c.count, c.shape, c.rank).message, c.message);
}

TEST (StemSplitter, StopsWhenCancelledBeforeOrBetweenChunks)
{
    OnnxRuntimeEngine engine;
    load (engine, "gain_stems.onnx");
    StemSplitter splitter;
    splitter.overlapSeconds = 0.1;
    splitter.stemNames = { "bass", "drums", "other" };
    // 30 s pads to 1323000 + 8820 = 1331820 frames. With a hop of 348390 that takes four chunks,
    // so each chunk is 25 percent of progress.
    const int frames = 44100 * 30;
    const auto samples = stereoSignal (frames);

    Progress before;
    // A cancel predicate that is always true stops before the first chunk runs.
    const auto stopped = splitter.separateSourceToResult (engine, { samples, 2, frames, 44100.0 }, before.callback(),
                                                          [] { return true; }, nullptr);
    EXPECT_FALSE (stopped.ok);
    EXPECT_TRUE (stopped.cancelled);
    EXPECT_EQ (stopped.message, "Aborted");
    EXPECT_EQ (stopped.chunksProcessed, 0);
    EXPECT_EQ (before.calls, (std::vector<std::pair<std::string, int>> { { "Aborted", 0 } }));

    OnnxRuntimeRunContext context;
    Progress between;
    // Sets the run context's abort flag inside the second progress call, that is after the second
    // chunk, so exactly two chunks complete.
    const auto abortAfterTwo = [&] (const std::string& stage, int percent) {
        between.calls.emplace_back (stage, percent);
        if (between.calls.size() == 2)
            context.abortRequested = true;
    };
    const auto aborted = splitter.separateSourceToResult (engine, { samples, 2, frames, 44100.0 }, abortAfterTwo, {}, &context);
    EXPECT_TRUE (aborted.cancelled);
    EXPECT_EQ (aborted.chunksProcessed, 2);
    EXPECT_EQ (between.calls.back().first, "Aborted");

    // Cancelled while the first chunk runs: that chunk is counted but reports no progress.
    int asked = 0;
    Progress during;
    const auto duringFirst = splitter.separateSourceToResult (engine, { samples, 2, frames, 44100.0 }, during.callback(),
                                                              [&] { return ++asked >= 3; }, nullptr);
    EXPECT_TRUE (duringFirst.cancelled);
    EXPECT_EQ (duringFirst.chunksProcessed, 1);
    // 25 percent is one of the four chunks, reported only with the Aborted stage.
    EXPECT_EQ (during.calls, (std::vector<std::pair<std::string, int>> { { "Aborted", 25 } }));
}
