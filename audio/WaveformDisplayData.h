#pragma once

#include <array>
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
    int numSamplesProcessed = 0; // the leading samples already turned into cells

    int getNumBins() const noexcept { return numChannels > 0 ? (int) cells.size() / numChannels : 0; }

    static std::uint16_t makeCell (float minimum, float maximum) noexcept;
    static float cellMinimum (std::uint16_t cell) noexcept { return (float) (std::int8_t) (cell & 0xff) / 127.0f; }
    static float cellMaximum (std::uint16_t cell) noexcept { return (float) (std::int8_t) (cell >> 8) / 127.0f; }
};

inline std::uint16_t WaveformDisplayData::makeCell (float minimum, float maximum) noexcept
{
    const auto toByte = [] (float v)
    {
        const auto scaled = v * 127.0f;
        const auto clamped = scaled < -127.0f ? -127.0f : (scaled > 127.0f ? 127.0f : scaled);
        return (std::uint8_t) (std::int8_t) (clamped < 0.0f ? clamped - 0.5f : clamped + 0.5f);
    };
    return (std::uint16_t) (toByte (minimum) | (toByte (maximum) << 8));
}
