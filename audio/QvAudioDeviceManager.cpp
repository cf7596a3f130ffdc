#include "audio/QvAudioDeviceManager.h"

#include "document/AppSettings.h"
#include "models/Identifiers.h"

namespace
{
juce::BigInteger parseMask (const juce::ValueTree& settings, const juce::Identifier& key, const char* defaultText)
{
    juce::BigInteger mask;
    mask.parseString (settings.getProperty (key, defaultText).toString(), 16);
    return mask;
}
} // namespace

QvAudioDeviceManager::QvAudioDeviceManager()
{
    mainOutputChannels.setRange (0, 2, true);
    UpdateOutputIndices();
}

void QvAudioDeviceManager::LoadOutputChannelRouting()
{
    const auto& settings = getAppSettings().m_audioSettings;
    mainOutputChannels = parseMask (settings, IDs::mainOutChannels, "3");
    metronomeOutputChannels = parseMask (settings, IDs::metroOutChannels, "0");

    // Until the routing settings give it outputs of its own, the metronome plays on the song's.
    metronomeOutputChannels.clear();
    UpdateOutputIndices();
}

void QvAudioDeviceManager::SetOutputChannelRouting (bool useDefaultOutputChannels)
{
    for (int channel = 0; channel < maxChannels; ++channel)
        if (mainOutputChannels[channel])
            metronomeOutputChannels.clearBit (channel);

    UpdateOutputIndices();

    auto setup = getAudioDeviceSetup();
    setup.outputChannels = mainOutputChannels | metronomeOutputChannels;
    setup.useDefaultOutputChannels = useDefaultOutputChannels;

    // A refused setup leaves the device as it was; the masks are kept for the next device.
    if (const auto error = setAudioDeviceSetup (setup, true); error.isNotEmpty())
        juce::Logger::writeToLog ("Output channel routing not applied: " + error);

    auto& settings = getAppSettings().m_audioSettings;
    settings.setProperty (IDs::mainOutChannels, mainOutputChannels.toString (16), nullptr);
    settings.setProperty (IDs::metroOutChannels, metronomeOutputChannels.toString (16), nullptr);
}

void QvAudioDeviceManager::UpdateOutputIndices()
{
    mainOutputIndices.clear();
    metronomeOutputIndices.clear();

    // The device hands the callback only its active channels, packed in channel order.
    int packed = 0;
    for (int channel = 0; channel < maxChannels; ++channel)
    {
        if (mainOutputChannels[channel])
            mainOutputIndices.push_back (packed++);
        if (metronomeOutputChannels[channel])
            metronomeOutputIndices.push_back (packed++);
    }
}
