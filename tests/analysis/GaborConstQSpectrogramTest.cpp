/*
 * Checks the constant-Q spectrogram end to end: how the requested hop and the sample count fix the
 * number of columns, what the layout getters report, that a 440 Hz tone peaks on its band with its
 * own amplitude, that a pitch shift moves whole rows of magnitudes, and that a signal of the wrong
 * length is refused. Each spectrogram is sized for one signal length when it is built and filled
 * later by Compute, and its magnitudes are read as a band-by-frame block through the helper at.
 */
#include "analysis/GaborConstQSpectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace
{
// Lowest frequency, in Hz, handed to every spectrogram here; with 12 bins per octave it gives the
// 89 bands checked below.
constexpr float c1 = 32.703197f;

// The generator has a fixed seed, so every call with the same count returns the same samples and
// exact comparisons stay repeatable.
std::vector<double> music (size_t count)
{
    // A few tones over noise, so that every band has something to show.
    std::mt19937 random (5);
    std::normal_distribution<double> gauss (0.0, 0.05);
    std::vector<double> out (count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto t = (double) i / 11025.0;
        out[i] = 0.3 * std::sin (2.0 * std::numbers::pi * 220.0 * t) + 0.2 * std::sin (2.0 * std::numbers::pi * 1318.5 * t)
                 + 0.2 * std::sin (2.0 * std::numbers::pi * 55.0 * t) + gauss (random);
    }
    return out;
}

float at (const GaborConstQSpectrogram& s, int row, int column)
{
    // Magnitudes are stored row by row, one row per band with GetFrameCount columns each, so band
    // 2 of a 21-column spectrogram starts at index 42.
    return s.GetMagnitudes().data[(size_t) (row * s.GetFrameCount() + column)];
}
} // namespace

TEST (GaborConstQSpectrogram, RoundsTheHopDownToAPowerOfTwoAndCountsWholeColumns)
{
    struct Case { int requestedHop; size_t samples; int hop, frames; };
    // The hop becomes the largest power of two not above the request (1102 gives 1024, 1000 gives
    // 512), and only whole hops count as frames: 22050 / 512 is 43.07, so 43, and 1023 samples
    // with a hop of 1024 give none.
    for (auto c : { Case { 1024, 22050, 1024, 21 }, Case { 1102, 22050, 1024, 21 }, Case { 1000, 22050, 512, 43 },
                    Case { 256, 22050, 256, 86 }, Case { 1, 10, 1, 10 }, Case { 1024, 1023, 1024, 0 } })
    {
        GaborConstQSpectrogram spectrogram (12, c1, 440.0, c.requestedHop, c.samples);
        EXPECT_EQ (spectrogram.GetHop(), c.hop) << c.requestedHop;
        EXPECT_EQ (spectrogram.GetFrameCount(), c.frames) << c.requestedHop;
        EXPECT_EQ (spectrogram.GetMagnitudes().rows, 89);
        EXPECT_EQ (spectrogram.GetMagnitudes().data.size(), (size_t) (89 * c.frames));

        // Compute must fill the buffer sized at construction without growing or shrinking it.
        spectrogram.Compute (music (c.samples), 0.0f);
        EXPECT_EQ (spectrogram.GetMagnitudes().data.size(), (size_t) (89 * c.frames));
    }
}

TEST (GaborConstQSpectrogram, AnswersItsLayout)
{
    const GaborConstQSpectrogram spectrogram (60, c1, 440.0, 1024, 11025);
    EXPECT_TRUE (spectrogram.IsValid());
    EXPECT_EQ (spectrogram.GetSampleRate(), 11025.0);
    EXPECT_EQ (spectrogram.GetBinsPerOctave(), 60);
    EXPECT_EQ (spectrogram.GetBandCount(), 444);
    EXPECT_EQ (spectrogram.GetOctaveCount(), 37);
    EXPECT_EQ (spectrogram.GetOffset(), 0);
    EXPECT_EQ (spectrogram.GetMaxFrequency(), 5512.5);
    // The minimum frequency is kept as a fraction of the sample rate in float precision, so c1 is
    // scaled by one over 11025.
    EXPECT_EQ (spectrogram.GetMinFrequency(), (double) (c1 * 9.0702946e-5f));
    EXPECT_EQ (spectrogram.GetFrequencyOffset(), 0.0);
}

