/*
 * Runs the beat-synchronous section analysis end to end on synthetic audio and tests its helpers.
 * alternatingSong makes 11025 Hz audio that switches between a low and a bright chord every
 * blockSeconds, with an accent every half second; beatsEvery supplies a matching beat grid. The
 * tests cover when Analyze declines to run, how beats become frames, the minimum section lengths
 * per level, progress reporting and stopping, and whether clusters and coarsest sections land on
 * the timbre changes.
 */
#include "analysis/sections/SongSections_LSD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
/** Two timbres alternating every blockSeconds at 120 BPM: a low chord, then a bright one, accented on the beats. */
std::vector<float> alternatingSong (double seconds, double blockSeconds = 4.0)
{
    std::vector<float> x ((size_t) (seconds * 11025));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        // Even blocks use the low chord and odd blocks the bright one.
        const auto block = (int) (t / blockSeconds) % 2;
        const auto beatPhase = std::fmod (t, 0.5);
        // The accent decays from 1 at each half-second beat, so the chord sum is scaled by between
        // 0.05 and 0.1.
        const auto accent = (float) std::exp (-beatPhase * 8.0);
        double v = 0;
        for (auto hz : block == 0 ? std::vector<double> { 110, 138.6, 164.8 } : std::vector<double> { 587.3, 740, 880, 1174.7 })
            v += std::sin (2 * std::numbers::pi * hz * t);
        x[i] = (float) (0.1 * v) * (0.5f + 0.5f * accent);
    }
    return x;
}

std::vector<double> beatsEvery (double spacing, double first, double last)
{
    std::vector<double> beats;
    // The 1e-9 slack keeps the last beat when repeated addition lands a hair past it.
    for (auto t = first; t <= last + 1e-9; t += spacing)
        beats.push_back (t);
    return beats;
}
} // namespace

TEST (SongSectionsPipeline, DeclinesWithoutEnoughBeats)
{
    const auto audio = alternatingSong (10.5);
    struct Case { const char* name; std::vector<double> beats; bool runs; };

    // Both regular grids hold 20 beats half a second apart, yet only the one reaching 10.0 s runs,
    // so the case turns on where the beats end, not on how many there are. clusterLabels is set
    // exactly when Analyze returns true.
    for (const auto& c : { Case { "last beat 9.99 s", beatsEvery (0.5, 0.49, 9.99), false },
                           Case { "last beat 10.0 s", beatsEvery (0.5, 0.5, 10.0), true },
                           Case { "a single beat at 10.0 s", { 10.0 }, false },
                           Case { "five segments", { 2.0, 4.0, 6.0, 8.0, 10.0 }, false },
                           Case { "no beats", {}, false } })
    {
        SongSections_LSD analysis;
        EXPECT_EQ (analysis.Analyze (audio, 11025, &c.beats, 120.0f, 4, 2, 13, nullptr, {}), c.runs) << c.name;
        EXPECT_EQ (analysis.clusterLabels != nullptr, c.runs) << c.name;
    }

    SongSections_LSD analysis;
    // A null beat list also declines.
    EXPECT_FALSE (analysis.Analyze (audio, 11025, nullptr, 120.0f, 4, 2, 13, nullptr, {}));
}

TEST (SongSectionsPipeline, BeatGridKeepsOneBeatPerFrameAndIsClosedByTheDuration)
{
    struct Case { const char* name; std::vector<double> beats; double seconds; std::vector<double> times; std::vector<int32_t> frames; };
    // With f from the class, 1 s rounds to frame 43, 2 s to 86 and 3 s to 129; the last check
    // shows 3.2 s rounding to 138.
    const auto f = SongSections_LSD::framesPerSecond;

    for (const auto& c : {
             // A 0.0 entry at frame 0 is added unless the first beat already rounds to frame 0, as
             // 0.01 s does. A beat on a frame already used is dropped (1.005 s). The duration is
             // appended at the frame count of 100 only when the last beat lies before it; a beat
             // at or past the duration keeps its own rounded frame.
             Case { "same frame keeps the first", { 1.0, 1.005, 2.0 }, 3.0, { 0.0, 1.0, 2.0, 3.0 }, { 0, 43, 86, 100 } },
             Case { "first beat on frame 0", { 0.01, 2.0 }, 3.0, { 0.01, 2.0, 3.0 }, { 0, 86, 100 } },
             Case { "last beat at the duration", { 1.0, 3.0 }, 3.0, { 0.0, 1.0, 3.0 }, { 0, 43, 129 } },
             Case { "last beat after it", { 1.0, 3.2 }, 3.0, { 0.0, 1.0, 3.2 }, { 0, 43, 138 } } })
    {
        // The 99 entries check that the outputs are replaced, not appended to.
        std::vector<double> times { 99.0 };
        std::vector<int32_t> frames { 99 };
        SongSections_LSD::MakeBeatGrid (c.beats, c.seconds, 100, times, frames);
        EXPECT_EQ (times, c.times) << c.name;
        EXPECT_EQ (frames, c.frames) << c.name;
    }
    EXPECT_EQ (std::lround (3.2 * f), 138);
}

