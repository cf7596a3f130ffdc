/*
 * Tests estimate_tuning and the TuningEstimator steps it is checked through. Detuned tones give
 * their deviation in hundredths of a semitone. Silence and out-of-band tones give 0 with a
 * message, and unusable input gives failedEstimate with a chain of errors. The steps are:
 * findFrameCandidates turns runs of agreeing bins into weighted candidates; histogramCounter files
 * a deviation under a hundredth-semitone counter; deviationFromCandidates votes with candidates
 * above the median weight; and referenceFor turns a deviation into Hz, falling back to 440.
 */
#include "analysis/chords/TuningEstimator.h"

#include "support/CapturedErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr int rate = 11025;

/** A tone whose level drifts slowly, as a held note does, so that its partials' weights differ. */
std::vector<double> tone (std::initializer_list<double> partialsHz, double seconds)
{
    std::vector<double> samples ((size_t) (seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto level = 0.4 + 0.25 * std::sin (2.0 * std::numbers::pi * 0.7 * t);
        double sum = 0.0;
        int k = 1;
        for (auto hz : partialsHz)
            sum += std::sin (2.0 * std::numbers::pi * hz * t) / k++;
        samples[i] = level * sum;
    }
    return samples;
}

// A semitone offset s scales the frequency by 2^(s / 12). For example, 0.2 gives × 1.01162.
double detuned (double hz, double semitones) { return hz * std::exp2 (semitones / 12.0); }

// Uses default TuningParameters unless the caller passes its own.
double estimate (const std::vector<double>& samples, TuningParameters parameters = {})
{
    return estimate_tuning (samples.data(), (int32_t) samples.size(), rate, parameters);
}

using testsupport::CapturedErrors;

TuningEstimator::PitchCandidate at (double hz, double weight) { return { hz, weight }; }
} // namespace

TEST (TuningEstimator, DetunedTonesGiveTheirDeviationInHundredthsOfASemitone)
{
    struct Case { double hz; double expected; };
    // 446.4 Hz is only about 0.25 semitone sharp, yet a 1e-9 tolerance holds. The estimate lands
    // on a counter's hundredth, not on the raw measurement.
    for (auto c : { Case { 440.0, 0.0 },
                    Case { 446.4, 0.25 },
                    Case { detuned (440.0, 0.20), 0.20 },
                    Case { detuned (440.0, -0.20), -0.20 },
                    Case { detuned (440.0, 0.45), 0.45 },
                    Case { detuned (440.0, -0.45), -0.45 },
                    Case { detuned (261.6255653, -0.20), -0.20 },  // C4, another note of the same tuning
                    Case { detuned (659.2551138, 0.33), 0.33 } })  // E5
        EXPECT_NEAR (estimate (tone ({ c.hz }, 4.0)), c.expected, 1e-9) << c.hz << " Hz";
}

TEST (TuningEstimator, AHarmonicToneVotesWithAllItsPartialsInBand)
{
    // A tone at five harmonics of a 220 Hz note that is 0.12 semitone sharp.
    const auto a = detuned (220.0, 0.12);
    EXPECT_NEAR (estimate (tone ({ a, 2 * a, 3 * a, 4 * a, 5 * a }, 5.0)), 0.12, 1e-9);

    // Two instruments apart: the louder, longer tuning wins the vote.
    auto mix = tone ({ detuned (440.0, 0.30) }, 6.0);
    // The second instrument is mixed in at a fifth of the level, so the 440 Hz tuning carries the
    // larger weight.
    const auto other = tone ({ detuned (330.0, -0.10) }, 6.0);
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] += 0.2 * other[i];
    EXPECT_NEAR (estimate (mix), 0.30, 1e-9);
}

