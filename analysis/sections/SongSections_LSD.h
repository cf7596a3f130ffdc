#pragma once

#include "analysis/Block2d.h"
#include "analysis/sections/SectionLsdParams.h"
#include "analysis/sections/SectionSegment.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** The analysis object of one section analysis run: its settings, the beat grid it used, the label
    matrix of its clustering levels and the sections of every level. Created by the job for one run on
    its worker thread, filled by the pipeline, then read. */
class SongSections_LSD
{
public:
    SongSections_LSD() = default;
    virtual ~SongSections_LSD() = default;

    /** The section pipeline: harmonic constant-Q and MFCC features of the mono audio summarised per beat,
        their combined recurrence affinity, spectral clustering into one label row per cluster count
        minClusters .. maxClusters and, with labelSections, the fused and aligned sections of every level.

        Returns true when clusterLabels holds a label matrix. Declines (false) without beats, when the
        last beat is before 10 s, or when there are too few beat segments for the smoothing windows; false
        too when the decomposition fails or progress asked to stop. progress (may be empty) gets the
        running percentage 10 .. 95 and answers true to stop. params null keeps the object's own. */
    bool Analyze (const std::vector<float>& audio, int sampleRate, const std::vector<double>* beats, float tempo,
                  int beatsPerBar, int minClusterCount, int maxClusterCount, const SectionLsdParams* parameters,
                  const std::function<bool (int)>& progress);

    /** Analysis frames per second: 11,025 Hz with a hop of 256. */
    static constexpr double framesPerSecond = 11025.0 / 256.0;

    /** Fills the beat grid: one entry per beat on its own frame, 0 in front unless the first beat is on
        frame 0, and the whole-second duration with frameCount at the end when it lies after the last beat. */
    static void MakeBeatGrid (const std::vector<double>& beats, double wholeSeconds, int32_t frameCount,
                              std::vector<double>& times, std::vector<int32_t>& frames);

    /** Shortest section of each level in seconds: 8, 4, 2 and 1 bars less one beat for levels 0, 1-3,
        4-6 and 7 on, with 4 beats per bar when beatsPerBar is a multiple of 4 (0 included), else 3. */
    static std::vector<float> MinimumSectionLengths (int levels, float tempo, int beatsPerBar);

    /** Fewest beat segments the settings can analyse: the smoothing windows mirror half their width. */
    static int MinimumSegmentCount (const SectionLsdParams& parameters);

    SectionLsdParams params;
    double duration = 0.0;                 // whole seconds of analysis audio
    int32_t minClusters = 0;               // cluster count of level 0
    int32_t maxClusters = 0;               // cluster count of the last level
    std::vector<double> beatTimes;         // beat grid, seconds: one entry per segment boundary
    std::vector<int32_t> beatFrames;       // the same boundaries as analysis frame numbers
    std::shared_ptr<Block2d<int>> clusterLabels; // one row per level, one column per beat segment
    std::vector<SectionLevel> levelSections;     // the labelled sections of every level
};
