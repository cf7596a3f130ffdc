#include "runner/AnalysisAudio.h"

#include "audio/AudioFileLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool AnalysisAudio::load (const juce::File& file, juce::String& error)
{
    // The project's loader finds its formats through the running app, which the runner is not;
    // outside it only its fast MP3 reader works, so JUCE's formats read the rest.
    auto reader = AudioFileLoader::CreateReaderFor (file, sampleRate);
    juce::AudioFormatManager formats;
    if (reader == nullptr)
    {
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (file));
    }
    if (reader == nullptr)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return false;
    }
    const auto length = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    if (rate <= 0.0 || length <= 0 || reader->numChannels == 0)
    {
        error = "no audio in " + file.getFullPathName();
        return false;
    }

    juce::AudioFormatReaderSource song (reader.get(), false);
    m_copy = MonoAnalysisCopy::make (song, length, rate);
    // As the beat analysis job converts the shared copy.
    m_samples.assign (m_copy->begin(), m_copy->end());
    m_sourceSampleRate = rate;
    m_durationSeconds = (double) MonoAnalysisCopy::lengthFor (length, rate) / sampleRate;
    return true;
}
