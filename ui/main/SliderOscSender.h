#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider that carries a name for remote control; its drag callbacks are set and do nothing. */
class SliderOscSender : public juce::Slider
{
public:
    explicit SliderOscSender (juce::String name);

    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderOscSender)
};
