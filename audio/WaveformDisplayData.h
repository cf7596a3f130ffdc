#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

/** The peak cells of one waveform display: per channel, one cell per bin of samplesPerBin samples.

    A cell holds the bin's smallest sample in its low byte and its largest in its high byte, each as a
    signed 8-bit value (full scale 127). Channel i's cells start at channels[i]. Message thread only.
*/
struct WaveformDisplayData
{
    static constexpr int maxChannels = 40;

    std::vector<std::uint16_t> cells;
    std::array<std::uint16_t*, maxChannels> channels {};
    int samplesPerBin = 1;
    int totalSamples = 0;
    int sampleRate = 0;
    int numChannels = 1;
    int numBins = 1;
    int numSamplesProcessed = 0; // the leading samples already turned into cells

    int getNumBins() const noexcept { return numBins; }
    double getDurationSeconds() const noexcept { return sampleRate > 0 ? (double) totalSamples / sampleRate : 0.0; }

    /** A sample as a signed byte: round(v × 127), halves to even, clamped to -128..127. */
    static std::int8_t toByte (float v) noexcept
    {
        const auto scaled = std::nearbyint (v * 127.0f); // the default rounding mode rounds halves to even
        return (std::int8_t) (scaled < -128.0f ? -128.0f : (scaled > 127.0f ? 127.0f : scaled));
    }

    static std::uint16_t makeCell (std::int8_t minimum, std::int8_t maximum) noexcept
    {
        return (std::uint16_t) ((std::uint8_t) minimum | ((std::uint16_t) (std::uint8_t) maximum << 8));
    }

    static std::uint16_t makeCell (float minimum, float maximum) noexcept { return makeCell (toByte (minimum), toByte (maximum)); }

    static std::int8_t minimumByte (std::uint16_t cell) noexcept { return (std::int8_t) (cell & 0xff); }
    static std::int8_t maximumByte (std::uint16_t cell) noexcept { return (std::int8_t) (cell >> 8); }
    static float cellMinimum (std::uint16_t cell) noexcept { return (float) minimumByte (cell) / 127.0f; }
    static float cellMaximum (std::uint16_t cell) noexcept { return (float) maximumByte (cell) / 127.0f; }
};
