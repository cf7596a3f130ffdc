/*
 * Checks the MFCC code: its reflect padding, the exact floor that silence produces, agreement with
 * a direct double-precision evaluation on a sine, and its handling of an unknown padding mode and
 * an empty range. The reference pads by half a window and takes Hann-windowed DFT power at each
 * hop. It sums that power through area-normalised triangular mel filters, converts to decibels
 * clipped 80 dB below the loudest band, and applies an orthonormal DCT.
 */
#include "analysis/sections/Mfcc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
/** The coefficients computed straight from their definition in double precision. */
std::vector<std::vector<double>> referenceMfcc (const std::vector<float>& x, int sampleRate, int nfft, int hop,
                                                int nMels, int fmax, int nMfcc)
{
    const auto pi = std::numbers::pi;
    const int p = nfft / 2, n = (int) x.size();
    std::vector<double> padded ((size_t) (n + 2 * p));
    for (int i = 0; i < n; ++i)
        padded[(size_t) (p + i)] = x[(size_t) i];
    for (int i = 0; i < p; ++i)
    {
        // Reflection skips the edge sample: padded[0] is x[p], and the right side starts from
        // x[n-2].
        padded[(size_t) i] = x[(size_t) (p - i)];
        padded[(size_t) (n + p + i)] = x[(size_t) (n - 2 - i)];
    }

    // The mel scale is linear below 1000 Hz, reaching 15 mels there, and logarithmic above; toHz
    // inverts it.
    const auto toMel = [] (double f) { return f < 1000 ? f * 3.0 / 200.0 : 15.0 + std::log (f / 1000.0) * 27.0 / std::log (6.4); };
    const auto toHz = [] (double m) { return m <= 15 ? m * 200.0 / 3.0 : 1000.0 * std::exp ((m - 15.0) * std::log (6.4) / 27.0); };
    // nMels + 2 equally spaced mel points from 0 to fmax give each filter its lower edge, centre
    // and upper edge.
    std::vector<double> hz ((size_t) nMels + 2);
    for (int i = 0; i < nMels + 2; ++i)
        hz[(size_t) i] = toHz (toMel (fmax) * i / (nMels + 1));

    std::vector<std::vector<double>> melPower;
    // A frame starts every hop for as long as a whole window still fits in the padded signal.
    for (int t = 0; t + nfft <= (int) padded.size(); t += hop)
    {
        std::vector<double> power ((size_t) p + 1);
        for (int k = 0; k <= p; ++k)
        {
            double re = 0, im = 0;
            for (int i = 0; i < nfft; ++i)
            {
                const auto v = padded[(size_t) (t + i)] * (0.5 - 0.5 * std::cos (2 * pi * i / nfft));
                re += v * std::cos (2 * pi * k * i / nfft);
                im -= v * std::sin (2 * pi * k * i / nfft);
            }
            power[(size_t) k] = re * re + im * im;
        }
        std::vector<double> mel ((size_t) nMels);
        for (int m = 0; m < nMels; ++m)
            for (int k = 0; k <= p; ++k)
            {
                const double f = (double) k * sampleRate / nfft;
                const auto w = std::max (0.0, std::min ((f - hz[(size_t) m]) / (hz[(size_t) m + 1] - hz[(size_t) m]),
                                                        (hz[(size_t) m + 2] - f) / (hz[(size_t) m + 2] - hz[(size_t) m + 1])));
                // Scaling by 2 over the filter's width in Hz gives every triangle the same area.
                mel[(size_t) m] += w * 2.0 / (hz[(size_t) m + 2] - hz[(size_t) m]) * power[(size_t) k];
            }
        melPower.push_back (mel);
    }

    // Powers below 1e-10 are floored, so silence maps to exactly -100 dB.
    double loudest = -1e300;
    for (auto& frame : melPower)
        for (auto& v : frame)
            loudest = std::max (loudest, v = 10 * std::log10 (std::max (v, 1e-10)));

    std::vector<std::vector<double>> result;
    for (const auto& frame : melPower)
    {
        std::vector<double> c ((size_t) nMfcc);
        // Each band is first clipped to no less than 80 dB below the loudest value over all
        // frames; the sqrt factor makes the DCT orthonormal.
        for (int k = 0; k < nMfcc; ++k)
            for (int m = 0; m < nMels; ++m)
                c[(size_t) k] += std::sqrt ((k == 0 ? 0.25 : 0.5) / nMels) * 2
                                 * std::max (frame[(size_t) m], loudest - 80) * std::cos (pi * k * (m + 0.5) / nMels);
        result.push_back (c);
    }
    return result;
}

