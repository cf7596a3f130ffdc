#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Caps the lines of a multi-line text editor: a line break that would go past the cap is typed
    as a space instead. Sets no length or character limit. */
class LimitedNumLinesFilter : public juce::TextEditor::InputFilter
{
public:
    explicit LimitedNumLinesFilter (int maxLines) : m_maxLines (maxLines) {}

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    int getMaxLines() const noexcept { return m_maxLines; }

private:
    int m_maxLines;
};
