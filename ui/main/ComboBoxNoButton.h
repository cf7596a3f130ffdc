#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The key and time-signature choosers of the control bar: no arrow, text over the whole box. */
class ComboBoxNoButton : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxNoButton)
};
