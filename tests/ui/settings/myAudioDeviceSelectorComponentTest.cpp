/*
 * Tests the audio device selector's layout, its MIDI input list and its device-type chooser. The
 * helpers build numbered fake MIDI inputs, swap them into the list's device source and refresh it
 * the way a device change would, and make a mouse event so the list's click handlers can be called
 * directly. The first two tests run on the fixture's single fake device type. The last test needs
 * a running JACK server and a display; it draws the real window for two output limits, saves a
 * snapshot of each, then switches the type to ALSA.
 */
#include "ui/settings/myAudioDeviceSelectorComponent.h"

#include "audio/QvSynth.h"
#include "document/PianoBarDataModel.h"
#include "support/TestSupport.h"
#include "ui/settings/DeviceSettingsFixture.h"

#include <gtest/gtest.h>

namespace
{
using MidiList = myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox;

// Names the inputs "Keyboard 1".."Keyboard N" and gives them identifiers "hw:1".."hw:N". A count
// of 0 gives an empty array, which the layout test uses to reach the list's minimum height.
juce::Array<juce::MidiDeviceInfo> midiInputs (int count)
{
    juce::Array<juce::MidiDeviceInfo> inputs;
    for (int i = 1; i <= count; ++i)
        inputs.add ({ "Keyboard " + juce::String (i), "hw:" + juce::String (i) });
    return inputs;
}

/** Gives the list these inputs in place of the platform's and re-reads them, as a device change does. */
void offerInputs (myAudioDeviceSelectorComponent& selector, const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    // The lambda copies the inputs, so the list can still call it after the caller's array is
    // gone. updateAllControls must follow, or the list keeps the rows it had before.
    selector.getMidiInputList().listDevices = [inputs] { return inputs; };
    selector.updateAllControls();
}

// Builds a click at the component's origin with no modifiers and a click count of 1, timed now,
// with the component as both target and originator.
juce::MouseEvent clickOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false };
}
} // namespace

TEST (myAudioDeviceSelectorComponent, LaysOutOneTypeFromTheTopWithAMidiListOfTwoToEightRows)
{
    DeviceSettingsFixture settings ("Layout");
    auto& selector = *settings.selector;
    EXPECT_EQ (selector.getDeviceTypeChooser(), nullptr) << "one device type";
    ASSERT_NE (selector.getSettingsPanel(), nullptr);
    // Setting the height to 0 compares only the position and the width, because the panel's height
    // depends on which device controls it shows.
    EXPECT_EQ (selector.getSettingsPanel()->getBounds().withHeight (0), juce::Rectangle<int> (0, 15, 500, 0));

    auto& list = selector.getMidiInputList();
    // The list starts 6 pixels below the settings panel, whatever the panel's height.
    const auto listTop = selector.getSettingsPanel()->getBottom() + 6;

    struct Case { int inputs; int height; };
    // With 22-pixel rows, 0 and 1 inputs both give 46 (a two-row minimum, 2 × 22 + 2). 3 inputs
    // give 68 and 8 give 178 by the same rule. 9 and 40 both stop at 192, so the list never grows
    // past that.
    for (const auto& c : { Case { 0, 46 }, Case { 1, 46 }, Case { 3, 68 }, Case { 8, 178 }, Case { 9, 192 }, Case { 40, 192 } })
    {
        offerInputs (selector, midiInputs (c.inputs));
        EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (175, listTop, 300, c.height)) << c.inputs << " inputs";
        EXPECT_EQ (list.getRowHeight(), 22);
        EXPECT_EQ (selector.getBluetoothButton().getBounds(), juce::Rectangle<int> (175, list.getBottom() + 6, 300, 24));
        // The selector's height leaves 6 + 24 pixels below the Bluetooth button.
        EXPECT_EQ (selector.getHeight(), selector.getBluetoothButton().getBottom() + 6 + 24);
    }

    EXPECT_EQ (selector.getBluetoothButton().getButtonText(), "Bluetooth MIDI");
    EXPECT_EQ (selector.getBluetoothButton().getTooltip(), "Scan for bluetooth MIDI devices");
}

