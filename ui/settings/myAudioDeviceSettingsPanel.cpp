/*
 * Builds the controls for one device type inside the device selector: an output device chooser
 * with a test button, a list of stereo output pairs, a buffer size chooser and the control-panel
 * and reset buttons, all read from the device manager in setup. It listens to that manager and
 * re-runs updateAllControls on every change. User choices go through updateConfig and
 * applyDeviceSetup, and any error text goes through showErrorMessage into a single owned alert.
 * The reset button, and a control panel that reports changed settings, both run restartDevice,
 * which closes the device, retries the last setup and then falls back to the audio engine's
 * restore and default-device steps. Row height comes from the parent selector; the panel sets its
 * own height.
 */
#include "ui/settings/myAudioDeviceSettingsPanel.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "ui/settings/myAudioDeviceSelectorComponent.h"

#include <exception>

namespace
{
// Every error shown to the user is also written to the log, title first and then message.
void writeLog (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

const char* const openErrorTitle = "Error when trying to open audio device!";
const char* const restartErrorTitle = "Error when trying to restart audio device!";
const char* const controlPanelErrorTitle = "Error when trying to open audio device control panel!";
} // namespace

myAudioDeviceSettingsPanel::myAudioDeviceSettingsPanel (juce::AudioIODeviceType& t, const myAudioDeviceSetupDetails& details,
                                                        myAudioDeviceSelectorComponent& p)
    : type (t), setup (details), parent (p)
{
    // setup.manager is dereferenced throughout without further checks, so it must be set for the
    // whole life of the panel.
    jassert (setup.manager != nullptr);
    // Device names are scanned before updateAllControls fills the output chooser from them.
    type.scanForDevices();
    setup.manager->addChangeListener (this);
    updateAllControls();
}

myAudioDeviceSettingsPanel::~myAudioDeviceSettingsPanel()
{
    setup.manager->removeChangeListener (this);
    messageBox.reset();
}

void myAudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

//==============================================================================
void myAudioDeviceSettingsPanel::updateAllControls()
{
    // Runs on each manager change, so every control reflects the device as it is now.
    updateOutputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        updateOutputChannelList (*device);
        updateBufferSizeComboBox (*device);
    }
    else
    {
        // Without an open device, the channel list and buffer size chooser are removed, and the
        // output chooser shows its "no device" entry, which has id -1.
        outputChanLabel.reset();
        outputChanList.reset();
        bufferSizeLabel.reset();
        bufferSizeDropDown.reset();

        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
    }

    // Asks this panel and its children to refresh from the look-and-feel after controls may have
    // been created.
    sendLookAndFeelChange();
    resized();
}

void myAudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // The output chooser is offered when outputs are wanted or when the type uses a single device
    // for both directions; in that case the label reads "Device:".
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown->onChange = [this] { updateConfig (true, false); };
            addAndMakeVisible (*outputDeviceDropDown);

            outputDeviceLabel = std::make_unique<juce::Label> (juce::String(), type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:");
            outputDeviceLabel->attachToComponent (outputDeviceDropDown.get(), true);

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton> ("Test", "Plays a test tone");
                testButton->onClick = [this] { setup.manager->playTestSound(); };
                addAndMakeVisible (*testButton);
            }
        }

        // The chooser is created once, but its names are refilled on every update.
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void myAudioDeviceSettingsPanel::updateControlPanelButton()
{
    // Unlike the reset button, this button is rebuilt on every call.
    showUIButton.reset();

    if (auto* device = setup.manager->getCurrentAudioDevice(); device != nullptr && device->hasControlPanel())
    {
        showUIButton = std::make_unique<juce::TextButton> ("Control Panel", "Opens the device's own control panel");
        showUIButton->onClick = [this] { showDeviceControlPanel(); };
        addAndMakeVisible (*showUIButton);
    }

    resized();
}

void myAudioDeviceSettingsPanel::updateResetButton()
{
    if (auto* device = setup.manager->getCurrentAudioDevice(); device != nullptr && device->hasControlPanel())
    {
        if (resetDeviceButton == nullptr)
        {
            resetDeviceButton = std::make_unique<juce::TextButton> (
                "Reset Device",
                "Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel");
            resetDeviceButton->onClick = [this] { restartFromButton(); };
            addAndMakeVisible (*resetDeviceButton);
            resized();
        }
        return;
    }

    resetDeviceButton.reset();
}

