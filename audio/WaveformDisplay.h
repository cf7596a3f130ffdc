#pragma once

#include "audio/WaveformDisplayData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

template <typename SampleType>
class AudioMinMaxSupplier;
class WaveformRenderer;

/** The peaks of a song's waveform as the work area and the overview draw them: all channels (or one
    mixed channel) of a song, in bins of a fixed number of samples, filled while the song loads, and
    drawn per channel as filled outlines.

    It broadcasts a change after new audio and when it gets a new min/max supplier, the source that
    can answer finer peak questions than the bins. Message thread only.
*/
class WaveformDisplay : public juce::ChangeBroadcaster
{
public:
    /** Zeroed cells for ceil(totalSamples / samplesPerBin) bins (at least 1); one channel when mono,
        else min(numChannels, 40). */
    WaveformDisplay (int samplesPerBin, int totalSamples, int sampleRate, int numChannels, bool mono);
    ~WaveformDisplay() override;

    /** Turns numSamples samples of the buffer, from bufferStart, into the cells that follow the ones
        already processed (channels mixed into one for a mono display). Samples beyond the display's
        length are ignored. */
    void addAudio (const juce::AudioBuffer<float>& buffer, int bufferStart, int numSamples);

    //==============================================================================
    /** Draws one channel of [startTime, endTime) across the area with the context's current fill. */
    virtual void drawChannel (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                              int channel, float verticalZoom);

    /** Draws the union of two channels as one outline. */
    virtual void drawChannelPair (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                  int channelA, int channelB, float verticalZoom);

    /** Draws every channel in a row of its own, top to bottom. */
    virtual void drawChannels (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                               float verticalZoom);

    //==============================================================================
    const WaveformDisplayData& getData() const noexcept { return *data; }
    std::shared_ptr<const WaveformDisplayData> getSharedData() const noexcept { return data; }
    bool isMono() const noexcept { return mono; }

    /** The source whose peaks the display shows when zoomed in closer than a bin; not owned, null for none. */
    void setMinMaxSupplier (AudioMinMaxSupplier<float>* supplier);
    AudioMinMaxSupplier<float>* getMinMaxSupplier() const noexcept { return minMaxSupplier; }

    /** Stereo mixes to mono at half gain; any other count at 1 / (2 √2), so that four channels in phase
        do not clip and one channel stays well inside the row. */
    static float monoMixGain (int numSourceChannels) noexcept { return numSourceChannels == 2 ? 0.5f : 0.35355339f; }

    /** The most samples mixed to mono at a time. */
    static constexpr int monoBlockSize = 65536;

private:
    void summarise (std::uint16_t* row, const float* samples, int count, int position);
    WaveformRenderer& getRenderer();

    AudioMinMaxSupplier<float>* minMaxSupplier = nullptr;
    std::shared_ptr<WaveformDisplayData> data;
    std::unique_ptr<WaveformRenderer> renderer;
    std::vector<float> monoBlock;
    const bool mono;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
