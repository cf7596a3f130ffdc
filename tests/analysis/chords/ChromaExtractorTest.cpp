/*
 * Tests ChromaExtractor from Init through frame chroma, beat-synchronous chroma and diagnostic
 * files, driving it with synthetic sine tones at 11025 samples per second. ComputeFeatures throws
 * std::logic_error unless Init has run first. It fills frameBands, and when beatSynchronous is set
 * it also fills beatBands and beatTimes. The static building blocks are checked on their own
 * against hand-worked numbers: pitch mapping, band profiles, smoothing, semitone kernels,
 * normalisation, beat grids and beat pooling. The helpers read ChromaBand data as contiguous rows
 * of cols values.
 */
#include "analysis/chords/ChromaExtractor.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <numeric>

namespace
{
// Every test starts from the built-in chord-model parameters and changes only the fields it
// studies.
ChromaParameters chordParameters() { return ChromaParameters::builtInChordModels(); }

// Runs Init with a 440 Hz reference and a zero last argument; the folder stays empty unless a test
// wants diagnostic files written.
std::unique_ptr<ChromaExtractor> initialised (const ChromaParameters& p, const std::string& folder = {})
{
    auto extractor = std::make_unique<ChromaExtractor>();
    extractor->Init (p, folder, 440.0, 0.0f);
    return extractor;
}

std::vector<double> tones (std::initializer_list<double> frequencies, double seconds)
{
    // The sample count truncates seconds * 11025, so 3 seconds give 33075 samples; each tone adds
    // a sine of amplitude 0.2, so a three-note chord stays below 0.6.
    std::vector<double> out ((size_t) (seconds * 11025.0));
    for (size_t i = 0; i < out.size(); ++i)
        for (auto f : frequencies)
            out[i] += 0.2 * std::sin (2.0 * std::numbers::pi * f * (double) i / 11025.0);
    return out;
}

const float* row (const ChromaBand& band, int r)
{
    // Row r starts r * cols values into the data; both factors are widened to size_t before
    // multiplying.
    return band.data.data() + (size_t) r * (size_t) band.cols;
}

/** The pitch classes of one chroma row, strongest first. */
std::vector<int> rankedClasses (const float* values)
{
    std::vector<int> classes (12);
    std::iota (classes.begin(), classes.end(), 0);
    // The stable sort keeps tied classes in ascending order, so an all-zero row ranks 0, 1, 2 and
    // so on.
    std::stable_sort (classes.begin(), classes.end(), [values] (int a, int b) { return values[a] > values[b]; });
    return classes;
}

/** The band-weighted sum of every band's row, as the chord classifier combines them. */
std::array<float, 12> weightedRow (const ChromaExtractor& e, int r)
{
    std::array<float, 12> sum {};
    for (size_t b = 0; b < e.frameBands().size(); ++b)
        for (int c = 0; c < 12; ++c)
            sum[(size_t) c] += (float) e.bandWeights()[b] * row (e.frameBands()[b], r)[c];
    return sum;
}

/** Hand-made frames: row k holds k + column / 100. */
ChromaBand countingFrames (int rows)
{
    ChromaBand frames (rows, 12);
    for (int k = 0; k < rows; ++k)
        for (int c = 0; c < 12; ++c)
            frames.data[(size_t) (k * 12 + c)] = (float) k + (float) c / 100.0f;
    return frames;
}
} // namespace

//==============================================================================
TEST (ChromaExtractor, InitBuildsTheWindowWeightsAndBandProfilesOfTheChordModels)
{
    const auto extractor = initialised (chordParameters());

    const auto& window = extractor->smoothingWindow();
    // The chord models give a 31-point window that sums to one, has equal ends and peaks at index
    // 15, its middle.
    ASSERT_EQ (window.size(), 31u);
    EXPECT_NEAR (std::accumulate (window.begin(), window.end(), 0.0), 1.0, 1.0e-6);
    EXPECT_EQ (window.front(), window.back());
    EXPECT_EQ (std::max_element (window.begin(), window.end()) - window.begin(), 15);

    const std::vector<double> weights (extractor->bandWeights().begin(), extractor->bandWeights().end());
    ASSERT_EQ (weights.size(), 5u);
    // The middle band, index 2, carries the largest weight, 0.24.
    for (auto [i, expected] : { std::pair { 0, 0.16 }, { 1, 0.2 }, { 2, 0.24 }, { 3, 0.2 }, { 4, 0.2 } })
        EXPECT_NEAR (weights[(size_t) i], expected, 1.0e-12) << i;

    // These are the MIDI numbers of the chord models' frequency limits; the pitch test maps 32.7
    // Hz to 24 and 4186 Hz to 108.
    EXPECT_EQ (extractor->lowPitch(), 24);
    EXPECT_EQ (extractor->highPitch(), 108);
    // One frame per 1024-sample hop at 11025 Hz, about 10.77 frames per second.
    EXPECT_DOUBLE_EQ (extractor->frameRate(), 11025.0 / 1024.0);

    const auto& profiles = extractor->bandProfiles();
    ASSERT_EQ (profiles.size(), 5u);
    for (size_t b = 0; b < 5; ++b)
    {
        // Band centres rise by an octave from pitch 36, and profiles are indexed from lowPitch 24,
        // so band 0's centre sits at index 12.
        const auto centre = 36 + 12 * (int) b;
        const auto& profile = profiles[b];
        ASSERT_EQ (profile.size(), 84u);
        // Each profile is a Gaussian over pitch: 1 at its centre and exp(-0.5) one width away.
        EXPECT_EQ (profile[(size_t) (centre - 24)], 1.0f) << b;
        EXPECT_FLOAT_EQ (profile[(size_t) (centre - 24 + 5)], (float) std::exp (-0.5)) << b;  // width 5
    }
}