TEST (TuningEstimator, NothingToHearGivesZeroAndSaysSo)
{
    struct Case { const char* what; std::vector<double> samples; };
    // The band rises from 100 Hz and falls to zero at 1600 Hz, as the weights checked further down
    // show. So 60 Hz and 2500 Hz tones leave no candidates.
    for (auto& c : { Case { "shorter than one window", tone ({ 440.0 }, 2047.0 / rate) },
                     Case { "silence", std::vector<double> (3 * rate, 0.0) },
                     Case { "a hum below the band", tone ({ 60.0 }, 3.0) },
                     Case { "a whistle above the band", tone ({ 2500.0 }, 3.0) } })
    {
        CapturedErrors errors;
        // No pitches gives 0.0, which is distinct from failedEstimate in the next test.
        EXPECT_EQ (estimate (c.samples), 0.0) << c.what;
        EXPECT_EQ (errors.get(), "Estimate tuning didn't find any pitches!\n") << c.what;
    }
}

TEST (TuningEstimator, UnusableSignalsAndParametersGiveTheFailureValue)
{
    const auto samples = tone ({ 440.0 }, 1.0);
    const std::string failed = "Error in estimate_tuning finding pitches.\n";

    struct Case { const char* what; const double* samples; int32_t count; int32_t rate; TuningParameters parameters; std::string message; };
    for (auto& c : { Case { "no samples", nullptr, 100, rate, {}, "Error in ifptrack: the signal size is 0.\n" + failed },
                     Case { "empty", samples.data(), 0, rate, {}, "Error in ifptrack: the signal size is 0.\n" + failed },
                     Case { "no transform", samples.data(), 1000, rate, { 0 }, "Error in ifptrack: the parameters are not correct.\n" + failed },
                     Case { "no sample rate", samples.data(), 1000, 0, {}, "Error in ifptrack: the parameters are not correct.\n" + failed },
                     Case { "no hop", samples.data(), 1000, rate, { 3 }, "Error in ifgram: the parameters are not correct.\nError in function ifptrack." + failed },
                     Case { "no bins", samples.data(), 1000, rate, { 4096, 100, 200, 800, 1.0 }, "Error in ifgram: the parameters are not correct.\nError in function ifptrack." + failed } })
    {
        CapturedErrors errors;
        // Each case fails in the pitch-tracking stage, as its message chain shows, and returns
        // failedEstimate rather than 0.
        EXPECT_EQ (estimate_tuning (c.samples, c.count, c.rate, c.parameters), TuningEstimator::failedEstimate) << c.what;
        EXPECT_EQ (errors.get(), c.message) << c.what;
    }
}

TEST (TuningEstimator, OnlyCandidatesAboveTheMedianWeightVote)
{
    using C = std::vector<TuningEstimator::PitchCandidate>;
    const auto sharp = detuned (440.0, 0.2), flat = detuned (440.0, -0.3);

    // Weights all equal, or a single candidate: nothing is above the median.
    EXPECT_EQ (TuningEstimator::deviationFromCandidates (C { at (sharp, 1), at (flat, 1), at (500, 1) }), -0.501);
    EXPECT_EQ (TuningEstimator::deviationFromCandidates (C { at (sharp, 3) }), -0.501);

    // Three weak flat votes lose to two strong sharp ones; the median of four is the middle pair's mean.
    EXPECT_NEAR (TuningEstimator::deviationFromCandidates (C { at (flat, 1), at (flat, 1), at (flat, 1),
                                                               at (sharp, 5), at (sharp, 5), at (flat, 2) }), 0.2, 1e-9);
    EXPECT_NEAR (TuningEstimator::deviationFromCandidates (C { at (flat, 1), at (sharp, 2), at (flat, 3), at (sharp, 4) }),
                 -0.3, 1e-9); // median 2.5: one vote each, the first counter wins the tie

    // Deviations from 0.495 up count in the top counter.
    EXPECT_EQ (TuningEstimator::deviationFromCandidates (C { at (detuned (440.0, 0.498), 2), at (400, 1) }), 0.501);
}

TEST (TuningEstimator, DeviationsFallIntoHundredthSemitoneCounters)
{
    struct Case { double deviation; int counter; };
    // The cases match the deviation in hundredths rounded to nearest, plus 51. For example, -0.2
    // gives -20 and counter 31, and 0.25 gives 25 and counter 76. The counters run from 1 to 101.
    for (auto c : { Case { -0.5, 1 }, Case { -0.495, 1 }, Case { -0.4949, 2 }, Case { -0.2, 31 },
                    Case { -0.0051, 50 }, Case { 0.0, 51 }, Case { 0.004, 51 }, Case { 0.25, 76 },
                    Case { 0.4899, 100 }, Case { 0.4951, 101 }, Case { 0.4999, 101 } })
        EXPECT_EQ (TuningEstimator::histogramCounter (c.deviation), c.counter) << c.deviation;
}

