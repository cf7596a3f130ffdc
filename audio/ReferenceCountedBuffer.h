#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <span>
#include <vector>

/** A whole audio file in memory, shared between the job that fills it, the load reports and the sources
    that play it while it fills.

    Only the filling thread writes the samples and numSamplesLoaded: it writes a block's samples first and
    then publishes the new count. Readers on other threads touch only samples below the count they read.
*/
class ReferenceCountedBuffer : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ReferenceCountedBuffer>;

    /** Allocates the samples once, uncleared; throws std::bad_alloc when the memory is not there. */
    ReferenceCountedBuffer (const juce::String& name, double sampleRate, int numChannels, int numSamples);

    /** The leading samples per channel that are final. */
    int getNumSamplesLoaded() const noexcept { return numSamplesLoaded.load(); }

    /** Wraps planar stereo samples (all left, then all right) without copying them: the buffer keeps
        a share of the vector, and is complete from the start. */
    ReferenceCountedBuffer (const juce::String& name, double sampleRate, std::shared_ptr<std::vector<float>> planarStereo);

    /** Fills a block with the loaded samples from `position` on, output channel i from channel i, and
        silence past the loading front. Where only one output is filled, output 1 repeats it, so that a single
        channel plays on both sides; any further outputs are silent. Returns how many samples it read.
        Takes no lock and allocates nothing. */
    int readLoaded (const juce::AudioSourceChannelInfo& info, int position) const;

    /** The same with output channel i from channel sourceChannels[i] (silence for a channel the buffer lacks). */
    int readLoaded (const juce::AudioSourceChannelInfo& info, int position, std::span<const int> sourceChannels) const;

    /** The lowest and highest sample of a stretch of one channel, trimmed to the loaded samples; an
        empty range for a channel it lacks, a cleared buffer or a stretch with nothing loaded.
        Takes no lock and allocates nothing. */
    juce::Range<float> getLoadedMinMax (int channel, int startSample, int numSamples) const;

    const juce::String name;
    const double sampleRate;
    std::atomic<int> numSamplesLoaded { 0 };
    juce::AudioBuffer<float> audio;
    /** The samples the audio refers to when they live outside it; empty otherwise. */
    const std::shared_ptr<std::vector<float>> externalSamples;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceCountedBuffer)
};
