/*
 * Reports a fixed shape of two outputs, no inputs, 44100 Hz and 512-sample buffers, but is never
 * opened or played. Because start() keeps no callback, no audio is ever processed through it.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace testsupport
{
/** A device that is never opened: the transport only tells a device from none. */
struct StandInDevice : juce::AudioIODevice
{
    StandInDevice() : juce::AudioIODevice ("Stand-in", "Test") {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return false; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    // Bits 0 and 1 are set, so both named outputs count as active, matching the two output names
    // above.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};
} // namespace testsupport
