#include "audio/ReferenceCountedBuffer.h"

ReferenceCountedBuffer::ReferenceCountedBuffer (const juce::String& bufferName, double rate, int numChannels, int numSamples)
    : name (bufferName),
      sampleRate (rate),
      audio (numChannels, numSamples)
{
}