TEST (SongSectionsPipeline, MinimumLengthsAreBarsLessOneBeat)
{
    // At 120 BPM a beat is 0.5 s. In 4/4 a bar is 2 s, so 8, 4, 2 and 1 bars less a beat are 15.5,
    // 7.5, 3.5 and 1.5 s. In 3/4, with 1.5 s bars, they are 11.5, 5.5, 2.5 and 1.0 s.
    const std::vector<float> four { 15.5f, 7.5f, 7.5f, 7.5f, 3.5f, 3.5f, 3.5f, 1.5f, 1.5f };
    const std::vector<float> three { 11.5f, 5.5f, 5.5f, 5.5f, 2.5f, 2.5f, 2.5f, 1.0f, 1.0f };
    // 0 and 8 beats per bar fall back to the four-beat lengths, while 5, 6 and 7 take the
    // three-beat ones.
    for (auto [beatsPerBar, expected] : { std::pair { 4, four }, std::pair { 0, four }, std::pair { 8, four },
                                          std::pair { 3, three }, std::pair { 5, three }, std::pair { 6, three },
                                          std::pair { 7, three } })
        EXPECT_EQ (SongSections_LSD::MinimumSectionLengths (9, 120.0f, beatsPerBar), expected) << beatsPerBar;
}

TEST (SongSectionsPipeline, ReportsItsProgressAndStopsAtTheNextDecidingCheckpoint)
{
    const auto audio = alternatingSong (12.0);
    const auto beats = beatsEvery (0.5, 0.5, 11.5);

    std::vector<int> reported;
    SongSections_LSD analysis;
    EXPECT_TRUE (analysis.Analyze (audio, 11025, &beats, 120.0f, 4, 2, 13, nullptr,
                                   [&] (int p) { reported.push_back (p); return false; }));
    // The callback returns false, so every checkpoint is reported and the run completes.
    EXPECT_EQ (reported, (std::vector<int> { 10, 20, 30, 50, 60, 70, 75, 95 }));
    EXPECT_EQ (analysis.levelSections.size(), 12u);

    // Without a tempo the beats' own spacing (120 BPM here) sets the minimum lengths.
    SongSections_LSD noTempo;
    EXPECT_TRUE (noTempo.Analyze (audio, 11025, &beats, 0.0f, 4, 2, 13, nullptr, {}));
    EXPECT_EQ (noTempo.levelSections, analysis.levelSections);

    // A stop at the recurrence stage's first checkpoint only skips its smoothing; the pipeline ends at 95.
    reported.clear();
    SongSections_LSD stopped;
    EXPECT_FALSE (stopped.Analyze (audio, 11025, &beats, 120.0f, 4, 2, 13, nullptr,
                                   [&] (int p) { reported.push_back (p); return p >= 70; }));
    EXPECT_EQ (reported, (std::vector<int> { 10, 20, 30, 50, 60, 70, 75, 95 }));
    EXPECT_TRUE (stopped.levelSections.empty());

    SectionLsdParams rowsOnly;
    // With labelling off, Analyze still succeeds and fills clusterLabels, but levelSections stays
    // empty.
    rowsOnly.labelSections = false;
    SongSections_LSD unlabelled;
    EXPECT_TRUE (unlabelled.Analyze (audio, 11025, &beats, 120.0f, 4, 2, 13, &rowsOnly, {}));
    EXPECT_TRUE (unlabelled.levelSections.empty());
    EXPECT_EQ (unlabelled.clusterLabels->rows, 12);
}

TEST (SongSectionsPipeline, AlternatingTimbresGiveTwoClustersOnTheirBoundaries)
{
    // Blocks of 8 beats: the two-cluster row splits them exactly, but level 0 keeps only sections of
    // 8 bars less a beat, so there they fuse; blocks of 32 beats survive as sections.
    {
        const auto audio = alternatingSong (48.0, 4.0);
        // There are 96 beats half a second apart over 48 s, so each 4 s timbre block spans 8
        // beats.
        const auto beats = beatsEvery (0.5, 0.0, 47.5);
        SongSections_LSD analysis;
        ASSERT_TRUE (analysis.Analyze (audio, 11025, &beats, 120.0f, 4, 2, 13, nullptr, {}));

        const auto& labels = *analysis.clusterLabels;
        ASSERT_EQ (labels.cols, 96);
        for (int c = 0; c < labels.cols; ++c)
            EXPECT_EQ (labels.data[(size_t) c] == labels.data[0], (c / 8) % 2 == 0) << "beat " << c;
    }

    // 16 s blocks are 32 beats long, so the coarsest level should give four sections that start
    // near 0, 16, 32 and 48 s, alternate their ids and end at the 64 s duration.
    const auto audio = alternatingSong (64.0, 16.0);
    const auto beats = beatsEvery (0.5, 0.0, 63.5);
    SongSections_LSD analysis;
    ASSERT_TRUE (analysis.Analyze (audio, 11025, &beats, 120.0f, 4, 2, 13, nullptr, {}));

    const auto& coarsest = analysis.levelSections.front();
    ASSERT_EQ (coarsest.size(), 4u);
    for (size_t i = 0; i < coarsest.size(); ++i)
    {
        EXPECT_NEAR (coarsest[i].start, 16.0 * (double) i, 0.5) << i;
        EXPECT_EQ (coarsest[i].id, coarsest[i % 2].id) << i;
    }
    EXPECT_NE (coarsest[0].id, coarsest[1].id);
    EXPECT_EQ (coarsest.back().end, 64.0f);
}
