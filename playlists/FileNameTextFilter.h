#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the characters that file names may not hold out of a text field, typed or pasted. */
class FileNameTextFilter : public juce::TextEditor::InputFilter
{
public:
    /** The same set makeLegalFileName removes. */
    static constexpr const char* refusedCharacters = "\"#@:<>*^|?\\/";

    explicit FileNameTextFilter (juce::String refused = refusedCharacters) : m_refused (std::move (refused)) {}

    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override
    {
        return newInput.removeCharacters (m_refused);
    }

private:
    juce::String m_refused;
};
