/*
 * Lays out the audio and MIDI settings: a device-type chooser, the settings panel for the current
 * type, the list of MIDI inputs for the piano bar and a Bluetooth pairing button. On construction
 * and on every device-manager change it runs updateAllControls, which rebuilds the panel only when
 * the device type differs from the one it was built for, re-reads the MIDI inputs and lays
 * everything out again. resized derives this component's height from its parts, reading the
 * panel's height only after the panel has laid itself out. The nested list box acts as its own
 * model, and a click on it writes the chosen input into the piano bar model.
 */
#include "ui/settings/myAudioDeviceSelectorComponent.h"

#include "app/TheApp.h"
#include "document/PianoBarDataModel.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// Asserts that an application object exists and dereferences the model registered as "PianoBar"
// without a null check.
PianoBarDataModel& getPianoBarModel()
{
    auto* app = TheApp::getApp();
    jassert (app != nullptr);
    return *app->m_models.Get<PianoBarDataModel> ("PianoBar");
}
} // namespace

myAudioDeviceSelectorComponent::myAudioDeviceSelectorComponent (QvAudioDeviceManager& manager, int maxOutputs)
    : deviceManager (manager), maxOutputChannels (maxOutputs)
{
    const auto& types = deviceManager.getAvailableDeviceTypes();

    // With a single device type there is no chooser, and updateAllControls then uses type index 0.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        // Item ids are the array index plus 1 because a ComboBox id cannot be 0; id minus 1 gives
        // the index back.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types[i]->getTypeName(), i + 1);
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };
        addAndMakeVisible (*deviceTypeDropDown);

        deviceTypeDropDownLabel = std::make_unique<juce::Label> (juce::String(), "Audio device type:");
        deviceTypeDropDownLabel->setJustificationType (juce::Justification::centredRight);
        deviceTypeDropDownLabel->attachToComponent (deviceTypeDropDown.get(), true);
    }

    midiInputsList = std::make_unique<PianoBarMidiInputSelectorComponentListBox> (getPianoBarModel(), "(No MIDI inputs available)");
    addAndMakeVisible (*midiInputsList);

    midiInputsLabel = std::make_unique<juce::Label> (juce::String(), "MIDI input for Onscreen piano");
    midiInputsLabel->setJustificationType (juce::Justification::topRight);
    midiInputsLabel->attachToComponent (midiInputsList.get(), true);

    // Pairing happens in the platform's own window; where the framework has none, the button stays
    // disabled (paired devices then come from the desktop's Bluetooth settings as ordinary inputs).
    bluetoothButton = std::make_unique<juce::TextButton> ("Bluetooth MIDI", "Scan for bluetooth MIDI devices");
    bluetoothButton->setEnabled (juce::BluetoothMidiDevicePairingDialogue::isAvailable());
    bluetoothButton->onClick = [] { juce::BluetoothMidiDevicePairingDialogue::open(); };
    addAndMakeVisible (*bluetoothButton);

    // The listener is registered before the first update, so a change arriving during set-up still
    // refreshes the controls.
    deviceManager.addChangeListener (this);
    updateAllControls();
}

myAudioDeviceSelectorComponent::~myAudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener (this);
}

void myAudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void myAudioDeviceSelectorComponent::updateAllControls()
{
    // The chooser is synced by text with notifications off, so it does not call updateDeviceType
    // back.
    const auto currentType = deviceManager.getCurrentAudioDeviceType();

    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (currentType, juce::dontSendNotification);

    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != currentType)
    {
        audioDeviceSettingsCompType = currentType;
        audioDeviceSettingsComp.reset();

        // When the current type matches no item, the selected id is 0 and the index is -1;
        // OwnedArray's operator[] then returns null, so no panel is built.
        const auto index = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;
        if (auto* type = deviceManager.getAvailableDeviceTypes()[index])
        {
            // Brace order follows myAudioDeviceSetupDetails: manager, min and max inputs, then min
            // and max outputs, then the stereo flag; inputs are fixed at 0 to 0.
            const myAudioDeviceSetupDetails details { &deviceManager,     minInputChannels,  maxInputChannels,
                                                      minOutputChannels, maxOutputChannels, showChannelsAsStereoPairs };
            audioDeviceSettingsComp = std::make_unique<myAudioDeviceSettingsPanel> (*type, details, *this);
            addAndMakeVisible (*audioDeviceSettingsComp);
        }
    }

    // The MIDI inputs are re-read on each update, and the ticked name is kept even when that
    // device is no longer present.
    midiInputsList->updateDevices();
    midiInputsList->updateContent();
    midiInputsList->repaint();

    resized();
}

