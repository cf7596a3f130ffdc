/*
 * Paints flat text buttons. paintButton starts from the base colour and asks the virtual
 * getColours for the state's background and text colours. It then fills, draws a one-pixel bevel
 * and draws the text twice for a shadow. The plain button tints with lime green, while the solo
 * and mute buttons share getAccentColours, each with its own accent.
 */
#include "ui/main/FlatTextButton.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
const juce::Colour disabledText { 0xff555555 };

// Background keeps the colour it came in with (the base) unless the button is enabled and toggled,
// down or hovered. Being disabled wins over every other state.
void getAccentColours (const FlatTextButton& button, juce::Colour accent, bool toggled, bool down, bool over,
                       juce::Colour& background, juce::Colour& textColour)
{
    textColour = accent;

    if (button.isEffectivelyDisabled())
        textColour = disabledText;
    else if (toggled || down)
    {
        background = accent;
        textColour = juce::Colours::white;
    }
    else if (over)
        background = accent.withAlpha ((juce::uint8) 0x33);
}
} // namespace

juce::Colour FlatTextButton::getBaseColour() const
{
    return findColour (AppLookAndFeel::surface2ColourId).brighter (0.2f);
}

bool FlatTextButton::isEffectivelyDisabled() const
{
    // Walks from the button up through its parents and stops at the first one that reports itself
    // disabled.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return true;

    return false;
}

void FlatTextButton::getColours (bool toggled, bool down, bool over, juce::Colour& background, juce::Colour& textColour)
{
    const auto lime = juce::Colours::limegreen;

    if (isEffectivelyDisabled())
        textColour = disabledText;
    else
        textColour = juce::Colours::white.withAlpha ((juce::uint8) (toggled ? 0xcc : 0xb2));

    // Toggled takes precedence over down, and down over hover; with none of them the base colour
    // stays. Unlike the accent buttons, a disabled button here still shows its tint.
    if (toggled)
        background = lime.withAlpha ((juce::uint8) 0x66);
    else if (down)
        background = lime.withAlpha ((juce::uint8) 0x99);
    else if (over)
        background = lime.withAlpha ((juce::uint8) 0x33);
}

void SoloButton::getColours (bool toggled, bool down, bool over, juce::Colour& background, juce::Colour& textColour)
{
    getAccentColours (*this, juce::Colour (0xff14b031), toggled, down, over, background, textColour);
}

void MuteButton::getColours (bool toggled, bool down, bool over, juce::Colour& background, juce::Colour& textColour)
{
    getAccentColours (*this, juce::Colour (0xffce2d25), toggled, down, over, background, textColour);
}

void FlatTextButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto background = getBaseColour();
    juce::Colour textColour;
    getColours (getToggleState(), down, over, background, textColour);

    g.fillAll (background);

    const juce::Colour grey (0xff808080);
    g.setColour (grey.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (0, 0, w, 1);
    g.setColour (grey.withAlpha ((juce::uint8) 0x33));
    g.fillRect (0, 0, 1, h);
    g.fillRect (w - 1, 0, 1, h);
    g.setColour (grey.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (0, h - 1, w, 1);

    // Asks the look and feel for a font two pixels taller than the button.
    g.setFont (getLookAndFeel().getTextButtonFont (*this, h + 2));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    // The shadow sits one pixel right of and below the text. Both use a box 4 pixels smaller than
    // the button and end text that does not fit with an ellipsis.
    g.drawText (getButtonText(), 3, 3, w - 4, h - 4, juce::Justification::centred, true);
    g.setColour (textColour);
    g.drawText (getButtonText(), 2, 2, w - 4, h - 4, juce::Justification::centred, true);
}
