#pragma once

#include "audio/WaveformDisplayData.h"

#include <cstdint>
#include <vector>

template <typename SampleType>
class AudioMinMaxSupplier;

/** One window of pixel columns of a waveform display: per channel, the lowest and highest peak under
    each column, in the display's cell format. Drawing the same range at the same width again reuses
    it. Message thread only.
*/
struct PeakColumnCache
{
    /** Recomputes the window for width columns over [start, end) unless it holds exactly that already.
        False (and nothing to draw) for a width, time span or sample rate that is not positive. */
    bool refill (const WaveformDisplayData& data, const AudioMinMaxSupplier<float>* levelSource, int width,
                 double start, double end);

    std::uint16_t getColumn (int channel, int column) const noexcept
    {
        return columns[(size_t) channel * (size_t) widthCached + (size_t) column];
    }

    std::vector<std::uint16_t> columns;
    double cachedStart = 0.0;
    double cachedTimePerPixel = 0.0;
    int numChannelsCached = 0;
    int widthCached = 0;
    bool needsRefill = true;

private:
    void fillFromBins (const WaveformDisplayData& data);
    void fillFromLevelSource (const WaveformDisplayData& data, const AudioMinMaxSupplier<float>& source);
};
