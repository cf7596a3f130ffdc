/*
 * Tests AudioEngine through an AudioApp fixture whose fake device type lets a test set the device
 * names and cap how many outputs may open. Each test calls InitialiseAudioDevice or
 * RestoreAudioDevice, then settle() so that queued change messages are handled. It then checks the
 * open device, its active channels, the captured log and what listeners were told. DeviceWatcher
 * is the listener these tests register. It records each reported device and whether each report
 * came on the message thread.
 */
#include "audio/AudioEngine.h"

#include "audio/AudioAppFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Remembers every device it is told about and on which thread. */
struct DeviceWatcher : AudioEngine::Listener
{
    // Records the name, or "null" when told that no device is open; onMessageThread starts true
    // and, once one call runs on another thread, stays false for the rest of the test.
    void OnAudioDeviceChanged (juce::AudioIODevice* device) override
    {
        devices.push_back (device != nullptr ? device->getName() : juce::String ("null"));
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<juce::String> devices;
    bool onMessageThread = true;
};

// Returns "none" when the manager has nothing open, so the manager's state reads differently from
// a listener's "null" report.
juce::String currentDeviceName (audiotest::AudioApp& fixture)
{
    auto* device = fixture.getDeviceManager().getCurrentAudioDevice();
    return device != nullptr ? device->getName() : juce::String ("none");
}
} // namespace

TEST (AudioEngine, OpensTheSavedDeviceWithFourOutputsOrElseTheDefaultWithTwo)
{
    audiotest::AudioApp fixture ("OpenSaved");
    fixture.fake->setDeviceNames ({ "Speakers", "Studio Out" });

    // The tag is compared without regard to case.
    juce::XmlElement state ("devicesetup");
    state.setAttribute ("deviceType", "Fake");
    state.setAttribute ("audioOutputDeviceName", "Studio Out");

    // With up to four outputs able to open, the saved "Studio Out" opens with channels 0 to 3
    // active, which is 0b1111.
    EXPECT_EQ (fixture.getEngine().InitialiseAudioDevice (&state, {}), "");
    EXPECT_EQ (currentDeviceName (fixture), "Studio Out");
    EXPECT_EQ (fixture.getDevice()->getActiveOutputChannels(), juce::BigInteger (0b1111));

    // Closing first means the next InitialiseAudioDevice starts with nothing open.
    fixture.getDeviceManager().closeAudioDevice();
    // A cap of two outputs makes the four-output attempt on the saved device fail, so the engine
    // falls back to the default "Speakers" with only channels 0 and 1 (0b0011).
    fixture.fake->maxOutputsThatOpen = 2;

    EXPECT_EQ (fixture.getEngine().InitialiseAudioDevice (&state, {}), "");
    EXPECT_EQ (currentDeviceName (fixture), "Speakers");
    EXPECT_EQ (fixture.getDevice()->getActiveOutputChannels(), juce::BigInteger (0b0011));

    fixture.getDeviceManager().closeAudioDevice();
    // With no outputs able to open, nothing can be opened and InitialiseAudioDevice returns a
    // non-empty error text.
    fixture.fake->maxOutputsThatOpen = 0;
    EXPECT_NE (fixture.getEngine().InitialiseAudioDevice (&state, {}), "");
}

TEST (AudioEngine, FirstChangeLearnsTheDevicesAndLogsTheDeviceReport)
{
    audiotest::LogCapture log;
    audiotest::AudioApp fixture ("FirstChange");
    DeviceWatcher watcher;
    fixture.getEngine().addListener (&watcher);

    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    fixture.settle();

    // Each line of the device report, including the blank line after it, must appear exactly once;
    // a report logged twice would make some count 2.
    for (const auto* line : { "-- Audio Device change - new audio device: Speakers",
                              "Current audio device type: Fake",
                              "Current audio device:   Speakers",
                              "Sample rate:            44100 Hz",
                              "Output Latency:         256 samples",
                              "Input Latency:          0 samples",
                              "Block size:             512 samples",
                              "Bit depth:              32",
                              "Input channel names:    ",
                              "Active input channels:  ",
                              "Output channel names:   Out 1, Out 2, Out 3, Out 4",
                              "Active output channels: 0, 1, 2, 3",
                              "" })
        EXPECT_EQ (log.count (line), 1) << line;

    // The first change reaches listeners once, naming the default device.
    EXPECT_EQ (watcher.devices, (std::vector<juce::String> { "Speakers" }));
    EXPECT_FALSE (fixture.getEngine().hasNoDevice());

    // A change that changes nothing is not reported again.
    fixture.getDeviceManager().sendChangeMessage();
    fixture.settle();
    EXPECT_EQ (log.count ("Current audio device:   Speakers"), 1);
    fixture.getEngine().removeListener (&watcher);
}

TEST (AudioEngine, SwitchesToNewHeadphonesWithTwoOutputsAndLooksNoFurther)
{
    audiotest::LogCapture log;
    audiotest::AudioApp fixture ("Headphones");
    // Saves "Studio Out" as the preferred device before the engine starts, so the default opens
    // first and the saved one can later arrive.
    fixture.saveDeviceState ("Studio Out");
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    fixture.settle();

    // The saved device arrives in the same change, after the headphones: it is not looked at.
    fixture.fake->setDeviceNames ({ "Speakers", "My HeadPhones", "Studio Out" });
    fixture.settle();

    // The headphones open with two outputs, 0b0011, even though the saved device is in the same
    // list.
    EXPECT_EQ (currentDeviceName (fixture), "My HeadPhones");
    EXPECT_EQ (fixture.getDevice()->getActiveOutputChannels(), juce::BigInteger (0b0011));
    EXPECT_FALSE (log.contains ("Reconnected saved audio device"));
    EXPECT_TRUE (log.contains ("-- Audio Device change - new audio device: My HeadPhones"));
}

