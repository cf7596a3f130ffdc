#pragma once

#include "audio/AudioAppFixture.h"
#include "audio/FakeAudioDeviceType.h"
#include "ui/settings/myAudioDeviceSelectorComponent.h"

#include <functional>
#include <memory>
#include <stdexcept>

/** Fake devices that fail on cue: a stop that throws, opens decided by the test (refused with a text
    or thrown), and an optional control panel of their own. */
class TroubledAudioDeviceType : public FakeAudioDeviceType
{
public:
    class Device : public FakeAudioDeviceType::Device
    {
    public:
        Device (TroubledAudioDeviceType& t, const juce::String& deviceName) : FakeAudioDeviceType::Device (t, deviceName), owner (t) {}

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
        {
            ++owner.opens;
            if (owner.onOpen != nullptr)
                if (const auto error = owner.onOpen (getName()); error.isNotEmpty())
                    return error;
            return FakeAudioDeviceType::Device::open (inputs, outputs, rate, size);
        }

        void stop() override
        {
            if (owner.stopsThatThrow > 0)
            {
                --owner.stopsThatThrow;
                throw std::runtime_error ("the device is stuck");
            }
            FakeAudioDeviceType::Device::stop();
        }

        bool hasControlPanel() const override { return owner.withControlPanel; }
        bool showControlPanel() override { return owner.onControlPanel != nullptr && owner.onControlPanel(); }

    private:
        TroubledAudioDeviceType& owner;
    };

    explicit TroubledAudioDeviceType (juce::StringArray initialNames = { "Speakers" }) : FakeAudioDeviceType (initialNames) {}

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return getDeviceNames (false).contains (outputName) ? new Device (*this, outputName) : nullptr;
    }

    /** Decides each open: an error text refuses it, a throw escapes it, empty lets it open. */
    std::function<juce::String (const juce::String& deviceName)> onOpen;
    /** The device's own panel: true when it changed the device's settings; may throw. */
    std::function<bool()> onControlPanel;
    int stopsThatThrow = 0;
    bool withControlPanel = false;
    int opens = 0;
};

/** The application with troubled fake devices ("Speakers" open, "Headphones" beside it) and the
    device selector built for them, offering maxOutputs outputs. */
struct DeviceSettingsFixture
{
    explicit DeviceSettingsFixture (const juce::String& name, int maxOutputs = 4,
                                    juce::StringArray devices = { "Speakers", "Headphones" })
        : app (name, false)
    {
        auto troubled = std::make_unique<TroubledAudioDeviceType> (devices);
        type = troubled.get();
        manager().addAudioDeviceType (std::move (troubled));
        opened = app.getEngine().InitialiseAudioDevice (nullptr, {});
        selector = std::make_unique<myAudioDeviceSelectorComponent> (manager(), maxOutputs);
        selector->setSize (500, 450);
    }

    ~DeviceSettingsFixture()
    {
        // The device must close quietly when the application goes.
        type->stopsThatThrow = 0;
        selector.reset();
    }

    QvAudioDeviceManager& manager() { return app.getDeviceManager(); }
    myAudioDeviceSettingsPanel& panel() { return *selector->getSettingsPanel(); }

    juce::String currentDeviceName()
    {
        auto* device = manager().getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String ("none");
    }

    audiotest::AudioApp app;
    TroubledAudioDeviceType* type = nullptr;
    juce::String opened;
    std::unique_ptr<myAudioDeviceSelectorComponent> selector;
};
