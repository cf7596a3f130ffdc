#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

struct SpeexResamplerState_;

/** An audio source that pulls from another source at one sample rate and delivers at another, with the
    speexdsp resampler at quality 4.

    The resampler's initial zeros are skipped, so output sample 0 lines up with input sample 0.
    getNextAudioBlock allocates nothing once the source is prepared, whatever block length it is asked
    for (a longer block than prepared is made in rounds), and takes no lock: it may run on the audio
    thread. Before prepareToPlay, and once released, it delivers silence.
*/
class SpeexResamplingSource : public juce::AudioSource
{
public:
    /** Rates are taken as whole numbers of hertz by the resampler; both must be positive. */
    SpeexResamplingSource (juce::AudioSource* input, bool deleteInputWhenDeleted, int numChannels,
                           double inputSampleRate, double outputSampleRate);
    ~SpeexResamplingSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& request) override;

    /** Input rate / output rate. */
    double getRatio() const noexcept { return ratio; }

private:
    void createResampler();
    int inputSamplesFor (int outputSamples) const noexcept;
    int inputLatency() const noexcept;

    juce::OptionalScopedPointer<juce::AudioSource> input;
    const int numChannels;
    const double inputRate, outputRate, ratio;
    SpeexResamplerState_* resampler = nullptr;
    juce::AudioBuffer<float> inputBuffer;
    juce::AudioBuffer<float> discarded; // output of channels the request has no room for
    int buffered = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeexResamplingSource)
};