void myAudioDeviceSettingsPanel::updateOutputChannelList (juce::AudioIODevice& device)
{
    // With minNumOutputChannels at 0, the list shows whenever the device has at least one output
    // channel. Its label is not attached to the list but placed by resized.
    if (setup.maxNumOutputChannels > 0 && setup.minNumOutputChannels < device.getOutputChannelNames().size())
    {
        if (outputChanList == nullptr)
        {
            outputChanList = std::make_unique<ChannelSelectorListBox> (setup, ChannelSelectorListBox::audioOutputType,
                                                                       "(no audio output channels found)");
            addAndMakeVisible (*outputChanList);

            outputChanLabel = std::make_unique<juce::Label> (juce::String(), "Active output channels:");
            outputChanLabel->setJustificationType (juce::Justification::centredRight);
            addAndMakeVisible (*outputChanLabel);
        }

        outputChanList->refresh();
        return;
    }

    outputChanLabel.reset();
    outputChanList.reset();
}

juce::String myAudioDeviceSettingsPanel::getBufferSizeText (int bufferSize, double sampleRate)
{
    // Some devices report no rate before they run; the milliseconds are then those at 48 kHz.
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    return juce::String (bufferSize) + " samples (" + juce::String (bufferSize * (1000.0 / rate), 1) + " ms)";
}

void myAudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*bufferSizeDropDown);

        bufferSizeLabel = std::make_unique<juce::Label> (juce::String(), "Audio buffer size:");
        bufferSizeLabel->attachToComponent (bufferSizeDropDown.get(), true);
    }
    else
    {
        bufferSizeDropDown->clear (juce::dontSendNotification);
        // The change handler is removed while the list is refilled and the current size is
        // selected, and is attached again only afterwards.
        bufferSizeDropDown->onChange = nullptr;
    }

    const auto rate = device.getCurrentSampleRate();
    // Each item id is the buffer size in samples, which updateConfig reads back directly; sizes of
    // 0 or less are skipped because a ComboBox id must not be 0.
    for (auto size : device.getAvailableBufferSizes())
        if (size > 0)
            bufferSizeDropDown->addItem (getBufferSizeText (size, rate), size);

    bufferSizeDropDown->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig (false, true); };
}

void myAudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs)
{
    combo.clear (juce::dontSendNotification);

    const auto names = type.getDeviceNames (isInputs);
    // Ids start at 1 so that the extra "no device" entry can use -1.
    for (int i = 0; i < names.size(); ++i)
        combo.addItem (names[i], i + 1);

    combo.addItem (getNoDeviceString(), -1);
    combo.setSelectedId (-1, juce::dontSendNotification);
}

void myAudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    // An index of -1 covers both no current device and a device of another type; the box then
    // shows the "no device" entry and the test button is disabled.
    const auto index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);
    box->setSelectedId (index >= 0 ? index + 1 : -1, juce::dontSendNotification);

    if (testButton != nullptr && ! isInput)
        testButton->setEnabled (index >= 0);
}

//==============================================================================
void myAudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateBufferSize)
{
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    if (updateOutputDevice)
    {
        // The "no device" entry (a negative id) becomes an empty device name.
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? juce::String() : outputDeviceDropDown->getText();

        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The device's default output channels are used for the new device.
        config.useDefaultOutputChannels = true;
        error = applyDeviceSetup (config);

        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateBufferSize && bufferSizeDropDown != nullptr && bufferSizeDropDown->getSelectedId() > 0)
    {
        config.bufferSize = bufferSizeDropDown->getSelectedId();
        error = applyDeviceSetup (config);
    }

    // showErrorMessage does nothing when the error text is empty, so a successful change shows no
    // alert.
    showErrorMessage (openErrorTitle, error);
}

juce::String myAudioDeviceSettingsPanel::applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& config)
{
    // setAudioDeviceSetup is called with treatAsChosenDevice set to true. Exceptions are turned
    // into error text so that callers only have to check for an empty string.
    try
    {
        return setup.manager->setAudioDeviceSetup (config, true);
    }
    catch (const std::exception& e)
    {
        return "Exception when applying audio device settings: " + juce::String (e.what());
    }
    catch (...)
    {
        return "Unknown exception when applying audio device settings.";
    }
}

