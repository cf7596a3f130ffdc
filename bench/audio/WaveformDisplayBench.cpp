#include "audio/ProgressableMemoryAudioSource.h"
#include "audio/WaveformDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Peaks of a 4-minute stereo song as the loader hands it over (blocks of a second), for the main
// display and the mixed-down overview; then drawing one 1001-pixel tile from the bins and, zoomed in,
// from the song in memory.
namespace
{
constexpr int songSeconds = 240;
constexpr int songSamples = songSeconds * 44100;

const juce::AudioBuffer<float>& song()
{
    static const auto audio = []
    {
        juce::AudioBuffer<float> buffer (2, songSamples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < songSamples; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.0313 * (ch + 1) * i) * (float) std::exp (-3.0 * std::fmod (i / 44100.0, 0.5)));
        return buffer;
    }();
    return audio;
}

void addInSeconds (WaveformDisplay& display)
{
    for (int start = 0; start < songSamples; start += 44100)
        display.addAudio (song(), start, juce::jmin (44100, songSamples - start));
}

void BM_SongPeaks (benchmark::State& state)
{
    song();
    for (auto _ : state)
    {
        WaveformDisplay display (1024, songSamples, 44100, 2, false);
        addInSeconds (display);
        benchmark::DoNotOptimize (display.getData().cells.data());
    }
    state.counters["song_seconds_per_second"] = benchmark::Counter ((double) songSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_OverviewPeaks (benchmark::State& state)
{
    song();
    for (auto _ : state)
    {
        WaveformDisplay display ((int) std::ceil (songSamples * 0.0005), songSamples, 44100, 2, true);
        addInSeconds (display);
        benchmark::DoNotOptimize (display.getData().cells.data());
    }
    state.counters["song_seconds_per_second"] = benchmark::Counter ((double) songSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

/** One tile of 1001 × 200 pixels, both channels; range(0) is the seconds the tile spans. */
void BM_TileRender (benchmark::State& state)
{
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("song", 44100.0, 2, songSamples);
    for (int ch = 0; ch < 2; ++ch)
        buffer->audio.copyFrom (ch, 0, song(), ch, 0, songSamples);
    buffer->numSamplesLoaded = songSamples;
    ProgressableMemoryAudioSource source (buffer, 0.0);

    WaveformDisplay display (1024, songSamples, 44100, 2, false);
    addInSeconds (display);
    display.setMinMaxSupplier (&source);

    juce::Image image (juce::Image::ARGB, 1001, 200, true);
    const auto span = (double) state.range (0);
    double start = 0.0;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::orange);
        display.drawChannels (g, image.getBounds(), start, start + span, 1.0f); // a new range each time: no reuse
        start = std::fmod (start + span, (double) songSeconds - span);
    }
}
} // namespace

BENCHMARK (BM_SongPeaks)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OverviewPeaks)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TileRender)->Arg (2)->Arg (240)->Unit (benchmark::kMicrosecond);