TEST (GaborConstQSpectrogram, ATonePeaksOnItsBand)
{
    GaborConstQSpectrogram spectrogram (60, c1, 440.0, 1024, 5 * 11025);
    std::vector<double> tone (5 * 11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5 * std::sin (2.0 * std::numbers::pi * 440.0 * (double) i / 11025.0);
    spectrogram.Compute (tone, 0.0f);

    // Band 218 is the one the 60-per-octave scale puts on 440 Hz, and its magnitude must equal the
    // tone's 0.5 amplitude; ten columns at each end are left out of the check.
    for (int column = 10; column < spectrogram.GetFrameCount() - 10; ++column)
    {
        int loudest = 0;
        for (int row = 1; row < spectrogram.GetBandCount(); ++row)
            if (at (spectrogram, row, column) > at (spectrogram, loudest, column))
                loudest = row;
        EXPECT_EQ (loudest, 218) << column;
        EXPECT_NEAR (at (spectrogram, 218, column), 0.5f, 1e-3f);
    }
}

TEST (GaborConstQSpectrogram, ASemitoneShiftMovesTheContentByWholeBands)
{
    struct Case { int binsPerOctave; float shift; int bands; };  // bands > 0: content moves up
    // The shift is in semitones and becomes shift × binsPerOctave / 12 whole bands: 0.1 with 60
    // bins is half a band and moves one, 0.04 with 12 bins moves none, and 1.0 with 60 bins moves
    // five.
    for (auto c : { Case { 12, 0.04f, 0 }, Case { 12, -0.04f, 0 }, Case { 60, 0.1f, 1 }, Case { 60, -0.1f, -1 },
                    Case { 60, 1.0f, 5 }, Case { 12, -2.0f, -2 } })
    {
        SCOPED_TRACE (testing::Message() << c.binsPerOctave << " bins, shift " << c.shift);
        const auto signal = music (20000);
        GaborConstQSpectrogram plain (c.binsPerOctave, c1, 440.0, 256, signal.size());
        GaborConstQSpectrogram shifted (c.binsPerOctave, c1, 440.0, 256, signal.size());
        plain.Compute (signal, 0.0f);
        shifted.Compute (signal, c.shift);

        const auto bands = plain.GetBandCount();
        for (int row = 0; row < bands; ++row)
        {
            const auto source = row + c.bands;  // higher rows hold lower bands
            for (int column = 0; column < plain.GetFrameCount(); column += 7)
            {
                // Rows whose source falls outside the band range must be exactly zero, and every
                // other row must hold bit for bit the unshifted values.
                const auto expected = source >= 0 && source < bands ? at (plain, source, column) : 0.0f;
                ASSERT_EQ (at (shifted, row, column), expected) << "row " << row << " column " << column;
            }
        }
    }
}

TEST (GaborConstQSpectrogram, AShiftOfAllBandsLeavesNothing)
{
    const auto signal = music (5000);
    // A shift of 100 semitones is more than the 89 bands of a 12-per-octave scale in either
    // direction, so every value must be zero.
    for (float shift : { 100.0f, -100.0f })
    {
        GaborConstQSpectrogram spectrogram (12, c1, 440.0, 256, signal.size());
        spectrogram.Compute (signal, shift);
        const auto& values = spectrogram.GetMagnitudes().data;
        EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float x) { return x == 0.0f; })) << shift;
    }
}

TEST (GaborConstQSpectrogram, RefusesASignalOfAnotherLength)
{
    GaborConstQSpectrogram spectrogram (12, c1, 440.0, 256, 5000);
    // Compute accepts only a signal of the length given at construction; one sample short throws.
    EXPECT_THROW (spectrogram.Compute (music (4999), 0.0f), std::invalid_argument);
}