void myAudioDeviceSettingsPanel::showErrorMessage (const juce::String& title, const juce::String& message)
{
    if (message.isEmpty())
        return;

    writeLog (title);
    writeLog (message);

    // A new alert replaces, and so deletes, any alert already shown. The box is parented to this
    // panel, and its single OK button returns 1.
    messageBox.reset (getLookAndFeel().createAlertWindow (title, message, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon,
                                                          1, this));

    // The callback of a box that was replaced still arrives; it must not take the new one down.
    auto* shown = messageBox.get();
    // The final false means the modal manager does not delete the box, because messageBox owns it.
    messageBox->enterModalState (true, juce::ModalCallbackFunction::create ([panel = SafePointer<myAudioDeviceSettingsPanel> (this), shown] (int)
    {
        if (panel != nullptr && panel->messageBox.get() == shown)
            panel->messageBox.reset();
    }),
                                 false);
}

//==============================================================================
juce::String myAudioDeviceSettingsPanel::closeDevice()
{
    auto& manager = *setup.manager;

    // If stopping the device throws, the error is returned before closeAudioDevice runs, so the
    // device stays in the manager.
    if (auto* device = manager.getCurrentAudioDevice())
    {
        try
        {
            device->stop();
        }
        catch (const std::exception& e)
        {
            return "Exception while closing the audio device: " + juce::String (e.what());
        }
        catch (...)
        {
            return "Unknown exception while closing the audio device.";
        }
    }

    // Drops the pending test sound, deletes the device and resets the load measurement.
    manager.closeAudioDevice();
    return {};
}

juce::String myAudioDeviceSettingsPanel::restartDevice()
{
    auto& manager = *setup.manager;
    auto* app = TheApp::getApp();
    auto* engine = app != nullptr ? app->m_audioEngine.get() : nullptr;

    auto error = closeDevice();

    if (error.isEmpty())
    {
        // The manager's last setup is captured after the close, and a reopen is tried only when it
        // names a device; its result is judged by the check below.
        const auto lastSetup = manager.getAudioDeviceSetup();
        if (manager.getCurrentAudioDevice() == nullptr
            && (lastSetup.outputDeviceName.isNotEmpty() || lastSetup.inputDeviceName.isNotEmpty()))
        {
            // A refusal needs no text of its own: the fall-backs below follow it.
            try
            {
                // treatAsChosenDevice is false here, unlike applyDeviceSetup.
                manager.setAudioDeviceSetup (lastSetup, false);
            }
            catch (const std::exception& e)
            {
                error = "Exception while restarting the audio device: " + juce::String (e.what());
            }
            catch (...)
            {
                error = "Unknown exception while restarting the audio device.";
            }
        }

        // A restart succeeds only when no error occurred and a current device exists and is open.
        if (auto* device = manager.getCurrentAudioDevice(); error.isEmpty() && device != nullptr && device->isOpen())
            return {};
    }

    // Without an audio engine, the fall-backs are skipped and an error is always returned.
    if (engine != nullptr)
    {
        engine->OnAudioDeviceStopped();

        // If the engine's own restore succeeds, the restart counts as successful.
        if (engine->RestoreAudioDevice())
            return {};

        writeLog ("Falling back to default audio device...");

        // Opening another device stops this one first, so one that cannot be stopped cannot be
        // replaced either.
        if (const auto closeError = closeDevice(); closeError.isNotEmpty())
        {
            engine->setNoDevice (true);
            // An earlier error is preferred over the close error.
            return error.isNotEmpty() ? error : closeError;
        }

        // The engine is called with a null pointer and an empty argument, which the log lines
        // below describe as the default device.
        if (const auto openError = engine->InitialiseAudioDevice (nullptr, {}); openError.isNotEmpty())
        {
            writeLog ("Error falling back to default audio device");
            writeLog (openError);
            engine->setNoDevice (true);
        }
        else
        {
            writeLog ("    ...default audio device opened");
            // The engine's no-device flag follows whether a device is now present; success is
            // returned only in that case.
            engine->setNoDevice (manager.getCurrentAudioDevice() == nullptr);
            if (manager.getCurrentAudioDevice() != nullptr)
                return {};
        }
    }

    // A device whose open threw stays behind unopened; the choosers then show no device, as is true.
    if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && ! device->isOpen())
        closeDevice();

    // The generic message appears only when no step produced a more specific error.
    return error.isNotEmpty() ? error
                              : juce::String ("Quavero couldn't restart the audio device. Please reconnect it or select another device.");
}

