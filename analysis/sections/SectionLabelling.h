#pragma once

#include "analysis/Block2d.h"
#include "analysis/sections/SectionSegment.h"

#include <vector>

/*  Section labelling: turns the label matrix of the spectral clustering (one row per level, one
    cluster number per beat segment) into levels of sections. A level is cut into runs of equal cluster
    number, its clusters are renumbered after the coarser level they overlap most, segments too short
    for their level are merged into a neighbour, and finally segment starts move onto boundaries on
    which many levels agree.

    beatTimes[c] is the start of beat segment c in seconds; the last value ends the last segment.
    Plain functions on the caller's copies; any thread.
*/

/** Replaces out with the runs of equal cluster number of row r. The first segment starts at 0, the
    last ends at the last beat time. A row without columns gives no segment. */
void SegmentsOfLevel (int r, const Block2d<int>& labels, const std::vector<double>& beatTimes, SectionLevel& out);

/** out = in with segments a .. b (a < b) replaced by one segment from a's start to b's end that
    carries the given cluster number and a's first beat. */
void MergeSegments (SectionLevel& out, const SectionLevel& in, int a, int b, int id);

/** Clears out, then fills it with one reindexed and fused level per row of labels; a segment of level
    r shorter than minDurations[r] seconds is merged into a neighbour (levels without a minimum keep
    every segment). */
void FuseSectionLevels (const Block2d<int>& labels, const std::vector<double>& beatTimes,
                        std::vector<SectionLevel>& out, const std::vector<float>& minDurations);

/** Moves segment starts of levels 1 and up onto the boundaries that many levels share. Ends stay. */
void AlignLevelBoundaries (std::vector<SectionLevel>& levels);
