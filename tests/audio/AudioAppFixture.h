#pragma once

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/FakeAudioDeviceType.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <cstdlib>

namespace audiotest
{
using testsupport::LogCapture;

/** The application object with fresh settings in a home folder of its own, its models registered
    and an audio engine that knows the fake devices (or, without them, the real ones). */
class AudioApp
{
public:
    explicit AudioApp (const juce::String& name, bool withFakeDevices = true)
        : home (testsupport::freshOutputFolder ("AudioApp_" + name).getChildFile ("home"))
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;
        home.getChildFile (".local/share/Trash/files").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<TheApp>();

        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        app->m_settings = std::make_unique<AppSettings> (options);
        app->registerModels();

        app->m_audioEngine = std::make_unique<AudioEngine>();
        if (withFakeDevices)
        {
            auto type = std::make_unique<FakeAudioDeviceType>();
            fake = type.get();
            getDeviceManager().addAudioDeviceType (std::move (type));
        }
    }

    ~AudioApp()
    {
        app.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    AudioEngine& getEngine() { return *app->m_audioEngine; }
    QvAudioDeviceManager& getDeviceManager() { return app->m_audioEngine->getDeviceManager(); }
    SongAudioPlayer& getPlayer() { return *app->m_player; }
    FakeAudioDeviceType::Device* getDevice() { return FakeAudioDeviceType::current (getDeviceManager()); }

    /** Saves a device state in the settings file, as the settings dialog does. */
    void saveDeviceState (const juce::String& deviceName)
    {
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "Fake");
        state.setAttribute ("audioOutputDeviceName", deviceName);
        app->m_settings->m_propertiesFile->setValue (AudioEngine::deviceStateKey, &state);
    }

    /** Lets the device manager's change messages arrive. */
    static void settle() { testsupport::pumpMessagesFor (100); }

    juce::File home;
    juce::String previousHome;
    std::unique_ptr<TheApp> app;
    FakeAudioDeviceType* fake = nullptr;
};
} // namespace audiotest
