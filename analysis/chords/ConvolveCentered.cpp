/*
 * Computes the centred convolution in one pass over every position where the whole kernel fits,
 * then fills the edges by copying.
 */
#include "analysis/chords/ConvolveCentered.h"

#include <algorithm>

std::vector<float> ConvolveCentered (const std::vector<float>& signal, const std::vector<float>& kernel)
{
    const auto n = signal.size();
    const auto a = kernel.size();
    std::vector<float> out (n, 0.0f);
    if (a == 0 || a > n)
        return out; // no position where the whole kernel fits

    const auto half = a / 2;
    for (auto j = a - 1; j < n; ++j)
    {
        float sum = 0.0f;
        for (size_t k = 0; k < a; ++k)
            sum += kernel[k] * signal[j - k];
        out[j - half] = sum;
    }

    if (a >= 2)
    {
        // For a kernel of length 3, half is 1: positions 1 to n - 2 hold full sums, then out[0]
        // copies out[1] and out[n - 1] copies out[n - 2].
        std::fill (out.begin(), out.begin() + (long) half, out[half]);
        std::fill (out.end() - (long) half, out.end(), out[n - half - 1]);
    }
    return out;
}
