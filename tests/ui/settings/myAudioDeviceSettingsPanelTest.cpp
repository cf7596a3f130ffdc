/*
 * Tests the audio device settings panel against a fake device type whose hooks (onOpen,
 * stopsThatThrow, withControlPanel, onControlPanel, numOutputs, setRate) steer each outcome. The
 * pure helpers are checked directly from tables: channel-pair naming, which channels a click on a
 * row leaves ticked, and buffer-size text. The other tests drive the panel's controls through the
 * fixture and check the results in four places: the device manager, the open device, the stored
 * settings, and the log gathered by LogCapture. They also cover the no-device choice, one error
 * box at a time, the fall-back order of a device restart, and the device's own control panel and
 * reset buttons.
 */
#include "ui/settings/myAudioDeviceSettingsPanel.h"

#include "models/Identifiers.h"
#include "support/LogCapture.h"
#include "ui/settings/DeviceSettingsFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using ChannelList = myAudioDeviceSettingsPanel::ChannelSelectorListBox;

/** True when the lines appear in the log in this order (others may come between). */
bool loggedInOrder (const juce::StringArray& log, std::initializer_list<const char*> lines)
{
    // Each search starts just after the previous match, so the lines must appear in the given
    // order. A missing line gives false, and an empty list of lines gives true.
    int from = 0;
    for (const auto* line : lines)
    {
        // The false argument makes the search case-sensitive, and a log line must match the whole
        // expected text.
        from = log.indexOf (line, false, from);
        if (from < 0)
            return false;
        ++from;
    }
    return true;
}

// Sets one bit per channel number, so { 4, 5 } stands for the fifth and sixth outputs.
juce::BigInteger channels (std::initializer_list<int> list)
{
    juce::BigInteger set;
    for (auto c : list)
        set.setBit (c);
    return set;
}
} // namespace

TEST (myAudioDeviceSettingsPanel, NamesAChannelPairByWhatTheSecondNameAdds)
{
    struct Case { const char* first; const char* second; const char* pair; };
    // For "input 11" and "input 12" the shared start "input 1" is cut back to the last space,
    // which gives "input 11 + 12". When the names are equal, the second name is kept whole rather
    // than reduced to nothing.
    for (const auto& c : { Case { "Out 1", "Out 2", "Out 1 + 2" },
                           Case { "input 11", "input 12", "input 11 + 12" }, // cut back to the space, not "11 + 2"
                           Case { "OUT 3", "out 4", "OUT 3 + 4" },           // letter case does not matter
                           Case { "playback_1", "playback_2", "playback_1 + playback_2" },
                           Case { " Left ", "Right", "Left + Right" },
                           Case { "Main", "Main", "Main + Main" },           // never the whole first name
                           Case { "Main Out", "Main", "Main Out + Main" },
                           Case { "A B C 1", "A B C 2", "A B C 1 + 2" },
                           Case { "", "Out 2", " + Out 2" } })
        EXPECT_EQ (ChannelList::getNameForChannelPair (c.first, c.second), c.pair) << c.first << " / " << c.second;
}

