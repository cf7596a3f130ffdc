/*
 * Tests the DBN beat tracker, which joins the beat state space, the transition and observation
 * models and the hidden Markov model for 55 to 215 bpm at 44100 / 512 frames per second. Process
 * crops the activations in place to the span between the first and the last frame that reach the
 * threshold, holds them away from exactly 0 and 1, decodes them and writes the beat times in
 * seconds on the uncropped timeline. It returns false when a decoding finds no beat. The shared
 * tracker is built once, and the tests check that decoding keeps no state between calls.
 */
#include "analysis/beats/DbnBeatTracker.h"

#include <gtest/gtest.h>
#include <xtensor/xmath.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
constexpr double fps = 44100.0 / 512.0;

const DbnBeatTracker& tracker()
{
    // A function-local static, so the 4189-state model is built once and shared by every test.
    static const DbnBeatTracker instance;
    return instance;
}

/** Activations of `length` frames at `background` with a peak of `peak` on every given frame. */
xt::xtensor<float, 1> spikes (const std::vector<int>& frames, int length, float peak = 0.9f, float background = 0.01f)
{
    xt::xtensor<float, 1> activations = xt::xtensor<float, 1>::from_shape ({ (size_t) length });
    activations.fill (background);
    for (auto f : frames)
        activations ((size_t) f) = peak;
    return activations;
}

std::vector<int> everyNthFrame (int first, int step, int count)
{
    std::vector<int> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back (first + i * step);
    return frames;
}

std::vector<double> timesOf (const std::vector<int>& frames)
{
    std::vector<double> times;
    for (auto f : frames)
        times.push_back (f / fps);
    return times;
}

std::vector<double> process (xt::xtensor<float, 1> activations, const DbnBeatTracker& beatTracker = tracker())
{
    // Seeded with a value that no real beat has, so the result shows that Process clears the
    // vector before it fills it.
    std::vector<double> beats { -1.0 }; // Process must empty it first
    beatTracker.Process (activations, beats);
    return beats;
}
} // namespace

TEST (DbnBeatTracker, IsBuiltForTheBeatModelsFrameRateAndTempoRange)
{
    const auto& t = tracker();
    EXPECT_EQ (t.stateSpace.numStates, 4189);
    EXPECT_EQ (t.transitionModel->pointers (4189), 6655);
    // 294 beat states in the observation model, the same count the observation model test finds
    // for this space.
    EXPECT_EQ (xt::sum (t.observationModel->pointers)(), 294);
    // The HMM shares the tracker's own models rather than copies of them.
    EXPECT_EQ (t.hmm.transitionModel, t.transitionModel);
    EXPECT_EQ (t.hmm.observationModel, t.observationModel);
    EXPECT_EQ (t.threshold, 0.05f);
    EXPECT_EQ (t.fps, 86.1328125);
    EXPECT_EQ (t.minBpm, 55.0);
    EXPECT_EQ (t.maxBpm, 215.0);
}

TEST (DbnBeatTracker, SpikesBecomeBeatsAtTheirFramesAfterCropping)
{
    const auto frames = everyNthFrame (43, 43, 20); // 120 beats per minute from 0.5 s
    auto activations = spikes (frames, 43 * 22);
    std::vector<double> beats;

    tracker().Process (activations, beats);

    EXPECT_EQ (beats, timesOf (frames));
    ASSERT_FALSE (beats.empty());
    // Frame 43 at 86.1328125 frames per second is about 0.4992 s, the time of the first beat on
    // the uncropped timeline.
    EXPECT_EQ (beats.front(), 0.4992290249433107);
    // Process replaces the activations with the cropped span: 20 spikes 43 frames apart span 43 ..
    // 860, which is 818 frames.
    EXPECT_EQ (activations.size(), (size_t) (frames.back() - frames.front() + 1)) << "replaced by the cropped span";
    EXPECT_TRUE (std::is_sorted (beats.begin(), beats.end(), std::less_equal<>()));
}

TEST (DbnBeatTracker, FollowsATempoChange)
{
    auto frames = everyNthFrame (10, 43, 16);
    // The gap shrinks from 43 to 36 frames, about 120 to 144 bpm.
    for (auto f : everyNthFrame (frames.back() + 36, 36, 16))
        frames.push_back (f);

    EXPECT_EQ (process (spikes (frames, frames.back() + 50)), timesOf (frames));
}

TEST (DbnBeatTracker, CroppingKeepsTheActivationsThatReachTheThreshold)
{
    const auto frames = everyNthFrame (100, 43, 10);
    struct Case { float edge; size_t first; };
    for (auto c : { Case { 0.0499f, 100 }, Case { 0.05f, 50 } })
    {
        auto activations = spikes (frames, 600, 0.9f, 0.001f);
        // 0.0499 stays below the threshold of 0.05 and 0.05 reaches it, so only the second case
        // widens the span to frames 50 .. 590.
        activations (50) = c.edge;
        activations (590) = c.edge;
        std::vector<double> beats;

        tracker().Process (activations, beats);

        // With 0.05 the span is 50 .. 590, 541 frames; otherwise it runs from the first spike at
        // 100 to the last at 487, 388 frames.
        const auto last = c.first == 50 ? 591 : (size_t) frames.back() + 1;
        EXPECT_EQ (activations.size(), last - c.first) << c.edge;
        const auto expected = timesOf (frames); // the wider span may carry the beat on beyond the spikes
        EXPECT_TRUE (std::includes (beats.begin(), beats.end(), expected.begin(), expected.end())) << c.edge;
        EXPECT_GE (beats.front(), c.first / fps) << c.edge;
    }

    // No frame reaches the threshold, so nothing is cropped or decoded, and the call still counts
    // as a success.
    auto quiet = spikes ({ 10, 20 }, 100, 0.0499f);
    std::vector<double> beats;
    tracker().Process (quiet, beats);
    EXPECT_TRUE (beats.empty());
    EXPECT_EQ (quiet.size(), 100u) << "nothing to decode, nothing replaced";

    EXPECT_TRUE (process (xt::xtensor<float, 1>::from_shape ({ 0 })).empty());
}

