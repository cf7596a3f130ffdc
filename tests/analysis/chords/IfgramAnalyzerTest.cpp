#include "analysis/chords/IfgramAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
std::vector<double> sine (double frequencyHz, double amplitude, int count, double sampleRate)
{
    std::vector<double> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = amplitude * std::sin (2.0 * std::numbers::pi * frequencyHz * i / sampleRate + 0.3);
    return samples;
}
} // namespace

TEST (IfgramAnalyzer, BinsAroundASteadyPartialReportItsFrequencyAndAmplitude)
{
    constexpr double rate = 11025.0;
    IfgramAnalyzer analyzer (4096, (int) rate, 594);
    ASSERT_EQ (analyzer.getWindowLength(), 2048);
    ASSERT_EQ (analyzer.getBinCount(), 594);

    for (const double hz : { 261.0, 440.0, 446.4, 1234.5 })
    {
        const auto frame = sine (hz, 0.6, analyzer.getWindowLength(), rate);
        std::vector<double> frequency (594), magnitude (594);
        analyzer.analyseFrame (frame.data(), frequency, magnitude);

        const auto peak = (size_t) std::distance (magnitude.begin(), std::max_element (magnitude.begin(), magnitude.end()));
        EXPECT_NEAR ((double) peak, hz * 4096 / rate, 1.0) << hz;
        EXPECT_NEAR (magnitude[peak], 0.6, 0.6 * 0.16) << hz; // Hann scalloping is at most 1.4 dB at half-bin offset

        // Three bins on either side of the peak agree far more closely than the 2.7 Hz bin spacing.
        for (auto j = peak - 3; j <= peak + 3; ++j)
            EXPECT_NEAR (frequency[j], hz, 0.01) << hz << " Hz, bin " << j;
    }
}

TEST (IfgramAnalyzer, SilenceGivesZeroFrequencyRatherThanNaN)
{
    IfgramAnalyzer analyzer (4096, 11025, 594);
    const std::vector<double> silence (2048, 0.0);
    std::vector<double> frequency (594, -1.0), magnitude (594, -1.0);
    analyzer.analyseFrame (silence.data(), frequency, magnitude);

    for (size_t j = 0; j < 594; ++j)
    {
        EXPECT_EQ (frequency[j], 0.0) << j;
        EXPECT_EQ (magnitude[j], 0.0) << j;
    }
}

TEST (IfgramAnalyzer, BinsStopAtTheTransformsOwn)
{
    // A band reaching past Nyquist cannot read beyond the real transform's N / 2 + 1 bins.
    IfgramAnalyzer analyzer (256, 2000, 1000);
    EXPECT_EQ (analyzer.getBinCount(), 129);
}
