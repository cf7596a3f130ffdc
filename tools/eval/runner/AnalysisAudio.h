#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The mono 11,025 Hz copy of an audio file that every analysis reads.

    MP3 files are read with the project's fast MP3 reader, others with JUCE's audio formats (the
    project's loader reaches those only through the running app). Until the project has its own
    analysis copy, the channels are averaged here and speexdsp resamples the result at its
    highest quality. */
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
