/*
 * Tests GaborAnalyzer on a semitone scale: a sine peaks at its band and falls off as a Gaussian
 * across neighbours, coefficients match direct convolution even at the signal's ends, coarse frame
 * steps read the same coefficients as fine ones, and bands outside the scale, frames past the
 * signal, silence and an empty signal all render as zero.
 */
#include "analysis/GaborAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace
{
constexpr double rate = 11025.0;

// Frequencies are in cycles per sample, as directMagnitude pairs getBandFrequency with tau in
// samples.
const LogFrequencyScale semitones { 12.0, 30.0 / rate, 440.0 / rate };

std::vector<float> sine (double frequency, double amplitude, size_t count)
{
    std::vector<float> out (count);
    for (size_t i = 0; i < count; ++i)
        out[i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * frequency * (double) i / rate));
    return out;
}

std::vector<float> noise (size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> out (count);
    for (auto& x : out)
        x = uniform (random);
    return out;
}

std::vector<float> render (const GaborAnalyzer& analyzer, const std::vector<float>& signal, int stepExponent,
                           int frames, int firstBand, int rows)
{
    const auto coefficients = analyzer.analyze (signal.data(), signal.size());
    // Prefilled with -1 so any cell renderMagnitudes leaves unwritten fails the checks; rows lie
    // one after another, frames apart.
    std::vector<float> out ((size_t) (rows * frames), -1.0f);
    analyzer.renderMagnitudes (coefficients, stepExponent, frames, firstBand, rows, out.data(), (size_t) frames);
    return out;
}

/** The band's coefficient at sample t by direct convolution with its Gabor atom: the inverse
    transform of 2 exp (-(f - centre)^2 / (2 width^2)) over the positive frequencies. */
double directMagnitude (const std::vector<float>& signal, double centre, double width, double t)
{
    std::complex<double> sum;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const auto tau = t - (double) i;
        // A doubled Gaussian whose transform has standard deviation width, so a sine of amplitude
        // A at the centre gives magnitude A: its positive-frequency half carries A / 2.
        const auto envelope = 2.0 * width * std::sqrt (2.0 * std::numbers::pi)
                              * std::exp (-2.0 * std::numbers::pi * std::numbers::pi * width * width * tau * tau);
        sum += (double) signal[i] * envelope * std::polar (1.0, 2.0 * std::numbers::pi * centre * tau);
    }
    return std::abs (sum);
}
} // namespace

TEST (GaborAnalyzer, ASineAtABandCentreHasItsAmplitudeThereAndFallsOffAsAGaussian)
{
    const GaborAnalyzer analyzer (semitones);
    const auto band = semitones.getReferenceBand();
    const auto frames = 40;
    // Step exponent 7 puts frames 128 samples apart; rows 0 to 2 are bands band - 1, band and band
    // + 1.
    const auto out = render (analyzer, sine (440.0, 0.25, 128 * frames), 7, frames, band - 1, 3);

    // Neighbours one band away: exp (-((2^(1/12) - 1) * 12 / ln 2)^2 / 2) of the peak.
    const auto ratio = (std::exp2 (1.0 / 12.0) - 1.0) * 12.0 / std::numbers::ln2;
    const auto neighbour = 0.25 * std::exp (-0.5 * ratio * ratio);
    const auto higherNeighbour = 0.25 * std::exp (-0.5 * std::pow ((1.0 - std::exp2 (-1.0 / 12.0)) * 12.0 / std::numbers::ln2, 2.0));
    // Frames 10 to 29 keep clear of the ends; row 2 matches a centre a semitone below 440 and row
    // 0 one above, so band numbers rise as frequency falls.
    for (int frame = 10; frame < frames - 10; ++frame)
    {
        EXPECT_NEAR (out[(size_t) (frames + frame)], 0.25, 1e-4) << frame;
        EXPECT_NEAR (out[(size_t) (2 * frames + frame)], neighbour, 1e-4) << frame;
        EXPECT_NEAR (out[(size_t) frame], higherNeighbour, 1e-4) << frame;
    }
}

TEST (GaborAnalyzer, CoefficientsEqualADirectConvolutionWithTheGaborAtomAlsoAtTheSignalsEnds)
{
    const GaborAnalyzer analyzer (semitones);
    const auto signal = noise (3000, 17);
    // Step exponent 4 gives 16 samples per frame, so frame k sits at sample 16 k.
    const auto frames = 3000 / 16;

    for (int band : { 20, 60, 88 })
    {
        const auto out = render (analyzer, signal, 4, frames, band, 1);
        const auto centre = semitones.getBandFrequency (band);
        const auto width = centre * std::numbers::ln2 / 12.0;
        for (int frame : { 0, 1, 50, 100, frames - 2, frames - 1 })
            EXPECT_NEAR (out[(size_t) frame], directMagnitude (signal, centre, width, frame * 16.0), 2e-4)
                << "band " << band << " frame " << frame;
    }
}

TEST (GaborAnalyzer, CoarseStepsReadTheSameCoefficientsAsFineSteps)
{
    const GaborAnalyzer analyzer (semitones);
    const auto signal = noise (100000, 3);
    // Exponents 14 and 10 differ by 4, so coarse frame k falls on fine frame 16 k.
    const auto coarse = render (analyzer, signal, 14, 7, 30, 1);  // 16384 samples per frame
    const auto fine = render (analyzer, signal, 10, 98, 30, 1);
    for (int frame = 0; frame < 7; ++frame)
        EXPECT_NEAR (coarse[(size_t) frame], fine[(size_t) frame * 16], 1e-5) << frame;
}

TEST (GaborAnalyzer, MissingBandsFramesPastTheEndAndSilenceAreZero)
{
    const GaborAnalyzer analyzer (semitones);
    const auto bands = analyzer.getBandCount();

    // Two rows above band 0, two below the last band, and frames 10 and 11 past the end.
    const auto out = render (analyzer, sine (440.0, 0.5, 128 * 10), 7, 12, -2, bands + 4);
    // Rows 0 and 1 are bands -2 and -1; 1280 samples fill ten 128-sample frames, so frame 10 is
    // past the end.
    for (int row : { 0, 1, bands + 2, bands + 3 })
        for (int frame = 0; frame < 12; ++frame)
            EXPECT_EQ (out[(size_t) (row * 12 + frame)], 0.0f) << row;
    for (int row = 2; row < bands + 2; ++row)
        EXPECT_EQ (out[(size_t) (row * 12 + 10)], 0.0f) << row;

    const auto silent = render (analyzer, std::vector<float> (5000, 0.0f), 7, 39, 0, bands);
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float x) { return x == 0.0f; }));

    const auto empty = render (analyzer, {}, 7, 3, 0, 2);
    EXPECT_TRUE (std::all_of (empty.begin(), empty.end(), [] (float x) { return x == 0.0f; }));
}