TEST (ChromaExtractor, InitAppliesDefaultsAndShapesOtherBandCounts)
{
    auto p = chordParameters();
    // Init replaces zero fields with defaults: hop 1103, 100 Hz minimum, 5512.5 Hz maximum (half
    // of 11025) and 60 bins per octave.
    p.hop = 0;
    p.minFrequency = 0.0f;
    p.maxFrequency = 0.0f;
    p.binsPerOctave = 0;
    p.bandCount = 2;
    auto extractor = initialised (p);
    EXPECT_EQ (extractor->parameters().hop, 1103);
    EXPECT_EQ (extractor->parameters().minFrequency, 100.0f);
    EXPECT_EQ (extractor->parameters().maxFrequency, 5512.5f);
    EXPECT_EQ (extractor->parameters().binsPerOctave, 60);
    // The low pitch follows the defaulted minimum frequency instead of staying at 24.
    EXPECT_EQ (extractor->lowPitch(), ChromaExtractor::pitchOf (100.0f));

    // Two bands: width 10, centres 48 and 72.
    p = chordParameters();
    p.bandCount = 2;
    p.binsPerOctave = 12;
    extractor = initialised (p);
    // With 12 bins per octave the window shrinks to 7 points, still summing to one.
    EXPECT_EQ (extractor->smoothingWindow().size(), 7u);
    EXPECT_NEAR (std::accumulate (extractor->smoothingWindow().begin(), extractor->smoothingWindow().end(), 0.0), 1.0, 1.0e-6);
    for (auto [b, centre] : { std::pair { 0, 48 }, { 1, 72 } })
    {
        const auto& profile = extractor->bandProfiles()[(size_t) b];
        EXPECT_EQ (profile[(size_t) (centre - 24)], 1.0f);
        EXPECT_FLOAT_EQ (profile[(size_t) (centre - 24 + 10)], (float) std::exp (-0.5));
    }

    // A single band gets a flat profile of ones over all 84 pitches and the whole weight of 1.
    p.bandCount = 1;
    extractor = initialised (p);
    EXPECT_EQ (extractor->bandProfiles()[0], std::vector<float> (84, 1.0f));
    EXPECT_EQ (extractor->bandWeights()[0], 1.0);

    // Band counts 0 and 11 are out of range, and 6 bins per octave gives fewer than one bin per
    // semitone; Init throws invalid_argument for each.
    for (auto bad : { 0, 11 })
    {
        p.bandCount = bad;
        EXPECT_THROW (initialised (p), std::invalid_argument) << bad;
    }
    p.bandCount = 1;
    p.binsPerOctave = 6;
    EXPECT_THROW (initialised (p), std::invalid_argument);

    // An extractor that never ran Init refuses to compute.
    ChromaExtractor fresh;
    EXPECT_THROW (fresh.ComputeFeatures ({}, "song", {}, nullptr, 440.0f, 0.0f), std::logic_error);
}

