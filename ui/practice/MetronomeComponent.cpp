/*
 * Builds the metronome panel: a power toggle, an "On Play" toggle, a large editable tempo readout
 * with a stepper, and an Options button that opens a floating options window. It listens to the
 * metronome model and the transport. Model callbacks refresh the controls, and the constructor
 * calls the same handlers once to show the initial state. The readout shows bpm multiplied by
 * speed, so a typed value is divided by speed before it is stored as bpm. updateBpmControls uses
 * the last play state and the power state to decide whether the readout and stepper can be used.
 */
#include "ui/practice/MetronomeComponent.h"

#include "app/TheApp.h"
#include "audio/MetronomeAudioSource.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SvgIconButton.h"
#include "ui/practice/MetronomeOptionsComponent.h"

namespace
{
// Play states are kept as ints in m_lastPlayState.
constexpr int stateOf (TransportModel::PlayState state) { return static_cast<int> (state); }
} // namespace

MetronomeComponent::MetronomeComponent (MetronomeDataModel& metronome, TransportModel& transport)
    : m_metronome (metronome),
      m_transport (transport),
      m_stepper (metronome.m_bpm, { minTypedBpm, maxTypedBpm }, 1.0f, 1.0f, "", "bpm")
{
    setSize (180, 220);

    m_group.setBounds (0, 0, 180, 220);
    addAndMakeVisible (m_group);

    m_power = makeSvgIconButton ("Turn the Metronome on/off", *this);
    // dontSendNotification so showing the initial state does not run onClick and write back to the
    // model.
    m_power->setToggleState (m_metronome.isEnabled(), juce::dontSendNotification);
    // onClick runs after the toggle has flipped, so the new state is read here.
    m_power->onClick = [this] { m_metronome.setEnabled (m_power->getToggleState()); };

    m_onPlay.setButtonText ("On Play");
    m_onPlay.setTooltip ("Automatically turn on the metronome when starting to play");
    m_onPlay.setBounds (100, 2, 60, 20);
    m_onPlay.onClick = [this]
    {
        // The count-in owns the metronome's switches while it runs.
        if (! m_metronome.m_countInRunning)
            m_metronome.setAutoOnPlay (! m_metronome.isAutoOnPlay());
    };
    addAndMakeVisible (m_onPlay);

    m_tempoLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 68.0f, juce::Font::plain));
    m_tempoLabel.setJustificationType (juce::Justification::centred);
    // This initial editability is replaced by updateBpmControls, which allows editing only while
    // the transport is stopped.
    m_tempoLabel.setEditable (true, true, false);
    m_tempoLabel.addListener (this);
    m_tempoLabel.setBounds (15, 40, 124, 80);
    addAndMakeVisible (m_tempoLabel);

    auto& stepper = m_stepper.getSlider();
    stepper.setSliderStyle (juce::Slider::IncDecButtons);
    stepper.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    stepper.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_AutoDirection);
    stepper.setTooltip ("Modify the BPM when in Solo mode");
    stepper.setBounds (145, 55, 25, 50);
    addAndMakeVisible (stepper);

    m_options.setButtonText ("Options...");
    m_options.setBounds (40, 190, 100, 24);
    m_options.onClick = [this]
    {
        ShowOptionsDialog (getScreenPosition() + juce::Point<int> (-12, -20));
    };
    addAndMakeVisible (m_options);

    m_metronome.addListener (this);
    m_transport.addListener (this);

    // Must be set before updateBpmControls below reads it.
    m_lastPlayState = stateOf (m_transport.playState.get());
    metronomeAutoOnPlayChanged (m_metronome.isAutoOnPlay());
    metronomeTempoChanged (m_metronome.getBpm(), m_metronome.getSpeed());
    updateBpmControls();
}

MetronomeComponent::~MetronomeComponent()
{
    m_transport.removeListener (this);
    m_metronome.removeListener (this);
    m_tempoLabel.removeListener (this);
    // Closes any open options window while the metronome that its content refers to still exists.
    m_optionsWindow.reset();
}

