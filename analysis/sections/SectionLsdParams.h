#pragma once

#include <cstdint>

/** The settings of one section analysis, filled by its requester and copied into the job and the
    analysis object. The defaults are the values every requester uses. */
struct SectionLsdParams
{
    int32_t timeLagFilterWidth = 7;  // running median along time of the time-lag recurrence
    int32_t recurrenceWidth = 1;     // half-width of the diagonal band left out of the recurrence
    int32_t eigenSmoothWindow = 13;  // running median along time of each eigenvector
    int32_t embeddingLength = 1;     // consecutive beat segments stacked for the self-distance
    int32_t melBands = 128;
    int32_t mfccCount = 13;
    bool cosineDistance = true;      // cosine form of the self-distance, else squared Euclidean
    float recurrenceWeight = -1.0f;  // weight of the recurrence in the affinity; negative: from the data
    bool meanChroma = false;         // beat summary of the constant-Q frames: mean, else median
    int32_t reservedA = 5;           // carried for requesters, not read by the analysis
    bool labelSections = true;       // sections from section labelling, else straight from the label rows
    int32_t widthDivisor = 1;        // when not 1, the first three widths are divided by it and made odd
    int32_t neighbourCount = -1;     // -1: from the segment count, -2: from its logarithm, >= 0: this value
    int32_t reservedB = 10;          // carried, not read
    int32_t reservedC = 30;          // carried, not read
};
