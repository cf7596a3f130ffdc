#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The chord editor's input filter: a chord typed afresh (the whole text selected) is upper-cased and
    kept to the allowed characters, so it starts with a root letter, "N", "-" or "?"; typing into a
    chord is free. The text never grows beyond the maximum length (0: no limit). */
class ChordNameFilter : public juce::TextEditor::InputFilter
{
public:
    ChordNameFilter (juce::String allowed, int maximumLength)
        : allowedCharacters (std::move (allowed)), maxLength (maximumLength) {}

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    juce::String allowedCharacters;
    int maxLength = 0;
};
