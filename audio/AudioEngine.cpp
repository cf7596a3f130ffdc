/*
 * Opens the audio device through the QvAudioDeviceManager, follows its change messages and tells
 * the registered listeners which device is in use. RestoreAudioDevice reads the saved state from
 * the settings and hands it to InitialiseAudioDevice, which tries openDevice twice.
 * changeListenerCallback drives handleDeviceChange, which compares the current device names and
 * the current device with knownOutputDeviceNames, lastDevice and lastDeviceName, then may switch
 * devices, reopen the default, log a report and notify listeners. OnAudioDeviceStopped moves stop
 * reports onto the message thread. A free helper picks the default writer quality for a file
 * extension.
 */
#include "audio/AudioEngine.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"

#include <exception>

namespace
{
void writeLog (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

/** The device state saved in the settings file; null when there is none (or no settings yet). */
std::unique_ptr<juce::XmlElement> loadSavedDeviceState()
{
    // Any missing link in the app, settings and properties-file chain yields null, so restoring
    // falls back to the default device.
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr || app->m_settings->m_propertiesFile == nullptr)
        return {};

    return app->m_settings->m_propertiesFile->getXmlValue (AudioEngine::deviceStateKey);
}

juce::String joinChannelNumbers (const juce::BigInteger& channels)
{
    juce::StringArray numbers;
    // Walks only the set bits. For example, channels 0 and 1 set gives "0, 1", and an empty set
    // gives an empty string.
    for (int bit = channels.findNextSetBit (0); bit >= 0; bit = channels.findNextSetBit (bit + 1))
        numbers.add (juce::String (bit));
    return numbers.joinIntoString (", ");
}

/** Stops the engine hearing its own device manager while it reopens a device. */
struct ScopedChangeListenerRemoval
{
    // Listening is removed here and restored in the destructor, so it comes back on every exit
    // from the scope, including early returns and exceptions.
    ScopedChangeListenerRemoval (juce::ChangeBroadcaster& b, juce::ChangeListener& l) : broadcaster (b), listener (l)
    {
        broadcaster.removeChangeListener (&listener);
    }
    ~ScopedChangeListenerRemoval() { broadcaster.addChangeListener (&listener); }

    juce::ChangeBroadcaster& broadcaster;
    juce::ChangeListener& listener;
};
} // namespace

AudioEngine::AudioEngine()
    : deviceManager (std::make_unique<QvAudioDeviceManager>())
{
    formatManager.registerBasicFormats();
    // This registration is paired with the removal in the destructor.
    deviceManager->addChangeListener (this);
}

