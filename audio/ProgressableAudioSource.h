#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A positionable source that knows its sample rate, its channels and the length it will have once
    it has been loaded completely. */
class ProgressableAudioSource : public juce::PositionableAudioSource
{
public:
    /** Length in samples once completely loaded. */
    virtual juce::int64 getFullLength() const = 0;

    /** True when the source already has its full length. */
    virtual bool isFullLength() const { return getFullLength() == getTotalLength(); }

    virtual double getSampleRate() const = 0;
    virtual int getNumChannels() const = 0;

    /** The current length in seconds; 0 without a sample rate. */
    virtual float getLengthInSeconds() const
    {
        const auto rate = getSampleRate();
        return rate > 0.0 ? (float) ((double) getTotalLength() / rate) : 0.0f;
    }
};
