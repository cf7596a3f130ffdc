/*
 * Builds the weighted graph over beat segments that the section clustering splits. The harmonic
 * summaries give self-distances, a diagonal band is blanked, and each row keeps its k nearest
 * neighbours. Only mutual edges survive, and they become exponential weights scaled by the median
 * k-th distance, then are smoothed along the diagonals. Sequence edges from the MFCC change
 * between consecutive segments are then blended in with weight 1 - mu against mu for the
 * recurrence edges. The progress percentage advances by 10 and then 5 across the two checkpoints.
 */
#include "analysis/sections/RecurrenceAffinity.h"

#include "analysis/sections/MedianFilter.h"
#include "analysis/sections/ProgressCheckpoint.h"
#include "analysis/sections/SelfSimilarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Takes the values by value so nth_element can reorder the copy; rank must be below the size, and
// on ties any equal value is returned.
float valueOfRank (std::vector<float> values, size_t rank)
{
    std::nth_element (values.begin(), values.begin() + (long) rank, values.end());
    return values[rank];
}

/** Pairs that differ both take the smaller value, so an edge remains only where both ends agree. */
void keepMutual (Block2d<float>& r)
{
    const auto n = (size_t) r.rows;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
        {
            auto& a = r.data[i * n + j];
            auto& b = r.data[j * n + i];
            // Before the decay a missing edge is -1, so the minimum keeps -1 unless both
            // directions hold an edge; after the weights are made, the minimum makes the matrix
            // symmetric again.
            if (a != b)
                a = b = std::min (a, b);
        }
}

/** exp (-x / scale) for the non-negative x; with a scale of 0, the limit: 1 for x = 0, else 0. */
double decay (double x, double scale)
{
    // A scale that is not positive or not finite falls back to the 0/1 step.
    if (scale > 0.0 && std::isfinite (scale))
        return std::exp (x * (-1.0 / scale));
    return x == 0.0 ? 1.0 : 0.0;
}
} // namespace

int RecurrenceNeighbourCount (int n, int neighbourCount, int w)
{
    // Negative settings other than -1 and -2 keep the default of 2.
    int k = 2;
    if (neighbourCount == -1)
        k = n <= 2 * w + 1 ? 2 : 2 * (int) std::ceil (std::sqrt ((double) (n - 2 * w + 1)));
    else if (neighbourCount == -2)
        k = (int) std::ceil (2.0 * std::log2 ((double) std::max (n, 1))) + 1;
    else if (neighbourCount >= 0)
        k = neighbourCount;

    // Example: n = 20, w = 1 with -1 gives ceil(sqrt 19) = 5, so k = 10; with -2, ceil(2 log2 20)
    // + 1 = 10. For n = 5 either is cut to 4, and n = 1 gives max(1, 0) = 1.
    return std::max (1, std::min (k, n - 1));
}

void SmoothAlongDiagonals (Block2d<float>& recurrence, int window)
{
    RecurrenceToLag (recurrence);
    const auto n = recurrence.cols;
    for (int r = 0; r < recurrence.rows; ++r)
    {
        auto* row = recurrence.data.data() + (size_t) r * (size_t) n;
        // Each row of the lag form is filtered in place, with the same pointer passed as input and
        // output.
        MedianFilter (row, n, window, row);
    }
    LagToRecurrence (recurrence);
}

