#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

/** A song for the processor's tests: a stereo tone whose samples depend only on the read position,
    silent past its end. It counts the seeks it receives and never allocates while rendering. */
class ToneSource : public juce::PositionableAudioSource
{
public:
    explicit ToneSource (int lengthInSamples, double frequency = 440.0, float gain = 0.5f)
        : length (lengthInSamples), phaseStep (juce::MathConstants<double>::twoPi * frequency / 44100.0), level (gain)
    {
    }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        auto p = position.load();
        for (int i = 0; i < info.numSamples; ++i, ++p)
        {
            const auto value = p >= 0 && p < length ? level * (float) std::sin (phaseStep * (double) p) : 0.0f;
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->setSample (c, info.startSample + i, c == 0 ? value : 0.5f * value);
        }
        position = p;
    }

    void setNextReadPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        lastSeek = newPosition;
        ++seeks;
    }

    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return length; }
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    std::atomic<int> seeks { 0 };
    std::atomic<juce::int64> lastSeek { -1 };

private:
    std::atomic<juce::int64> position { 0 };
    const juce::int64 length;
    const double phaseStep;
    const float level;
};
