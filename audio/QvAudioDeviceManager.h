#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** The framework's device manager plus the routing of the song and of the metronome to outputs.

    The two masks are kept in the settings' "AudioSettings" tree as hexadecimal text. The index
    lists say where each routed channel sits in the packed block of active outputs that the device
    hands its callback; the processor copies them when the device starts. Message thread only.
*/
class QvAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    QvAudioDeviceManager();

    //==============================================================================
    /** Reads the song's mask from the settings and rebuilds the index lists. The metronome's mask
        is read but not taken over: after a start the metronome plays on the song's channels. */
    void LoadOutputChannelRouting();

    /** Applies the two masks to the device (which restarts it) and saves them in the settings.
        A channel in both masks stays only in the song's. */
    void SetOutputChannelRouting (bool useDefaultOutputChannels);

    /** Rebuilds both index lists from the two masks. */
    void UpdateOutputIndices();

    /** For each output channel of the song, its position in the packed block of active outputs. */
    const std::vector<int>& getMainOutputIndices() const noexcept { return mainOutputIndices; }
    /** The same for the metronome's own outputs (empty: it plays on the song's channels). */
    const std::vector<int>& getMetronomeOutputIndices() const noexcept { return metronomeOutputIndices; }

    //==============================================================================
    juce::BigInteger mainOutputChannels;
    juce::BigInteger metronomeOutputChannels;

    /** Highest channel number the masks may use. */
    static constexpr int maxChannels = 256;

private:
    std::vector<int> mainOutputIndices;
    std::vector<int> metronomeOutputIndices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvAudioDeviceManager)
};
