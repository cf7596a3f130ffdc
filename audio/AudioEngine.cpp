#include "audio/AudioEngine.h"

AudioEngine::AudioEngine()
    : deviceManager (std::make_unique<QvAudioDeviceManager>())
{
    formatManager.registerBasicFormats();
    deviceManager->addChangeListener (this);
}

AudioEngine::~AudioEngine()
{
    deviceManager->removeChangeListener (this);
    deviceManager->closeAudioDevice();
}

juce::AudioFormat* AudioEngine::findFormatForFile (const juce::File& file) const
{
    auto extension = file.getFileExtension();

    // Multitrack ".mogg" files are Ogg Vorbis streams.
    if (extension.equalsIgnoreCase (".mogg"))
        extension = ".ogg";

    return formatManager.findFormatForFileExtension (extension);
}

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == lastDevice)
        return;

    lastDevice = device;
    // GCC 12 mistakes the list's iterator bookkeeping for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([device] (Listener& l) { l.OnAudioDeviceChanged (device); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
