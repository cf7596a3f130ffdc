/*
 * Shows the tuning stored in the DSP tree and lets two arrow buttons nudge its semitones. Three
 * cached values read the tree's properties, and shiftBy writes the clamped semitone count back
 * into the tree. Any property change in the tree, from these buttons or elsewhere, rebuilds the
 * display text through the listener.
 */
#include "ui/main/PitchChangeControl.h"

#include "models/Identifiers.h"

namespace
{
const juce::Colour arrowColour (0xffadd8e6);

std::unique_ptr<juce::Drawable> makeArrow (bool up, juce::Colour fill)
{
    juce::Path path;
    if (up)
        path.addTriangle (8.0f, 0.0f, 16.0f, 16.0f, 0.0f, 16.0f);
    else
        path.addTriangle (0.0f, 0.0f, 16.0f, 0.0f, 8.0f, 16.0f);

    auto arrow = std::make_unique<juce::DrawablePath>();
    arrow->setPath (path);
    arrow->setFill (fill);
    arrow->setStrokeFill (juce::Colours::black);
    arrow->setStrokeType (juce::PathStrokeType (1.0f));
    return arrow;
}

/** Each of red, green and blue moved towards 255 by the amount. */
juce::Colour brightened (juce::Colour c, float amount)
{
    // Example: a channel of 100 with amount 0.4 becomes 255 - 155 / 1.4, about 144; 255 stays 255,
    // and alpha is kept.
    const auto up = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

void setArrowImages (juce::DrawableButton& button, bool up)
{
    const auto normal = makeArrow (up, arrowColour);
    const auto over = makeArrow (up, brightened (arrowColour, 0.4f));
    // The button keeps its own copies of the drawables, so the locals may go on return.
    button.setImages (normal.get(), over.get());
}
} // namespace

PitchChangeControl::PitchChangeControl (juce::ValueTree dspTree)
    : m_tree (dspTree)
{
    // A property missing from the tree reads as 0.
    m_semitones.referTo (m_tree, IDs::tuning_semitones, nullptr, 0);
    m_cents.referTo (m_tree, IDs::tuning_cents, nullptr, 0);
    m_octaves.referTo (m_tree, IDs::tuning_octaves, nullptr, 0);

    m_display.setMultiLine (false);
    m_display.setScrollbarsShown (false);
    m_display.setPopupMenuEnabled (false);
    m_display.setTooltip ("Change the pitch of the audio");
    m_display.setBounds (0, 0, 46, 24);
    addAndMakeVisible (m_display);

    setArrowImages (m_decrement, false);
    m_decrement.setBounds (50, 2, 20, 20);
    m_decrement.setConnectedEdges (juce::Button::ConnectedOnRight);
    m_decrement.setTooltip ("Decrement the pitch by 1 semitone");
    m_decrement.onClick = [this] { shiftBy (-1); };
    addAndMakeVisible (m_decrement);

    setArrowImages (m_increment, true);
    m_increment.setBounds (70, 2, 20, 20);
    m_increment.setConnectedEdges (juce::Button::ConnectedOnLeft);
    m_increment.setTooltip ("Increment the pitch by 1 semitone");
    m_increment.onClick = [this] { shiftBy (1); };
    addAndMakeVisible (m_increment);

    // Filled before listening starts, so the display is right from the start.
    refresh();
    m_tree.addListener (this);
}

PitchChangeControl::~PitchChangeControl()
{
    // The tree handle may outlive this control, so the listener must be removed here.
    m_tree.removeListener (this);
}

juce::String PitchChangeControl::displayText (int octaves, int semitones, int cents)
{
    juce::String text;
    if (octaves != 0)
        text << "[" << octaves << "] ";
    // Example: octaves 1, semitones -2 and cents 50 give "[1] -2.50".
    return text << semitones << "." << cents;
}

void PitchChangeControl::shiftBy (int semitones)
{
    // The same range as the pitch panel: beyond it the buttons stop rather than wander off.
    m_semitones = juce::jlimit (-maxSemitones, maxSemitones, m_semitones.get() + semitones);
    // Writing the cached value also sets the tree property, which triggers the listener's refresh
    // as well.
    refresh();
}

void PitchChangeControl::refresh()
{
    m_display.setText (displayText (m_octaves.get(), m_semitones.get(), m_cents.get()), juce::dontSendNotification);
}

void PitchChangeControl::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Fires for any property of the tree, not only the tuning ones; the text is rebuilt either
    // way.
    refresh();
}