AudioEngine::~AudioEngine()
{
    // Listening stops before the device is closed, so the engine is no longer registered with the
    // manager while it tears down.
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

//==============================================================================
juce::String AudioEngine::openDevice (int numOutputs, const juce::XmlElement* savedState,
                                      const juce::String& preferredDeviceName)
{
    try
    {
        // Scans the device types once and settles on one that has devices.
        deviceManager->getAvailableDeviceTypes();

        // A state with any other tag is dropped, and the manager then opens its default or
        // preferred device.
        const auto* state = savedState != nullptr && savedState->getTagName().equalsIgnoreCase ("DEVICESETUP")
                                ? savedState
                                : nullptr;

        // The framework compares the tag exactly; a state written in other letter case still counts.
        std::unique_ptr<juce::XmlElement> normalised;
        if (state != nullptr && ! state->hasTagName ("DEVICESETUP"))
        {
            // The state is copied so that the caller's element is left unchanged.
            normalised = std::make_unique<juce::XmlElement> (*state);
            normalised->setTagName ("DEVICESETUP");
            state = normalised.get();
        }

        // Asks for no inputs. The true flag lets the manager fall back to a default device when
        // the saved one fails. The returned text is empty on success.
        return deviceManager->initialise (0, numOutputs, state, true, preferredDeviceName);
    }
    catch (const std::exception& e)
    {
        const auto error = "Exception while initializing audio device: " + juce::String (e.what());
        writeLog (error);
        return error;
    }
    catch (...)
    {
        const juce::String error ("Unknown exception while initializing audio device");
        writeLog (error);
        return error;
    }
}

juce::String AudioEngine::InitialiseAudioDevice (const juce::XmlElement* savedState, const juce::String& preferredDeviceName)
{
    // The first try uses four outputs with the saved state. Any error text triggers a second try
    // with two outputs, no state and no preferred name. The error of that second try is what gets
    // returned.
    if (const auto error = openDevice (4, savedState, preferredDeviceName); error.isEmpty())
        return {};

    return openDevice (2, nullptr, {});
}

bool AudioEngine::RestoreAudioDevice()
{
    writeLog ("Restoring audio device...");

    const auto savedState = loadSavedDeviceState();
    // Output channel routing is loaded only when settings exist.
    if (TheApp::getApp() != nullptr && TheApp::getApp()->m_settings != nullptr)
        deviceManager->LoadOutputChannelRouting();

    if (const auto error = InitialiseAudioDevice (savedState.get(), {}); error.isNotEmpty())
    {
        writeLog ("Error restoring audio device");
        writeLog (error);
        noDevice = true;
        return false;
    }

    writeLog ("    ...audio device restored");
    // Initialising without an error can still leave no device open, so the flag follows the
    // current device.
    noDevice = deviceManager->getCurrentAudioDevice() == nullptr;
    return ! noDevice;
}

void AudioEngine::OnAudioDeviceStopped()
{
    // Device threads report stops and errors too, but our state and our listeners belong to the
    // message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        deviceHasStopped();
        return;
    }

    // The weak reference makes the queued call do nothing if the engine was destroyed before the
    // message thread ran it.
    juce::MessageManager::callAsync ([engine = juce::WeakReference<AudioEngine> (this)]
    {
        if (engine != nullptr)
            engine->deviceHasStopped();
    });
}

bool AudioEngine::isLastDevice (juce::AudioIODevice* device) const
{
    // A device opened after the last one was deleted may live at the same address.
    return device == lastDevice && (device == nullptr || device->getName() == lastDeviceName);
}

void AudioEngine::deviceHasStopped()
{
    // Clearing the remembered device makes the next change callback treat whatever is open as new,
    // so it logs and reports it.
    lastDevice = nullptr;
    lastDeviceName = {};
    noDevice = true;
    tellListeners (nullptr);
}

//==============================================================================
void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    try
    {
        // Exceptions stop here instead of propagating out of the change callback.
        handleDeviceChange();
    }
    catch (const std::exception& e)
    {
        writeLog ("Exception in audio device change callback: " + juce::String (e.what()));
    }
    catch (...)
    {
        writeLog ("Unknown exception in audio device change callback");
    }
}

void AudioEngine::handleDeviceChange()
{
    juce::StringArray names;
    // Without any device type, names stays empty.
    if (deviceManager->getAvailableDeviceTypes().isEmpty())
        writeLog ("Audio device change callback: no current device type");
    else
        names = deviceManager->getCurrentDeviceTypeObject()->getDeviceNames (false);

    // The first callback seeds the known list, so devices present at start never count as newly
    // connected.
    if (knownOutputDeviceNames.isEmpty())
        knownOutputDeviceNames = names;

    // When a device is open, the names are unchanged and the device is the same, the callback
    // returns without logging or notifying.
    if (! noDevice && names == knownOutputDeviceNames && isLastDevice (deviceManager->getCurrentAudioDevice()))
        return;

    // Only a longer list is searched for new devices. For example, two known names and three
    // current names lead to followNewDevices.
    if (names.size() > knownOutputDeviceNames.size())
        followNewDevices (names);

    knownOutputDeviceNames = names;

    // The device is unchanged but the names changed or noDevice was set, so only the flag is
    // updated and listeners hear nothing.
    if (isLastDevice (deviceManager->getCurrentAudioDevice()))
    {
        noDevice = lastDevice == nullptr;
        return;
    }

    lastDevice = deviceManager->getCurrentAudioDevice();
    // The device was lost, so the default is reopened with listening paused. This keeps the
    // reopen's own change message from re-entering this method.
    if (lastDevice == nullptr)
    {
        const ScopedChangeListenerRemoval quiet (*deviceManager, *this);
        InitialiseAudioDevice (nullptr, {});
        lastDevice = deviceManager->getCurrentAudioDevice();
    }
    lastDeviceName = lastDevice != nullptr ? lastDevice->getName() : juce::String();

    writeLog ("-- Audio Device change - new audio device: " + (lastDevice != nullptr ? lastDevice->getName() : juce::String ("None")));
    logDeviceReport();
    writeLog ({});

    tellListeners (lastDevice);
    noDevice = lastDevice == nullptr;
}

