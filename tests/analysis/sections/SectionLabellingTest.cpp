/*
 * Checks the section records' defaults and the labelling steps that turn rows of per-beat cluster
 * labels into timed segments. These steps cut a row into runs, fuse levels so finer numbers follow
 * coarser ones, merge short segments, and snap starts onto widely shared boundaries. Beat times
 * come from secondsUpTo, so beat b falls at b seconds unless a test shifts it.
 */
#include "analysis/sections/SectionLabelling.h"
#include "analysis/sections/SongSections_LSD.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
// Copies each inner vector into one row of a row-major block, assuming every row has the front
// row's length.
Block2d<int> labelRows (const std::vector<std::vector<int>>& rows)
{
    Block2d<int> labels ((int) rows.size(), (int) rows.front().size());
    for (size_t r = 0; r < rows.size(); ++r)
        std::copy (rows[r].begin(), rows[r].end(), labels.data.begin() + (long) (r * rows[r].size()));
    return labels;
}

// Times 0, 1, ..., last: one per beat plus the end.
std::vector<double> secondsUpTo (int last)
{
    std::vector<double> times ((size_t) last + 1);
    std::iota (times.begin(), times.end(), 0.0);
    return times;
}

// The id text, the id and the first beat follow start and end; the text is the id in decimal.
SectionSegment segment (float start, float end, int id, int firstBeat)
{
    return { start, end, std::to_string (id), id, firstBeat };
}

std::vector<int> idsOf (const SectionLevel& level)
{
    std::vector<int> ids;
    for (const auto& s : level)
        ids.push_back (s.id);
    return ids;
}
} // namespace

TEST (SectionRecords, ParametersAndANewAnalysisHoldTheirDefaults)
{
    const SectionLsdParams p;
    EXPECT_EQ (std::vector<int> ({ p.timeLagFilterWidth, p.recurrenceWidth, p.eigenSmoothWindow, p.embeddingLength,
                                   p.melBands, p.mfccCount }),
               std::vector<int> ({ 7, 1, 13, 1, 128, 13 }));
    EXPECT_TRUE (p.cosineDistance);
    EXPECT_EQ (p.recurrenceWeight, -1.0f);
    EXPECT_FALSE (p.meanChroma);
    EXPECT_EQ (p.reservedA, 5);
    EXPECT_TRUE (p.labelSections);
    EXPECT_EQ (std::vector<int> ({ p.widthDivisor, p.neighbourCount, p.reservedB, p.reservedC }),
               std::vector<int> ({ 1, -1, 10, 30 }));

    const SongSections_LSD analysis;
    // A new analysis holds no cluster labels yet.
    EXPECT_EQ (analysis.clusterLabels, nullptr);
    EXPECT_TRUE (analysis.beatTimes.empty() && analysis.beatFrames.empty() && analysis.levelSections.empty());
}

TEST (SectionLabelling, ARowIsCutIntoRunsOfEqualClusterFromZeroToTheLastBeat)
{
    SectionLevel level { segment (9, 9, 9, 9) };
    // Labels 0 0 1 1 0 over beats at 0..5 s give runs [0,2), [2,4) and [4,5): each run ends at the
    // next run's first beat time and the last at the final time, and the preloaded segment is
    // dropped.
    SegmentsOfLevel (0, labelRows ({ { 0, 0, 1, 1, 0 } }), secondsUpTo (5), level);
    EXPECT_EQ (level, (SectionLevel { segment (0, 2, 0, 0), segment (2, 4, 1, 2), segment (4, 5, 0, 4) }));

    auto times = secondsUpTo (4);
    times[0] = 0.25; // the first segment starts at 0 whatever the first beat time
    SegmentsOfLevel (0, labelRows ({ { 3, 3, 3, 3 } }), times, level);
    EXPECT_EQ (level, (SectionLevel { segment (0, 4, 3, 0) }));
}

TEST (SectionLabelling, FinerLevelsTakeTheNumbersOfTheCoarserSectionsTheyOverlapMost)
{
    std::vector<SectionLevel> levels;
    const std::vector<float> noMinimum { 0.0f, 0.0f };

    // (finer 2, coarse 0) overlaps most, then (finer 0, coarse 1); finer 1 is left and takes the fresh 2.
    FuseSectionLevels (labelRows ({ { 0, 0, 0, 0, 1, 1, 1, 1 }, { 2, 2, 2, 2, 0, 0, 0, 1 } }), secondsUpTo (8),
                       levels, noMinimum);
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_EQ (levels[1], (SectionLevel { segment (0, 4, 0, 0), segment (4, 7, 1, 4), segment (7, 8, 2, 7) }));

    // 9 and 10 overlap coarse 0 equally: "9" is the greater text and wins; 10 takes the last fresh label, 5.
    FuseSectionLevels (labelRows ({ { 0, 0, 0, 0, 1, 1, 1, 1 }, { 9, 9, 10, 10, 5, 5, 5, 5 } }), secondsUpTo (8),
                       levels, noMinimum);
    EXPECT_EQ (idsOf (levels[1]), (std::vector<int> { 0, 5, 1 }));
}

