/*
 * Finds song sections in a chroma band. A mutual k-nearest-neighbour recurrence of delay-embedded
 * frames becomes a lag matrix that is smoothed along time. The squared change between neighbouring
 * columns gives a novelty curve, and its windowed peaks are the boundaries. Each section's
 * standardised chroma is then correlated against every position in the song, those curves are
 * compared pairwise at their best alignment, and close sections are merged into groups that
 * NameSections names. Analyze runs these steps in order, checking progress between them, and
 * writes boundaries, labels and boundaryTimes.
 */
#include "analysis/sections/BVntSegment.h"

#include "analysis/sections/SelfSimilarity.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace
{
std::vector<float> gaussianKernel (int halfWidth)
{
    if (halfWidth < 1)
        return { 1.0f };

    std::vector<float> g ((size_t) (2 * halfWidth + 1));
    g[(size_t) halfWidth] = 1.0f;
    for (int j = 1; j <= halfWidth; ++j)
    {
        // The ends of the kernel lie at three standard deviations (x = 3 at j = halfWidth). After
        // normalising the taps sum to 1; for halfWidth 2 they are sampled at x = 0, 1.5 and 3.
        const auto x = 3.0 * j / halfWidth;
        g[(size_t) (halfWidth - j)] = g[(size_t) (halfWidth + j)] = (float) std::exp (-0.5 * x * x);
    }
    double sum = 0.0;
    for (auto v : g)
        sum += v;
    for (auto& v : g)
        v = (float) (v / sum);
    return g;
}

/** Each row smoothed along time by the kernel, the row mirrored (edge repeated) at both ends. */
void smoothRows (std::vector<float>& lag, int n, const std::vector<float>& kernel)
{
    // The lag matrix is n by n, row-major. The left pad holds row[h-1..0] and the right pad
    // row[n-1..n-h], so each edge sample appears twice. This needs h <= n, which holds because
    // Analyze caps the kernel length at n.
    const auto h = (int) kernel.size() / 2;
    std::vector<float> extended ((size_t) (n + 2 * h));
    for (int r = 0; r < n; ++r)
    {
        auto* row = lag.data() + (size_t) r * (size_t) n;
        for (int j = 0; j < h; ++j)
        {
            extended[(size_t) j] = row[h - 1 - j];
            extended[(size_t) (h + n + j)] = row[n - 1 - j];
        }
        std::copy (row, row + n, extended.begin() + h);
        // Output t is the kernel dotted with extended[t .. t + 2h], which is centred on row[t].
        for (int t = 0; t < n; ++t)
        {
            float sum = 0.0f;
            for (size_t q = 0; q < kernel.size(); ++q)
                sum += kernel[q] * extended[(size_t) t + q];
            row[t] = sum;
        }
    }
}

// Copies count consecutive rows as one flat vector of count * cols values; the caller keeps first
// + count within the band.
std::vector<float> rowsConcatenated (const ChromaBand& band, int first, int count)
{
    const auto begin = band.data.begin() + (long) first * band.cols;
    return { begin, begin + (long) count * band.cols };
}

float dot (const std::vector<float>& a, const float* b, size_t length)
{
    float sum = 0.0f;
    for (size_t i = 0; i < length; ++i)
        sum += a[i] * b[i];
    return sum;
}
} // namespace

void BVntSegment::Standardise (std::vector<float>& x)
{
    if (x.empty())
        return;

    double total = 0.0;
    for (auto v : x)
        total += v;
    const auto mean = (float) (total / (double) x.size());
    float deviation = 0.0f;
    for (auto& v : x)
    {
        v -= mean;
        deviation += v * v;
    }
    // The scale is computed before the check. A deviation of 0 makes it infinite, or NaN for a
    // single element, and the negated deviation > 0 test also rejects NaN.
    const auto scale = std::sqrt ((float) (x.size() - 1) / deviation);
    if (! std::isfinite (scale) || ! (deviation > 0.0f))
    {
        std::fill (x.begin(), x.end(), 0.0f); // no spread: nothing stands out
        return;
    }
    for (auto& v : x)
        v *= scale;
}

std::vector<float> BVntSegment::Novelty (const std::vector<float>& lag, int n)
{
    std::vector<float> nc ((size_t) n, 0.0f);
    // Column t is compared with column t + 1 over every row, so the last entry stays 0 before
    // scaling.
    for (int t = 0; t + 1 < n; ++t)
        for (int r = 0; r < n; ++r)
        {
            const auto d = lag[(size_t) r * (size_t) n + (size_t) t] - lag[(size_t) r * (size_t) n + (size_t) t + 1];
            nc[(size_t) t] += d * d;
        }

    const auto [low, high] = std::minmax_element (nc.begin(), nc.end());
    const auto lowest = *low, range = *high - *low;
    // The negated test also catches a NaN range.
    if (! (range > 0.0f))
        return std::vector<float> ((size_t) n, 0.0f);
    for (auto& v : nc)
        v = (v - lowest) * (1.0f / range);
    return nc;
}

