/*
 * Checks the logarithmic band scale, whose frequencies are fractions of the sample rate: band 0 is
 * the highest band at or below Nyquist, each later band is one step of 2^(1/bandsPerOctave) lower,
 * the last band is the first at or below the minimum, and the reference band lands exactly on the
 * reference frequency.
 */
#include "analysis/LogFrequencyScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
constexpr double rate = 11025.0;
constexpr float c1 = 32.703197f;
} // namespace

TEST (LogFrequencyScale, BandsRunFromBelowNyquistDownToTheLowestFrequencyWithOneOnTheReference)
{
    struct Case { double bandsPerOctave, minHz; int bands; double topHz, bottomHz; int referenceBand; };
    // From 30 Hz the scale runs one band past 30 Hz and ends at 29.1352 Hz, because the last band
    // is the first one at or below the minimum.
    for (auto c : { Case { 12, 30.0, 91, 5274.0409, 29.1352, 43 },
                    Case { 12, c1, 89, 5274.0409, 32.7032, 43 },
                    Case { 36, c1, 267, 5481.1, 32.7032, 131 },
                    Case { 60, c1, 444, 5460.03, 32.7032, 218 } })
    {
        // The minimum goes through float as the spectrogram passes it, and the 1e-6 margin further
        // down allows for that rounding.
        const LogFrequencyScale scale (c.bandsPerOctave, (double) (float) (c.minHz / rate), 440.0 / rate);
        SCOPED_TRACE (testing::Message() << c.bandsPerOctave << " bands per octave from " << c.minHz << " Hz");
        EXPECT_EQ (scale.getBandCount(), c.bands);
        EXPECT_NEAR (scale.getBandFrequency (0) * rate, c.topHz, 0.05);
        EXPECT_NEAR (scale.getBandFrequency (c.bands - 1) * rate, c.bottomHz, 0.001);
        EXPECT_EQ (scale.getReferenceBand(), c.referenceBand);
        EXPECT_NEAR (scale.getBandFrequency (c.referenceBand) * rate, 440.0, 1e-9);
        EXPECT_LE (scale.getBandFrequency (c.bands - 1), c.minHz / rate * (1.0 + 1e-6));
        EXPECT_GT (scale.getBandFrequency (c.bands - 2), c.minHz / rate);
    }
}

TEST (LogFrequencyScale, BandsAreOneStepApartAndBandZeroIsWithinOneStepOfNyquist)
{
    const LogFrequencyScale scale (12.0, 30.0 / rate, 440.0 / rate);
    for (int band = 1; band < scale.getBandCount(); ++band)
        EXPECT_NEAR (scale.getBandFrequency (band - 1) / scale.getBandFrequency (band), std::exp2 (1.0 / 12.0), 1e-12);
    EXPECT_LE (scale.getBandFrequency (0), 0.5);
    // Band -1 lies above Nyquist, so band 0 is the highest band that fits.
    EXPECT_GT (scale.getBandFrequency (-1), 0.5);
}

TEST (LogFrequencyScale, RejectsScalesWithoutBands)
{
    // Zero bands per octave, a zero minimum, a minimum at Nyquist and a negative reference each
    // throw.
    EXPECT_THROW (LogFrequencyScale (0.0, 0.01, 0.04), std::invalid_argument);
    EXPECT_THROW (LogFrequencyScale (12.0, 0.0, 0.04), std::invalid_argument);
    EXPECT_THROW (LogFrequencyScale (12.0, 0.5, 0.04), std::invalid_argument);
    EXPECT_THROW (LogFrequencyScale (12.0, 0.01, -1.0), std::invalid_argument);
}
