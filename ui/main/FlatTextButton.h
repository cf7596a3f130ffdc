#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat text button with a faint bevel and a text shadow; subclasses choose its colours. */
class FlatTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** The colours for a state; background comes in as the base colour. */
    virtual void getColours (bool toggled, bool down, bool over, juce::Colour& background, juce::Colour& textColour);

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    /** The base: the theme's "Surface 2" brightened by 0.2. */
    juce::Colour getBaseColour() const;

    /** Whether the button or any parent is disabled. */
    bool isEffectivelyDisabled() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatTextButton)
};

/** The solo button of a mixer strip: green. */
class SoloButton : public FlatTextButton
{
public:
    using FlatTextButton::FlatTextButton;
    void getColours (bool toggled, bool down, bool over, juce::Colour& background, juce::Colour& textColour) override;
};

/** The mute button of a mixer strip: red. */
class MuteButton : public FlatTextButton
{
public:
    using FlatTextButton::FlatTextButton;
    void getColours (bool toggled, bool down, bool over, juce::Colour& background, juce::Colour& textColour) override;
};
