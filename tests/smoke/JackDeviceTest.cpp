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
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (counter.blocks.load() <= 20 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);
    manager.removeAudioCallback (&counter);

    EXPECT_GT (counter.blocks.load(), 20);
    manager.closeAudioDevice();
}
