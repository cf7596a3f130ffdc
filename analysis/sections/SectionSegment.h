#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One labelled section of one level of a section analysis. */
struct SectionSegment
{
    float start = 0.0f;  // seconds
    float end = 0.0f;    // seconds
    std::string label;   // the cluster number as decimal text; reindexing works on the text
    int32_t id = 0;      // the cluster number, always the number written in label
    int32_t firstBeat = 0; // first beat segment covered; merged segments keep their first part's

    bool operator== (const SectionSegment&) const = default;
};

/** The segments of one level in time order. */
using SectionLevel = std::vector<SectionSegment>;
