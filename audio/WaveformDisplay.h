#pragma once

#include "audio/WaveformDisplayData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <memory>

template <typename SampleType>
class AudioMinMaxSupplier;

/** The peaks of a song's waveform as the work area and the overview draw them: all channels (or one
    mixed channel) of a song, in bins of a fixed number of samples, filled while the song loads.

    It broadcasts a change when it gets a new min/max supplier, the source that can answer finer peak
    questions than the bins. Message thread only.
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
    static void addAudio (WaveformDisplay& display, const juce::AudioBuffer<float>& buffer, int bufferStart,
                          int numSamples);

    const WaveformDisplayData& getData() const noexcept { return *data; }
    std::shared_ptr<const WaveformDisplayData> getSharedData() const noexcept { return data; }
    bool isMono() const noexcept { return mono; }

    /** The source whose peaks the display shows; not owned, null for none. */
    void setMinMaxSupplier (AudioMinMaxSupplier<float>* supplier);
    AudioMinMaxSupplier<float>* getMinMaxSupplier() const noexcept { return minMaxSupplier; }

private:
    void addBin (const juce::AudioBuffer<float>& buffer, int bufferStart, int bin, int firstInBin, int count);

    AudioMinMaxSupplier<float>* minMaxSupplier = nullptr;
    std::shared_ptr<WaveformDisplayData> data;
    const bool mono;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
