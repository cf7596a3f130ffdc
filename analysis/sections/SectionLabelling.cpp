/*
 * Turns the clustering's label matrix into levels of named sections. FuseSectionLevels first cuts
 * each row into runs and renumbers each level against the already renumbered level above it. It
 * then fuses each level's short segments, using the unfused renumbered coarser levels as guidance.
 * AlignLevelBoundaries is a separate pass over the fused levels. Labels are always the decimal
 * text of the cluster number, which the renumbering parses back.
 */
#include "analysis/sections/SectionLabelling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace
{
float beatTime (const std::vector<double>& beatTimes, size_t index)
{
    if (beatTimes.empty())
        return 0.0f;
    // Indices past the end clamp to the last beat time; an empty beat list gives 0.
    return (float) beatTimes[std::min (index, beatTimes.size() - 1)];
}

float overlap (const SectionSegment& a, const SectionSegment& b)
{
    // The overlap in seconds of the two intervals, 0 when they are disjoint.
    return std::max (0.0f, std::min (a.end, b.end) - std::max (a.start, b.start));
}

/** The finer level renumbered after the coarser one: each finer label takes the coarser label it
    overlaps most, greedily from the largest overlap; labels left over take the last fresh label. */
SectionLevel reindex (SectionLevel cur, const SectionLevel& prev)
{
    // Every pair of labels gets an entry, even with zero overlap, so zero-overlap pairs can still
    // be matched once larger ones are taken.
    std::map<std::pair<std::string, std::string>, float> totals; // (cur label, prev label)
    for (const auto& a : prev)
        for (const auto& b : cur)
            totals[{ b.label, a.label }] += overlap (a, b);

    // Labels of cur that never occur in prev, in order of first appearance.
    std::vector<std::string> fresh;
    for (const auto& b : cur)
    {
        const auto inPrev = std::any_of (prev.begin(), prev.end(), [&] (const auto& a) { return a.label == b.label; });
        if (! inPrev && std::find (fresh.begin(), fresh.end(), b.label) == fresh.end())
            fresh.push_back (b.label);
    }

    std::vector<std::pair<std::pair<std::string, std::string>, float>> pairs (totals.begin(), totals.end());
    // Larger overlaps come first; ties go to the larger cur label, then the larger prev label,
    // compared as text, so "9" sorts above "10".
    std::sort (pairs.begin(), pairs.end(), [] (const auto& x, const auto& y)
    {
        if (x.second != y.second)
            return x.second > y.second;
        if (x.first.first != y.first.first)
            return x.first.first > y.first.first;
        return x.first.second > y.first.second;
    });

    std::map<std::string, std::string> mapping;
    std::vector<std::string> acceptedPrev;
    for (const auto& [labels, total] : pairs)
    {
        const auto& [curLabel, prevLabel] = labels;
        // The match is one-to-one: each cur label and each prev label is taken at most once.
        if (mapping.count (curLabel) != 0
            || std::find (acceptedPrev.begin(), acceptedPrev.end(), prevLabel) != acceptedPrev.end())
            continue;
        mapping[curLabel] = prevLabel;
        acceptedPrev.push_back (prevLabel);
    }

    for (auto& segment : cur)
    {
        auto found = mapping.find (segment.label);
        if (found == mapping.end())
            found = mapping.emplace (segment.label, fresh.empty() ? segment.label : fresh.back()).first;
        segment.label = found->second;
        // std::stoi throws for a label that is not a number.
        segment.id = std::stoi (segment.label);
    }
    return cur;
}

/** Id of the segment of level that overlaps the segment most (the first on ties); -1 when none does. */
int mostOverlappingId (const SectionLevel& level, const SectionSegment& segment)
{
    // Starting from 0 means segments that do not overlap never win, and the strict comparison
    // keeps the first on ties.
    float best = 0.0f;
    int id = -1;
    for (const auto& s : level)
    {
        const auto o = overlap (s, segment);
        if (o > best)
        {
            best = o;
            id = s.id;
        }
    }
    return id;
}

/** Merges the short middle segment k whose neighbours differ, as the coarser levels suggest. */
SectionLevel mergeBetweenDifferentNeighbours (const SectionLevel& cur, int k, const std::vector<SectionLevel>& aligned, size_t g)
{
    // The caller guarantees that k has segments on both sides.
    const auto left = cur[(size_t) k - 1].id;
    const auto right = cur[(size_t) k + 1].id;
    SectionLevel merged;

    // Walks the coarser levels from the nearest, g - 1, towards level 0. The first one that names
    // the left neighbour merges left, one that names the right stops the walk and leaves the
    // choice to the vote, and any other id goes on to the next.
    for (size_t coarser = g; coarser-- > 0;)
    {
        const auto o = mostOverlappingId (aligned[coarser], cur[(size_t) k]);
        if (o == left)
        {
            MergeSegments (merged, cur, k - 1, k, left);
            return merged;
        }
        if (o == right)
            break;
    }

    // No coarser level decides: keep the boundary more coarser levels agree on.
    int atStart = 0, atEnd = 0;
    // Counts the coarser segment starts within 1 s of k's start and of k's end.
    for (size_t level = 0; level < g; ++level)
        for (const auto& s : aligned[level])
        {
            atStart += std::abs (s.start - cur[(size_t) k].start) <= 1.0f ? 1 : 0;
            atEnd += std::abs (s.start - cur[(size_t) k].end) <= 1.0f ? 1 : 0;
        }

    // If more coarser levels agree on k's start, k joins its right neighbour; otherwise, ties
    // included, it joins the left.
    if (atStart > atEnd)
        MergeSegments (merged, cur, k, k + 1, right);
    else
        MergeSegments (merged, cur, k - 1, k, left);
    return merged;
}

SectionLevel fuseLevel (const std::vector<SectionLevel>& aligned, size_t g, float threshold)
{
    // Works on a copy of level g; the aligned levels stay untouched as guidance for coarser
    // lookups.
    auto cur = aligned[g];
    // Cluster numbers are handled from the highest down. For the current number the shortest
    // segment under the threshold is merged, and this repeats until none is left, then the next
    // lower number is tried. Each merge removes at least one segment, so the loop ends.
    int c = -1;
    for (const auto& s : cur)
        c = std::max (c, s.id);

    while (c >= 0)
    {
        if (cur.size() < 2)
            break;

        int k = -1;
        for (size_t i = 0; i < cur.size(); ++i)
        {
            const auto duration = cur[i].end - cur[i].start;
            if (cur[i].id == c && duration < threshold
                && (k < 0 || duration < cur[(size_t) k].end - cur[(size_t) k].start))
                k = (int) i;
        }
        if (k < 0)
        {
            --c;
            continue;
        }

        SectionLevel merged;
        const auto last = (int) cur.size() - 1;
        if (k == 0)
            MergeSegments (merged, cur, 0, 1, cur[1].id);
        else if (k == last)
            MergeSegments (merged, cur, k - 1, k, cur[(size_t) k - 1].id);
        else if (cur[(size_t) k - 1].id == cur[(size_t) k + 1].id)
            MergeSegments (merged, cur, k - 1, k + 1, cur[(size_t) k - 1].id);
        else if (g == 0)
            MergeSegments (merged, cur, k - 1, k, cur[(size_t) k - 1].id); // no coarser level to ask
        else
            merged = mergeBetweenDifferentNeighbours (cur, k, aligned, g);
        cur = std::move (merged);
    }
    return cur;
}

/** The nearest candidate to t in the ascending list; the later one when t lies midway. */
float nearestCandidate (const std::vector<float>& candidates, float t)
{
    // candidates must not be empty; the first element not below t is the candidate above.
    const auto above = std::lower_bound (candidates.begin(), candidates.end(), t);
    if (above == candidates.begin())
        return *above;
    if (above == candidates.end())
        return candidates.back();
    const auto below = *(above - 1);
    // The strict comparison sends a midway t to the later candidate.
    return (t - below < *above - t) ? below : *above;
}
} // namespace

