#pragma once

#include "audio/QvAudioDeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class myAudioDeviceSelectorComponent;

/** What the device selector hands its settings panel: the device manager and how many channels
    the user may choose. */
struct myAudioDeviceSetupDetails
{
    QvAudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    bool useStereoPairs = true;
};

/** The audio device of one device type: the output device with its test tone, the stereo pair
    that carries the song, the buffer size and, for a device with a control panel of its own, that
    panel and a reset that falls back to the saved and then the default device.

    There is no sample-rate chooser (the device keeps the rate it was opened with) and no input side:
    the program asks for no input channels. Errors go to a warning box and to the log.
    Message thread only.
*/
class myAudioDeviceSettingsPanel : public juce::Component,
                                   private juce::ChangeListener
{
public:
    myAudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const myAudioDeviceSetupDetails& setup,
                                myAudioDeviceSelectorComponent& parent);
    ~myAudioDeviceSettingsPanel() override;

    /** Builds or refreshes every control from the device manager's current state. */
    void updateAllControls();

    /** Applies one change of the controls: the output device chosen, or else the buffer size chosen.
        Errors are shown. */
    void updateConfig (bool updateOutputDevice, bool updateBufferSize);

    /** Closes and reopens the device; when that fails, restores the saved device and then the default
        one. Returns an error text, empty when a device is open again. */
    juce::String restartDevice();

    /** Opens the device's own control panel while the application ignores input; restarts the device
        when the panel changed its settings. */
    void showDeviceControlPanel();

    /** Logs the title and the message and shows them in a warning box, replacing any box this panel
        still shows; an empty message shows nothing. */
    void showErrorMessage (const juce::String& title, const juce::String& message);

    /** Draws a row's text of a device list: the list's text colour, dimmed for an inactive row. */
    static void drawTextLayout (juce::Graphics& g, juce::Component& list, const juce::String& text,
                                const juce::Rectangle<int>& textBounds, bool active);

    /** Draws a row's tick box of a device list: side 0.75 x the row height, right edge at x = row height. */
    static void drawRowTickBox (juce::Graphics& g, juce::Component& list, int rowHeight, bool ticked);

    /** The no-device entry of the device chooser. */
    static juce::String getNoDeviceString() { return "<< none >>"; }

    //==============================================================================
    /** The device's output channels in stereo pairs; the ticked pair carries the song. */
    class ChannelSelectorListBox : public juce::ListBox,
                                   private juce::ListBoxModel
    {
    public:
        enum BoxType
        {
            audioInputType,
            audioOutputType
        };

        ChannelSelectorListBox (const myAudioDeviceSetupDetails& setup, BoxType type, const juce::String& noItemsMessage);

        /** Re-reads the current device's output channels. */
        void refresh();

        /** Makes the row's pair the only main output pair; clicking the only ticked row does nothing. */
        void flipEnablement (int row);

        /** A row's text for two channel names: "Out 1" and "Out 2" give "Out 1 + 2". */
        static juce::String getNameForChannelPair (const juce::String& first, const juce::String& second);

        /** The main output set after a click on the row of the list, or nothing when the click changes
            nothing (the row is ticked and no other row is). */
        static std::optional<juce::BigInteger> channelsAfterClick (const juce::BigInteger& mainOutputs, int row,
                                                                   int rowChannel, int numRows);

        /** A row is ticked when the main output set holds either of its channels. */
        static bool isRowActive (const juce::BigInteger& mainOutputs, int row);

        const juce::StringArray& getRowNames() const noexcept { return items; }

        void paint (juce::Graphics& g) override;

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;

        const myAudioDeviceSetupDetails setup;
        const BoxType type;
        const juce::String noItemsMessage;
        juce::StringArray items;
        juce::Array<int> itemChannels;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

    //==============================================================================
    // The controls, null while absent; read by the layout and the tests.
    juce::ComboBox* getOutputDeviceChooser() const noexcept { return outputDeviceDropDown.get(); }
    juce::ComboBox* getBufferSizeChooser() const noexcept { return bufferSizeDropDown.get(); }
    juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return showUIButton.get(); }
    juce::TextButton* getResetButton() const noexcept { return resetDeviceButton.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }
    juce::Label* getOutputChannelLabel() const noexcept { return outputChanLabel.get(); }
    /** The warning box this panel shows, if any. */
    juce::AlertWindow* getMessageBox() const noexcept { return messageBox.get(); }

    /** A buffer size chooser's item text: "512 samples (11.6 ms)"; a rate of 0 counts as 48000. */
    static juce::String getBufferSizeText (int bufferSize, double sampleRate);

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateOutputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateOutputChannelList (juce::AudioIODevice& device);
    void updateBufferSizeComboBox (juce::AudioIODevice& device);
    void addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs);
    void showCorrectDeviceName (juce::ComboBox* box, bool isInput);
    juce::String applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& config);
    /** Stops and deletes the device; returns the error text when stopping it threw. */
    juce::String closeDevice();
    void restartFromButton();

    juce::AudioIODeviceType& type;
    const myAudioDeviceSetupDetails setup;
    myAudioDeviceSelectorComponent& parent;

    // Labels after the controls they are attached to, so that they go first.
    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, bufferSizeLabel, outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton, showUIButton, resetDeviceButton;
    std::unique_ptr<ChannelSelectorListBox> outputChanList;
    std::unique_ptr<juce::AlertWindow> messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (myAudioDeviceSettingsPanel)
};
