#pragma once

#include <juce_core/juce_core.h>

/** Length and peak ranges of a source's samples, for waveform displays.

    Code holding a juce::PositionableAudioSource finds the supplier by dynamic_cast.
*/
template <typename SampleType>
class AudioMinMaxSupplier
{
public:
    virtual ~AudioMinMaxSupplier() = default;

    /** Samples per channel the supplier covers. */
    virtual juce::int64 getNumSamples() const = 0;

    /** The smallest and largest sample of a stretch of one channel; (0, 0) when there is nothing to read. */
    virtual juce::Range<SampleType> getMinMax (int channel, int startSample, int numSamples) const = 0;
};