void SegmentsOfLevel (int r, const Block2d<int>& labels, const std::vector<double>& beatTimes, SectionLevel& out)
{
    out.clear();
    if (r < 0 || r >= labels.rows || labels.cols <= 0)
        return;

    const auto* row = labels.data.data() + (size_t) r * (size_t) labels.cols;
    int s = 0;
    while (s < labels.cols)
    {
        int i = s + 1;
        while (i < labels.cols && row[i] == row[s])
            ++i;

        SectionSegment segment;
        segment.start = s == 0 ? 0.0f : beatTime (beatTimes, (size_t) s);
        // Example: a row 1 1 2 2 with beats 0.5 1 1.5 2 2.5 gives [0, 1.5) with id 1 and [1.5,
        // 2.5) with id 2.
        segment.end = i < labels.cols ? beatTime (beatTimes, (size_t) i) : beatTime (beatTimes, beatTimes.size());
        segment.id = row[s];
        segment.label = std::to_string (row[s]);
        segment.firstBeat = s;
        out.push_back (std::move (segment));
        s = i;
    }
}

void MergeSegments (SectionLevel& out, const SectionLevel& in, int a, int b, int id)
{
    // a and b are inclusive; the result is built separately, so out may be the same vector as in.
    SectionLevel result (in.begin(), in.begin() + a);
    SectionSegment merged;
    merged.start = in[(size_t) a].start;
    merged.end = in[(size_t) b].end;
    merged.id = id;
    merged.label = std::to_string (id);
    merged.firstBeat = in[(size_t) a].firstBeat;
    result.push_back (std::move (merged));
    result.insert (result.end(), in.begin() + b + 1, in.end());
    out = std::move (result);
}

