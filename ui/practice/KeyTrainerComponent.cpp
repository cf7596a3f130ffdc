/*
 * Builds the key trainer's panel and keeps it in step with the trainer model and the transport.
 * The panel is enabled only while the transport loops and the song has a key. The power button
 * switches the trainer in the model, and the model's notifications then set the power toggle, the
 * step and reset buttons, the sequence text and the step buttons' look. Reset and the step buttons
 * call out through onReset and onStep, and the setup button opens a settings dialog whose accepted
 * result goes back to the model.
 */
#include "ui/practice/KeyTrainerComponent.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SvgIconButton.h"
#include "ui/practice/KeyTrainerDialog.h"

KeyTrainerComponent::KeyTrainerComponent (KeyTrainerDataModel& model, TransportModel& transport)
    : m_model (model), m_transport (transport)
{
    setSize (220, 100);
    // Stays disabled until a looping or song-key notification runs updateEnablement, which the
    // constructor does not call.
    setEnabled (false);

    addAndMakeVisible (m_group);
    m_group.setBounds (0, 0, 220, 100);

    const auto enabled = m_model.isEnabled();
    m_power = makeSvgIconButton ("Enable Key Trainer. A loop must be defined before this is enabled.", *this);
    m_power->setToggleState (enabled, juce::dontSendNotification);
    m_power->onClick = [this]
    {
        m_model.setEnabled (m_power->getToggleState());
        // Reset follows the model's state after the set, which can differ from the toggle the user
        // clicked.
        m_reset.setEnabled (m_model.isEnabled());
    };

    attachCaptionLabel (m_sequenceLabel, nullptr, true);
    m_sequenceLabel.setBounds (14, 27, 150, 24);
    m_sequenceLabel.setText (m_model.m_sequence.get(), juce::dontSendNotification);
    addAndMakeVisible (m_sequenceLabel);

    // Each button's text and its fixed bounds within the 220 by 100 panel.
    const std::tuple<juce::TextButton*, const char*, juce::Rectangle<int>> buttons[] = {
        { &m_reset, "Reset", { 150, 4, 40, 18 } }, { &m_setup, "setup", { 174, 27, 45, 20 } },
        { &m_prev, "Prev Key", { 25, 49, 80, 22 } }, { &m_next, "Next Key", { 115, 49, 80, 22 } } };
    for (const auto& [button, text, bounds] : buttons)
    {
        button->setButtonText (text);
        button->setBounds (bounds);
        addAndMakeVisible (*button);
    }
    for (auto* step : { &m_prev, &m_next })
    {
        step->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        step->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff32cd32));
        // The step buttons start with the trainer's state; reset is left as it is until the model
        // reports a change.
        step->setEnabled (enabled);
    }

    m_reset.onClick = [this] { if (onReset) onReset(); };
    m_prev.onClick = [this] { if (onStep) onStep (-1); };
    m_next.onClick = [this] { if (onStep) onStep (+1); };
    m_setup.onClick = [this] { showDialog(); };

    m_transport.addListener (this);
    m_model.addListener (this);
}

KeyTrainerComponent::~KeyTrainerComponent()
{
    m_model.removeListener (this);
    m_transport.removeListener (this);
}

bool KeyTrainerComponent::songHasKey() const
{
    const auto& key = m_model.getSongKey();
    // An empty key or "-" counts as no key.
    return key.isNotEmpty() && ! key.equalsIgnoreCase ("-");
}

void KeyTrainerComponent::updateEnablement()
{
    setEnabled (m_transport.isLooping.get() && songHasKey());
}

void KeyTrainerComponent::loopingChanged (bool)
{
    updateEnablement();
}

void KeyTrainerComponent::songKeyChanged (const juce::String&)
{
    updateEnablement();
}

void KeyTrainerComponent::keyTrainerEnabledChanged (bool enabled)
{
    m_power->setToggleState (enabled, juce::dontSendNotification);
    // Reset follows the enabled state here, along with both step buttons.
    for (auto* button : { &m_next, &m_prev, &m_reset })
        button->setEnabled (enabled);
}

void KeyTrainerComponent::keyTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::KeyTrainerSequence)
    {
        m_sequenceLabel.setText (m_model.m_sequence.get(), juce::dontSendNotification);
    }
    else if (property == IDs::KeyTrainerRepeatKey)
    {
        // The look-and-feel flags the step buttons as the only way on while the count is 0.
        const auto name = m_model.m_repeatKey.get() == 0 ? "xOutlined" : "Outlined";
        for (auto* button : { &m_next, &m_prev })
        {
            button->setName (name);
            button->repaint();
        }
    }
}

juce::DialogWindow* KeyTrainerComponent::showDialog()
{
    if (! songHasKey())
        return nullptr;

    // Guards the callback, so a dialog closing after the panel is deleted changes nothing.
    const juce::Component::SafePointer<KeyTrainerComponent> safeThis (this);
    return KeyTrainerDialog::ShowDialog (m_model, "Key Trainer Settings", m_model.m_repeatKey.get(),
                                         m_model.m_repeatSequence.get(), m_model.m_sequence.get(),
                                         m_model.m_predefinedSeq.get(),
                                         [safeThis] (int result, int keyRepeats, int sequenceRepeats, juce::String sequence, int preset)
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->applyDialogResult (result, keyRepeats, sequenceRepeats, sequence, preset);
                                         });
}

void KeyTrainerComponent::applyDialogResult (int result, int keyRepeats, int sequenceRepeats,
                                             const juce::String& sequence, int preset)
{
    // Only result 1 applies the settings; any other result leaves the model untouched.
    if (result != 1)
        return;

    if (m_model.m_repeatKey.get() != keyRepeats)
        m_model.m_repeatKey = keyRepeats;
    if (m_model.m_repeatSequence.get() != sequenceRepeats)
        m_model.m_repeatSequence = sequenceRepeats;

    // A preset stays only while the text is still exactly its sequence.
    if (preset != 0 && m_model.getPredefinedSequence (preset, {}).trim() != sequence.trim())
        preset = 0;
    // A preset chosen and then edited in the dialog is stored as 0.
    m_model.m_predefinedSeq = preset;

    // An empty result from validateSequence lets the sequence through; any other result leaves the
    // stored sequence as it was.
    if (m_model.validateSequence (sequence, {}).isEmpty())
        m_model.setSequence (sequence);
}