Block2d<float> ComputeRecurrenceAffinity (const Block2d<float>& csync, const Block2d<float>& msync,
                                          const SectionLsdParams& params, const std::function<bool (int)>& progress,
                                          int& percent)
{
    const auto n = csync.rows;
    const auto w = params.recurrenceWidth;
    const auto size = (size_t) std::max (n, 0);
    const auto at = [size] (Block2d<float>& m, size_t i, size_t j) -> float& { return m.data[i * size + j]; };

    Block2d<float> d;
    ComputeSelfDistance (csync, params.embeddingLength, params.cosineDistance, d);

    // Giving the band the largest distance pushes those pairs to the end of every row's ranking;
    // any that still rank within k are cleared by the band pass below.
    if (n > 0 && w != 0)
    {
        const auto largest = *std::max_element (d.data.begin(), d.data.end());
        for (size_t i = 0; i < size; ++i)
            for (size_t j = 0; j < size; ++j)
                if (std::abs ((long) i - (long) j) <= w)
                    at (d, i, j) = largest;
    }

    Block2d<float> r (n, n);
    // -1 marks "no edge", kept apart from a zero distance, which is a real edge.
    std::fill (r.data.begin(), r.data.end(), -1.0f);
    std::vector<float> kth (size);
    if (n >= 2)
    {
        const auto k = RecurrenceNeighbourCount (n, params.neighbourCount, w);
        for (size_t i = 0; i < size; ++i)
        {
            const auto row = d.data.begin() + (long) (i * size);
            // kth[i] is the k-th smallest distance in row i; every entry not above it is kept, so
            // ties can leave more than k edges in a row.
            kth[i] = valueOfRank ({ row, row + (long) size }, (size_t) k - 1);
            for (size_t j = 0; j < size; ++j)
                if (at (d, i, j) <= kth[i])
                    at (r, i, j) = at (d, i, j);
        }
    }

    if (w != 0)
        for (size_t i = 0; i < size; ++i)
            for (size_t j = 0; j < size; ++j)
                if (std::abs ((long) i - (long) j) <= w)
                    at (r, i, j) = -1.0f;

    keepMutual (r);

    // sigma is the median of the rows' k-th distances (the upper one for an even count), and 0
    // when there are no segments.
    const auto sigma = size == 0 ? 0.0 : (double) valueOfRank (kth, size / 2);
    for (auto& x : r.data)
        x = x >= 0.0f ? (float) decay ((double) x, sigma) : 0.0f;

    // A stop at this checkpoint skips the smoothing; without a progress function the checkpoint
    // returns false and the smoothing always runs.
    if (! progressCheckpoint (progress, percent, 10))
        SmoothAlongDiagonals (r, params.timeLagFilterWidth);
    progressCheckpoint (progress, percent, 5);

    // One sequence edge for each pair of consecutive segments, n - 1 in all.
    std::vector<float> pathSimilarity (size > 0 ? size - 1 : 0);
    if (! pathSimilarity.empty())
    {
        std::vector<float> change (pathSimilarity.size());
        for (size_t i = 0; i < change.size(); ++i)
            for (int c = 0; c < msync.cols && (int) i + 1 < msync.rows; ++c)
            {
                const auto delta = msync.data[i * (size_t) msync.cols + (size_t) c]
                                   - msync.data[(i + 1) * (size_t) msync.cols + (size_t) c];
                change[i] += delta * delta;
            }

        // With a zero or non-finite median change, the scale-0 decay gives weight 1 where nothing
        // changed and 0 elsewhere.
        const auto sigmaPath = valueOfRank (change, (size - 1) / 2);
        for (size_t i = 0; i < change.size(); ++i)
            pathSimilarity[i] = sigmaPath > 0.0f && std::isfinite (sigmaPath)
                                    ? std::exp (-change[i] * (1.0f / sigmaPath))
                                    : (float) decay ((double) change[i], 0.0);
    }

    // A negative weight asks for mu to be derived: the least-squares factor that best fits each
    // node's sequence degree by mu times its total degree, sum(p * s) / sum(s * s).
    auto mu = params.recurrenceWeight;
    if (mu < 0.0f)
    {
        float weighted = 0.0f, norm = 0.0f;
        for (size_t i = 0; i < size; ++i)
        {
            float recurrenceDegree = 0.0f;
            for (size_t j = 0; j < size; ++j)
                recurrenceDegree += at (r, i, j);
            float pathDegree = 0.0f;
            if (i >= 1)
                pathDegree += pathSimilarity[i - 1];
            if (i < pathSimilarity.size())
                pathDegree += pathSimilarity[i];
            const auto s = recurrenceDegree + pathDegree;
            weighted += pathDegree * s;
            norm += s * s;
        }
        mu = norm > 0.0f ? weighted / norm : 0.0f; // no edges at all: nothing to weigh
    }

    for (auto& x : r.data)
        x *= mu;
    // Sequence edges overwrite the scaled recurrence weight on the first off-diagonal rather than
    // adding to it.
    for (size_t i = 0; i < pathSimilarity.size(); ++i)
        at (r, i, i + 1) = at (r, i + 1, i) = (1.0f - mu) * pathSimilarity[i];

    // Median smoothing along the diagonals can break symmetry; this pass restores it by taking the
    // smaller weight of each pair.
    keepMutual (r);
    return r;
}
