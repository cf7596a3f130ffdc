#pragma once

#include "audio/QvAudioDeviceManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Owns the audio device manager and the audio formats, and tells its listeners about device changes. */
class AudioEngine : public juce::ChangeListener
{
public:
    /** Hears about every change of the audio device, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The device now in use, or null when there is none. */
        virtual void OnAudioDeviceChanged (juce::AudioIODevice*) {}
    };

    AudioEngine();
    ~AudioEngine() override;

    QvAudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    /** The format registered for the file's extension, ".mogg" being read as ".ogg"; null when none.
        A pure query, safe from any thread once the engine is built. */
    juce::AudioFormat* findFormatForFile (const juce::File& file) const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::ListenerList<Listener> listeners;
    juce::AudioIODevice* lastDevice = nullptr;
    std::unique_ptr<QvAudioDeviceManager> deviceManager;
    juce::AudioFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
