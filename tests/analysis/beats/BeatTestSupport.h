#pragma once

#include "support/CapturedErrors.h"
#include "support/TestSupport.h"

#include <cmath>
#include <random>
#include <vector>

/** Shared by the beat model and beat job tests. */
namespace beattests
{
/** The bytes of a model in tests/data/onnx. */
inline juce::MemoryBlock modelBytes (const char* name)
{
    juce::MemoryBlock bytes;
    testsupport::testDataFile (juce::String ("onnx/") + name).loadFileAsData (bytes);
    return bytes;
}

/** Mono 11,025 Hz silence with a short noise click every `interval` seconds from `interval` on. */
inline std::vector<double> clickTrack (double seconds, double interval, std::vector<double>* clickTimes = nullptr)
{
    std::vector<double> samples ((size_t) (seconds * 11025.0));
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (double time = interval; time < seconds - 0.1; time += interval)
    {
        const auto at = (size_t) std::lround (time * 11025.0);
        for (size_t i = 0; i < 55; ++i)
            samples[at + i] = 0.9 * noise (random) * std::exp (-(double) i / 15.0);
        if (clickTimes != nullptr)
            clickTimes->push_back (time);
    }
    return samples;
}

using testsupport::CapturedErrors;
} // namespace beattests
