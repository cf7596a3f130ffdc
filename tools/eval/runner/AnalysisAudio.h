#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The mono 11,025 Hz copy of an audio file that every analysis reads.

    Stands in until the project has its own loader and analysis copy: the file is read with
    JUCE's audio formats, its channels are averaged and speexdsp resamples the result. */
class AnalysisAudio
{
public:
    static constexpr int sampleRate = 11025;

    /** Reads and converts a file; on failure returns false and sets the error text. */
    bool load (const juce::File& file, juce::String& error);

    const std::vector<float>& samples() const noexcept { return m_samples; }
    double sourceSampleRate() const noexcept { return m_sourceSampleRate; }
    double durationSeconds() const noexcept { return (double) m_samples.size() / sampleRate; }

    /** Resamples mono audio with the resampler's delay removed, so times stay put. */
    static std::vector<float> resample (const std::vector<float>& input, int inputRate, int outputRate);

private:
    std::vector<float> m_samples;
    double m_sourceSampleRate = 0.0;
};
