#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A whole-number slider shown as an editable text box with increment and decrement behaviour. */
class SliderWithOnlyTextField : public juce::Slider
{
public:
    SliderWithOnlyTextField (const juce::String& name, double minimum, double maximum);
    ~SliderWithOnlyTextField() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderWithOnlyTextField)
};
