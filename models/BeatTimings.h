#pragma once

#include <vector>

/** One line of the song's bar grid. */
struct BeatTimingEntry
{
    float time = 0.0f;       // seconds from the start of the audio
    int bar = 0;             // bar number
    int beat = 1;            // beat within the bar; 1 marks a bar line
    int samplePosition = 0;  // time x song sample rate, rounded
};

/** The song's bar lines in time order. A published list is never modified: changes build a new
    list, so the audio thread may keep a shared snapshot for as long as it likes. */
using BeatTimings = std::vector<BeatTimingEntry>;
