#include "runner/AnalysisAudio.h"

#include "audio/AudioFileLoader.h"
#include "audio/CheckedReaderSource.h"

bool AnalysisAudio::load (const juce::File& file, juce::String& error)
{
    // The app's own checks: format by content, believable header, no framework MP3 decoder.
    auto reader = AudioFileLoader::CreateReaderFor (file, sampleRate);
    if (reader == nullptr)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return false;
    }
    const auto length = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    if (length <= 0)
    {
        error = "no audio in " + file.getFullPathName();
        return false;
    }

    CheckedReaderSource song (std::move (reader));
    m_copy = MonoAnalysisCopy::make (song, length, rate);
    if (song.hasFailed())
    {
        error = "the file ends or fails to decode before its announced length: " + file.getFullPathName();
        return false;
    }
    // As the beat analysis job converts the shared copy.
    m_samples.assign (m_copy->begin(), m_copy->end());
    m_sourceSampleRate = rate;
    m_durationSeconds = (double) MonoAnalysisCopy::lengthFor (length, rate) / sampleRate;
    return true;
}
