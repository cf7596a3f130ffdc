#pragma once

#include "audio/QvAudioDeviceManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Owns the audio device manager and the audio formats, opens the device from the saved state,
    follows the platform's device changes and tells its listeners about them.

    Everything runs on the message thread, except OnAudioDeviceStopped, which may come from the
    device's own thread and is forwarded to the message thread. Failures of the device layer are
    returned as error texts and logged; nothing throws out of here.
*/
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

    //==============================================================================
    /** Opens the device from a saved "DEVICESETUP" state (or the default device, preferring the
        named one) with four outputs; failing that, the default device with two. Returns the error
        text of the last attempt, empty on success. */
    juce::String InitialiseAudioDevice (const juce::XmlElement* savedState, const juce::String& preferredDeviceName);

    /** Reopens the device from the state saved in the settings; true when a device is open. */
    bool RestoreAudioDevice();

    /** The device stopped or failed; safe to call from any thread. */
    void OnAudioDeviceStopped();

    /** No usable device after the last stop, restore or change. */
    bool hasNoDevice() const noexcept { return noDevice; }
    void setNoDevice (bool none) noexcept { noDevice = none; }

    /** The device state saved in the settings file under this key. */
    static constexpr const char* deviceStateKey = "AudioDeviceState";

    //==============================================================================
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::String openDevice (int numOutputs, const juce::XmlElement* savedState, const juce::String& preferredDeviceName);
    void deviceHasStopped();
    bool isLastDevice (juce::AudioIODevice* device) const;
    void handleDeviceChange();
    /** Switches to newly connected headphones, or back to the saved device when it reappears. */
    void followNewDevices (const juce::StringArray& names);
    void logDeviceReport();
    void tellListeners (juce::AudioIODevice* device);

    juce::ListenerList<Listener> listeners;
    juce::AudioIODevice* lastDevice = nullptr;
    juce::String lastDeviceName;
    std::unique_ptr<QvAudioDeviceManager> deviceManager;
    juce::AudioFormatManager formatManager;
    bool noDevice = false;
    juce::StringArray knownOutputDeviceNames;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioEngine)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};

/** The quality option that audio writers start with for a file extension (with or without its
    leading dot): 0 for MP3, 5 for FLAC, 9 for Ogg Vorbis, else 0. */
int getDefaultQualityOptionIndex (const juce::String& extension);
