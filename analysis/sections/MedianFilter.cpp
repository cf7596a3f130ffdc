/*
 * Running median over a mirrored, padded copy, which lets output alias input: all of the input is
 * read before any output is written.
 */
#include "analysis/sections/MedianFilter.h"

#include <algorithm>
#include <vector>

void MedianFilter (const float* input, int count, int window, float* output)
{
    if (window <= 0 || count <= 0)
        return;

    const auto left = window / 2;
    const auto right = (window - 1) / 2;
    if (count < left || count < right)
        return; // the mirrored borders would read outside the input

    std::vector<float> padded ((size_t) (count + left + right));
    std::copy (input, input + count, padded.begin() + left);
    for (int j = 0; j < left; ++j)
        padded[(size_t) j] = input[left - 1 - j];
    for (int j = 0; j < right; ++j)
        padded[(size_t) (left + count + j)] = input[count - 1 - j];

    std::vector<float> scratch ((size_t) window);
    for (int i = 0; i < count; ++i)
    {
        std::copy (padded.begin() + i, padded.begin() + i + window, scratch.begin());
        // nth_element at index left gives rank window / 2. For window 4 the span is i-2 .. i+1,
        // and the third smallest value is returned.
        std::nth_element (scratch.begin(), scratch.begin() + left, scratch.end());
        output[i] = scratch[(size_t) left];
    }
}