TEST (myAudioDeviceSettingsPanel, AClickMakesTheRowsPairTheOnlyMainOutputUnlessItIsTheOnlyTickedRow)
{
    struct Case { std::initializer_list<int> before; int row; int rows; std::initializer_list<int> after; bool changes; };
    // For example, { 0, 1 } ticked and a click on row 1 gives { 2, 3 }. A click on row 2 of 3
    // gives { 4, 5 } even though the last row is a single channel. Bits beyond the device's rows,
    // such as 6 and 7 with two rows, are not counted as another ticked row.
    for (const auto& c : { Case { { 0, 1 }, 1, 2, { 2, 3 }, true },
                           Case { { 0, 1 }, 0, 2, { 0, 1 }, false },       // the only ticked row stays
                           Case { { 1 }, 0, 2, { 1 }, false },             // half a pair ticks the row
                           Case { { 0, 1, 2, 3 }, 0, 2, { 0, 1 }, true },  // a ticked row among several
                           Case { { 0, 1, 2, 3 }, 1, 2, { 2, 3 }, true },
                           Case { {}, 1, 2, { 2, 3 }, true },              // nothing ticked: the click ticks
                           Case { { 6, 7 }, 0, 2, { 0, 1 }, true },        // a pair the device does not have
                           Case { { 0, 1, 6, 7 }, 0, 2, { 0, 1 }, false }, // ... does not count as a second row
                           Case { { 0, 1 }, 2, 3, { 4, 5 }, true },        // an odd last channel, as a pair
                           Case { { 0, 1 }, 100, 128, { 200, 201 }, true } })
    {
        // The arguments are the current set, the row, the row's first channel (twice the row) and
        // the number of rows. An empty result means the click changes nothing.
        const auto result = ChannelList::channelsAfterClick (channels (c.before), c.row, 2 * c.row, c.rows);
        EXPECT_EQ (result.has_value(), c.changes) << "row " << c.row;
        if (result.has_value())
        {
            EXPECT_EQ (*result, channels (c.after)) << "row " << c.row;
        }
    }
}

TEST (myAudioDeviceSettingsPanel, ChannelListRoutesTheSongInTheWindowAndOnThePageAlike)
{
    // Runs with limits of 256 and 4 outputs and expects the same routing from both.
    for (const auto maxOutputs : { 256, 4 })
    {
        testsupport::LogCapture log;
        DeviceSettingsFixture settings ("ChannelList" + juce::String (maxOutputs), maxOutputs);
        // Five outputs make two full pairs and a lone fifth channel, which is why the last row
        // reads "Out 5".
        settings.type->numOutputs = 5;
        settings.panel().updateAllControls();
        // The log is cleared after the refresh, so only lines caused by the clicks are checked.
        log.clear();

        auto* list = settings.panel().getOutputChannelList();
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getRowNames(), juce::StringArray ({ "Out 1 + 2", "Out 3 + 4", "Out 5" }));
        EXPECT_EQ (settings.panel().getOutputChannelLabel()->getText(), "Active output channels:");

        // The ticked row alone: nothing happens, nothing is logged.
        list->flipEnablement (0);
        EXPECT_EQ (settings.manager().mainOutputChannels, channels ({ 0, 1 }));
        EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");

        list->flipEnablement (2);
        EXPECT_EQ (settings.manager().mainOutputChannels, channels ({ 4, 5 })) << maxOutputs;
        EXPECT_TRUE (log.contains (" updatedChans: 11"));
        // The manager keeps both channels of the pair, but the device opens only channel 4 because
        // it has five outputs.
        EXPECT_EQ (settings.app.getDevice()->getActiveOutputChannels(), channels ({ 4 })) << "the device has no sixth output";
        EXPECT_EQ (settings.app.app->m_settings->m_audioSettings[IDs::mainOutChannels].toString(), "30");

        list->flipEnablement (1);
        EXPECT_EQ (settings.manager().mainOutputChannels, channels ({ 2, 3 }));
        EXPECT_EQ (settings.app.getDevice()->getActiveOutputChannels(), channels ({ 2, 3 }));
    }
}

TEST (myAudioDeviceSettingsPanel, BufferSizesReadInSamplesAndMilliseconds)
{
    struct Case { int size; double rate; const char* text; };
    // 512 samples at 44100 Hz give 11.6 ms and 480 at 48000 Hz give 10.0 ms. A rate of 0 still
    // gives 10.7 ms for 512, the same figure as 512 at 48000 Hz.
    for (const auto& c : { Case { 512, 44100.0, "512 samples (11.6 ms)" }, Case { 480, 48000.0, "480 samples (10.0 ms)" },
                           Case { 64, 96000.0, "64 samples (0.7 ms)" }, Case { 512, 0.0, "512 samples (10.7 ms)" } })
        EXPECT_EQ (myAudioDeviceSettingsPanel::getBufferSizeText (c.size, c.rate), c.text) << c.rate;

    // A device that reports no rate still gets its milliseconds.
    DeviceSettingsFixture settings ("BufferSizes");
    settings.type->setRate ("Speakers", 0.0);
    // The device is reopened so that it picks up the zero rate before the panel refreshes.
    ASSERT_EQ (settings.app.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    settings.panel().updateAllControls();

    auto* chooser = settings.panel().getBufferSizeChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getNumItems(), 1);
    EXPECT_EQ (chooser->getItemText (0), "512 samples (10.7 ms)");
    // The chooser's item id is the buffer size itself.
    EXPECT_EQ (chooser->getSelectedId(), 512);
}