TEST (ChromaExtractor, PitchesAndBandRanges)
{
    // pitchOf rounds to the nearest MIDI number: 440 Hz gives 69, and 5512.5 Hz, about 112.8,
    // gives 113.
    for (auto [hz, pitch] : { std::pair { 440.0f, 69 }, { 32.703197f, 24 }, { 4186.0093f, 108 }, { 5512.5f, 113 } })
        EXPECT_EQ (ChromaExtractor::pitchOf (hz), pitch) << hz;

    // A band centred on 36 with width 5 over pitches 24 to 108 has 84 entries; index 12 is its
    // centre and index 7, five below, is exp(-25/50).
    const auto range = ChromaExtractor::makeBandRange (36, 5, 24, 108);
    ASSERT_EQ (range.size(), 84u);
    EXPECT_EQ (range[12], 1.0f);
    EXPECT_EQ (range[7], (float) std::exp (-25.0 / 50.0));
    // An empty pitch span gives an empty profile.
    EXPECT_TRUE (ChromaExtractor::makeBandRange (36, 5, 50, 50).empty());
}

TEST (ChromaExtractor, SmoothingKeepsTheLengthAndCopiesTheEnds)
{
    const std::vector<float> window { 0.25f, 0.5f, 0.25f };
    const std::vector<float> ramp { 0.0f, 1.0f, 2.0f, 3.0f, 10.0f };
    // Interior points are weighted sums; for example, index 3 is 0.25 * 2 + 0.5 * 3 + 0.25 * 10 =
    // 4.5. Each end copies its nearest smoothed neighbour, where the window would run past the
    // data.
    EXPECT_EQ (ChromaExtractor::smoothWithWindow (ramp, window), (std::vector<float> { 1.0f, 1.0f, 2.0f, 4.5f, 4.5f }));

    // Shorter than the window: the window's mean over what it reaches.
    EXPECT_EQ (ChromaExtractor::smoothWithWindow ({ 2.0f, 4.0f }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }),
               (std::vector<float> { 3.0f, 3.0f }));
    // An empty input gives an empty output.
    EXPECT_TRUE (ChromaExtractor::smoothWithWindow ({}, window).empty());
}

TEST (ChromaExtractor, SemitoneKernelsAreTrianglesOverTheBandsOfOneSemitone)
{
    struct Case { int bins; bool peak; std::vector<float> kernel; };
    // At 60 bins per octave a semitone spans 5 bands, so the kernel is a 5-point triangle, and the
    // peak variant sets its outer points to -1. 36 bins give 3 points and 12 bins a single point.
    // 6 bins give an empty kernel.
    for (const auto& c : { Case { 60, false, { 1.0f / 3, 2.0f / 3, 1.0f, 2.0f / 3, 1.0f / 3 } },
                           Case { 60, true, { -1.0f, 2.0f / 3, 1.0f, 2.0f / 3, -1.0f } },
                           Case { 36, false, { 0.5f, 1.0f, 0.5f } },
                           Case { 12, false, { 1.0f } },
                           Case { 12, true, { 1.0f } },
                           Case { 6, false, {} } })
    {
        const auto kernel = ChromaExtractor::semitoneKernel (c.bins, c.peak);
        ASSERT_EQ (kernel.size(), c.kernel.size()) << c.bins;
        for (size_t i = 0; i < kernel.size(); ++i)
            EXPECT_FLOAT_EQ (kernel[i], c.kernel[i]) << c.bins << " " << i;
    }
}

