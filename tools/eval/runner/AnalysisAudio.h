#pragma once

#include "audio/MonoAnalysisCopy.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The project's mono 11,025 Hz analysis copy of an audio file, as every analysis reads it.

    Files are opened by the app's loader (format by content, header checks, the fast MP3 reader) and
    read with the same check for files cut short; the copy itself is made by MonoAnalysisCopy, as the
    app makes it, so the kit measures what users get. */
class AnalysisAudio
{
public:
    static constexpr int sampleRate = MonoAnalysisCopy::sampleRate;

    /** Reads and converts a file; on failure returns false and sets the error text. */
    bool load (const juce::File& file, juce::String& error);

    /** The copy as the analyses that take doubles receive it (tuning, chroma). */
    const std::vector<double>& copy() const noexcept { return *m_copy; }

    /** The same copy, shared as the app's jobs receive it. */
    std::shared_ptr<const std::vector<double>> sharedCopy() const noexcept { return m_copy; }

    /** The copy as the beat analysis converts it, value for value. */
    const std::vector<float>& samples() const noexcept { return m_samples; }

    double sourceSampleRate() const noexcept { return m_sourceSampleRate; }
    double durationSeconds() const noexcept { return m_durationSeconds; }

private:
    std::shared_ptr<const std::vector<double>> m_copy = std::make_shared<const std::vector<double>>();
    std::vector<float> m_samples;
    double m_sourceSampleRate = 0.0;
    double m_durationSeconds = 0.0;
};
