#pragma once

#include "analysis/Block2d.h"
#include "analysis/sections/SectionLsdParams.h"
#include "analysis/sections/SectionSegment.h"

#include <cstdint>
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

    SectionLsdParams params;
    double duration = 0.0;                 // whole seconds of analysis audio
    int32_t minClusters = 0;               // cluster count of level 0
    int32_t maxClusters = 0;               // cluster count of the last level
    std::vector<double> beatTimes;         // beat grid, seconds: one entry per segment boundary
    std::vector<int32_t> beatFrames;       // the same boundaries as analysis frame numbers
    std::shared_ptr<Block2d<int>> clusterLabels; // one row per level, one column per beat segment
    std::vector<SectionLevel> levelSections;     // the labelled sections of every level
};
