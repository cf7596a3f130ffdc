#include "audio/ProgressableMemoryAudioSource.h"

ProgressableMemoryAudioSource::ProgressableMemoryAudioSource (ReferenceCountedBuffer::Ptr sourceBuffer, double rate)
    : buffer (std::move (sourceBuffer)),
      sampleRate (rate == 0.0 && buffer != nullptr ? buffer->sampleRate : rate)
{
}

ProgressableMemoryAudioSource::~ProgressableMemoryAudioSource() = default;

//==============================================================================
void ProgressableMemoryAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    const auto start = info.startSample;
    const auto n = info.numSamples;
    const auto outChannels = out.getNumChannels();

    if (n <= 0)
        return;

    const auto chans = buffer != nullptr ? juce::jmin (outChannels, buffer->audio.getNumChannels()) : 0;
    const auto position = readPosition.load();
    const auto loaded = buffer != nullptr ? buffer->getNumSamplesLoaded() : 0;
    const auto count = juce::jlimit (0, n, loaded - position);

    // copyFrom writes silence when the buffer is flagged clear.
    for (int ch = 0; ch < chans && count > 0; ++ch)
        out.copyFrom (ch, start, buffer->audio, ch, position, count);

    // A seek from another thread since the load above stays; only an unchanged position advances.
    auto expected = position;
    readPosition.compare_exchange_strong (expected, position + count);

    if (count < n)
        for (int ch = 0; ch < chans; ++ch)
            out.clear (ch, start + count, n - count);

    for (int ch = chans; ch < outChannels; ++ch)
    {
        if (ch == 1)
            out.copyFrom (1, start, out, 0, start, n); // a mono buffer plays on both sides
        else
            out.clear (ch, start, n);
    }
}

void ProgressableMemoryAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    readPosition.store ((int) juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition));
}

juce::int64 ProgressableMemoryAudioSource::getTotalLength() const
{
    return buffer != nullptr ? buffer->audio.getNumSamples() : 0;
}

int ProgressableMemoryAudioSource::getNumChannels() const
{
    return buffer != nullptr ? buffer->audio.getNumChannels() : 0;
}

//==============================================================================
juce::Range<float> ProgressableMemoryAudioSource::getMinMax (int channel, int startSample, int numSamples) const
{
    return buffer != nullptr ? buffer->getLoadedMinMax (channel, startSample, numSamples) : juce::Range<float>();
}