std::vector<int> BVntSegment::PeakBoundaries (const std::vector<float>& nc) const
{
    const auto n = (int) nc.size();
    // The window spans w = 2 * peakHalfWindow frames. With 14, before = after = 14, so a peak must
    // be the largest of nc[t-14 .. t+13], with the end clipped before n - 1.
    const auto w = (int) (2.0f * peakHalfWindow);
    const auto before = w / 2, after = w - before;

    // Frame 0 always opens the list, and n - 1 is appended unless it is already last.
    std::vector<int> found { 0 };
    for (int t = 1; t + 1 < n; ++t)
    {
        if (! (nc[(size_t) t - 1] < nc[(size_t) t] && nc[(size_t) t] > nc[(size_t) t + 1]))
            continue;
        const auto first = nc.begin() + std::max (0, t - before);
        const auto last = nc.begin() + std::min (n - 1, t + after);
        // max_element returns the first largest value, so on a plateau only the earliest frame can
        // win.
        if (first < last && std::max_element (first, last) - nc.begin() == t)
            found.push_back (t);
    }
    if (found.back() < n - 1)
        found.push_back (n - 1);
    return found;
}

std::vector<std::string> BVntSegment::NameSections (const std::vector<int>& groups)
{
    // Counts keep first-appearance order, and stable_sort keeps that order among equal counts, so
    // a tie for the top two goes to the earlier group.
    std::vector<std::pair<int, int>> counts; // (label, count) in order of first appearance
    for (auto g : groups)
    {
        auto found = std::find_if (counts.begin(), counts.end(), [g] (auto& c) { return c.first == g; });
        if (found == counts.end())
            counts.emplace_back (g, 1);
        else
            ++found->second;
    }
    std::stable_sort (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second > b.second; });
    const auto isTop = [&] (int g) { return (counts.size() > 0 && counts[0].first == g) || (counts.size() > 1 && counts[1].first == g); };
    // g always exists in counts, because counts was built from the same groups.
    const auto countOf = [&] (int g) { return std::find_if (counts.begin(), counts.end(), [g] (auto& c) { return c.first == g; })->second; };

    std::map<int, std::string> names;
    std::set<std::string> used;
    int letter = 0;
    std::string prefix;
    // Yields A..Z, then AA..AZ, then AAA..: after the 26th letter the prefix gains one A and the
    // letter restarts.
    const auto letterName = [&]
    {
        auto name = prefix + (char) ('A' + letter);
        if (++letter == 26)
        {
            prefix += "A";
            letter = 0;
        }
        return name;
    };

    std::vector<std::string> result;
    const auto k = groups.size();
    for (size_t s = 0; s < k; ++s)
    {
        const auto g = groups[s];
        // A group is named at its first section and keeps that name. A single-section group is
        // Intro at the start and Outro at the end. Elsewhere it is Break, but only once Verse and
        // Chorus are both used. A repeated group becomes Verse, then Chorus, only if it is among
        // the two most frequent.
        if (! names.count (g))
        {
            std::string name;
            if (countOf (g) == 1)
            {
                if (s == 0)
                    name = "Intro";
                else if (s == k - 1)
                    name = "Outro";
                else if (! used.count ("Break") && used.count ("Chorus") && used.count ("Verse"))
                    name = "Break";
                else
                    name = letterName();
            }
            else if (! used.count ("Verse"))
                name = isTop (g) ? "Verse" : letterName();
            else
                name = ! used.count ("Chorus") && isTop (g) ? "Chorus" : letterName();

            used.insert (name);
            names[g] = name;
        }
        result.push_back (names[g]);
    }
    return result;
}

