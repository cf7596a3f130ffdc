#pragma once

#include "audio/AudioMinMaxSupplier.h"
#include "audio/ReferenceCountedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Plays one channel (or a pair) of a loaded buffer as a source of its own, e.g. one stem of a
    multitrack file inside the stem mixer.

    Threads: getNextAudioBlock and the read position may be used from the audio thread; they take no
    lock, allocate nothing and never log. Reading samples the buffer has not loaded yet is counted
    instead, for the message thread to report. The rest reads fields fixed at construction.
*/
class AudioBufferChannelAsAudioSource : public juce::PositionableAudioSource,
                                        public AudioMinMaxSupplier<float>
{
public:
    /** Plays the buffer's channel, and with a second channel (-1 for none) that one on output 1. */
    AudioBufferChannelAsAudioSource (int channel, int secondChannel, ReferenceCountedBuffer::Ptr buffer);
    ~AudioBufferChannelAsAudioSource() override;

    //==============================================================================
    void prepareToPlay (int, double) override { readPosition = 0; }
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Clamped to 0 ... the buffer's length. */
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override { return readPosition.load(); }
    juce::int64 getTotalLength() const override { return buffer->audio.getNumSamples(); }
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    //==============================================================================
    juce::int64 getNumSamples() const override { return getTotalLength(); }
    /** Channel 0 is the played channel; only loaded samples are read. */
    juce::Range<float> getMinMax (int channel, int startSample, int numSamples) const override;

    //==============================================================================
    int getChannel() const noexcept { return channel; }
    int getSecondChannel() const noexcept { return secondChannel; }
    const ReferenceCountedBuffer::Ptr& getBuffer() const noexcept { return buffer; }

    /** Blocks read while the buffer was not completely loaded since the last call; message thread. */
    int takeIncompleteReadCount() noexcept { return incompleteReads.exchange (0); }

private:
    const int channel;
    const int secondChannel;
    const ReferenceCountedBuffer::Ptr buffer;
    std::atomic<int> readPosition { 0 };
    std::atomic<int> incompleteReads { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioBufferChannelAsAudioSource)
};