TEST (myAudioDeviceSettingsPanel, ChoosingNoDeviceRemovesTheDevicesControls)
{
    DeviceSettingsFixture settings ("NoDevice");
    ASSERT_EQ (settings.opened, "");
    auto& panel = settings.panel();

    auto* chooser = panel.getOutputDeviceChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getText(), "Speakers");
    EXPECT_EQ (chooser->getItemText (chooser->getNumItems() - 1), "<< none >>");
    EXPECT_TRUE (panel.getTestButton()->isEnabled());
    EXPECT_NE (panel.getOutputChannelList(), nullptr);
    EXPECT_NE (panel.getBufferSizeChooser(), nullptr);
    EXPECT_EQ (panel.getControlPanelButton(), nullptr) << "the device has no panel of its own";
    EXPECT_EQ (panel.getResetButton(), nullptr);

    // Selecting id -1 closes the current device.
    chooser->setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (settings.manager().getCurrentAudioDevice(), nullptr);
    // Closing the device on purpose raises no error box.
    EXPECT_EQ (panel.getMessageBox(), nullptr) << "no device is no error";
    // The refresh is what removes the controls that need an open device.
    panel.updateAllControls();

    EXPECT_EQ (chooser->getSelectedId(), -1);
    EXPECT_FALSE (panel.getTestButton()->isEnabled());
    EXPECT_EQ (panel.getOutputChannelList(), nullptr);
    EXPECT_EQ (panel.getOutputChannelLabel(), nullptr);
    EXPECT_EQ (panel.getBufferSizeChooser(), nullptr);

    // Id 2 is "Headphones", and picking it brings the device controls back.
    chooser->setSelectedId (2, juce::sendNotificationSync);
    panel.updateAllControls();
    EXPECT_EQ (settings.currentDeviceName(), "Headphones");
    EXPECT_TRUE (panel.getTestButton()->isEnabled());
    EXPECT_NE (panel.getOutputChannelList(), nullptr);
}

TEST (myAudioDeviceSettingsPanel, AnErrorIsLoggedAndShownInOneBoxAtATime)
{
    testsupport::LogCapture log;
    DeviceSettingsFixture settings ("OpenError");
    // Only "Headphones" fails to open, with this text as the error.
    settings.type->onOpen = [] (const juce::String& name) { return name == "Headphones" ? "Headphones are unplugged" : ""; };
    auto& panel = settings.panel();

    panel.getOutputDeviceChooser()->setSelectedId (2, juce::sendNotificationSync);
    auto* first = panel.getMessageBox();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Error when trying to open audio device!");
    // The error box is modal, and the device error is logged just after the box's title.
    EXPECT_TRUE (first->isCurrentlyModal());
    EXPECT_TRUE (loggedInOrder (log.getLines(), { "Error when trying to open audio device!", "Headphones are unplugged" }));

    panel.showErrorMessage ("Second", "Another one");
    ASSERT_NE (panel.getMessageBox(), nullptr);
    EXPECT_EQ (panel.getMessageBox()->getName(), "Second");
    // Showing a second box removes the first, so only one modal component is left.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "the first box is gone";

    // The first box's dismissal is delivered later and must leave the second one alone.
    testsupport::pumpMessagesFor (50);
    ASSERT_NE (panel.getMessageBox(), nullptr);
    EXPECT_EQ (panel.getMessageBox()->getName(), "Second");

    panel.getMessageBox()->exitModalState (1);
    // Once the second box is dismissed, the panel's pointer to it is cleared by the time the
    // messages are processed.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&panel] { return panel.getMessageBox() == nullptr; }));

    // An empty message shows no box and logs nothing.
    panel.showErrorMessage ("Nothing", {});
    EXPECT_EQ (panel.getMessageBox(), nullptr);
    EXPECT_FALSE (log.contains ("Nothing"));
}