TEST (myAudioDeviceSelectorComponent, PianoMidiInputIsPickedStoredAndConnectedOneAtATime)
{
    DeviceSettingsFixture settings ("MidiInput");
    auto& pianoBar = settings.app.app->m_pianoBarModel;
    // The models are wired and given the device manager and a synth before any click, so a picked
    // input can actually be connected.
    settings.app.app->wireModels();
    pianoBar.SetDeviceManager (&settings.manager());
    pianoBar.SetSynth (std::make_unique<QvSynth> (settings.app.getEngine().getFormatManager()));

    // A stored device that is not present ticks nothing.
    pianoBar.m_midiDeviceName = "Gone";
    // The identifier matches neither offered input, so no row is ticked, yet the stored name is
    // still reported.
    pianoBar.m_midiDeviceIdentifier = "hw:9";
    myAudioDeviceSelectorComponent selector (settings.manager(), 4);
    offerInputs (selector, midiInputs (2));
    auto& list = selector.getMidiInputList();
    EXPECT_EQ (list.getSelectedDeviceName(), "Gone");
    EXPECT_EQ (list.getItems().size(), 2);

    struct Step { bool useController; int row; const char* name; const char* identifier; bool connected; };
    // Clicking a row ticks that device. Clicking the ticked row again clears both the name and the
    // identifier. With useExtController false the choice is still stored but never connected.
    for (const auto& s : { Step { true, 0, "Keyboard 1", "hw:1", true },
                           Step { true, 1, "Keyboard 2", "hw:2", true },
                           Step { true, 1, "", "", false }, // un-ticking clears the choice and listens to nothing
                           Step { false, 0, "Keyboard 1", "hw:1", false },
                           Step { false, 0, "", "", false } })
    {
        pianoBar.m_useExtController = s.useController;
        // Calls the model's handler directly, the same path a mouse click on the row takes.
        list.getModel()->listBoxItemClicked (s.row, clickOn (list));

        EXPECT_EQ (list.getSelectedDeviceName(), s.name) << "row " << s.row;
        EXPECT_EQ (pianoBar.m_midiDeviceName.get(), s.name) << "row " << s.row;
        EXPECT_EQ (pianoBar.m_midiDeviceIdentifier.get(), s.identifier) << "row " << s.row;
        EXPECT_EQ (pianoBar.isMidiInputConnected(), s.connected) << "row " << s.row;
        // The clicked row stays highlighted even when the click unticks it.
        EXPECT_EQ (list.getSelectedRow(), s.row) << "a click highlights the row";
    }

    // The double click and the return key act on the row too.
    pianoBar.m_useExtController = true;
    // With nothing ticked, a double click on row 1 picks "hw:2". The return key on the same row
    // then unticks it, so both act as a toggle like a single click.
    list.getModel()->listBoxItemDoubleClicked (1, clickOn (list));
    EXPECT_EQ (pianoBar.m_midiDeviceIdentifier.get(), "hw:2");
    list.getModel()->returnKeyPressed (1);
    EXPECT_EQ (pianoBar.m_midiDeviceIdentifier.get(), "");
    EXPECT_FALSE (pianoBar.isMidiInputConnected());
}

// Needs the JACK server and the display that the test command starts.
TEST (myAudioDeviceSelectorComponent, ShowsTheJackDeviceInTheWindowAndOnThePage)
{
    audiotest::AudioApp app ("SelectorJack", false);
    app.getDeviceManager().getAvailableDeviceTypes();
    app.getDeviceManager().setCurrentAudioDeviceType ("JACK", true);
    // An empty string from InitialiseAudioDevice means the device opened.
    ASSERT_EQ (app.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    ASSERT_EQ (app.getDeviceManager().getCurrentAudioDeviceType(), "JACK");
    app.app->m_settings->m_pianoBar.setProperty (IDs::midiConnDeviceName, "Keyboard 2", nullptr);
    app.app->wireModels();

    // Builds the page with a limit of 256 outputs and again with 4. Both must show the same JACK
    // controls, and each is saved under its own snapshot name.
    for (const auto maxOutputs : { 256, 4 })
    {
        myAudioDeviceSelectorComponent selector (app.getDeviceManager(), maxOutputs);
        offerInputs (selector, midiInputs (3));

        juce::DocumentWindow window ("Audio Settings", juce::Colours::black, 0);
        window.setLookAndFeel (&app.app->m_lookAndFeel);
        // The window does not own the selector, which lives on the stack. Clearing the content and
        // the look-and-feel at the end of each pass detaches them before either object is
        // destroyed.
        window.setContentNonOwned (&selector, false);
        selector.setSize (500, 450);
        window.setSize (500, 450);
        window.setVisible (true);

        auto* types = selector.getDeviceTypeChooser();
        ASSERT_NE (types, nullptr) << "ALSA and JACK";
        EXPECT_EQ (types->getText(), "JACK");

        auto& panel = *selector.getSettingsPanel();
        ASSERT_NE (panel.getOutputDeviceChooser(), nullptr);
        EXPECT_EQ (panel.getOutputDeviceChooser()->getSelectedItemIndex(), 0);
        ASSERT_NE (panel.getOutputChannelList(), nullptr);
        EXPECT_EQ (panel.getOutputChannelList()->getRowNames(), juce::StringArray ({ "playback_1 + playback_2" }));
        ASSERT_NE (panel.getBufferSizeChooser(), nullptr);
        EXPECT_EQ (panel.getBufferSizeChooser()->getText(), "512 samples (11.6 ms)");
        EXPECT_EQ (panel.getControlPanelButton(), nullptr);
        EXPECT_EQ (selector.getMidiInputList().getSelectedDeviceName(), "Keyboard 2");

        testsupport::saveSnapshot (window, "AudioDeviceSelector" + juce::String (maxOutputs));
        window.clearContentComponent();
        window.setLookAndFeel (nullptr);
    }

    // Picking another type builds the panel for it.
    myAudioDeviceSelectorComponent selector (app.getDeviceManager(), 256);
    // A SafePointer becomes null when its panel is deleted, which shows that the type change
    // rebuilt the panel rather than refreshing it.
    juce::Component::SafePointer<myAudioDeviceSettingsPanel> jackPanel (selector.getSettingsPanel());
    // The synchronous notification runs the chooser's change handler before the next line checks
    // the new type.
    selector.getDeviceTypeChooser()->setText ("ALSA", juce::sendNotificationSync);
    EXPECT_EQ (app.getDeviceManager().getCurrentAudioDeviceType(), "ALSA");
    ASSERT_NE (selector.getSettingsPanel(), nullptr);
    EXPECT_EQ (jackPanel, nullptr) << "rebuilt";
    auto* outputs = selector.getSettingsPanel()->getOutputDeviceChooser();
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getItemText (outputs->getNumItems() - 1), "<< none >>");
}