void AudioEngine::followNewDevices (const juce::StringArray& names)
{
    // The first unknown name that matches decides, and the method returns there. Names that match
    // neither test are skipped.
    for (const auto& name : names)
    {
        if (knownOutputDeviceNames.contains (name))
            continue;

        // Newly seen headphones are opened with two outputs and no saved state, with listening
        // paused.
        if (name.containsIgnoreCase ("headphone"))
        {
            const ScopedChangeListenerRemoval quiet (*deviceManager, *this);
            openDevice (2, nullptr, name);
            return;
        }

        // The saved state is re-read for each unknown name and compared by its
        // audioOutputDeviceName attribute.
        if (const auto saved = loadSavedDeviceState();
            saved != nullptr && saved->getStringAttribute ("audioOutputDeviceName") == name)
        {
            writeLog ("Reconnected saved audio device");
            RestoreAudioDevice();
            return;
        }
    }
}

void AudioEngine::logDeviceReport()
{
    // The type object is queried only when at least one device type exists.
    auto* type = deviceManager->getAvailableDeviceTypes().isEmpty() ? nullptr : deviceManager->getCurrentDeviceTypeObject();
    writeLog ("Current audio device type: " + (type != nullptr ? type->getTypeName() : juce::String ("<none>")));

    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr)
    {
        writeLog ("No audio device open");
        return;
    }

    // An exception from any device query is logged once, and the rest of the report is skipped.
    try
    {
        writeLog ("Current audio device:   " + device->getName());
        writeLog ("Sample rate:            " + juce::String (device->getCurrentSampleRate()) + " Hz");
        writeLog ("Output Latency:         " + juce::String (device->getOutputLatencyInSamples()) + " samples");
        writeLog ("Input Latency:          " + juce::String (device->getInputLatencyInSamples()) + " samples");
        writeLog ("Block size:             " + juce::String (device->getCurrentBufferSizeSamples()) + " samples");
        writeLog ("Bit depth:              " + juce::String (device->getCurrentBitDepth()));
        writeLog ("Input channel names:    " + device->getInputChannelNames().joinIntoString (", "));
        writeLog ("Active input channels:  " + joinChannelNumbers (device->getActiveInputChannels()));
        writeLog ("Output channel names:   " + device->getOutputChannelNames().joinIntoString (", "));
        writeLog ("Active output channels: " + joinChannelNumbers (device->getActiveOutputChannels()));
    }
    catch (...)
    {
        writeLog ("ERROR: failed to output audio device info");
    }
}

void AudioEngine::tellListeners (juce::AudioIODevice* device)
{
    // GCC 12 mistakes the list's iterator bookkeeping for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([device] (Listener& l) { l.OnAudioDeviceChanged (device); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

//==============================================================================
int getDefaultQualityOptionIndex (const juce::String& extension)
{
    // Accepts "flac" or ".flac" and ignores case. For example, ".OGG" gives 9.
    const auto name = extension.startsWithChar ('.') ? extension.substring (1) : extension;

    if (name.equalsIgnoreCase ("flac"))
        return 5;
    if (name.equalsIgnoreCase ("ogg"))
        return 9;
    return 0; // MP3 and everything else
}
