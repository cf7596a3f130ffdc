#pragma once

#include "analysis/chords/ChromaBand.h"

#include <functional>
#include <string>
#include <vector>

/** The older section finder: boundaries at the peaks of the change between neighbouring columns of a
    smoothed time-lag recurrence of delay-embedded chroma, then sections grouped by how alike their
    correlation curves with the whole song are, and named ("Intro", "Verse", "Chorus", "Break", "Outro"
    or letters). One object per analysis, on one worker thread. */
class BVntSegment
{
public:
    BVntSegment() = default;
    virtual ~BVntSegment() = default;

    /** Analyses one beat-synchronous chroma band (rows = frames). progress gets 10, 20, 30, 40, 70, 80 and
        90 and answers true to stop; an empty function never stops. A band of 14 or fewer frames gives
        nothing. A stop after 40 leaves the unshifted boundaries and no labels. */
    void Analyze (const ChromaBand& band, std::function<bool (int)> progress, double songLength);

    /** Names for sections with the given group labels, in order (see the class comment). */
    static std::vector<std::string> NameSections (const std::vector<int>& labels);

    /** x <- (x - mean) * sqrt ((n - 1) / sum of squared deviations); a vector without spread (or of one
        value) becomes zeros instead of dividing by zero. */
    static void Standardise (std::vector<float>& x);

    int embeddingDim = 3;
    float knnFraction = 0.04f;
    float smoothingSize = 27.0f;
    float peakHalfWindow = 14.0f;

    std::vector<int> boundaries;        // frame indices: 0, interior boundaries, last frame
    std::vector<float> boundaryTimes;   // seconds; the last is the song length
    std::vector<std::string> labels;    // one per section
    double songDuration = 0.0;

    /** The novelty of a smoothed lag matrix: squared change between neighbouring columns, scaled to 0..1;
        all zeros when it never changes. */
    static std::vector<float> Novelty (const std::vector<float>& lag, int n);

    /** Peaks of the novelty that are the first maximum of their window, between 0 and n - 1. */
    std::vector<int> PeakBoundaries (const std::vector<float>& novelty) const;
};
