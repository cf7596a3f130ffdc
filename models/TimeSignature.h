#pragma once

#include <cstdint>

/** A time-signature marker as read from its tree: the bar line where it starts and its beats. */
struct TimeSignature
{
    double startTime = 0.0;    // seconds; the time of the bar line where the signature starts
    int32_t numerator = 4;     // beats per bar
    int32_t denominator = 4;   // note value of a beat
    int32_t barNumber = -1;    // index of that bar line in the beats list; -1 for none
    bool addedBar = false;     // a bar line was inserted for this signature

    bool operator== (const TimeSignature&) const = default;
};
