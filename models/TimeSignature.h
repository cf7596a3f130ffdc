#pragma once

/** A parsed time-signature marker. */
struct TimeSignature
{
    double startTime = 0.0;
    int numerator = 4;
    int denominator = 4;
    int barNumber = -1;
    bool addedBar = false;
};
