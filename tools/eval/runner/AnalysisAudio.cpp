#include "runner/AnalysisAudio.h"

#include "audio/AudioFileLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <memory>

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
    const auto rate = (int) std::lround (reader->sampleRate);
    if (rate <= 0 || reader->lengthInSamples <= 0 || reader->numChannels == 0)
    {
        error = "no audio in " + file.getFullPathName();
        return false;
    }

    const auto channels = (int) reader->numChannels;
    std::vector<float> mono ((size_t) reader->lengthInSamples);
    constexpr int blockSize = 1 << 16;
    juce::AudioBuffer<float> block (channels, blockSize);
    for (juce::int64 start = 0; start < reader->lengthInSamples; start += blockSize)
    {
        const auto count = (int) std::min<juce::int64> (blockSize, reader->lengthInSamples - start);
        if (! reader->read (&block, 0, count, start, true, true))
        {
            error = "read error in " + file.getFullPathName();
            return false;
        }
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += block.getSample (c, i);
            mono[(size_t) (start + i)] = sum / (float) channels;
        }
    }

    m_sourceSampleRate = reader->sampleRate;
    m_samples = rate == sampleRate ? std::move (mono) : resample (mono, rate, sampleRate);
    return true;
}

std::vector<float> AnalysisAudio::resample (const std::vector<float>& input, int inputRate, int outputRate)
{
    int status = 0;
    std::unique_ptr<SpeexResamplerState, decltype (&speex_resampler_destroy)> resampler (
        speex_resampler_init (1, (spx_uint32_t) inputRate, (spx_uint32_t) outputRate,
                              SPEEX_RESAMPLER_QUALITY_MAX, &status),
        &speex_resampler_destroy);
    if (resampler == nullptr || status != RESAMPLER_ERR_SUCCESS)
        return {};

    // Dropping the leading zeros and pushing the delay's worth of silence at the end keeps
    // sample i of the output at the time of input sample i * inputRate / outputRate.
    speex_resampler_skip_zeros (resampler.get());
    const auto wanted = (size_t) std::ceil ((double) input.size() * outputRate / inputRate);
    std::vector<float> padded (input);
    padded.resize (input.size() + (size_t) speex_resampler_get_input_latency (resampler.get()) + 1, 0.0f);

    std::vector<float> output (wanted + 16);
    spx_uint32_t inLength = (spx_uint32_t) padded.size(), outLength = (spx_uint32_t) output.size();
    speex_resampler_process_float (resampler.get(), 0, padded.data(), &inLength, output.data(), &outLength);
    output.resize (std::min<size_t> (outLength, wanted));
    return output;
}
