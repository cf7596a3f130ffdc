#include "audio/QvAudioDeviceManager.h"

QvAudioDeviceManager::QvAudioDeviceManager()
{
    mainOutputChannels.setRange (0, 2, true);
    UpdateOutputIndices();
}

void QvAudioDeviceManager::UpdateOutputIndices()
{
    mainOutputIndices.clear();
    metronomeOutputIndices.clear();

    // The device hands the callback only its active channels, packed in channel order.
    int packed = 0;
    for (int channel = 0; channel < 256; ++channel)
    {
        if (mainOutputChannels[channel])
            mainOutputIndices.push_back (packed++);
        if (metronomeOutputChannels[channel])
            metronomeOutputIndices.push_back (packed++);
    }
}
