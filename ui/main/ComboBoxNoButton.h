#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The key and time-signature choosers of the control bar: no arrow, text over the whole box. */
class ComboBoxNoButton : public juce::ComboBox
{
public:
    explicit ComboBoxNoButton (const juce::String& name = {})
        : juce::ComboBox (name)
    {
        setEditableText (false);
        setJustificationType (juce::Justification::centred);
        setTextWhenNothingSelected ({});
        setTextWhenNoChoicesAvailable ({});
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxNoButton)
};
