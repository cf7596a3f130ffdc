/*
 * Plays a shared buffer that may still be loading. The constructor settles the sample rate.
 * getNextAudioBlock reads from the atomic position through the buffer's readLoaded and then
 * advances that position. The length, channel and min/max queries pass through to the buffer and
 * answer zero or empty when there is none.
 */
#include "audio/ProgressableMemoryAudioSource.h"

// With a rate of 0 and a buffer, the buffer's rate is taken, for example 48000 for a 48000 Hz
// buffer; any other rate, or no buffer, keeps the rate given.
ProgressableMemoryAudioSource::ProgressableMemoryAudioSource (ReferenceCountedBuffer::Ptr sourceBuffer, double rate)
    : buffer (std::move (sourceBuffer)),
      sampleRate (rate == 0.0 && buffer != nullptr ? buffer->sampleRate : rate)
{
}

ProgressableMemoryAudioSource::~ProgressableMemoryAudioSource() = default;

//==============================================================================
void ProgressableMemoryAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.numSamples <= 0)
        return;

    if (buffer == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto position = readPosition.load();
    // count is at most info.numSamples and stops at the loading front, so a position at or past
    // the front reads silence and does not move.
    const auto count = buffer->readLoaded (info, position);

    // A seek from another thread since the load above stays; only an unchanged position advances.
    auto expected = position;
    readPosition.compare_exchange_strong (expected, position + count);
}

void ProgressableMemoryAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    // The int cast holds because the upper limit is the buffer's own int sample count.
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
