#pragma once

#include <cstdint>
#include <vector>

/** One bar line (or beat) of the song's grid. Every producer writes one entry per bar line with beat 1;
    several entries of one bar (beat 2, 3...) are allowed and every query copes with them. */
struct BeatTimingEntry
{
    float time = 0.0f;            // seconds from the start of the audio
    int32_t bar = 0;              // after normalisation, the entry's index in the list
    int32_t beat = 1;             // beat in the bar; 1 marks a bar line
    int32_t samplePosition = 0;   // time × sample rate, rounded to the nearest integer (ties to even)
};

/** The song's bar lines in ascending time. A published list is shared read-only and never changed, so
    the metronome may hand it to the audio thread while the model publishes the next one. */
using BeatTimings = std::vector<BeatTimingEntry>;