TEST (TuningEstimator, RunsOfAgreeingBinsBecomeWeightedCandidatesWithinTheBand)
{
    // A hand-made frame; bins agree when their two neighbours lie within 2 Hz of each other.
    const std::vector<double> frequency { 90, 90, 90, 90, 90,                // agree, but below the band
                                          150, 150.5, 151, 151.5, 152,       // a gliding partial on the low ramp
                                          700, 300, 500, 300, 900,           // 500 agrees alone: noise
                                          440, 440, 440, 440, 440, 440,
                                          20,
                                          1200, 1200, 1200, 1200, 1200,      // on the high ramp
                                          33,
                                          1700, 1700, 1700, 1700 };          // above the band
    const std::vector<double> magnitude { 1, 1, 1, 1, 1,
                                          1, 1, 2, 1, 1,
                                          1, 1, 9, 1, 1,
                                          1, 1, 2, 3, 4, 1,
                                          1,
                                          2, 2, 2, 2, 2,
                                          1,
                                          5, 5, 5, 5 };
    // The existing candidate shows that findFrameCandidates appends rather than clearing.
    std::vector<TuningEstimator::PitchCandidate> candidates { at (1, 1) };
    TuningEstimator::findFrameCandidates (frequency, magnitude, 2.0, TuningParameters {}, candidates);

    // Appended after what was there; a run's edge bins do not count, their outer neighbour disagrees.
    ASSERT_EQ (candidates.size(), 4u);
    // The mean of 150.5, 151 and 151.5, weighted by their magnitudes 1, 2 and 1, is 151.
    EXPECT_DOUBLE_EQ (candidates[1].frequencyHz, 151.0);
    EXPECT_DOUBLE_EQ (candidates[1].weight, 4.0 * 0.51);    // (151 - 100) / (200 - 100)
    EXPECT_DOUBLE_EQ (candidates[2].frequencyHz, 440.0);
    // The inner four 440 Hz bins have magnitudes 1 + 2 + 3 + 4 = 10, at full weight inside the
    // band.
    EXPECT_DOUBLE_EQ (candidates[2].weight, 10.0);
    EXPECT_DOUBLE_EQ (candidates[3].frequencyHz, 1200.0);
    EXPECT_DOUBLE_EQ (candidates[3].weight, 6.0 * 0.5);     // (1600 - 1200) / (1600 - 800)
}

TEST (TuningEstimator, NoEstimateMeansConcertPitchNeverZeroHertz)
{
    struct Case { double deviation; double referenceHz; double delivered; bool error; };
    for (auto c : { Case { 0.0, 440.0, 0.0, false },
                    Case { 0.25, 446.40, 0.25, false },
                    Case { -0.5, 427.47, -0.5, false },
                    Case { 0.501, 452.92, 0.501, false },
                    Case { TuningEstimator::noStrongCandidate, 440.0, 0.0, false },
                    Case { TuningEstimator::failedEstimate, 440.0, 0.0, true },
                    Case { std::nan (""), 440.0, 0.0, true } })
    {
        CapturedErrors errors;
        // The reference is 440 × 2^(deviation / 12). For example, 0.501 gives about 452.92 Hz.
        // noStrongCandidate quietly becomes 440 Hz with deviation 0. failedEstimate and NaN do the
        // same but print an ERROR line.
        const auto reference = TuningEstimator::referenceFor (c.deviation);
        EXPECT_NEAR (reference.referenceHz, c.referenceHz, 0.005) << c.deviation;
        EXPECT_EQ (reference.deviation, c.delivered) << c.deviation;
        EXPECT_EQ (errors.get().starts_with ("ERROR: "), c.error) << c.deviation;
    }
}