TEST (DbnBeatTracker, ExactZerosAndOnesDoNotEmptyTheBeats)
{
    const auto frames = everyNthFrame (43, 43, 20);

    auto twoCertainties = spikes (frames, 43 * 22);
    // Two certain frames close together would otherwise be impossible to decode as beats; held
    // away from 1 they only cost probability.
    twoCertainties (200) = 1.0f;
    twoCertainties (212) = 1.0f;

    auto silentStretch = spikes (frames, 43 * 22);
    for (size_t f = 400; f < 500; ++f)
        silentStretch (f) = 0.0f;

    for (auto* activations : { &twoCertainties, &silentStretch })
    {
        std::vector<double> beats;
        EXPECT_TRUE (tracker().Process (*activations, beats));
        EXPECT_GE (beats.size(), 15u);
        // Process writes the clamped values back, so every activation ends up in
        // [activationEpsilon, 1 - activationEpsilon].
        EXPECT_GE (xt::amin (*activations)(), DbnBeatTracker::activationEpsilon);
        EXPECT_LE (xt::amax (*activations)(), 1.0f - DbnBeatTracker::activationEpsilon);
    }
}

TEST (DbnBeatTracker, SaysWhenADecodingFindsNoBeat)
{
    // Peaks of 0.06 reach the threshold, so the span is frames 10 .. 11, and the decoding of those
    // two faint frames holds no beat.
    auto faint = spikes ({ 10, 11 }, 100, 0.06f, 0.0f);
    std::vector<double> beats;
    EXPECT_FALSE (tracker().Process (faint, beats));
    EXPECT_TRUE (beats.empty());

    auto quiet = spikes ({ 10, 20 }, 100, 0.0499f);
    EXPECT_TRUE (tracker().Process (quiet, beats)) << "nothing reached the threshold: nothing to decode";
}

TEST (DbnBeatTracker, ZeroThresholdDecodesEverything)
{
    DbnBeatTracker::Settings settings;
    settings.threshold = 0.0f;
    // A threshold of 0 keeps every frame, so nothing is cropped.
    const DbnBeatTracker uncropped (settings);
    const auto frames = everyNthFrame (30, 43, 12);
    auto activations = spikes (frames, 540);
    std::vector<double> beats;

    uncropped.Process (activations, beats);

    EXPECT_EQ (beats, timesOf (frames));
    EXPECT_EQ (activations.size(), 540u);
    EXPECT_TRUE (process (xt::xtensor<float, 1>::from_shape ({ 0 }), uncropped).empty());
}

TEST (DbnBeatTracker, EqualPeaksInOneBeatGiveTheEarliestFrame)
{
    const auto frames = everyNthFrame (20, 43, 12);
    auto activations = spikes (frames, 600);
    for (auto f : frames)
        activations ((size_t) f + 1) = 0.9f;

    EXPECT_EQ (process (activations), timesOf (frames));
}

TEST (DbnBeatTracker, SameActivationsGiveTheSameBeats)
{
    const auto activations = spikes (everyNthFrame (5, 50, 10), 520);
    const auto first = process (activations);
    // A different decoding in between must not change the next result.
    process (spikes (everyNthFrame (0, 30, 30), 900)); // something else in between
    EXPECT_EQ (process (activations), first);
    EXPECT_FALSE (first.empty());
}

TEST (DbnBeatTracker, DegenerateActivationsNeverCrash)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto frames = everyNthFrame (20, 43, 12);

    // A NaN frame reads as no beat: the beats around it survive.
    auto withNaN = spikes (frames, 600);
    // A single NaN frame reads as no beat, so the beats around it are kept.
    withNaN (100) = nan;
    EXPECT_EQ (process (withNaN), timesOf (frames));

    auto allNaN = xt::xtensor<float, 1>::from_shape ({ 300 });
    allNaN.fill (nan);
    EXPECT_TRUE (process (allNaN).empty());

    // More frames of certainty than the beat states of the slowest tempo hold, and ninety frames of
    // exactly 0, would each leave no path unless held back from 0 and 1: the beats still run through
    // the whole song.
    const auto spansTheSong = [] (const std::vector<double>& beats)
    {
        return beats.size() >= 5 && beats.front() < 1.0 && beats.back() > 5.0;
    };

    // The slowest block has 94 states, 6 of them beat states, so more than 6 certain frames in a
    // row have no path unless clamped; the ninety zeros below likewise exceed its 88 non-beat
    // states.
    for (auto certainFrames : { 6, 7, 30 })
    {
        auto certain = spikes (frames, 600);
        for (int f = 0; f < certainFrames; ++f)
            certain ((size_t) (frames[5] + f)) = 1.0f;
        const auto beats = process (certain);
        EXPECT_TRUE (spansTheSong (beats)) << certainFrames << ::testing::PrintToString (beats);
    }

    auto silent = spikes (frames, 600);
    for (int f = 250; f < 340; ++f)
        silent ((size_t) f) = 0.0f;
    EXPECT_TRUE (spansTheSong (process (silent)));
}
