#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A number on the control bar's display that can be typed over: a label whose editor only takes
    digits and "-" (and "." when allowed), up to a maximum length. Message thread only. */
class NumTextEditor : public juce::Label
{
public:
    NumTextEditor (const juce::String& name, const juce::String& text, int maxLength, bool allowDecimal, float fontHeight);
    ~NumTextEditor() override;

    /** Called after return was pressed in the editor and the label took the text. */
    std::function<void()> onReturnKey;

    void lookAndFeelChanged() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

private:
    int m_maxLength;
    bool m_allowDecimal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumTextEditor)
};
