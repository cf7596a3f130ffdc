#pragma once

#include <vector>

/** The signal convolved with the kernel and centred: out[j - a / 2] = sum of kernel[k] * signal[j - k]
    for every j where the kernel fits (a = kernel length), the a / 2 values at each end copying the
    nearest full value. As long as the signal; zeros when the kernel is empty or longer than the signal. */
std::vector<float> ConvolveCentered (const std::vector<float>& signal, const std::vector<float>& kernel);
