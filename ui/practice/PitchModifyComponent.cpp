/*
 * Builds the pitch panel. Three steppers are bound directly to the DSP model's tuning properties
 * in its ValueTree. An instrument-transpose stepper and a "Pitch Transposes" toggle write through
 * the chords model. An Auto Pitch button sets the cents from the chords model's estimated tuning.
 * Chords-model notifications come back through transposeChanged, which sets those controls without
 * notification, so the model is not written again.
 */
#include "ui/practice/PitchModifyComponent.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

#include <cmath>

// Gives the toggle the name "tgl" and no keyboard focus, adds it to parent and hands ownership to
// the caller.
std::unique_ptr<juce::ToggleButton> makeToggleButton (const juce::String& text, juce::Component& parent)
{
    auto button = std::make_unique<juce::ToggleButton> (text);
    button->setName ("tgl");
    button->setWantsKeyboardFocus (false);
    parent.addAndMakeVisible (*button);
    return button;
}

PitchModifyComponent::PitchModifyComponent (DspDataModel& dspModel, ChordsDataModel& chordsModel)
    : m_dsp (dspModel), m_chords (chordsModel)
{
    addAndMakeVisible (m_group);

    setUpSlider (m_semitones, m_semitonesCaption, "semitones:", -11, 11,
                 "Modify the original pitch by a number of semitones.\nFor example, if song is in key of Eb, "
                 "setting semitones to 1 will make it play in key of E");
    setUpSlider (m_cents, m_centsCaption, "cents:", -50, 49, "Modify the original pitch by a number of cents.");
    setUpSlider (m_octaves, m_octavesCaption, "octaves:", -3, 3,
                 "Modify the original pitch by an octave.\nThis my be useful when transcribing low bass parts.");
    setUpSlider (m_userTranspose, m_userTransposeCaption, "Ins trans:", -11, 11,
                 "Additionally transpose chords by this number of semitones. This does not affect pitch.\n"
                 "For example, if you are playing an Eb sax, you may want to transpose chords by 3 semitones.\n"
                 "This can also be used to adjust chords when playing with a 'capo'.");

    // A property still at its default is absent from the tree; write it so the bound slider shows it.
    auto& tree = m_dsp.GetTree();
    const std::pair<juce::Slider*, juce::Identifier> bindings[] = { { &m_semitones, IDs::tuning_semitones },
                                                                    { &m_cents, IDs::tuning_cents },
                                                                    { &m_octaves, IDs::tuning_octaves } };
    for (const auto& [slider, id] : bindings)
    {
        // Only an absent property is written, so a value already in the tree is kept.
        if (! tree.hasProperty (id))
            tree.setProperty (id, id == IDs::tuning_semitones ? m_dsp.tuning_semitones.get()
                                  : id == IDs::tuning_cents   ? m_dsp.tuning_cents.get()
                                                              : m_dsp.tuning_octaves.get(), nullptr);
        // The slider now writes the tree when moved and follows changes made to the tree.
        slider->getValueObject().referTo (tree.getPropertyAsValue (id, nullptr));
    }

    // The value is set without notification, so construction does not call SetUserTranspose.
    m_userTranspose.setValue (m_chords.GetUserTranspose(), juce::dontSendNotification);
    m_userTranspose.onValueChange = [this]
    {
        // The model re-spells the chord names and tells its listeners when the value really changes.
        m_chords.SetUserTranspose (juce::roundToInt (m_userTranspose.getValue()));
    };

    m_pitchTransposes = makeToggleButton ("Pitch Transposes", *this);
    m_pitchTransposes->setTooltip ("Automatically tranpose all chords in the Chord Track as pitch is changed by semitones");
    m_pitchTransposes->setToggleState (m_chords.GetPitchChangesTranspose(), juce::dontSendNotification);
    m_pitchTransposes->onClick = [this] { m_chords.SetPitchChangesTranspose (m_pitchTransposes->getToggleState()); };

    m_autoPitch.setButtonText ("Auto Pitch");
    m_autoPitch.setTooltip ("Adjust the pitch of the song to bring it to 440Hz.");
    // Only the cents come from the estimate; the other two arguments are 0.
    m_autoPitch.onClick = [this] { m_dsp.SetTuning (0, 0, autoPitchCents (m_chords.GetEstimatedTuning())); };
    addAndMakeVisible (m_autoPitch);

    m_chords.addListener (this);
    // Sizing comes last, so the resized it triggers finds every child already made.
    setSize (270, 118);
}

PitchModifyComponent::~PitchModifyComponent()
{
    m_chords.removeListener (this);
}

void PitchModifyComponent::setUpSlider (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                                        double minimum, double maximum, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
    slider.setRange (minimum, maximum, 1.0);
    slider.setTooltip (tooltip);
    addAndMakeVisible (slider);
    caption.setText (text, juce::dontSendNotification);
    attachCaptionLabel (caption, &slider, true);
}

// Places the frequency on the note scale, with 220 Hz as note 57, and returns the opposite of its
// distance from the nearest note in cents. Distances under 4 cents return 0. For 442 Hz the note
// is about 69.079, so 8 cents sharp, and the result is -8. For 438 Hz the distance folds to about
// -8, and the result is 8.
int PitchModifyComponent::autoPitchCents (double referenceHz)
{
    // Written as a negation, so NaN also returns 0.
    if (! (referenceHz > 0.0) || ! std::isfinite (referenceHz))
        return 0;

    const auto note = 12.0 * std::log2 (referenceHz / 220.0) + 57.0;
    // The tiny offset keeps a value just below a whole note, such as 68.999999, from truncating
    // one note low.
    auto cents = 100.0 * (note - std::trunc (note + 0.00001));
    // This folds the distance into the range -50 to below 50.
    if (cents >= 50.0)
        cents -= 100.0;

    const auto rounded = juce::roundToInt (cents);
    return std::abs (rounded) < 4 ? 0 : -rounded;
}

void PitchModifyComponent::resized()
{
    const auto width = getWidth();
    m_group.setBounds (0, 0, width, 120);
    m_semitones.setBounds (82, 30, 60, 20);
    m_cents.setBounds (82, 58, 60, 20);
    m_octaves.setBounds (82, 86, 60, 20);

    // Steppers end at x 142. The room to their right takes a gap of up to 10, and the rest is
    // shared by the toggle, the button and the transpose stepper with up to 70 left for its
    // caption. At width 270: room 116, rest 106, and the stepper at x 222 is 36 wide.
    const auto room = width - 154;
    const auto gap = std::min (10, room);
    const auto rest = room - gap;
    const auto captionWidth = std::min (70, rest);
    m_pitchTransposes->setBounds (142 + gap, 30, rest, 20);
    m_userTranspose.setBounds (142 + gap + captionWidth, 58, rest - captionWidth, 20);
    m_autoPitch.setBounds (142 + gap, 88, rest, 22);
}

// The third value is not used here.
void PitchModifyComponent::transposeChanged (int pitchTranspose, int userTranspose, int, bool pitchChangesTranspose)
{
    m_semitones.setValue (pitchTranspose, juce::dontSendNotification);
    m_userTranspose.setValue (userTranspose, juce::dontSendNotification);
    m_pitchTransposes->setToggleState (pitchChangesTranspose, juce::dontSendNotification);
}