std::vector<std::vector<float>> mfccOf (const std::vector<float>& x)
{
    std::vector<std::vector<float>> out { { 1.0f } };
    // The arguments follow referenceMfcc's order, with "reflect" padding; out starts non-empty, so
    // the size checks also show that the old contents are replaced.
    ComputeMfcc (out, x.data(), x.data() + x.size(), 11025, 1024, 256, "reflect", 128, 5512, 13);
    return out;
}
} // namespace

TEST (Mfcc, MirrorsTheSignalWithoutRepeatingTheEdge)
{
    const std::vector<float> x { 1, 2, 3, 4, 5 };
    EXPECT_EQ (ReflectPadded (x.data(), 5, 2), (std::vector<float> { 3, 2, 1, 2, 3, 4, 5, 4, 3 }));
    EXPECT_EQ (ReflectPadded (x.data(), 2, 3), (std::vector<float> { 2, 1, 2, 1, 2, 1, 2, 1 })); // shorter than the mirror
}

TEST (Mfcc, SilenceGivesTheFloorInCoefficientZeroOnly)
{
    const auto out = mfccOf (std::vector<float> (11025, 0.0f));
    // 11025 samples padded by 512 on each side leave 1 + 11025 / 256 = 44 window starts, at 0,
    // 256, ..., 11008.
    ASSERT_EQ (out.size(), 44u);
    for (const auto& frame : out)
    {
        ASSERT_EQ (frame.size(), 13u);
        // Every band sits at -100 dB, so coefficient 0 is sqrt(0.25/128) * 2 * 128 * -100 = -100 *
        // sqrt(128), about -1131.4, while the cosines of the other coefficients sum to zero.
        EXPECT_NEAR (frame[0], -100.0 * std::sqrt (128.0), 0.01);
        for (size_t k = 1; k < frame.size(); ++k)
            EXPECT_NEAR (frame[k], 0.0f, 1e-3f) << k;
    }
}

TEST (Mfcc, ASineMatchesTheDefinitionEvaluatedInDoublePrecision)
{
    std::vector<float> x (11025);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (2.0 * std::numbers::pi * 1000.0 * (double) i / 11025.0);

    const auto out = mfccOf (x);
    const auto expected = referenceMfcc (x, 11025, 1024, 256, 128, 5512, 13);
    ASSERT_EQ (out.size(), expected.size());
    // Single-precision sums over 128 bands of values near -100 dB carry about 1e-3 of rounding in the
    // coefficients of several hundred; judge each against the frame's largest coefficient.
    for (size_t t = 0; t < out.size(); ++t)
    {
        // Starting at 1 keeps the tolerance at 1e-5 or above even when all coefficients are small.
        double largest = 1.0;
        for (auto c : expected[t])
            largest = std::max (largest, std::abs (c));
        for (size_t k = 0; k < 13; ++k)
            EXPECT_NEAR (out[t][k], expected[t][k], 1e-5 * largest) << "frame " << t << ", coefficient " << k;
    }
}

TEST (Mfcc, RefusesAnotherPaddingModeAndGivesNothingForNoSamples)
{
    std::vector<float> x (2048, 0.1f);
    std::vector<std::vector<float>> out;
    EXPECT_THROW (ComputeMfcc (out, x.data(), x.data() + x.size(), 11025, 1024, 256, "constant", 128, 5512, 13),
                  std::invalid_argument);
    // An empty sample range yields no frames at all.
    ComputeMfcc (out, x.data(), x.data(), 11025, 1024, 256, "reflect", 128, 5512, 13);
    EXPECT_TRUE (out.empty());
}
