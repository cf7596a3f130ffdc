#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace
{
struct BlockCounter : juce::AudioIODeviceCallback
{
    std::atomic<int> blocks { 0 };

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        blocks.fetch_add (1, std::memory_order_relaxed);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};
} // namespace

// Needs the JACK server that the test command starts (dummy backend, 44.1 kHz).
TEST (JackDevice, OpensAndKeepsCallingBack)
{
    juce::AudioDeviceManager manager;
    manager.getAvailableDeviceTypes(); // creates the device types
    manager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (manager.getCurrentDeviceTypeObject(), nullptr);
    ASSERT_EQ (manager.getCurrentDeviceTypeObject()->getTypeName(), "JACK");

    const auto error = manager.initialise (0, 2, nullptr, false);
    ASSERT_TRUE (error.isEmpty()) << error;
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK server running";
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);

    BlockCounter counter;
    manager.addAudioCallback (&counter);

    // About 86 blocks a second at 44.1 kHz in 512-sample blocks; a busy machine may need longer for 20.
    // The message loop runs meanwhile, as in the app: JUCE's JACK device takes its output channels as
    // connected only when the port-connection notice reaches the message thread, which on a busy
    // server can come after opening, and it calls back only with connected channels.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return counter.blocks.load() > 20; }, 20000))
        << counter.blocks.load() << " blocks";
    manager.removeAudioCallback (&counter);
    manager.closeAudioDevice();
}
