#pragma once

#include "audio/AudioMinMaxSupplier.h"
#include "audio/ProgressableAudioSource.h"
#include "audio/ReferenceCountedBuffer.h"

#include <atomic>

/** Plays a whole song (or one stem) from a shared buffer in memory, also while a loading job is still
    filling it: playback runs up to the loading front and is silent beyond it.

    Threads: getNextAudioBlock, the read position and getTotalLength may be used from the audio thread;
    they take no lock and allocate nothing. The read position is an atomic value, so a seek from
    another thread needs no lock either: a seek that lands while a block is being read wins over that
    block's advance. Everything else reads fields fixed at construction.
*/
class ProgressableMemoryAudioSource : public ProgressableAudioSource,
                                      public AudioMinMaxSupplier<float>
{
public:
    /** Plays the buffer; a sample rate of exactly 0 means the buffer's own rate. */
    ProgressableMemoryAudioSource (ReferenceCountedBuffer::Ptr buffer, double sampleRate);
    ~ProgressableMemoryAudioSource() override;

    //==============================================================================
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Clamped to 0 ... the buffer's length. */
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override { return readPosition.load(); }
    /** The allocated length, not the part loaded so far. */
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    //==============================================================================
    juce::int64 getFullLength() const override { return getTotalLength(); }
    double getSampleRate() const override { return sampleRate; }
    int getNumChannels() const override;

    //==============================================================================
    juce::int64 getNumSamples() const override { return getFullLength(); }
    /** Reads only the part loaded so far; a stretch running past it is trimmed. */
    juce::Range<float> getMinMax (int channel, int startSample, int numSamples) const override;

    const ReferenceCountedBuffer::Ptr& getBuffer() const noexcept { return buffer; }

private:
    const ReferenceCountedBuffer::Ptr buffer;
    std::atomic<int> readPosition { 0 };
    const double sampleRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressableMemoryAudioSource)
};