void myAudioDeviceSettingsPanel::restartFromButton()
{
    showErrorMessage (restartErrorTitle, restartDevice());
}

void myAudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return;

    // The application ignores input while the device's own panel is open.
    juce::Component blocker;
    // The blocker is a local Component, so it lives only while this call runs, including the early
    // returns below.
    blocker.setOpaque (true);
    blocker.addToDesktop (0);
    blocker.enterModalState();

    bool settingsChanged = false;
    try
    {
        settingsChanged = device->showControlPanel();
    }
    catch (const std::exception& e)
    {
        showErrorMessage (controlPanelErrorTitle, "Exception while opening the device control panel: " + juce::String (e.what()));
        return;
    }
    catch (...)
    {
        showErrorMessage (controlPanelErrorTitle, "Unknown exception while opening the device control panel.");
        return;
    }

    if (settingsChanged)
    {
        // Changed settings lead to a full restart, and the settings window is then brought back to
        // the front over the device's panel.
        showErrorMessage (restartErrorTitle, restartDevice());

        if (auto* window = getTopLevelComponent())
            window->toFront (true);
    }
}

//==============================================================================
void myAudioDeviceSettingsPanel::drawTextLayout (juce::Graphics& g, juce::Component& list, const juce::String& text,
                                                 const juce::Rectangle<int>& textBounds, bool active)
{
    // Inactive rows draw their text at 60% alpha. The font is 60% of the bounds height, and there
    // is no word wrap, so long names run off the row.
    const auto textColour = list.findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (active ? 1.0f : 0.6f);

    juce::AttributedString string;
    string.setJustification (juce::Justification::centredLeft);
    string.setWordWrap (juce::AttributedString::none);
    string.append (text, juce::Font ((float) textBounds.getHeight() * 0.6f), textColour);

    juce::TextLayout layout;
    layout.createLayout (string, (float) textBounds.getWidth());
    layout.draw (g, textBounds.toFloat());
}

void myAudioDeviceSettingsPanel::drawRowTickBox (juce::Graphics& g, juce::Component& list, int rowHeight, bool ticked)
{
    // For a 22-pixel row, the box is 16.5 pixels wide and is drawn at x 5.5 and y 2.75.
    const auto side = 0.75f * (float) rowHeight;
    list.getLookAndFeel().drawTickBox (g, list, (float) rowHeight - side, ((float) rowHeight - side) * 0.5f, side, side,
                                       ticked, true, false, false);
}

void myAudioDeviceSettingsPanel::resized()
{
    // Layout starts at 35% of the width with 60% width, matching the parent's column so both line
    // up.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);
    // The row height is taken from the parent selector, which is why the parent is passed to the
    // constructor.
    const auto h = parent.getItemHeight();
    const auto space = h / 4;

    if (outputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);

        if (testButton != nullptr)
        {
            testButton->setBounds (row.removeFromRight (testButton->getBestWidthForHeight (h)));
            row.removeFromRight (space);
        }

        outputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    if (outputChanList != nullptr)
    {
        const auto rowHeight = juce::jmin (22, h);
        // With h = 24, rows are 22 high and at most 4 rows show (100 / 22). One channel pair still
        // gets 2 rows, and eight pairs get 4 rows, which is 90 pixels including the outline.
        const auto maxRows = juce::jmax (2, 100 / rowHeight);
        const auto rows = juce::jlimit (2, maxRows, outputChanList->getRowNames().size());
        outputChanList->setRowHeight (rowHeight);
        outputChanList->setBounds (r.removeFromTop (rows * rowHeight + 2 * outputChanList->getOutlineThickness()));
        // The label sits to the left of the list, from x 0 to where the column starts.
        outputChanLabel->setBounds (0, outputChanList->getY(), r.getX(), h);
        r.removeFromTop (space);
    }

    r.removeFromTop (space * 2);

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
    }

    r.removeFromTop (space);

    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        auto row = r.removeFromTop (h);

        if (showUIButton != nullptr)
        {
            showUIButton->setBounds (row.removeFromLeft (showUIButton->getBestWidthForHeight (h)));
            row.removeFromLeft (space);
        }

        if (resetDeviceButton != nullptr)
            resetDeviceButton->setBounds (row.removeFromLeft (resetDeviceButton->getBestWidthForHeight (h)));

        r.removeFromTop (space);
    }

    // The panel's height is the space it used; the selector reads it after calling resized.
    setSize (getWidth(), r.getY());
}