TEST (AudioEngine, RestoresTheSavedDeviceWhenItReappears)
{
    audiotest::LogCapture log;
    audiotest::AudioApp fixture ("Reconnect");
    fixture.saveDeviceState ("Studio Out");
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    fixture.settle();

    // Unlike the headphones case, "USB Thing" comes before the saved device and does not stop the
    // engine from switching back to "Studio Out".
    fixture.fake->setDeviceNames ({ "Speakers", "USB Thing", "Studio Out" });
    fixture.settle();

    EXPECT_EQ (currentDeviceName (fixture), "Studio Out");
    // The reconnection is logged exactly once for one change.
    EXPECT_EQ (log.count ("Reconnected saved audio device"), 1);
    EXPECT_TRUE (log.contains ("Restoring audio device..."));
    EXPECT_TRUE (log.contains ("    ...audio device restored"));
    EXPECT_TRUE (log.contains ("-- Audio Device change - new audio device: Studio Out"));
}

TEST (AudioEngine, LosingTheDeviceOpensTheDefaultOrReportsNone)
{
    audiotest::LogCapture log;
    audiotest::AudioApp fixture ("LoseDevice");
    DeviceWatcher watcher;
    fixture.getEngine().addListener (&watcher);
    fixture.fake->setDeviceNames ({ "Speakers", "Other" });
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    fixture.settle();

    // Removing the open "Speakers" makes the engine open the one device left.
    fixture.fake->setDeviceNames ({ "Other" });
    fixture.settle();
    EXPECT_EQ (currentDeviceName (fixture), "Other");
    EXPECT_TRUE (log.contains ("-- Audio Device change - new audio device: Other"));

    // With an empty list, the manager has no device and listeners are told with nullptr, which the
    // watcher records as "null".
    fixture.fake->setDeviceNames ({});
    fixture.settle();
    EXPECT_EQ (currentDeviceName (fixture), "none");
    EXPECT_TRUE (log.contains ("-- Audio Device change - new audio device: None"));
    EXPECT_TRUE (log.contains ("No audio device open"));
    EXPECT_TRUE (fixture.getEngine().hasNoDevice());
    ASSERT_FALSE (watcher.devices.empty());
    EXPECT_EQ (watcher.devices.back(), "null");
    EXPECT_TRUE (watcher.onMessageThread);

    fixture.getEngine().removeListener (&watcher);
}

TEST (AudioEngine, AStopReportedByTheDeviceThreadReachesTheListenersOnTheMessageThread)
{
    audiotest::AudioApp fixture ("StopFromThread");
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    fixture.settle();

    DeviceWatcher watcher;
    fixture.getEngine().addListener (&watcher);

    // The stop is reported from another thread, as a device would report it; the join makes sure
    // the call has returned before the checks.
    std::thread deviceThread ([&] { fixture.getEngine().OnAudioDeviceStopped(); });
    deviceThread.join();
    // Neither the listeners nor hasNoDevice change on that thread: both wait for the message
    // thread to handle the stop.
    EXPECT_TRUE (watcher.devices.empty()) << "told on the device's thread";
    EXPECT_FALSE (fixture.getEngine().hasNoDevice());

    // Pumping messages delivers the stop; after that, the listener has heard exactly one "null"
    // and the engine reports no device.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! watcher.devices.empty(); }));
    EXPECT_EQ (watcher.devices, (std::vector<juce::String> { "null" }));
    EXPECT_TRUE (watcher.onMessageThread);
    EXPECT_TRUE (fixture.getEngine().hasNoDevice());
    fixture.getEngine().removeListener (&watcher);
}

TEST (AudioEngine, RestoreReportsWhetherADeviceOpened)
{
    audiotest::LogCapture log;
    audiotest::AudioApp fixture ("Restore");

    // No outputs can open, so the restore fails, logs an error and leaves no device.
    fixture.fake->maxOutputsThatOpen = 0;
    EXPECT_FALSE (fixture.getEngine().RestoreAudioDevice());
    EXPECT_TRUE (log.contains ("Error restoring audio device"));
    EXPECT_TRUE (fixture.getEngine().hasNoDevice());

    // Four outputs may open again, so the restore succeeds and logs its end.
    fixture.fake->maxOutputsThatOpen = 4;
    EXPECT_TRUE (fixture.getEngine().RestoreAudioDevice());
    EXPECT_TRUE (log.contains ("    ...audio device restored"));
    EXPECT_FALSE (fixture.getEngine().hasNoDevice());

    fixture.getDeviceManager().closeAudioDevice();
    fixture.fake->setDeviceNames ({});
    // With no devices at all, the restore fails even though outputs could open.
    EXPECT_FALSE (fixture.getEngine().RestoreAudioDevice());
    EXPECT_TRUE (fixture.getEngine().hasNoDevice());
}
