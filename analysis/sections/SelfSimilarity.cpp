/*
 * Builds delay-embedded self-distance matrices of beat-summary frames and converts square matrices
 * between recurrence and time-lag form by rotating each column by its own index.
 */
#include "analysis/sections/SelfSimilarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
float euclidean (const float* a, const float* b, size_t length)
{
    // The sum of squares is returned without a square root.
    float sum = 0.0f;
    for (size_t i = 0; i < length; ++i)
    {
        const auto d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

float cosineDistance (const float* a, const float* b, size_t length)
{
    float ab = 0.0f, aa = 0.0f, bb = 0.0f;
    for (size_t i = 0; i < length; ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    // A window of zeros makes the quotient 0 / 0, a NaN that fails the test below and gives 0.
    const auto d = 2.0f - ab / std::sqrt (aa * bb);
    if (! (d >= 0.0f))
        return 0.0f; // negative, or a window of zeros
    return std::min (d, 2.0f);
}

/** Rotates every column j of a square matrix by j places: up when forward, else down. */
void rotateColumns (Block2d<float>& matrix, bool up)
{
    const auto n = matrix.rows;
    if (n != matrix.cols)
        return;

    std::vector<float> column ((size_t) n);
    for (int j = 1; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
            column[(size_t) i] = matrix.data[(size_t) i * (size_t) n + (size_t) j];
        for (int i = 0; i < n; ++i)
        {
            // Column 0 is never moved because the loop starts at 1. With n = 4 and j = 1, going up
            // puts old row 1 into row 0; going down puts old row 3 into row 0.
            const auto source = up ? (i + j) % n : (i - j % n + n) % n;
            matrix.data[(size_t) i * (size_t) n + (size_t) j] = column[(size_t) source];
        }
    }
}
} // namespace

void ComputeSelfDistance (const Block2d<float>& frames, int m, bool cosine, Block2d<float>& out)
{
    const auto n = frames.rows;
    out.rows = n;
    out.cols = n;
    out.data.assign ((size_t) n * (size_t) n, missingDistance);
    // A non-positive m or one longer than the sequence leaves every cell at missingDistance.
    if (m < 1 || m > n)
        return;

    // Rows are contiguous in the flat storage, so reading m × cols values from row i covers rows i
    // .. i + m - 1 as one window.
    const auto width = (size_t) m * (size_t) frames.cols; // a window is m consecutive rows, stored contiguously
    const auto windows = n - m + 1;
    const auto at = [&] (int row, int col) -> float& { return out.data[(size_t) row * (size_t) n + (size_t) col]; };

    for (int i = 0; i < windows; ++i)
    {
        const auto* a = frames.data.data() + (size_t) i * (size_t) frames.cols;
        for (int j = i + 1; j < windows; ++j)
        {
            const auto* b = frames.data.data() + (size_t) j * (size_t) frames.cols;
            const auto d = cosine ? cosineDistance (a, b, width) : euclidean (a, b, width);
            // A window is stored at the row of its last frame: with m = 2, windows 0 and 1 fill
            // cells (1, 2) and (2, 1). The diagonal is never written and stays missingDistance.
            at (i + m - 1, j + m - 1) = d;
            at (j + m - 1, i + m - 1) = d;
        }
    }

    // Rows 0 .. m - 2 have no full window; they take a copy of row m, and the copy is then
    // mirrored into the matching columns so the matrix stays symmetric.
    if (m >= 2 && m < n)
    {
        for (int r = 0; r <= m - 2; ++r)
            std::copy_n (out.data.begin() + (long) m * n, n, out.data.begin() + (long) r * n);
        for (int j = 0; j <= m - 2; ++j)
            for (int h = j; h < n; ++h)
                at (h, j) = at (j, h);
    }
}

void RecurrenceToLag (Block2d<float>& matrix)
{
    rotateColumns (matrix, true);
}

void LagToRecurrence (Block2d<float>& matrix)
{
    rotateColumns (matrix, false);
}
