#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** The framework's device manager plus the routing of the song and of the metronome to outputs. */
class QvAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    QvAudioDeviceManager();

    /** Rebuilds both index lists from the two masks. */
    void UpdateOutputIndices();

    /** For each output channel of the song, its position in the packed block of active outputs. */
    const std::vector<int>& getMainOutputIndices() const noexcept { return mainOutputIndices; }
    /** The same for the metronome's own outputs (empty: it plays on the song's channels). */
    const std::vector<int>& getMetronomeOutputIndices() const noexcept { return metronomeOutputIndices; }

    juce::BigInteger mainOutputChannels;
    juce::BigInteger metronomeOutputChannels;

private:
    std::vector<int> mainOutputIndices;
    std::vector<int> metronomeOutputIndices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvAudioDeviceManager)
};
