/*
 * Times making the mono analysis copy of a four-minute 44.1 kHz song in two ways. One reads a
 * stereo buffer in memory. The other goes through a mixer of six tracks built from the channels of
 * one six-channel buffer. Both report song seconds processed per second.
 */
#include "audio/AudioBufferChannelAsAudioSource.h"
#include "audio/MonoAnalysisCopy.h"
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The mono 11,025 Hz copy of a 4-minute song, from the song in memory and from a six-stem mix.
namespace
{
constexpr int songSamples = 240 * 44100;

ReferenceCountedBuffer::Ptr song (int channels)
{
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("allAudio", 44100.0, channels, songSamples);
    // Channel ch gets a sine stepping 0.0627 × (ch + 1) radians per sample, so every channel
    // differs.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer->audio.getWritePointer (ch);
        for (int i = 0; i < songSamples; ++i)
            samples[i] = 0.3f * (float) std::sin (0.0627 * (ch + 1) * i);
    }
    // Marked as fully loaded, so the sources see the whole song as available.
    buffer->numSamplesLoaded = songSamples;
    return buffer;
}

void BM_MonoCopyOfStereoSong (benchmark::State& state)
{
    const auto buffer = song (2);
    for (auto _ : state)
    {
        ProgressableMemoryAudioSource source (buffer, 0.0);
        benchmark::DoNotOptimize (MonoAnalysisCopy::make (source, songSamples, 44100.0));
    }
    // A rate counter: 240 song seconds per iteration divided by elapsed time, so 10 iterations in
    // 2 s gives 1,200.
    state.counters["song_seconds_per_second"] = benchmark::Counter (240.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MonoCopyOfSixStems (benchmark::State& state)
{
    const auto buffer = song (6);
    for (auto _ : state)
    {
        std::vector<MultiMixer::TrackSource> tracks;
        for (int ch = 0; ch < 6; ++ch)
            tracks.push_back (std::make_shared<AudioBufferChannelAsAudioSource> (ch, -1, buffer));
        MultiMixer mixer (44100.0);
        mixer.setTracks (tracks, std::vector<int> (6, 1));
        benchmark::DoNotOptimize (MonoAnalysisCopy::make (mixer, songSamples, 44100.0));
    }
    state.counters["song_seconds_per_second"] = benchmark::Counter (240.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_MonoCopyOfStereoSong)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MonoCopyOfSixStems)->Unit (benchmark::kMillisecond);
