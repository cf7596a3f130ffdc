/*
 * Builds a per-bin minimum and maximum summary of audio as it arrives and draws it through a
 * renderer that is created on first use. The constructor allocates one flat array of cells,
 * numChannels rows of numBins each, and points each channel at its row. addAudio folds new samples
 * into the bins from numSamplesProcessed onwards, mixing all channels into one row first when
 * mono. It then invalidates the renderer and sends a change message. The summary is shared with
 * the renderer, which is told of later supplier changes.
 */
#include "audio/WaveformDisplay.h"

#include "audio/JuceWaveformRenderer.h"

WaveformDisplay::WaveformDisplay (int samplesPerBin, int totalSamples, int sampleRate, int numChannels, bool isMono)
    : data (std::make_shared<WaveformDisplayData>()),
      mono (isMono)
{
    auto& d = *data;
    d.samplesPerBin = juce::jmax (1, samplesPerBin);
    d.totalSamples = juce::jmax (0, totalSamples);
    d.sampleRate = sampleRate;
    // Mono always keeps one row; otherwise the count is clamped to 0 through maxChannels.
    d.numChannels = mono ? 1 : juce::jlimit (0, WaveformDisplayData::maxChannels, numChannels);

    // Integer ceiling: a float quotient loses a bin past 2^24 samples, and the bins are written by
    // integer index.
    d.numBins = juce::jmax (1, (int) (((juce::int64) d.totalSamples + d.samplesPerBin - 1) / d.samplesPerBin));
    // Every cell starts at 0 until audio reaches its bin.
    d.cells.assign ((size_t) d.numChannels * (size_t) d.numBins, 0);

    for (int ch = 0; ch < d.numChannels; ++ch)
        d.channels[(size_t) ch] = d.cells.data() + (size_t) ch * (size_t) d.numBins;
}

WaveformDisplay::~WaveformDisplay() = default;

void WaveformDisplay::setMinMaxSupplier (AudioMinMaxSupplier<float>* supplier)
{
    // Setting the same supplier again sends no change message.
    if (supplier == minMaxSupplier)
        return;

    minMaxSupplier = supplier;
    if (renderer != nullptr)
        renderer->setLevelSource (supplier);
    sendChangeMessage();
}

//==============================================================================
void WaveformDisplay::addAudio (const juce::AudioBuffer<float>& buffer, int bufferStart, int numSamples)
{
    auto& d = *data;
    // Clamped to what the summary and the buffer still hold: with 1000 samples in total, 900 done
    // and 200 offered, only 100 are taken.
    numSamples = juce::jmin (numSamples, d.totalSamples - d.numSamplesProcessed, buffer.getNumSamples() - bufferStart);

    if (numSamples <= 0 || bufferStart < 0)
        return;

    const auto sourceChannels = buffer.getNumChannels();

    if (mono && d.numChannels == 1 && sourceChannels > 0)
    {
        // The mix is done in chunks of at most monoBlockSize, so monoBlock never grows past that.
        monoBlock.resize ((size_t) juce::jmin (numSamples, monoBlockSize));
        const auto gain = monoMixGain (sourceChannels);

        for (int done = 0; done < numSamples;)
        {
            const auto count = juce::jmin (numSamples - done, monoBlockSize);
            auto* block = monoBlock.data();
            juce::FloatVectorOperations::copy (block, buffer.getReadPointer (0, bufferStart + done), count);
            for (int ch = 1; ch < sourceChannels; ++ch)
                juce::FloatVectorOperations::add (block, buffer.getReadPointer (ch, bufferStart + done), count);
            juce::FloatVectorOperations::multiply (block, gain, count);
            summarise (d.channels[0], block, count, d.numSamplesProcessed + done);
            done += count;
        }
    }
    else if (! mono)
    {
        for (int ch = 0; ch < juce::jmin (d.numChannels, sourceChannels); ++ch)
            summarise (d.channels[(size_t) ch], buffer.getReadPointer (ch, bufferStart), numSamples, d.numSamplesProcessed);
    }

    // Advances even when nothing was summarised, as for a mono display given a buffer with no
    // channels.
    d.numSamplesProcessed += numSamples;

    if (renderer != nullptr)
        renderer->invalidate();
    sendChangeMessage();
}

void WaveformDisplay::summarise (std::uint16_t* row, const float* samples, int count, int position)
{
    const auto& d = *data;

    for (int done = 0; done < count;)
    {
        const auto p = position + done;
        // With 256 samples per bin, position 300 lies in bin 1 at offset 44, so this pass takes up
        // to 212 samples, which reach the end of that bin.
        const auto bin = p / d.samplesPerBin;
        const auto offset = p - bin * d.samplesPerBin;
        const auto n = juce::jmin (count - done, d.samplesPerBin - offset);

        // Samples past the last bin are dropped.
        if (bin >= d.numBins)
            return;

        const auto range = juce::FloatVectorOperations::findMinAndMax (samples + done, n);
        auto low = WaveformDisplayData::toByte (range.getStart());
        auto high = WaveformDisplayData::toByte (range.getEnd());
        auto& cell = row[bin];

        // A bin an earlier call began keeps the extremes it saw.
        if (offset > 0)
        {
            low = juce::jmin (low, WaveformDisplayData::minimumByte (cell));
            high = juce::jmax (high, WaveformDisplayData::maximumByte (cell));
        }

        // A flat bin still spans one step, so that silence draws as a thin line.
        if (low == high)
        {
            // At the top value the line is widened downwards, so high never steps past 127.
            if (high == 127)
                low = 126;
            else
                high = (std::int8_t) (low + 1);
        }

        cell = WaveformDisplayData::makeCell (low, high);
        done += n;
    }
}

//==============================================================================
WaveformRenderer& WaveformDisplay::getRenderer()
{
    if (renderer == nullptr)
        renderer = std::make_unique<JuceWaveformRenderer> (minMaxSupplier, data);
    return *renderer;
}

void WaveformDisplay::drawChannel (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                   int channel, float verticalZoom)
{
    getRenderer().drawChannel (g, area, startTime, endTime, channel, verticalZoom);
}

void WaveformDisplay::drawChannelPair (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                       int channelA, int channelB, float verticalZoom)
{
    getRenderer().drawChannelPair (g, area, startTime, endTime, channelA, channelB, verticalZoom);
}

void WaveformDisplay::drawChannels (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                    float verticalZoom)
{
    const auto n = data->numChannels;
    for (int i = 0; i < n; ++i)
    {
        // Integer bounds split the height exactly: 100 pixels over 3 channels give rows starting
        // at 0, 33 and 66, with the last ending at 100.
        const auto top = i * area.getHeight() / n;
        const auto bottom = (i + 1) * area.getHeight() / n;
        drawChannel (g, { area.getX(), area.getY() + top, area.getWidth(), bottom - top }, startTime, endTime, i, verticalZoom);
    }
}