//==============================================================================
myAudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const myAudioDeviceSetupDetails& details, BoxType boxType,
                                                                            const juce::String& noItemsText)
    : ListBox (juce::String(), nullptr), setup (details), type (boxType), noItemsMessage (noItemsText)
{
    refresh();
    setModel (this);
    setOutlineThickness (1);
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();
    itemChannels.clear();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        // Channels are grouped in twos, one row per pair. An odd last channel gets a row of its
        // own, so 3 outputs give the rows "A + B" and "C" starting at channels 0 and 2.
        const auto names = type == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

        for (int i = 0; i < names.size(); i += 2)
        {
            items.add (i + 1 < names.size() ? getNameForChannelPair (names[i], names[i + 1]) : names[i].trim());
            itemChannels.add (i);
        }
    }

    updateContent();
    repaint();
}

juce::String myAudioDeviceSettingsPanel::ChannelSelectorListBox::getNameForChannelPair (const juce::String& first,
                                                                                        const juce::String& second)
{
    // The longest common start, but never the whole first name ...
    int common = 0;
    // Stops one character short of the first name's length. For example, "Left" and "Right" share
    // nothing and give "Left + Right", and "Output 1" and "Output 2" give "Output 1 + 2".
    while (common < first.length() - 1 && common < second.length()
           && juce::CharacterFunctions::toLowerCase (first[common]) == juce::CharacterFunctions::toLowerCase (second[common]))
        ++common;

    // ... cut back to a word boundary, so that "input 11" and "input 12" give "input 11 + 12", not "input 11 + 2".
    while (common > 0 && ! juce::CharacterFunctions::isWhitespace (first[common - 1]))
        --common;

    return first.trim() + " + " + second.substring (common).trim();
}

bool myAudioDeviceSettingsPanel::ChannelSelectorListBox::isRowActive (const juce::BigInteger& mainOutputs, int row)
{
    // Row r covers channels 2r and 2r + 1; a bit beyond the mask's highest set bit reads as false.
    return mainOutputs[2 * row] || mainOutputs[2 * row + 1];
}

std::optional<juce::BigInteger> myAudioDeviceSettingsPanel::ChannelSelectorListBox::channelsAfterClick (
    const juce::BigInteger& mainOutputs, int row, int rowChannel, int numRows)
{
    // Example with channels 0 and 1 on and 2 rows: clicking row 0 returns nothing, because it is
    // the only active row. Clicking row 1 returns channels 2 and 3 only, which turns row 0 off.
    int activeRows = 0;
    for (int r = 0; r < numRows; ++r)
        activeRows += isRowActive (mainOutputs, r) ? 1 : 0;

    // The song always keeps an output.
    if (isRowActive (mainOutputs, row) && activeRows < 2)
        return std::nullopt;

    // The song plays on one stereo pair: whatever was on before, the clicked pair becomes the only one.
    juce::BigInteger channels;
    channels.setRange (rowChannel, 2, true);
    return channels;
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto& manager = *setup.manager;
    // Row channels were stored as 0, 2, 4 and so on by refresh, so rowChannel is always 2 × row.
    const auto channels = channelsAfterClick (manager.mainOutputChannels, row, itemChannels[row], items.size());
    if (! channels.has_value())
        return;

    // The log shows the mask before the change, in binary; channels 0 and 1 on prints as "11".
    writeLog (" updatedChans: " + manager.mainOutputChannels.toString (2));

    manager.mainOutputChannels = *channels;
    // The new mask is written to the manager before the routing is updated, and refresh then
    // redraws the ticks from the manager.
    manager.SetOutputChannelRouting (false);
    refresh();
}

int myAudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::paint (juce::Graphics& g)
{
    ListBox::paint (g);

    if (items.isEmpty())
    {
        g.setColour (juce::Colours::grey);
        g.setFont (0.5f * (float) getRowHeight());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                                           bool)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // Row selection is not drawn; only the tick shows whether a pair is active.
    g.fillAll (findColour (juce::ListBox::backgroundColourId, true));

    const auto active = isRowActive (setup.manager->mainOutputChannels, row);
    drawRowTickBox (g, *this, height, active);
    drawTextLayout (g, *this, items[row], { height + 5, 0, width - height - 5, height }, active);
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Clicking, double-clicking and Return all run the same action, so any of them moves the
    // output to the clicked pair.
    selectRow (row);
    flipEnablement (row);
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void myAudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}