void FuseSectionLevels (const Block2d<int>& labels, const std::vector<double>& beatTimes,
                        std::vector<SectionLevel>& out, const std::vector<float>& minDurations)
{
    out.clear();
    std::vector<SectionLevel> aligned ((size_t) std::max (0, labels.rows));
    for (int r = 0; r < labels.rows; ++r)
    {
        SegmentsOfLevel (r, labels, beatTimes, aligned[(size_t) r]);
        if (r > 0)
            aligned[(size_t) r] = reindex (std::move (aligned[(size_t) r]), aligned[(size_t) r - 1]);
    }

    for (size_t g = 0; g < aligned.size(); ++g)
    {
        // A missing minimum is 0, and no duration is below 0, so such a level is never merged.
        const auto threshold = g < minDurations.size() ? minDurations[g] : 0.0f;
        out.push_back (fuseLevel (aligned, g, threshold));
    }
}

void AlignLevelBoundaries (std::vector<SectionLevel>& levels)
{
    if (levels.size() < 2)
        return;

    // Only levels 1 and up vote. The map is ordered by beat, and each entry keeps the start time
    // of the first segment seen on that beat.
    std::map<int32_t, std::pair<int, float>> votes; // first beat -> (count, first start met)
    for (size_t level = 1; level < levels.size(); ++level)
        for (const auto& s : levels[level])
        {
            auto [entry, isNew] = votes.try_emplace (s.firstBeat, 0, s.start);
            ++entry->second.first;
        }

    std::vector<float> candidates { 0.0f };
    int32_t previous = 0;
    int processed = 0;
    for (const auto& [beat, vote] : votes)
    {
        // A beat needs at least four segments, across all levels, starting on it.
        if (vote.first < 4)
            continue;

        // previous moves to every beat that passed the vote, not only to added candidates. Example
        // with votes 10 (5), 13 (6), 20 (4): beat 10 is added, 13 replaces it for having more
        // votes, and 20 is added. A first voted beat within 6 of beat 0 is dropped.
        if (beat - previous >= 6)
            candidates.push_back (vote.second);
        else if (processed != 0 && vote.first >= votes.at (previous).first)
            candidates.back() = vote.second;

        ++processed;
        previous = beat;
    }

    for (size_t level = 1; level < levels.size(); ++level)
    {
        auto& segments = levels[level];
        // The first and last segments of a level never move.
        for (size_t j = 1; j + 1 < segments.size(); ++j)
        {
            const auto start = segments[j].start;
            const auto d = nearestCandidate (candidates, start);
            // A start moves only within 3 s and only while it stays strictly between its
            // neighbours' starts, so the order of segments is kept.
            if (std::abs (d - start) <= 3.0f && d > segments[j - 1].start && d < segments[j + 1].start)
                segments[j].start = d;
        }
    }
}