TEST (SectionLabelling, ShortSegmentsMergeIntoTheNeighbourTheLevelsSuggest)
{
    struct Case { const char* name; std::vector<std::vector<int>> rows; std::vector<double> times;
                  std::vector<float> minimum; SectionLevel expected; };

    // Shifting every time from index 5 on by a second gives 0, 1, 2, 3, 4, 6, 7, 8, 9.
    auto uneven = secondsUpTo (8);
    for (size_t i = 5; i < uneven.size(); ++i)
        uneven[i] += 1.0; // beat 4 lasts two seconds

    for (const auto& c : {
             Case { "short first merges right", { { 0, 1, 1, 1, 1, 1, 1, 1 } }, secondsUpTo (8), { 2.0f },
                    { segment (0, 8, 1, 0) } },
             Case { "short last merges left", { { 0, 0, 0, 0, 0, 0, 0, 1 } }, secondsUpTo (8), { 2.0f },
                    { segment (0, 8, 0, 0) } },
             Case { "short middle between equals", { { 0, 0, 0, 1, 0, 0, 0, 0 } }, secondsUpTo (8), { 2.0f },
                    { segment (0, 8, 0, 0) } },
             Case { "the coarser level names the left neighbour",
                    { { 0, 0, 0, 0, 1, 1, 1, 1 }, { 0, 0, 0, 2, 1, 1, 1, 1 } }, secondsUpTo (8), { 0.0f, 2.0f },
                    { segment (0, 4, 0, 0), segment (4, 8, 1, 4) } },
             Case { "the coarser level names the right one: the start has more votes",
                    { { 0, 0, 0, 0, 1, 1, 1, 1 }, { 0, 0, 0, 0, 2, 1, 1, 1 } }, uneven, { 0.0f, 2.5f },
                    { segment (0, 4, 0, 0), segment (4, 9, 1, 4) } },
             Case { "a single segment stays, however short", { { 0, 0 } }, secondsUpTo (2), { 10.0f },
                    { segment (0, 2, 0, 0) } } })
    {
        std::vector<SectionLevel> levels;
        // Minimums are per level. Worked uneven case: the label-2 run covers beat 4 from 4 s to 6
        // s, 2 s against a 2.5 s minimum; the coarser row puts beat 4 in cluster 1, so it joins
        // the right-hand run, which then spans 4 s to 9 s.
        FuseSectionLevels (labelRows (c.rows), c.times, levels, c.minimum);
        EXPECT_EQ (levels.back(), c.expected) << c.name;
    }
}

TEST (SectionLabelling, StartsSnapOntoBoundariesManyLevelsShare)
{
    const SectionLevel voter { segment (0, 1.5f, 0, 0), segment (1.5f, 10, 1, 3), segment (10, 20, 0, 20),
                               segment (20, 30, 1, 40) };
    std::vector<SectionLevel> levels {
        { segment (0, 30, 0, 0) }, voter, voter, voter, voter,
        { segment (0, 2, 0, 0), segment (2, 12.9f, 1, 4), segment (12.9f, 20, 0, 26), segment (20, 30, 1, 40) },
        { segment (0, 13.1f, 0, 0), segment (13.1f, 20, 1, 27), segment (20, 30, 0, 40), segment (30, 31, 1, 60) } };

    // Levels 1 to 4 all vote for starts at 1.5 s, 10 s and 20 s; level 0 is a single segment.
    AlignLevelBoundaries (levels);

    // Beat 3 (1.5 s) has 4 votes but lies under 6 beats after beat 0 and is dropped: 2.0 s stays.
    EXPECT_EQ (levels[5][1].start, 2.0f);
    EXPECT_EQ (levels[5][2].start, 10.0f);  // 2.9 s from the candidate 10.0 s
    EXPECT_EQ (levels[6][1].start, 13.1f);  // 3.1 s away
    EXPECT_EQ (levels[5][2].end, 20.0f);    // ends never move
    EXPECT_EQ (levels[5][1].end, 12.9f);
}
