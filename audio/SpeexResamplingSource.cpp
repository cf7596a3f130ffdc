/*
 * Resamples a pulled audio source to another rate. Blocks are read from the owned input into
 * inputBuffer, and each channel is run through one speexdsp resampler to fill the request at the
 * output rate. prepareToPlay must come first: it creates or resets the resampler and sizes
 * inputBuffer and discarded. Until then, and after releaseResources destroys the resampler,
 * getNextAudioBlock only clears. buffered counts the input samples kept at the front of
 * inputBuffer between rounds and calls. Input the resampler leaves unconsumed is moved to the
 * front for the next round.
 */
#include "audio/SpeexResamplingSource.h"

#include <speex/speex_resampler.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr int resamplerQuality = 4;
// Headroom added to inputBuffer beyond one expected input block and the resampler's input latency.
constexpr int spareInputSamples = 32;
} // namespace

SpeexResamplingSource::SpeexResamplingSource (juce::AudioSource* source, bool deleteInputWhenDeleted, int channels,
                                              double inputSampleRate, double outputSampleRate)
    : input (source, deleteInputWhenDeleted),
      numChannels (juce::jmax (1, channels)),
      inputRate (inputSampleRate),
      outputRate (outputSampleRate),
      ratio (inputSampleRate / outputSampleRate)
{
    jassert (inputSampleRate > 0 && outputSampleRate > 0);
    createResampler();
}

SpeexResamplingSource::~SpeexResamplingSource()
{
    if (resampler != nullptr)
        speex_resampler_destroy (resampler);
}

void SpeexResamplingSource::createResampler()
{
    int error = 0;
    // The rates are cast to whole hertz here, while ratio keeps any fraction, so for fractional
    // rates the two can differ slightly.
    resampler = speex_resampler_init ((spx_uint32_t) numChannels, (spx_uint32_t) inputRate,
                                      (spx_uint32_t) outputRate, resamplerQuality, &error);
    jassert (resampler != nullptr);

    // Skipping the leading zeros removes the filter's start-up delay, so the first output sample
    // lines up with the first input sample.
    if (resampler != nullptr)
        speex_resampler_skip_zeros (resampler);
}

int SpeexResamplingSource::inputSamplesFor (int outputSamples) const noexcept
{
    // Rounds up so enough input is asked for: 512 output samples at ratio 1.088 give 557.1, so 558
    // input samples.
    return (int) std::ceil (outputSamples * ratio);
}

int SpeexResamplingSource::inputLatency() const noexcept
{
    return resampler != nullptr ? speex_resampler_get_input_latency (resampler) : 0;
}

void SpeexResamplingSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Resetting the memory also forgets the skipped zeros, so they are skipped again.
    if (resampler == nullptr)
        createResampler();
    else
    {
        speex_resampler_reset_mem (resampler);
        speex_resampler_skip_zeros (resampler);
    }

    const auto inputBlock = inputSamplesFor (samplesPerBlockExpected);
    // The input is prepared at the rate it is pulled at, the device rate times ratio: 44100 *
    // (48000 / 44100) = 48000.
    input->prepareToPlay (inputBlock, sampleRate * ratio);

    // This size is the most input one round can hold, because getNextAudioBlock clamps its request
    // to it.
    inputBuffer.setSize (numChannels, inputBlock + inputLatency() + spareInputSamples);
    inputBuffer.clear();
    // One channel is enough, because every channel the request has no room for writes into the
    // same scratch row; its length caps how much such a round makes.
    discarded.setSize (1, juce::jmax (1, samplesPerBlockExpected));
    buffered = 0;
}

void SpeexResamplingSource::releaseResources()
{
    input->releaseResources();
    inputBuffer.setSize (numChannels, 0);
    discarded.setSize (1, 0);
    buffered = 0;

    if (resampler != nullptr)
    {
        speex_resampler_destroy (resampler);
        resampler = nullptr;
    }
}

void SpeexResamplingSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& request)
{
    // Not prepared, or already released: give silence.
    if (resampler == nullptr || inputBuffer.getNumSamples() == 0)
    {
        request.clearActiveBufferRegion();
        return;
    }

    const auto n = request.numSamples;
    const auto channels = juce::jmin (request.buffer->getNumChannels(), numChannels);

    // Output channels beyond the resampler's channel count get silence.
    for (int ch = channels; ch < request.buffer->getNumChannels(); ++ch)
        request.buffer->clear (ch, request.startSample, n);

    // A block longer than the one prepared for is made in several rounds from the buffers as they
    // are: growing them here would allocate on the audio thread.
    const auto roundLimit = channels < numChannels ? discarded.getNumSamples() : n;
    int produced = 0;

    while (produced < n)
    {
        // At least one sample is asked for, so a round always offers input, and at most the
        // buffer's size. For 100 samples still to make at ratio 1.088 that is 109.
        const auto want = juce::jlimit (1, inputBuffer.getNumSamples(), inputSamplesFor (n - produced));

        if (want > buffered)
        {
            // Only the missing tail is pulled, written after the samples kept from the last round.
            input->getNextAudioBlock (juce::AudioSourceChannelInfo (&inputBuffer, buffered, want - buffered));
            buffered = want;
        }

        spx_uint32_t consumed = 0, made = 0;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Every channel is processed so that the resampler's channels stay in step, even those
            // the request has no room for.
            consumed = (spx_uint32_t) buffered;
            // Output to the scratch row is capped at its length, and the request is never
            // overfilled.
            made = (spx_uint32_t) juce::jmin (n - produced, roundLimit);
            auto* out = ch < channels ? request.buffer->getWritePointer (ch, request.startSample + produced)
                                      : discarded.getWritePointer (0);
            speex_resampler_process_float (resampler, (spx_uint32_t) ch, inputBuffer.getReadPointer (ch),
                                           &consumed, out, &made);
        }

        // consumed and made are those of the last channel processed; all channels were offered the
        // same count of input.
        const auto remaining = buffered - (int) consumed;
        for (int ch = 0; ch < numChannels; ++ch)
            if (remaining > 0 && consumed > 0)
                std::memmove (inputBuffer.getWritePointer (ch), inputBuffer.getReadPointer (ch, (int) consumed),
                              (size_t) remaining * sizeof (float));

        buffered = remaining;
        // The loop ends once made adds up to n, possibly over several rounds.
        produced += (int) made;

        if (made == 0 && consumed == 0)
        {
            // Nothing moves (cannot happen with a sane resampler): give silence rather than spin.
            for (int ch = 0; ch < channels; ++ch)
                request.buffer->clear (ch, request.startSample + produced, n - produced);
            break;
        }
    }
}
