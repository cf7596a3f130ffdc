/*
 * Holds a song's samples while they load and reads them out. One constructor allocates room to be
 * filled; the other wraps a shared planar stereo vector that is complete at once. Both readLoaded
 * forms share one template that copies up to the loading front, and getLoadedMinMax scans only
 * loaded samples.
 */
#include "audio/ReferenceCountedBuffer.h"

namespace
{
template <typename SourceChannelOf>
int readLoadedSamples (const juce::AudioBuffer<float>& audio, int numLoaded, const juce::AudioSourceChannelInfo& info,
                       int position, int numMapped, SourceChannelOf sourceChannelOf)
{
    auto& out = *info.buffer;
    const auto start = info.startSample;
    const auto n = info.numSamples;
    const auto outChannels = out.getNumChannels();
    const auto filled = juce::jmin (numMapped, outChannels);
    // The samples readable from position: with 1000 loaded, position 900 and a block of 256 this
    // gives 100, and the remaining 156 are cleared below; a position past the front gives 0.
    const auto count = juce::jlimit (0, juce::jmax (0, n), numLoaded - position);

    for (int i = 0; i < filled; ++i)
    {
        const auto from = sourceChannelOf (i);

        // A mapped channel the buffer lacks, negative or too high, gives silence for the loaded
        // part; the tail past count is cleared either way.
        if (from >= 0 && from < audio.getNumChannels())
        {
            if (count > 0)
                out.copyFrom (i, start, audio, from, position, count); // silence when flagged clear
        }
        else
        {
            out.clear (i, start, count);
        }

        if (count < n)
            out.clear (i, start + count, n - count);
    }

    for (int ch = filled; ch < outChannels; ++ch)
    {
        // Output 1 copies output 0 when only output 0 was filled, so mono plays on both sides;
        // with nothing filled, output 0 was cleared first, so the copy is silence too.
        if (ch == 1)
            out.copyFrom (1, start, out, 0, start, n);
        else
            out.clear (ch, start, n);
    }

    return count;
}
} // namespace

ReferenceCountedBuffer::ReferenceCountedBuffer (const juce::String& bufferName, double rate, int numChannels, int numSamples)
    : name (bufferName),
      sampleRate (rate),
      audio (numChannels, numSamples)
{
}

namespace
{
int framesOf (const std::shared_ptr<std::vector<float>>& planar)
{
    // Frames per channel are half the vector's size, so an odd size drops its last value; no
    // vector gives 0.
    return planar != nullptr ? (int) (planar->size() / 2) : 0;
}
} // namespace

ReferenceCountedBuffer::ReferenceCountedBuffer (const juce::String& bufferName, double rate,
                                                std::shared_ptr<std::vector<float>> planarStereo)
    : name (bufferName),
      sampleRate (rate),
      externalSamples (std::move (planarStereo))
{
    const auto frames = framesOf (externalSamples);
    float* channels[] = { nullptr, nullptr };
    // An empty vector leaves the audio with no channels, so reads give silence and getLoadedMinMax
    // gives an empty range.
    if (frames > 0)
    {
        channels[0] = externalSamples->data();
        channels[1] = externalSamples->data() + frames;
        audio.setDataToReferTo (channels, 2, frames);
    }
    // Wrapped samples are all final, so the loading front sits at the end at once.
    numSamplesLoaded = frames;
}

int ReferenceCountedBuffer::readLoaded (const juce::AudioSourceChannelInfo& info, int position) const
{
    return readLoadedSamples (audio, getNumSamplesLoaded(), info, position, audio.getNumChannels(),
                              [] (int output) { return output; });
}

int ReferenceCountedBuffer::readLoaded (const juce::AudioSourceChannelInfo& info, int position,
                                        std::span<const int> sourceChannels) const
{
    return readLoadedSamples (audio, getNumSamplesLoaded(), info, position, static_cast<int> (sourceChannels.size()),
                              [sourceChannels] (int output) { return sourceChannels[static_cast<size_t> (output)]; });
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
