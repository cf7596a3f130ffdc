/*
 * Builds a normalised mono double-precision copy of a song at the class's fixed analysis rate.
 * DownmixSource averages the song's first two channels. A SpeexResamplingSource converts the rate
 * only when it differs. Blocks are then copied into a zero-filled vector with extraValues trailing
 * zeros, and the whole vector is scaled so its peak reaches peakLevel.
 */
#include "audio/MonoAnalysisCopy.h"

#include "audio/SpeexResamplingSource.h"

#include <cmath>

namespace
{
/** Delivers the mean of a source's first two channels on channel 0. */
class DownmixSource : public juce::AudioSource
{
public:
    explicit DownmixSource (juce::AudioSource& s) : song (s) {}

    void prepareToPlay (int samplesPerBlockExpected, double rate) override
    {
        // Sized at least blockSize, so the song is always prepared for the chunks requested below.
        stereo.setSize (2, juce::jmax (samplesPerBlockExpected, MonoAnalysisCopy::blockSize));
        song.prepareToPlay (stereo.getNumSamples(), rate);
    }

    void releaseResources() override { song.releaseResources(); }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Chunks never exceed the stereo buffer, so a request of any length works.
        for (int done = 0; done < info.numSamples;)
        {
            const auto n = juce::jmin (info.numSamples - done, stereo.getNumSamples());
            song.getNextAudioBlock (juce::AudioSourceChannelInfo (&stereo, 0, n));

            // Sources duplicate a mono song onto both channels, so the mean leaves it unchanged.
            auto* out = info.buffer->getWritePointer (0, info.startSample + done);
            juce::FloatVectorOperations::copy (out, stereo.getReadPointer (0), n);
            juce::FloatVectorOperations::add (out, stereo.getReadPointer (1), n);
            juce::FloatVectorOperations::multiply (out, 0.5f, n);
            done += n;
        }

        // Only channel 0 carries the downmix, and the other channels are zeroed.
        for (int ch = 1; ch < info.buffer->getNumChannels(); ++ch)
            info.buffer->clear (ch, info.startSample, info.numSamples);
    }

private:
    juce::AudioSource& song;
    juce::AudioBuffer<float> stereo;
};
} // namespace

juce::int64 MonoAnalysisCopy::lengthFor (juce::int64 numSamples, double songSampleRate) noexcept
{
    if (songSampleRate <= 0.0 || numSamples <= 0)
        return 0;

    // Rounded to the nearest sample. Equal rates keep the length, and a song rate twice the
    // analysis rate halves it.
    return (juce::int64) std::llround ((double) numSamples * sampleRate / songSampleRate);
}

std::shared_ptr<std::vector<double>> MonoAnalysisCopy::make (juce::AudioSource& song, juce::int64 numSamples,
                                                             double songSampleRate)
{
    const auto outLength = lengthFor (numSamples, songSampleRate);
    // Zero-filled, so the extraValues trailing entries stay 0.
    auto copy = std::make_shared<std::vector<double>> ((size_t) (outLength + extraValues), 0.0);

    // An empty song or a non-positive rate yields only zeros.
    if (outLength == 0)
        return copy;

    DownmixSource mono (song);
    std::unique_ptr<SpeexResamplingSource> resampler;
    juce::AudioSource* reader = &mono;

    // The song rate is truncated to an integer before comparison, so the resampler runs only when
    // the integer rates differ.
    const auto rate = (int) songSampleRate;
    if (rate != sampleRate)
    {
        resampler = std::make_unique<SpeexResamplingSource> (&mono, false, 1, (double) rate, (double) sampleRate);
        reader = resampler.get();
    }

    // blockSize song samples expressed at the output rate, at least 1. jmax(1, rate) keeps a zero
    // rate from dividing by zero.
    const auto outBlock = juce::jmax (1, (int) ((juce::int64) blockSize * sampleRate / juce::jmax (1, rate)));
    reader->prepareToPlay (outBlock, sampleRate);

    juce::AudioBuffer<float> block (1, outBlock);
    auto* values = copy->data();

    for (juce::int64 position = 0; position < outLength;)
    {
        const auto n = (int) juce::jmin<juce::int64> (outBlock, outLength - position);
        reader->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));

        const auto* samples = block.getReadPointer (0);
        for (int i = 0; i < n; ++i)
            values[position + i] = (double) samples[i];

        position += n;
    }

    reader->releaseResources();
    // The trailing zeros do not change the peak.
    normalise (*copy);
    return copy;
}

void MonoAnalysisCopy::normalise (std::vector<double>& values) noexcept
{
    // An all-zero or non-finite peak leaves the values untouched. For example, a peak of 0.5
    // scales everything by peakLevel / 0.5.
    double peak = 0.0;
    for (auto v : values)
        peak = std::max (peak, std::abs (v));

    if (! (peak > 0.0) || ! std::isfinite (peak))
        return;

    const auto scale = peakLevel / peak;
    for (auto& v : values)
        v *= scale;
}