std::optional<float> MetronomeComponent::parseTypedBpm (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.trimCharactersAtStart ("+-");
    // Accepts at most one leading sign, digits with at most one dot, and at least one digit.
    // "+120.5" passes; "--5", "1.2.3", "." and "12a" are rejected.
    if (! digits.containsOnly ("0123456789.") || ! digits.containsAnyOf ("0123456789") || trimmed.length() - digits.length() > 1
        || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.'))
        return std::nullopt;

    // Out-of-range input is clamped rather than rejected: "-50" passes the check above and then
    // becomes minTypedBpm.
    return juce::jlimit (minTypedBpm, maxTypedBpm, trimmed.getFloatValue());
}

void MetronomeComponent::ShowOptionsDialog (std::optional<juce::Point<int>> position)
{
    auto* app = TheApp::getApp();
    // Without an app, the options content gets a null audio source.
    auto content = std::make_unique<MetronomeOptionsComponent> (m_metronome, app != nullptr ? app->m_metronomeSource.get() : nullptr);
    content->showModelChoices (juce::sendNotificationAsync);

    const auto width = content->getWidth() + 1;
    const auto height = content->getHeight();
    // The window puts itself into the slot, replacing an open one.
    auto* window = new FloatingToolWindow ("Metronome Options", "MetronomeOptions", content.release(), &m_optionsWindow, false,
                                           width, height, 100, 50, 10000, 10000);
    // The window's own size includes its title bar: the content keeps its full size.
    window->setContentComponentSize (width, height);
    // Without a position, the window stays where FloatingToolWindow placed it.
    if (position.has_value())
        window->setTopLeftPosition (*position);
}

void MetronomeComponent::lookAndFeelChanged()
{
    // The "off" colour of the On Play button comes from the current look-and-feel, so it is
    // applied again when that changes.
    metronomeAutoOnPlayChanged (m_metronome.isAutoOnPlay());
}

//==============================================================================
void MetronomeComponent::metronomeTempoChanged (float bpm, float speed)
{
    // Text the user is typing is not overwritten. Shown with one decimal: bpm 100 at speed 0.8
    // shows "80.0".
    if (! m_tempoLabel.isBeingEdited())
        m_tempoLabel.setText (juce::String (bpm * speed, 1), juce::dontSendNotification);
    updateTempoColour();
}

void MetronomeComponent::metronomeEnabledChanged (bool enabled)
{
    m_power->setToggleState (enabled, juce::dontSendNotification);
    updateBpmControls();
}

void MetronomeComponent::metronomeAutoOnPlayChanged (bool autoOnPlay)
{
    m_onPlay.setToggleState (autoOnPlay, juce::dontSendNotification);
    m_onPlay.setColour (juce::TextButton::buttonOnColourId,
                        autoOnPlay ? juce::Colour (0xff0dc609) : findColour (juce::TextButton::buttonOnColourId));
    updateBpmControls();
}

void MetronomeComponent::playStateChanged (TransportModel::PlayState state)
{
    m_lastPlayState = stateOf (state);
    updateBpmControls();
}

void MetronomeComponent::labelTextChanged (juce::Label* label)
{
    if (label != &m_tempoLabel)
        return;

    const auto typed = parseTypedBpm (m_tempoLabel.getText());
    const auto speed = m_metronome.getSpeed();
    // Invalid text, or a speed that would make the division below meaningless, puts the model's
    // value back into the readout.
    if (! typed.has_value() || speed <= 0.0f)
    {
        metronomeTempoChanged (m_metronome.getBpm(), speed);
        return;
    }

    // For example, 90 typed at speed 0.75 stores a bpm of 120.
    const auto bpm = *typed / speed;
    // Assigns only on a change, so retyping the shown value writes nothing.
    if (bpm != m_metronome.m_bpm.get())
        m_metronome.m_bpm = bpm;
    metronomeTempoChanged (m_metronome.getBpm(), speed);
}

//==============================================================================
void MetronomeComponent::updateBpmControls()
{
    // Any state other than Stopped or Playing makes both flags false, which disables the readout
    // and the stepper.
    const auto stopped = m_lastPlayState == stateOf (TransportModel::PlayState::Stopped);
    const auto playing = m_lastPlayState == stateOf (TransportModel::PlayState::Playing);

    // The readout is enabled when stopped, or when playing with the metronome on; it can be edited
    // and stepped only while stopped.
    m_tempoLabel.setEnabled (stopped || (playing && m_metronome.isEnabled()));
    m_tempoLabel.setEditable (stopped, stopped, false);
    updateTempoColour();
    m_stepper.getSlider().setEnabled (stopped);
}

void MetronomeComponent::updateTempoColour()
{
    // Exactly speed 1 uses the display colour; any other speed switches to the playhead colour.
    const auto id = m_metronome.getSpeed() == 1.0f ? AppLookAndFeel::onDisplayScreenColourId : AppLookAndFeel::playheadColourId;
    m_tempoLabel.setColour (juce::Label::textColourId, findColour (id));
}