TEST (myAudioDeviceSettingsPanel, RestartFallsBackToTheSavedAndThenTheDefaultDevice)
{
    // The three stop modes become stopsThatThrow counts of 0, 1 and 1000.
    enum class Stop { works, sticksOnce, sticks };
    const juce::String generic ("Quavero couldn't restart the audio device. Please reconnect it or select another device.");

    struct Case
    {
        const char* name;
        Stop stop;
        std::function<juce::String (const juce::String&, const testsupport::LogCapture&)> open;
        juce::String result;
        const char* device;
        std::initializer_list<const char*> logged;
    };

    // Opens are refused until the given line has been logged. "never" is never logged, so every
    // open is refused.
    const auto refuseUntil = [] (const char* line)
    {
        return [line] (const juce::String&, const testsupport::LogCapture& log) { return log.contains (line) ? "" : "refused"; };
    };
    // Works like refuseUntil, except that each early open throws instead of returning an error.
    const auto throwUntil = [] (const char* line)
    {
        return [line] (const juce::String&, const testsupport::LogCapture& log)
        {
            if (! log.contains (line))
                throw std::runtime_error ("no such luck");
            return juce::String();
        };
    };

    // The restart first reopens the current device, then restores the saved device, then falls
    // back to the default. For example, in "saved device" the reopen of Speakers fails and the
    // saved Headphones opens. In "stuck", the close of the device keeps throwing, and that error
    // is returned while Speakers stays current.
    const Case cases[] = {
        { "reopens", Stop::works, nullptr, {}, "Speakers", {} },
        { "saved device", Stop::works,
          [] (const juce::String& name, const testsupport::LogCapture&) { return name == "Speakers" ? "gone" : ""; }, {},
          "Headphones", { "Restoring audio device...", "    ...audio device restored" } },
        { "default device", Stop::works, refuseUntil ("Falling back to default audio device..."), {}, "Speakers",
          { "Restoring audio device...", "Error restoring audio device", "Falling back to default audio device...",
            "    ...default audio device opened" } },
        { "nothing opens", Stop::works, refuseUntil ("never"), generic, "none",
          { "Error restoring audio device", "Falling back to default audio device...",
            "Error falling back to default audio device", "refused" } },
        { "reopen throws", Stop::works, throwUntil ("Restoring audio device..."), {}, "Headphones",
          { "    ...audio device restored" } },
        { "reopen always throws", Stop::works, throwUntil ("never"), "Exception while restarting the audio device: no such luck",
          "none", { "Error falling back to default audio device" } },
        { "stuck once", Stop::sticksOnce, nullptr, {}, "Headphones", { "    ...audio device restored" } },
        // The fall-back's own close used to let the device's exception escape the click.
        { "stuck", Stop::sticks, nullptr, "Exception while closing the audio device: the device is stuck", "Speakers",
          { "Error restoring audio device", "Falling back to default audio device..." } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::LogCapture log;
        DeviceSettingsFixture settings (juce::String ("Restart ") + c.name);
        ASSERT_EQ (settings.currentDeviceName(), "Speakers");
        // Saving Headphones as the device state gives the restore step a different device from the
        // fall-back default, Speakers, so each case shows which step won.
        settings.app.saveDeviceState ("Headphones");

        if (c.open != nullptr)
            settings.type->onOpen = [&log, open = c.open] (const juce::String& name) { return open (name, log); };
        settings.type->stopsThatThrow = c.stop == Stop::works ? 0 : c.stop == Stop::sticksOnce ? 1 : 1000;
        log.clear();

        juce::String result;
        // The restart must not throw, even when the device throws. Any failure comes back as the
        // returned text, and success returns an empty string.
        EXPECT_NO_THROW (result = settings.panel().restartDevice());
        EXPECT_EQ (result, c.result);
        EXPECT_EQ (settings.currentDeviceName(), c.device);
        EXPECT_TRUE (loggedInOrder (log.getLines(), c.logged)) << log.getLines().joinIntoString ("\n");
        // Only a plain reopen that works skips the restore step.
        EXPECT_EQ (log.contains ("Restoring audio device..."), std::string (c.name) != "reopens");
        // The engine has no device exactly when the restart reports an error.
        EXPECT_EQ (settings.app.getEngine().hasNoDevice(), c.result.isNotEmpty());
    }
}

TEST (myAudioDeviceSettingsPanel, ADeviceWithItsOwnPanelOffersItAndAReset)
{
    DeviceSettingsFixture settings ("ControlPanel");
    auto& panel = settings.panel();
    settings.type->withControlPanel = true;
    // The refresh after setting withControlPanel is what creates both buttons.
    panel.updateAllControls();

    auto* controlPanel = panel.getControlPanelButton();
    auto* reset = panel.getResetButton();
    ASSERT_NE (controlPanel, nullptr);
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (controlPanel->getButtonText(), "Control Panel");
    EXPECT_EQ (reset->getButtonText(), "Reset Device");
    // The two buttons share a row with Reset on the right, and the panel ends 6 pixels below them.
    EXPECT_EQ (reset->getBounds().getY(), controlPanel->getBounds().getY());
    EXPECT_GT (reset->getX(), controlPanel->getRight());
    EXPECT_EQ (panel.getHeight(), reset->getBottom() + 6);

    // A panel that throws. The click handlers run here directly: a refresh recreates the button.
    settings.type->onControlPanel = [] () -> bool { throw std::runtime_error ("driver crashed"); };
    testsupport::LogCapture log;
    controlPanel->onClick();
    ASSERT_NE (panel.getMessageBox(), nullptr);
    EXPECT_EQ (panel.getMessageBox()->getName(), "Error when trying to open audio device control panel!");
    EXPECT_TRUE (log.contains ("Exception while opening the device control panel: driver crashed"));
    // A single open means the thrown exception stopped the click before any restart was tried.
    EXPECT_EQ (settings.type->opens, 1) << "no restart";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "the blocker window is gone";

    // A panel that changed the settings restarts the device; a failed restart is shown.
    settings.type->onControlPanel = [] { return true; };
    settings.type->onOpen = [] (const juce::String&) { return "refused"; };
    // The button is fetched from the panel again rather than reusing the earlier pointer.
    panel.getControlPanelButton()->onClick();
    ASSERT_NE (panel.getMessageBox(), nullptr);
    EXPECT_EQ (panel.getMessageBox()->getName(), "Error when trying to restart audio device!");
    EXPECT_TRUE (log.contains ("Quavero couldn't restart the audio device. Please reconnect it or select another device."));
    // A true return from the control panel started a restart, which tried to open more than once.
    EXPECT_GT (settings.type->opens, 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // The reset button runs the same restart.
    log.clear();
    panel.getResetButton()->onClick();
    // The reset's failed fall-back is logged before its error box.
    EXPECT_TRUE (loggedInOrder (log.getLines(), { "Error falling back to default audio device", "Error when trying to restart audio device!" }));

    // Without a device, there is no panel to offer.
    settings.type->onOpen = nullptr;
    // The failed restarts left no device open, so the refresh removes both buttons.
    panel.updateAllControls();
    EXPECT_EQ (panel.getControlPanelButton(), nullptr);
    EXPECT_EQ (panel.getResetButton(), nullptr);
}
