/*
 * Plays one channel, or two, of a shared buffer that may still be loading, starting from an atomic
 * read position. For each block, readLoaded copies the loaded samples into the output. The
 * position then advances only if no seek changed it in the meantime.
 */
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
    // A zero-length block, or an output without channels, leaves the read position where it is.
    if (info.numSamples <= 0 || info.buffer->getNumChannels() == 0)
        return;

    // The block still plays; it is only counted here, and the message thread reports the count
    // later.
    if (buffer->getNumSamplesLoaded() != buffer->audio.getNumSamples())
        incompleteReads.fetch_add (1, std::memory_order_relaxed);

    const int sources[] = { channel, secondChannel };
    const auto position = readPosition.load();
    // With secondChannel at -1 the span holds only the first entry.
    const auto count = buffer->readLoaded (info, position, std::span (sources, secondChannel >= 0 ? 2 : 1));

    // A seek from another thread since the load above wins over this block's advance.
    auto expected = position;
    // If setNextReadPosition stored a value in between, the exchange fails and the seek stands.
    // For example, at position 1000 with a 512-sample block and a seek to 0 meanwhile, the
    // position stays 0 and does not become 1512.
    readPosition.compare_exchange_strong (expected, position + count);
}

void AudioBufferChannelAsAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    readPosition = (int) juce::jlimit ((juce::int64) 0, (juce::int64) buffer->audio.getNumSamples(), newPosition);
}

juce::Range<float> AudioBufferChannelAsAudioSource::getMinMax (int channelOffset, int startSample, int numSamples) const
{
    return buffer->getLoadedMinMax (channel + channelOffset, startSample, numSamples);
}
