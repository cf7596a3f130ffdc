#include "audio/WaveformDisplay.h"

#include <cmath>

WaveformDisplay::WaveformDisplay (int samplesPerBin, int totalSamples, int sampleRate, int numChannels, bool isMono)
    : data (std::make_shared<WaveformDisplayData>()),
      mono (isMono)
{
    auto& d = *data;
    d.samplesPerBin = juce::jmax (1, samplesPerBin);
    d.totalSamples = juce::jmax (0, totalSamples);
    d.sampleRate = sampleRate;
    d.numChannels = mono ? 1 : juce::jlimit (0, WaveformDisplayData::maxChannels, numChannels);

    const auto bins = juce::jmax (1, (int) std::ceil ((float) d.totalSamples / (float) d.samplesPerBin));
    d.cells.assign ((size_t) d.numChannels * (size_t) bins, 0);

    for (int ch = 0; ch < d.numChannels; ++ch)
        d.channels[(size_t) ch] = d.cells.data() + (size_t) ch * (size_t) bins;
}

WaveformDisplay::~WaveformDisplay() = default;

void WaveformDisplay::setMinMaxSupplier (AudioMinMaxSupplier<float>* supplier)
{
    if (supplier == minMaxSupplier)
        return;

    minMaxSupplier = supplier;
    sendChangeMessage();
}

void WaveformDisplay::addAudio (WaveformDisplay& display, const juce::AudioBuffer<float>& buffer, int bufferStart,
                                int numSamples)
{
    auto& d = *display.data;
    const auto bins = d.getNumBins();
    const auto end = juce::jmin (d.totalSamples, bins * d.samplesPerBin);
    numSamples = juce::jmin (numSamples, end - d.numSamplesProcessed, buffer.getNumSamples() - bufferStart);

    if (numSamples <= 0 || bufferStart < 0)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto position = d.numSamplesProcessed + done;
        const auto bin = position / d.samplesPerBin;
        const auto firstInBin = position - bin * d.samplesPerBin;
        const auto count = juce::jmin (numSamples - done, d.samplesPerBin - firstInBin);
        display.addBin (buffer, bufferStart + done, bin, firstInBin, count);
        done += count;
    }

    d.numSamplesProcessed += numSamples;
}

void WaveformDisplay::addBin (const juce::AudioBuffer<float>& buffer, int bufferStart, int bin, int firstInBin, int count)
{
    auto& d = *data;
    const auto sourceChannels = buffer.getNumChannels();

    // A bin that an earlier call began keeps what it saw.
    const auto store = [&] (int channel, juce::Range<float> range)
    {
        auto& cell = d.channels[(size_t) channel][bin];
        if (firstInBin > 0)
            range = range.getUnionWith (juce::Range<float> (WaveformDisplayData::cellMinimum (cell),
                                                            WaveformDisplayData::cellMaximum (cell)));
        cell = WaveformDisplayData::makeCell (range.getStart(), range.getEnd());
    };

    if (sourceChannels == 0)
    {
        for (int ch = 0; ch < d.numChannels; ++ch)
            store (ch, {});
        return;
    }

    if (mono)
    {
        auto low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
        const auto scale = 1.0f / (float) sourceChannels;

        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < sourceChannels; ++ch)
                sum += buffer.getReadPointer (ch)[bufferStart + i];
            low = juce::jmin (low, sum * scale);
            high = juce::jmax (high, sum * scale);
        }

        store (0, { low, high });
        return;
    }

    for (int ch = 0; ch < d.numChannels; ++ch)
        store (ch, ch < sourceChannels ? juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, bufferStart), count)
                                       : juce::Range<float>());
}
