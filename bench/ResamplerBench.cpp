/*
 * Times the speex resampler converting one minute of a mono sine wave from 44,100 to 11,025 Hz. It
 * runs at two quality settings and builds a fresh resampler in every iteration.
 */
#include <benchmark/benchmark.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <vector>

// Baseline for the analysis copy: one minute of mono audio from 44.1 kHz to 11,025 Hz.
static void BM_SpeexResample44100To11025 (benchmark::State& state)
{
    std::vector<float> input (44100 * 60);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.05f * (float) i);
    // A 4:1 ratio gives about a quarter of the input, and the 1024 extra samples leave spare room
    // in the output.
    std::vector<float> output (input.size() / 4 + 1024);

    for (auto _ : state)
    {
        int error = 0;
        // The benchmark argument (4 or 8) is the speex quality. Init and destroy sit inside the
        // loop, so their cost is timed too.
        auto* resampler = speex_resampler_init (1, 44100, 11025, (int) state.range (0), &error);
        spx_uint32_t inLength = (spx_uint32_t) input.size(), outLength = (spx_uint32_t) output.size();
        speex_resampler_process_float (resampler, 0, input.data(), &inLength, output.data(), &outLength);
        speex_resampler_destroy (resampler);
        benchmark::DoNotOptimize (output.data());
    }
    // Items are counted as input samples: 2,646,000 per iteration.
    state.SetItemsProcessed (state.iterations() * (int64_t) input.size());
}
BENCHMARK (BM_SpeexResample44100To11025)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond);
