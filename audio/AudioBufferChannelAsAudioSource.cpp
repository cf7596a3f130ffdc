#include "audio/AudioBufferChannelAsAudioSource.h"

AudioBufferChannelAsAudioSource::AudioBufferChannelAsAudioSource (int channelToPlay, int second,
                                                                  ReferenceCountedBuffer::Ptr source)
    : channel (channelToPlay),
      secondChannel (second),
      buffer (std::move (source))
{
    jassert (buffer != nullptr);
}

AudioBufferChannelAsAudioSource::~AudioBufferChannelAsAudioSource() = default;

void AudioBufferChannelAsAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    const auto start = info.startSample;
    const auto n = info.numSamples;
    const auto outChannels = out.getNumChannels();

    if (n <= 0 || outChannels == 0)
        return;

    const auto available = buffer->getNumSamplesLoaded();
    if (available != buffer->audio.getNumSamples())
        incompleteReads.fetch_add (1, std::memory_order_relaxed);

    const int sources[] = { channel, secondChannel };
    const auto outs = secondChannel >= 0 ? 2 : 1;
    const auto filled = juce::jmin (outs, outChannels);
    const auto position = readPosition.load();
    const auto count = juce::jlimit (0, n, available - position);

    for (int i = 0; i < filled; ++i)
    {
        const auto from = sources[i];
        if (from >= 0 && from < buffer->audio.getNumChannels())
        {
            if (count > 0)
                out.copyFrom (i, start, buffer->audio, from, position, count); // silence when flagged clear
        }
        else
            out.clear (i, start, count);
    }

    // A seek from another thread since the load above wins over this block's advance.
    auto expected = position;
    readPosition.compare_exchange_strong (expected, position + count);

    if (count < n)
        for (int i = 0; i < filled; ++i)
            out.clear (i, start + count, n - count);

    for (int ch = filled; ch < outChannels; ++ch)
    {
        if (ch == 1)
            out.copyFrom (1, start, out, 0, start, n); // a single channel plays in both ears
        else
            out.clear (ch, start, n);
    }
}

void AudioBufferChannelAsAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    readPosition = (int) juce::jlimit ((juce::int64) 0, (juce::int64) buffer->audio.getNumSamples(), newPosition);
}

juce::Range<float> AudioBufferChannelAsAudioSource::getMinMax (int channelOffset, int startSample, int numSamples) const
{
    return buffer->getLoadedMinMax (channel + channelOffset, startSample, numSamples);
}
