#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that can wrap its text over as many lines as fit, breaking anywhere, for names in narrow
    bands. */
class WrappingLabel : public juce::Label
{
public:
    WrappingLabel() = default;

    /** The text with a line break wherever the next character would not fit the width any more. */
    static juce::String wrapText (const juce::String& text, const juce::Font& font, float width);

    void paint (juce::Graphics& g) override;

    bool m_wrapLines = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrappingLabel)
};
