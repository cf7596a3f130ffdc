/*
 * Turns waveform data into one min/max cell per pixel column and channel, stored in columns
 * channel after channel. refill recomputes only when the width, channel count, start or time per
 * pixel changes, or when an earlier call found its input unusable. When a column spans more
 * samples than one bin it reads the precomputed bins; otherwise it asks the level source for the
 * peaks of exactly that column's samples.
 */
#include "audio/PeakColumnCache.h"

#include "audio/AudioMinMaxSupplier.h"

#include <cmath>

bool PeakColumnCache::refill (const WaveformDisplayData& data, const AudioMinMaxSupplier<float>* levelSource, int width,
                              double start, double end)
{
    // Seconds per column: 10 seconds over 1000 pixels gives 0.01.
    const auto timePerPixel = width > 0 ? (end - start) / width : 0.0;

    // Unusable input marks the cache stale, so that the next valid call recomputes it.
    if (data.sampleRate <= 0 || width <= 0 || timePerPixel <= 0.0)
    {
        needsRefill = true;
        return false;
    }

    if (! needsRefill && width == widthCached && data.numChannels == numChannelsCached && start == cachedStart
        && timePerPixel == cachedTimePerPixel)
        return true;

    widthCached = width;
    numChannelsCached = data.numChannels;
    cachedStart = start;
    cachedTimePerPixel = timePerPixel;
    needsRefill = false;

    const auto needed = (size_t) width * (size_t) juce::jmax (0, numChannelsCached);
    // Grows with slack, rounded up to a multiple of 8, and never shrinks: a need of 1000 cells
    // gives 1504.
    if (columns.size() < needed)
        columns.resize ((needed * 3 / 2) / 8 * 8 + 8);

    // At 44,100 Hz with 256 samples per bin, 0.01 s per pixel covers 441 samples, more than a bin,
    // so the bins are used.
    if (timePerPixel * data.sampleRate > data.samplesPerBin || levelSource == nullptr)
        fillFromBins (data);
    else
        fillFromLevelSource (data, *levelSource);

    return true;
}

void PeakColumnCache::fillFromBins (const WaveformDisplayData& data)
{
    const auto binsPerSecond = (double) data.sampleRate / data.samplesPerBin;
    const auto lastBin = data.numBins - 1;

    for (int ch = 0; ch < numChannelsCached; ++ch)
    {
        const auto* row = data.channels[(size_t) ch];
        auto* out = columns.data() + (size_t) ch * (size_t) widthCached;
        auto first = (juce::int64) std::llround (cachedStart * binsPerSecond);
        auto time = cachedStart;

        for (int k = 0; k < widthCached; ++k)
        {
            time += cachedTimePerPixel;
            // The column's last bin, clamped to the data's final bin.
            const auto last = juce::jmin ((juce::int64) std::llround (time * binsPerSecond), (juce::int64) lastBin);
            const auto from = juce::jmax ((juce::int64) 0, first);

            // Columns past the data, and channels without a row, are drawn as 0.
            if (from > last || row == nullptr)
                out[k] = 0;
            else
            {
                auto low = WaveformDisplayData::minimumByte (row[from]);
                auto high = WaveformDisplayData::maximumByte (row[from]);
                for (auto b = from + 1; b <= last; ++b)
                {
                    low = juce::jmin (low, WaveformDisplayData::minimumByte (row[b]));
                    high = juce::jmax (high, WaveformDisplayData::maximumByte (row[b]));
                }
                out[k] = WaveformDisplayData::makeCell (low, high);
            }

            // The boundary bin belongs to both neighbours, so that no peak falls between columns.
            first = last;
        }
    }
}

void PeakColumnCache::fillFromLevelSource (const WaveformDisplayData& data, const AudioMinMaxSupplier<float>& source)
{
    const auto length = source.getNumSamples();
    auto first = juce::jmax ((juce::int64) 0, (juce::int64) std::llround (cachedStart * data.sampleRate));
    auto time = cachedStart;

    for (int k = 0; k < widthCached; ++k)
    {
        time += cachedTimePerPixel;
        // The column's end, in samples, clamped to the source's length.
        const auto last = juce::jmin ((juce::int64) std::llround (time * data.sampleRate), length);

        for (int ch = 0; ch < numChannelsCached; ++ch)
        {
            auto& cell = columns[(size_t) ch * (size_t) widthCached + (size_t) k];
            if (first >= length)
                cell = 0;
            else
            {
                // A zoomed-in column still reads at least one sample.
                const auto count = (int) juce::jmax ((juce::int64) 1, last - first);
                const auto range = source.getMinMax (ch, (int) first, count);
                cell = WaveformDisplayData::makeCell (range.getStart(), range.getEnd());
            }
        }

        // The start never moves back, even when last was clamped to the length.
        first = juce::jmax (first, last);
    }
}
