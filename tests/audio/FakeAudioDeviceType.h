/*
 * Supplies a device type whose devices run only when a test calls render, so device-manager
 * behaviour can be driven block by block with no hardware. The manager gets a Device from
 * createDevice only while its name is in the current list. Each device reads the type's
 * numOutputs, maxOutputsThatOpen, reportNoActiveOutputs and per-name rates on every call, so a
 * test sets those on the type before opening. setDeviceNames changes the list and notifies the
 * manager; render then runs whatever callback start installed.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>

/** A head-less device type for the device tests: its device list changes on cue, like a platform
    whose devices come and go, and its devices run only when the test pumps them (render). Each
    device has four outputs (or numOutputs) and the sample rate its name was given. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    class Device : public juce::AudioIODevice
    {
    public:
        // Keeps a reference to its type, which must outlive every device it creates.
        Device (FakeAudioDeviceType& t, const juce::String& deviceName) : AudioIODevice (deviceName, "Fake"), type (t) {}
        // Closing first stops any callback, so audioDeviceStopped is sent before the device goes.
        ~Device() override { close(); }

        juce::StringArray getOutputChannelNames() override
        {
            juce::StringArray outputNames;
            for (int i = 1; i <= type.numOutputs; ++i)
                outputNames.add ("Out " + juce::String (i));
            return outputNames;
        }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { type.rateOf (getName()) }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
        int getDefaultBufferSize() override { return 512; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
        {
            // Asking for more outputs than maxOutputsThatOpen fails with an error string; in the
            // juce interface an empty string means the open succeeded.
            if (outputs.countNumberOfSetBits() > type.maxOutputsThatOpen)
                return "too many outputs";

            // With reportNoActiveOutputs set, the device reports no active outputs. Otherwise it
            // keeps the requested ones, minus any at or above numOutputs: bits 0 to 5 on a
            // four-output device leave 0 to 3.
            activeOutputs = type.reportNoActiveOutputs ? juce::BigInteger() : outputs;
            activeOutputs.setRange (type.numOutputs, 256, false);
            opened = true;
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            // A start while a callback is attached is ignored, and the new callback is told it is
            // starting before render can reach it.
            if (newCallback != nullptr && callback == nullptr)
            {
                newCallback->audioDeviceAboutToStart (this);
                callback = newCallback;
            }
        }

        void stop() override
        {
            // The callback is cleared before it is told, so a second stop sends no second notice.
            if (auto* old = std::exchange (callback, nullptr))
                old->audioDeviceStopped();
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 512; }
        double getCurrentSampleRate() override { return type.rateOf (getName()); }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 256; }
        int getInputLatencyInSamples() override { return 0; }

        /** One block of the device's thread, here run by the caller; returns the packed outputs. */
        const juce::AudioBuffer<float>& render (int numSamples)
        {
            // A device's buffers hold whatever was there before.
            out.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), numSamples, false, false, true);
            // At least one channel exists even with no active outputs. Each is first filled with
            // 1.0, so any output the callback leaves unwritten stays visibly non-zero.
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (out.getWritePointer (ch), 1.0f, numSamples);
            // Without a callback the ones come back unchanged; the count passed is the
            // active-output count, which can be 0 while the buffer has one channel.
            if (callback != nullptr)
                callback->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(),
                                                            activeOutputs.countNumberOfSetBits(), numSamples, {});
            return out;
        }

    private:
        FakeAudioDeviceType& type;
        juce::BigInteger activeOutputs;
        bool opened = false;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::AudioBuffer<float> out;
    };

    explicit FakeAudioDeviceType (juce::StringArray initialNames = { "Speakers" }) : AudioIODeviceType ("Fake"), names (initialNames) {}

    /** Changes the device list and tells the device manager, as a platform does. */
    void setDeviceNames (const juce::StringArray& newNames)
    {
        names = newNames;
        callDeviceChangeListeners();
    }

    void setRate (const juce::String& deviceName, double rate) { rates[deviceName] = rate; }
    double rateOf (const juce::String& deviceName) const
    {
        const auto found = rates.find (deviceName);
        // A name without a set rate runs at 44100.
        return found != rates.end() ? found->second : 44100.0;
    }

    bool reportNoActiveOutputs = false;
    int numOutputs = 4;
    int maxOutputsThatOpen = 4;

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? juce::StringArray() : names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Only outputs are listed, so an input lookup or a null device gives −1.
        return device != nullptr && ! asInput ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        // A name no longer in the list yields no device.
        return names.contains (outputName) ? new Device (*this, outputName) : nullptr;
    }

    /** The device the manager has open, when it is one of ours. */
    static Device* current (juce::AudioDeviceManager& manager)
    {
        // Null when no device is open or when the open device is of another type.
        return dynamic_cast<Device*> (manager.getCurrentAudioDevice());
    }

private:
    juce::StringArray names;
    std::map<juce::String, double> rates;
};
