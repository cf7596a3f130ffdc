#pragma once

#include <juce_graphics/juce_graphics.h>

template <typename SampleType>
class AudioMinMaxSupplier;

/** Draws a waveform display's peaks as filled outlines. Message thread only. */
class WaveformRenderer
{
public:
    virtual ~WaveformRenderer() = default;

    /** The peaks changed: the next draw recomputes its columns. */
    virtual void invalidate() = 0;

    virtual void drawChannel (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                              int channel, float verticalZoom) = 0;

    virtual void drawChannelPair (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                  int channelA, int channelB, float verticalZoom) = 0;

    /** Where exact peaks come from when a pixel covers less than a bin; null for none. */
    virtual void setLevelSource (AudioMinMaxSupplier<float>* source) = 0;
};