void BVntSegment::Analyze (const ChromaBand& band, std::function<bool (int)> progress, double songLength)
{
    // An empty progress function never stops.
    const auto stop = [&progress] (int percent) { return progress && progress (percent); };
    songDuration = songLength;
    boundaries.clear();

    const auto n = band.rows;
    const auto dims = band.cols;
    // Needs more frames than peakHalfWindow, so 15 or more with 14; otherwise it returns with
    // boundaries empty.
    if (! ((float) n > peakHalfWindow))
        return;

    Block2d<float> distances;
    ComputeSelfDistance (band, embeddingDim, false, distances);
    if (stop (10))
        return;

    // Each row keeps k neighbours: with 0.04 and 500 frames, k = 20. Any k below 2 becomes 1.
    auto k = (int) ((float) n * knnFraction);
    if (k < 2)
        k = 1;
    Block2d<float> recurrence (n, n);
    std::vector<float> row ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const auto begin = distances.data.begin() + (long) i * n;
        std::copy (begin, begin + n, row.begin());
        // nth_element puts the k-th smallest distance at index k - 1. Every entry at or below it
        // counts as a neighbour, so ties can admit more than k.
        std::nth_element (row.begin(), row.begin() + (k - 1), row.end());
        const auto threshold = row[(size_t) k - 1];
        for (int j = 0; j < n; ++j)
            recurrence.data[(size_t) (i * n + j)] = begin[j] <= threshold ? 1.0f : 0.0f;
        // The diagonal is cleared so that a frame is not its own neighbour.
        recurrence.data[(size_t) (i * n + i)] = 0.0f;
    }
    // Only mutual neighbours survive: a link present in just one direction is removed from both.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (recurrence.data[(size_t) (i * n + j)] != recurrence.data[(size_t) (j * n + i)])
                recurrence.data[(size_t) (i * n + j)] = recurrence.data[(size_t) (j * n + i)] = 0.0f;

    RecurrenceToLag (recurrence);
    if (stop (20))
        return;

    // The kernel length is 3 * smoothingSize + 1, giving 82 and 83 taps for 27, capped at n. A
    // length under 2 gives the one-tap kernel, which leaves the rows unchanged.
    const auto length = std::min ((int) std::lround (3.0f * smoothingSize + 1.0f), n);
    smoothRows (recurrence.data, n, gaussianKernel (length < 2 ? 0 : length / 2));
    if (stop (30))
        return;

    const auto novelty = Novelty (recurrence.data, n);
    boundaries = PeakBoundaries (novelty);
    if (stop (40))
        return;

    // Boundaries include both ends, so there is one section fewer than boundaries.
    const auto sections = (int) boundaries.size() - 1;
    std::vector<std::vector<float>> curves ((size_t) sections);
    for (int s = 0; s < sections; ++s)
    {
        const auto len = boundaries[(size_t) s + 1] - boundaries[(size_t) s];
        // Section s spans frames from boundaries[s] up to but not including boundaries[s + 1].
        auto q = rowsConcatenated (band, boundaries[(size_t) s], len);
        Standardise (q);
        auto& curve = curves[(size_t) s];
        curve.resize ((size_t) std::max (0, n - len));
        // The curve holds the section's correlation with the same-length window at every start p <
        // n - len. A section as long as the song gets an empty curve.
        for (int p = 0; p < n - len; ++p)
        {
            auto w = rowsConcatenated (band, p, len);
            Standardise (w);
            curve[(size_t) p] = dot (q, w.data(), (size_t) len * (size_t) dims);
        }
        Standardise (curve);
    }
    if (stop (70))
        return;

    std::vector<float> similarity ((size_t) sections * (size_t) sections);
    for (int a = 0; a < sections; ++a)
    {
        std::vector<float> rowValues ((size_t) sections);
        for (int b = 0; b < sections; ++b)
        {
            const auto& ca = curves[(size_t) a];
            const auto& cb = curves[(size_t) b];
            // Curves of different lengths are compared by sliding the shorter along the longer and
            // keeping the best dot product, which is never below 0.
            const auto& shorter = ca.size() < cb.size() ? ca : cb;
            const auto& longer = ca.size() < cb.size() ? cb : ca;
            float best = 0.0f;
            if (! shorter.empty())
                for (size_t u = 0; u <= longer.size() - shorter.size(); ++u)
                    best = std::max (best, dot (shorter, longer.data() + u, shorter.size()));
            rowValues[(size_t) b] = best;
        }
        // Each row is standardised on its own, so the similarity matrix need not be symmetric.
        Standardise (rowValues);
        std::copy (rowValues.begin(), rowValues.end(), similarity.begin() + (long) a * sections);
    }
    if (stop (80))
        return;

    std::vector<int> groups ((size_t) sections, -1);
    for (int a = 0; a < sections; ++a)
    {
        // Section b joins a's group when its similarity exceeds half of a's self-similarity; only
        // b >= a is tested.
        const auto threshold = 0.5f * similarity[(size_t) (a * sections + a)];
        auto current = a;
        for (int b = a; b < sections; ++b)
            if (similarity[(size_t) (a * sections + b)] > threshold)
            {
                // An unlabelled b takes the current label. A labelled b makes its own label
                // current, so later matches follow it.
                if (groups[(size_t) b] == -1)
                    groups[(size_t) b] = current;
                else
                    current = groups[(size_t) b];
            }
        // If a matched an earlier group, every section given a's own number moves into that group.
        if (current != a)
            for (int x = a; x < sections; ++x)
                if (groups[(size_t) x] == a)
                    groups[(size_t) x] = current;
    }
    if (stop (90))
        return;

    labels = NameSections (groups);
    // Interior boundaries move later by (embeddingDim - 1) / 2 frames, which is 1 for 3, clamped
    // to the last frame. The first and last boundaries stay where they are.
    const auto shift = (embeddingDim - 1) / 2;
    for (size_t i = 1; i + 1 < boundaries.size(); ++i)
        boundaries[i] = std::min (boundaries[i] + shift, n - 1);
    for (auto b : boundaries)
    {
        // Row times are used where present; otherwise the index is multiplied by secondsPerRow.
        const auto seconds = (size_t) b < band.rowTimes.size() ? band.rowTimes[(size_t) b] : (double) b * band.secondsPerRow;
        boundaryTimes.push_back ((float) seconds);
    }
    // The final boundary time is replaced by the song length.
    boundaryTimes.back() = (float) songLength;
}
