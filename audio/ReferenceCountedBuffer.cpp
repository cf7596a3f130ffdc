#include "audio/ReferenceCountedBuffer.h"

ReferenceCountedBuffer::ReferenceCountedBuffer (const juce::String& bufferName, double rate, int numChannels, int numSamples)
    : name (bufferName),
      sampleRate (rate),
      audio (numChannels, numSamples)
{
}

juce::Range<float> ReferenceCountedBuffer::getLoadedMinMax (int channel, int startSample, int numSamples) const
{
    if (channel < 0 || channel >= audio.getNumChannels() || startSample < 0 || audio.hasBeenCleared())
        return {};

    // Samples beyond the loading front are not written yet (and may be being written right now).
    const auto end = juce::jmin ((juce::int64) startSample + numSamples, (juce::int64) getNumSamplesLoaded());
    const auto num = (int) (end - startSample);

    if (num < 1)
        return {};

    return juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (channel, startSample), num);
}