void myAudioDeviceSelectorComponent::updateDeviceType()
{
    if (deviceTypeDropDown == nullptr)
        return;

    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The old panel, built for the previous type, is dropped before the switch; because the
        // panel is now null, updateAllControls below builds a new one even if the type name is
        // unchanged.
        audioDeviceSettingsComp.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);

        // The type may not have changed, and then no change message comes.
        updateAllControls();
    }
}

void myAudioDeviceSelectorComponent::resized()
{
    // Controls start at 35% of the width and are 60% wide; the 3000-pixel height just keeps
    // removeFromTop from running out.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);
    const auto space = itemHeight / 4;

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (r.removeFromTop (itemHeight));
        r.removeFromTop (space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        // The panel sets its own height when it lays itself out.
        audioDeviceSettingsComp->setBounds (0, r.getY(), getWidth(), audioDeviceSettingsComp->getHeight());
        audioDeviceSettingsComp->resized();
        r.removeFromTop (audioDeviceSettingsComp->getHeight());
        r.removeFromTop (space);
    }

    // Worked numbers with itemHeight 24: rows are 22 high and the outline adds 2. With 3 inputs
    // and room below, the list is 68 high. With no inputs it is still 46, which leaves space for
    // the empty-list message. With 20 inputs it is capped at 192 (8 × 24) or at the room left,
    // whichever is smaller.
    const auto rowHeight = juce::jmin (22, itemHeight);
    const auto outline = 2 * midiInputsList->getOutlineThickness();
    const auto rows = midiInputsList->getItems().size();
    const auto roomBelow = getHeight() - r.getY() - space - itemHeight;
    const auto listHeight = juce::jmax (2 * rowHeight + outline,
                                        juce::jmin (rows * rowHeight + outline, juce::jmin (8 * itemHeight, roomBelow)));
    midiInputsList->setRowHeight (rowHeight);
    midiInputsList->setBounds (r.removeFromTop (listHeight));
    r.removeFromTop (space);

    bluetoothButton->setBounds (r.removeFromTop (24));
    r.removeFromTop (space);

    // The component's own height is set from the used space plus one item height, so its host can
    // size around it.
    setSize (getWidth(), r.getY() + itemHeight);
}

//==============================================================================
myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::PianoBarMidiInputSelectorComponentListBox (
    PianoBarDataModel& pianoBar, const juce::String& noItemsText)
    : ListBox (juce::String(), nullptr), model (pianoBar), noItemsMessage (noItemsText)
{
    // Devices are read before the model is set, so the first row count is already correct. The
    // ticked name comes from the model, so a previous choice shows ticked.
    updateDevices();
    setModel (this);
    setOutlineThickness (1);
    selectedDeviceName = model.m_midiDeviceName.get();
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::updateDevices()
{
    items = listDevices();
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::selectDevice (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto& device = items.getReference (row);

    // Clicking the ticked row clears the choice in the model too, and the piano then listens to
    // nothing: an empty identifier would connect it to every input.
    const auto deselect = device.name == selectedDeviceName;
    selectedDeviceName = deselect ? juce::String() : device.name;

    // When the external controller is in use, the old input is disconnected before the name and
    // identifier change and the new one is reconnected afterwards; after a deselect it stays
    // disconnected.
    const auto useController = model.m_useExtController.get();
    if (useController)
        model.connectMidiInput (false);

    model.m_midiDeviceName = selectedDeviceName;
    model.m_midiDeviceIdentifier = deselect ? juce::String() : device.identifier;

    if (useController && ! deselect)
        model.connectMidiInput (true);

    repaint();
}

int myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::paint (juce::Graphics& g)
{
    ListBox::paint (g);

    // The message is drawn in the top half of an empty list at half the row height.
    if (items.isEmpty())
    {
        g.setColour (juce::Colours::grey);
        g.setFont (0.5f * (float) getRowHeight());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                                  int width, int height,
                                                                                                  bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // The faint highlight marks the list selection (click or keyboard), which is separate from the
    // tick that marks the device actually chosen.
    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

    const auto& name = items.getReference (row).name;
    const auto ticked = name == selectedDeviceName;

    myAudioDeviceSettingsPanel::drawRowTickBox (g, *this, height, ticked);
    // The text starts 5 pixels past a square the height of the row, which is where the tick box is
    // drawn.
    myAudioDeviceSettingsPanel::drawTextLayout (g, *this, name, { height + 5, 0, width - height - 5, height }, ticked);
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::listBoxItemClicked (int row,
                                                                                                    const juce::MouseEvent&)
{
    // A single click both selects the row and toggles its device; a double-click and Return run
    // the same toggle without selecting.
    selectRow (row);
    selectDevice (row);
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::listBoxItemDoubleClicked (int row,
                                                                                                          const juce::MouseEvent&)
{
    selectDevice (row);
}

void myAudioDeviceSelectorComponent::PianoBarMidiInputSelectorComponentListBox::returnKeyPressed (int row)
{
    selectDevice (row);
}
