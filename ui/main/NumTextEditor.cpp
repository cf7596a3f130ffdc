/*
 * A label showing a number that opens a restricted text editor on click, in the theme's
 * display-screen colours and typeface. The constructor applies the colours and font that
 * lookAndFeelChanged reapplies on each theme change. After return is pressed, the label takes the
 * text first and then onReturnKey runs.
 */
#include "ui/main/NumTextEditor.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
juce::Font uiFont (juce::Component& c, float height)
{
    // Falls back to the default font at that height when the look-and-feel is another class or has
    // no typeface loaded.
    if (auto* lnf = dynamic_cast<AppLookAndFeel*> (&c.getLookAndFeel()); lnf != nullptr && lnf->uiTypeface != nullptr)
        return juce::Font (lnf->uiTypeface).withHeight (height);

    return juce::Font (height);
}
} // namespace

NumTextEditor::NumTextEditor (const juce::String& name, const juce::String& text, int maxLength, bool allowDecimal,
                              float fontHeight)
    : juce::Label (name, text),
      m_maxLength (maxLength),
      m_allowDecimal (allowDecimal)
{
    setFont (uiFont (*this, fontHeight));
    setJustificationType (juce::Justification::centred);
    // Editable on single and double click; losing focus keeps the typed text rather than
    // discarding it.
    setEditable (true, true, false);
    lookAndFeelChanged();
}

NumTextEditor::~NumTextEditor() = default;

void NumTextEditor::lookAndFeelChanged()
{
    const auto onScreen = findColour (AppLookAndFeel::onDisplayScreenColourId);
    setColour (juce::Label::textColourId, onScreen);
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::backgroundWhenEditingColourId, findColour (AppLookAndFeel::displayScreenColourId));
    setColour (juce::Label::textWhenEditingColourId, onScreen);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);

    // The typeface may have arrived with the look-and-feel.
    setFont (uiFont (*this, getFont().getHeight()));
}

juce::TextEditor* NumTextEditor::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setInputRestrictions (m_maxLength, m_allowDecimal ? "-0123456789." : "-0123456789");
    return textEditor;
}

void NumTextEditor::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    // The base class runs first, so the label's text is already updated when onReturnKey reads it.
    juce::Label::textEditorReturnKeyPressed (textEditor);

    if (onReturnKey)
        onReturnKey();
}
