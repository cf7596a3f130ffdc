#pragma once

#include "ui/settings/myAudioDeviceSettingsPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

class PianoBarDataModel;

/** The audio and MIDI device settings: the device type (when there is more than one), the settings
    panel of the current type, the MIDI input that plays the on-screen piano and the Bluetooth MIDI
    pairing button.

    It changes only the device manager's set-up (through the panel) and the piano bar model's MIDI
    input; its host stores the device state when it closes. Message thread only.
*/
class myAudioDeviceSelectorComponent : public juce::Component,
                                       private juce::ChangeListener
{
public:
    /** Shows the devices of the manager, offering up to maxOutputChannels outputs (256 in the audio
        settings window, 4 on the settings page). Needs the "PianoBar" model of the application. */
    myAudioDeviceSelectorComponent (QvAudioDeviceManager& deviceManager, int maxOutputChannels);
    ~myAudioDeviceSelectorComponent() override;

    /** Rebuilds the settings panel when the device type changed and re-reads the MIDI inputs. */
    void updateAllControls();

    /** Switches the device manager to the type picked in the type chooser. */
    void updateDeviceType();

    int getItemHeight() const noexcept { return itemHeight; }

    //==============================================================================
    /** The MIDI inputs, one of which (at most) plays the piano bar: clicking a row ticks it and connects
        it, clicking the ticked row clears the choice. */
    class PianoBarMidiInputSelectorComponentListBox : public juce::ListBox,
                                                      private juce::ListBoxModel
    {
    public:
        PianoBarMidiInputSelectorComponentListBox (PianoBarDataModel& model, const juce::String& noItemsMessage);

        /** Re-reads the platform's MIDI inputs. */
        void updateDevices();

        /** The row action: ticks the row's device (or unticks it when it is the ticked one) and hands
            the choice to the piano bar model. */
        void selectDevice (int row);

        /** Where the MIDI inputs come from; the platform's list unless a test gives its own. */
        std::function<juce::Array<juce::MidiDeviceInfo>()> listDevices = [] { return juce::MidiInput::getAvailableDevices(); };

        const juce::Array<juce::MidiDeviceInfo>& getItems() const noexcept { return items; }
        const juce::String& getSelectedDeviceName() const noexcept { return selectedDeviceName; }
        void setSelectedDeviceName (const juce::String& name) { selectedDeviceName = name; }

        void paint (juce::Graphics& g) override;

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;

        PianoBarDataModel& model;
        const juce::String noItemsMessage;
        juce::Array<juce::MidiDeviceInfo> items;
        juce::String selectedDeviceName;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoBarMidiInputSelectorComponentListBox)
    };

    //==============================================================================
    // The parts, null while absent; read by the tests.
    juce::ComboBox* getDeviceTypeChooser() const noexcept { return deviceTypeDropDown.get(); }
    myAudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }
    PianoBarMidiInputSelectorComponentListBox& getMidiInputList() const noexcept { return *midiInputsList; }
    juce::TextButton& getBluetoothButton() const noexcept { return *bluetoothButton; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    QvAudioDeviceManager& deviceManager;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<myAudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = 24;
    const int minOutputChannels = 0;
    const int maxOutputChannels;
    const int minInputChannels = 0;
    const int maxInputChannels = 0;
    const bool showChannelsAsStereoPairs = true;
    std::unique_ptr<PianoBarMidiInputSelectorComponentListBox> midiInputsList;
    std::unique_ptr<juce::Label> midiInputsLabel;
    std::unique_ptr<juce::TextButton> bluetoothButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (myAudioDeviceSelectorComponent)
};