TEST (ChromaExtractor, SemitonesReadTheKernelUpwardsFromTheLowestBand)
{
    const auto kernel = ChromaExtractor::semitoneKernel (60, false);
    // Twenty bands at five per semitone hold four whole semitones.
    constexpr int bands = 20;

    // A single band lit at a time: which semitones hear it, and how much.
    struct Case { int row; std::vector<float> semitones; };
    for (const auto& c : { Case { 19, { 1.0f, 0, 0, 0 } },        // the lowest band: centre of semitone 0
                           Case { 18, { 2.0f / 3, 0, 0, 0 } },
                           Case { 17, { 1.0f / 3, 0, 0, 0 } },
                           Case { 16, { 0, 1.0f / 3, 0, 0 } },    // the lower half of semitone 0 falls outside
                           Case { 14, { 0, 1.0f, 0, 0 } },
                           Case { 0, { 0, 0, 0, 0 } } })          // above the last whole semitone
    {
        std::vector<float> column (bands, 0.0f);
        column[(size_t) c.row] = 1.0f;
        std::vector<float> values;
        // Bands are stored from high to low pitch, so semitone 1 is centred on row 14, five rows
        // above row 19.
        ChromaExtractor::semitoneValues (column.data(), bands, kernel, 84, values);
        ASSERT_EQ (values.size(), 4u) << c.row;  // the bands run out before 84 semitones
        for (size_t j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ (values[j], c.semitones[j]) << c.row << " " << j;
    }

    std::vector<float> values;
    const std::vector<float> column (bands, 1.0f);
    // Asking for only 2 semitones stops the output at 2, although the bands would allow 4.
    ChromaExtractor::semitoneValues (column.data(), bands, kernel, 2, values);
    EXPECT_EQ (values.size(), 2u);
}

TEST (ChromaExtractor, NormalisationModes)
{
    struct Case { int mode; std::vector<float> expected; };
    const std::vector<float> input { -1.0f, 0.0f, 1.0f, 2.0f, 0, 0, 0, 0, 0, 0, 0, 0 };
    const auto root6 = std::sqrt (6.0f);
    // One row worked through every mode. Mode 0 leaves it as it is, mode 1 divides by the absolute
    // sum 4 and mode 2 by the length sqrt 6. Mode 3 maps the minimum -1 to 0 and the maximum 2 to
    // 1. Mode 4 shifts by the minimum and divides by 2. An unknown mode such as 9 zeroes the row.
    for (const auto& c : { Case { 0, input },
                           Case { 1, { -0.25f, 0.0f, 0.25f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0 } },
                           Case { 2, { -1 / root6, 0, 1 / root6, 2 / root6, 0, 0, 0, 0, 0, 0, 0, 0 } },
                           Case { 3, { 0.0f, 1 / 3.0f, 2 / 3.0f, 1.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f,
                                       1 / 3.0f, 1 / 3.0f, 1 / 3.0f } },
                           Case { 4, { 0.0f, 0.5f, 1.0f, 1.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
                           Case { 9, std::vector<float> (12, 0.0f) } })
    {
        auto values = input;
        ChromaExtractor::normaliseChroma (values.data(), 12, c.mode);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ (values[i], c.expected[i]) << "mode " << c.mode << " element " << i;
    }

    for (int mode = 1; mode <= 4; ++mode)
    {
        // A row of tiny values (1e-5, one of them 2e-5) is zeroed by every mode from 1 to 4
        // instead of being scaled up.
        std::vector<float> faint (12, 1.0e-5f);
        faint[3] = 2.0e-5f;
        ChromaExtractor::normaliseChroma (faint.data(), 12, mode);
        EXPECT_EQ (faint, std::vector<float> (12, 0.0f)) << mode;
    }
}

//==============================================================================
TEST (ChromaExtractor, SilentColumnsGiveZeroRowsUnderEveryNormalisingMode)
{
    // A 444 by 3 block of zero magnitudes goes through ComputeChroma alone; each band gets one row
    // per column, and only mode 0 keeps nonzero values.
    for (int mode = 0; mode <= 4; ++mode)
    {
        auto p = chordParameters();
        p.normalisation = mode;
        auto extractor = initialised (p);
        extractor->ComputeChroma (Block2d<float> (444, 3));

        for (const auto& band : extractor->frameBands())
        {
            ASSERT_EQ (band.rows, 3);
            for (auto v : band.data)
            {
                if (mode == 0)
                    EXPECT_TRUE (v > 0.0f && v < 1.0e-8f) << v;  // tiny, never undefined
                else
                    EXPECT_EQ (v, 0.0f) << mode;
            }
        }
    }
}

TEST (ChromaExtractor, SemitonesAreNormalisedThenCompressed)
{
    // One band per semitone from C1: row 83 - j is semitone j.
    auto p = chordParameters();
    p.binsPerOctave = 12;
    p.bandCount = 1;
    p.normalisation = 0;
    auto extractor = initialised (p);

    // Only C1 and A1 carry energy, 0.99 and 0.01, in the single column.
    Block2d<float> magnitudes (84, 1);
    magnitudes.data[83 - 0] = 0.99f;   // C1
    magnitudes.data[83 - 9] = 0.01f;   // A1
    extractor->ComputeChroma (magnitudes);

    // With normalisation off, each value v becomes log10(1 + 1000 v), so 0.99 at C gives log10
    // 991, and class 4, which received nothing, stays at log10 1 = 0.
    const auto* chroma = row (extractor->frameBands()[0], 0);
    EXPECT_NEAR (chroma[9], std::log10 (11.0), 1.0e-5);  // gamma 1000 on 0.01
    EXPECT_NEAR (chroma[0], std::log10 (991.0), 1.0e-5);
    EXPECT_EQ (chroma[4], 0.0f);

    // The peak kernel floors what is not above the threshold.
    p.peakKernel = 1;
    p.peakThreshold = 0.05f;
    // With gamma 0 and a 0.05 threshold, the 0.01 at A falls below the threshold and ends near
    // zero, while C reads 1.
    p.gamma = 0;
    extractor = initialised (p);
    extractor->ComputeChroma (magnitudes);
    chroma = row (extractor->frameBands()[0], 0);
    EXPECT_NEAR (chroma[0], 1.0f, 1.0e-6);
    EXPECT_LT (chroma[9], 1.0e-12f);
}

TEST (ChromaExtractor, TonesAndChordsShowTheirPitchClasses)
{
    struct Case { const char* what; std::initializer_list<double> hz; std::vector<int> classes; bool localNormalise; };
    for (const auto& c : { Case { "A2", { 110.0 }, { 9 }, false },
                           Case { "A4", { 440.0 }, { 9 }, false },
                           Case { "F#3", { 185.0 }, { 6 }, false },
                           Case { "C major", { 261.63, 329.63, 392.0 }, { 0, 4, 7 }, false },
                           Case { "C major, low C", { 130.81, 261.63, 329.63, 392.0 }, { 0, 4, 7 }, false },
                           Case { "A minor", { 220.0, 261.63, 329.63 }, { 0, 4, 9 }, false },
                           Case { "C major, local normalisation", { 261.63, 329.63, 392.0 }, { 0, 4, 7 }, true } })
    {
        auto p = chordParameters();
        p.localNormalise = c.localNormalise ? 1 : 0;
        auto extractor = initialised (p);
        // Three seconds give 33075 samples, which is 32 whole frames of 1024 (33075 >> 10).
        ASSERT_TRUE (extractor->ComputeFeatures (tones (c.hz, 3.0), "song", {}, nullptr, 440.0f, 0.0f));

        const auto& bands = extractor->frameBands();
        ASSERT_EQ (bands.size(), 5u);
        ASSERT_EQ (bands[2].rows, (int) (3 * 11025) >> 10);
        EXPECT_FLOAT_EQ (bands[2].secondsPerRow, 1024.0f / 11025.0f);

        // Only interior frames are checked; the first and last four are not held to the expected
        // classes.
        for (int t = 4; t < bands[2].rows - 4; ++t)
        {
            auto expected = c.classes;
            const auto sum = weightedRow (*extractor, t);
            // The top classes are compared as a set: take as many as expected, then sort, so their
            // order among themselves does not matter.
            auto ranked = rankedClasses (sum.data());
            ranked.resize (expected.size());
            std::sort (ranked.begin(), ranked.end());
            EXPECT_EQ (ranked, expected) << c.what << ", frame " << t;

            ranked = rankedClasses (row (bands[2], t));  // the band centred on C4
            ranked.resize (expected.size());
            std::sort (ranked.begin(), ranked.end());
            EXPECT_EQ (ranked, expected) << c.what << ", band 2, frame " << t;
        }
    }
}

TEST (ChromaExtractor, TheGivenTuningIsUsedOnlyWhenTheRecordSaysSo)
{
    // A#4 heard one semitone lower reads as A; without the given tuning it stays A#.
    for (auto [useGiven, expected] : { std::pair { 1, 9 }, { 0, 10 } })
    {
        auto p = chordParameters();
        p.useGivenTuning = (uint8_t) useGiven;
        auto extractor = initialised (p);
        // The last argument, 1.0, is the tuning offset that useGivenTuning decides on; frame 10
        // lies well inside the 21 frames of two seconds.
        ASSERT_TRUE (extractor->ComputeFeatures (tones ({ 466.16 }, 2.0), "song", {}, nullptr, 440.0f, 1.0f));

        const auto sum = weightedRow (*extractor, 10);
        EXPECT_EQ (rankedClasses (sum.data())[0], expected) << useGiven;
    }
}

TEST (ChromaExtractor, ReportsProgressAndStopsWhenAsked)
{
    for (auto beatSynchronous : { 0, 1 })
    {
        auto p = chordParameters();
        p.beatSynchronous = (uint8_t) beatSynchronous;
        auto extractor = initialised (p);

        std::vector<int> reported;
        // The callback receives percentages and returns true to stop; returning false lets
        // extraction finish. A beat-synchronous run reports 30 five times and 40 twice instead of
        // once each.
        ASSERT_TRUE (extractor->ComputeFeatures (tones ({ 440.0 }, 1.0), "song", { 0.5 },
                                                [&] (int percent) { reported.push_back (percent); return false; }, 440.0f, 0.0f));
        const auto expected = beatSynchronous ? std::vector<int> { 5, 10, 20, 30, 30, 30, 30, 30, 40, 40 }
                                              : std::vector<int> { 5, 10, 20, 30, 40 };
        EXPECT_EQ (reported, expected);
    }

    // Stopping at any reported step makes ComputeFeatures return false at once, so that percentage
    // is the last one reported and appears only once.
    for (auto stopAt : { 5, 20, 30, 40 })
    {
        auto p = chordParameters();
        p.beatSynchronous = 1;
        auto extractor = initialised (p);
        std::vector<int> reported;
        EXPECT_FALSE (extractor->ComputeFeatures (tones ({ 440.0 }, 1.0), "song", {},
                                                 [&] (int percent) { reported.push_back (percent); return percent == stopAt; },
                                                 440.0f, 0.0f)) << stopAt;
        EXPECT_EQ (reported.back(), stopAt);
        EXPECT_EQ (std::count (reported.begin(), reported.end(), stopAt), 1) << stopAt;
    }
}

//==============================================================================
TEST (ChromaExtractor, BeatGridsStartAtZeroEndAtTheSongsEndAndHalveSlowBeats)
{
    // makeBeatGrid adds 0 and the duration when they are missing. With minTempo 90, beats a second
    // apart (60 per minute) get midpoints inserted, but at minTempo 60 they stay. The four-beat
    // case, with gaps 0.5, 0.5 and 2.0, is not halved. No beats, or one beat at zero, give just 0
    // and the duration.
    struct Case { const char* what; std::vector<double> beats; double duration; int minTempo; std::vector<double> grid; };
    for (const auto& c : { Case { "padded", { 0.5, 1.0, 1.5 }, 2.0, 0, { 0.0, 0.5, 1.0, 1.5, 2.0 } },
                           Case { "already whole", { 0.0, 1.0, 2.0 }, 2.0, 0, { 0.0, 1.0, 2.0 } },
                           Case { "slow beats halved", { 0.0, 1.0, 2.0 }, 2.0, 90, { 0.0, 0.5, 1.0, 1.5, 2.0 } },
                           Case { "at the tempo kept", { 0.0, 1.0, 2.0 }, 2.0, 60, { 0.0, 1.0, 2.0 } },
                           Case { "median of even count", { 0.0, 0.5, 1.0, 3.0 }, 3.0, 90, { 0.0, 0.5, 1.0, 3.0 } },
                           Case { "no beats", {}, 2.5, 90, { 0.0, 2.5 } },
                           Case { "one beat at zero", { 0.0 }, 2.5, 0, { 0.0, 2.5 } },
                           Case { "empty song", { 0.0 }, 0.0, 0, { 0.0, 0.0 } } })
        EXPECT_EQ (ChromaExtractor::makeBeatGrid (c.beats, c.duration, c.minTempo), c.grid) << c.what;
}

TEST (ChromaExtractor, BeatTimesMapToFrameIndicesWithoutRepeats)
{
    // Each time becomes the frame nearest time * 11025 / 1024: 0.5 s is 5.38, giving 5, and 2.0 s
    // is 21.53, giving 22; the prior 99 shows results are appended.
    const auto rate = 11025.0 / 1024.0;
    std::vector<int32_t> indices { 99 };
    std::vector<double> kept;
    ChromaExtractor::beatFrameIndices ({ 0.0, 0.5, 1.0, 1.5, 2.0 }, indices, kept, rate);
    EXPECT_EQ (indices, (std::vector<int32_t> { 99, 0, 5, 11, 16, 22 }));  // appended
    EXPECT_EQ (kept, (std::vector<double> { 0.0, 0.5, 1.0, 1.5, 2.0 }));

    indices.clear();
    kept.clear();
    // 0.51 s maps to 5.49, giving 5, the frame of 0.5 s, so both the index and its time are
    // dropped; 0.6 s gives 6.46, which rounds to 6.
    ChromaExtractor::beatFrameIndices ({ 0.5, 0.51, 0.6 }, indices, kept, rate);  // 0.51 lands on 0.5's frame
    EXPECT_EQ (indices, (std::vector<int32_t> { 5, 6 }));
    EXPECT_EQ (kept, (std::vector<double> { 0.5, 0.6 }));
}

TEST (ChromaExtractor, BeatRowsCombineTheFramesOfEachSegment)
{
    struct Case { const char* what; std::vector<int32_t> indices; bool mean; float keep; std::vector<float> firstColumn; };
    // Consecutive indices bound segments [start, end) of the counting frames. Means: rows 0 to 1
    // give 0.5 and rows 2 to 4 give 3. Keeping 0.6 of 10 frames keeps rows 2 to 7, mean 4.5, and
    // keep 0 picks one middle frame. A segment past row 10 is cut to rows 8 and 9, mean 8.5, and
    // one wholly beyond is zero. The median of two takes the upper one.
    for (const auto& c : { Case { "mean", { 0, 2, 5 }, true, 1.0f, { 0.5f, 3.0f } },
                           Case { "keep 0.6 of 10 frames: 2 to 7", { 0, 10 }, true, 0.6f, { 4.5f } },
                           Case { "keep 0 of 2 frames: the one before the middle", { 0, 2 }, true, 0.0f, { 0.0f } },
                           Case { "keep 0 of 3 frames: the middle one", { 3, 6 }, true, 0.0f, { 4.0f } },
                           Case { "keep 0 of 1 frame: that frame", { 7, 8 }, true, 0.0f, { 7.0f } },
                           Case { "negative keep, empty segment", { 3, 3 }, true, -1.0f, { 0.0f } },
                           Case { "negative keep, one frame", { 3, 4 }, true, -1.0f, { 3.0f } },
                           Case { "past the end: cut, then zero", { 8, 12, 15 }, true, 1.0f, { 8.5f, 0.0f } },
                           Case { "upper median of 2", { 0, 2 }, false, 1.0f, { 1.0f } },
                           Case { "median of 3", { 4, 7 }, false, 1.0f, { 5.0f } } })
    {
        const auto frames = countingFrames (10);
        ChromaBand beats;
        // The fifth argument, 0, leaves the pooled rows unnormalised so that they match the
        // counting values directly.
        ChromaExtractor::beatSynchronousChroma (frames, beats, c.indices, c.mean, 0, c.keep);
        ASSERT_EQ (beats.rows, (int) c.indices.size() - 1) << c.what;
        ASSERT_EQ (beats.cols, 12);
        for (size_t i = 0; i < c.firstColumn.size(); ++i)
        {
            EXPECT_FLOAT_EQ (row (beats, (int) i)[0], c.firstColumn[i]) << c.what << ", row " << i;
            // Zero rows skip the column-11 check, since an empty or out-of-range segment has no
            // 0.11 offset.
            if (c.firstColumn[i] != 0.0f)
            {
                EXPECT_FLOAT_EQ (row (beats, (int) i)[11], c.firstColumn[i] + 0.11f) << c.what << ", row " << i;
            }
        }
    }
}

TEST (ChromaExtractor, BeatMediansTakeTheThirdSmallestOfFourAndRowsAreNormalised)
{
    // Column 0 of the four frames holds 4, 1, 3 and 2, and the other columns half of that; sorted,
    // the third smallest is 3, and 1.5 elsewhere.
    ChromaBand frames (4, 12);
    const float column[4] { 4.0f, 1.0f, 3.0f, 2.0f };
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 12; ++c)
            frames.data[(size_t) (k * 12 + c)] = column[k] * (c == 0 ? 1.0f : 0.5f);

    ChromaBand beats;
    ChromaExtractor::beatSynchronousChroma (frames, beats, { 0, 4 }, false, 0, 1.0f);
    EXPECT_EQ (row (beats, 0)[0], 3.0f);
    EXPECT_EQ (row (beats, 0)[5], 1.5f);

    // Mode 1 then divides by the row sum 3 + 11 * 1.5.
    ChromaExtractor::beatSynchronousChroma (frames, beats, { 0, 4 }, false, 1, 1.0f);
    EXPECT_FLOAT_EQ (row (beats, 0)[0], 3.0f / (3.0f + 11 * 1.5f));

    // No indices means no segments, so the output has zero rows.
    ChromaExtractor::beatSynchronousChroma (frames, beats, {}, true, 1, 1.0f);
    EXPECT_EQ (beats.rows, 0);
}

TEST (ChromaExtractor, BeatChromaOfASongFollowsItsBeatGrid)
{
    auto p = chordParameters();
    p.beatSynchronous = 1;
    auto extractor = initialised (p);
    ASSERT_TRUE (extractor->ComputeFeatures (tones ({ 261.63, 329.63, 392.0 }, 2.0), "song", { 0.5, 1.0, 1.5 }, nullptr,
                                            440.0f, 0.0f));

    // Grid [0, 0.5, 1, 1.5, 2] gives frames [0, 5, 11, 16, 22]; the last segment is cut at frame 21.
    EXPECT_EQ (extractor->beatTimes(), (std::vector<double> { 0.0, 0.5, 1.0, 1.5 }));
    const std::vector<int> bounds { 0, 5, 11, 16, 21 };
    for (size_t b = 0; b < 5; ++b)
    {
        const auto& frames = extractor->frameBands()[b];
        const auto& beats = extractor->beatBands()[b];
        // Two seconds are 22050 samples, which give 21 whole frames of 1024.
        ASSERT_EQ (frames.rows, 21);
        ASSERT_EQ (beats.rows, 4);
        EXPECT_EQ (beats.rowTimes, extractor->beatTimes());

        for (int i = 0; i < 4; ++i)
        {
            // The expected row is rebuilt by hand as the mean over the segment's frames, then
            // normalised with mode 2.
            std::vector<float> expected (12, 0.0f);
            for (int t = bounds[(size_t) i]; t < bounds[(size_t) i + 1]; ++t)
                for (int c = 0; c < 12; ++c)
                    expected[(size_t) c] += row (frames, t)[c];
            for (auto& v : expected)
                v *= 1.0f / (float) (bounds[(size_t) i + 1] - bounds[(size_t) i]);
            ChromaExtractor::normaliseChroma (expected.data(), 12, 2);

            for (int c = 0; c < 12; ++c)
                EXPECT_NEAR (row (beats, i)[c], expected[(size_t) c], 1.0e-6f) << "band " << b << " beat " << i;
        }
    }

    // No beats at all: one row for the whole song.
    ASSERT_TRUE (extractor->ComputeFeatures (tones ({ 440.0 }, 2.0), "song", {}, nullptr, 440.0f, 0.0f));
    // With no beats the grid is just [0, 2], one segment from 0, and the A tone makes class 9
    // strongest.
    EXPECT_EQ (extractor->beatTimes(), std::vector<double> { 0.0 });
    EXPECT_EQ (extractor->beatBands()[2].rows, 1);
    EXPECT_EQ (rankedClasses (row (extractor->beatBands()[2], 0))[0], 9);

    // An empty grid handed straight in does the same.
    ASSERT_TRUE (extractor->ComputeBeatChroma ({}, nullptr));
    EXPECT_EQ (extractor->beatBands()[0].rows, 1);
}

//==============================================================================
TEST (ChromaExtractor, DiagnosticsAreWrittenIntoMissingFolders)
{
    // The target lies two levels below a fresh output folder and does not exist yet, so writing
    // must create it.
    const auto folder = std::filesystem::path (testsupport::freshOutputFolder ("ChromaExtractorDiagnostics")
                                                   .getFullPathName().toStdString()) / "dumps" / "new";
    auto p = chordParameters();
    p.writeDiagnostics = 1;
    p.beatSynchronous = 1;
    p.maxFrequency = 8000.0f;  // capped at 5512.5 Hz for the chroma; the profiles keep their length
    auto extractor = initialised (p, folder.string());
    EXPECT_EQ (extractor->bandProfiles()[0].size(), (size_t) (ChromaExtractor::pitchOf (8000.0f) - 24));
    ASSERT_TRUE (extractor->ComputeFeatures (tones ({ 440.0 }, 2.0), "song", { 0.5, 1.0, 1.5 }, nullptr, 440.0f, 0.0f));

    // There are 21 frames of 444 spectral bands, and the pitch rows run from 24 to 113, the pitch
    // of 5512.5 Hz, which gives 90 columns.
    constexpr uintmax_t frames = 21, bands = 444, semitones = 113 - 24;
    ASSERT_NE (extractor->pitchMatrix(), nullptr);
    EXPECT_EQ (extractor->pitchMatrix()->cols, (int) semitones + 1);
    // Each size is a fixed count of leading bytes plus 4-byte floats: 35 for the spectra and 23
    // for each chroma file. The beat-chroma file holds 11 bytes, four 8-byte beat times, 13 more
    // bytes and 4 rows of 12 floats.
    EXPECT_EQ (std::filesystem::file_size (folder / "song.spec"), 35 + 4 * bands * frames);
    EXPECT_EQ (std::filesystem::file_size (folder / "song.pspec"), 35 + 4 * frames * (semitones + 1));
    for (int b = 0; b < 5; ++b)
    {
        const auto chroma = folder / ("song_" + std::to_string (b) + ".chroma");
        EXPECT_EQ (std::filesystem::file_size (chroma), 23 + 4 * frames * 12) << b;
        EXPECT_EQ (std::filesystem::file_size (folder / ("song_" + std::to_string (b) + ".beatchroma")),
                   11 + 8 * 4 + 13 + 4 * 4 * 12) << b;

        std::ifstream in (chroma, std::ios::binary);
        // After the 23 leading bytes, the chroma file holds the band's in-memory data row by row.
        in.seekg (23);
        std::vector<float> values (frames * 12);
        in.read (reinterpret_cast<char*> (values.data()), (std::streamsize) (values.size() * sizeof (float)));
        EXPECT_EQ (values, extractor->frameBands()[(size_t) b].data) << b;
    }
}
