/*
 * Builds the captioned text box for marker text. When a label set is given, it also adds a
 * drop-down button whose menu lists the set's names. Picking a name writes it into the box and
 * passes that label's colour to the owning edit control, which must be set with setOwner; without
 * an owner, a pick changes only the text. BeginEdit does nothing here, and FinishEdit always
 * returns true.
 */
#include "ui/tracks/LabelTextEditor.h"

#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/LimitedNumLinesFilter.h"
#include "ui/tracks/MarkerEditControl.h"

LabelTextEditor::LabelTextEditor (std::shared_ptr<MarkerLabelSet> labelSet, int numLines)
    : m_labelSet (std::move (labelSet)),
      m_caption (std::make_unique<juce::Label> ("caption", "Text:")),
      m_textEditor (std::make_unique<juce::TextEditor> ("text"))
{
    // This runs first so that the multi-line mode and line filter are in place before any text is
    // entered.
    SetNumLines (numLines);

    // Attaching with true keeps the caption to the left of the editor, following it wherever the
    // editor moves.
    m_caption->attachToComponent (m_textEditor.get(), true);
    addAndMakeVisible (*m_caption);
    addAndMakeVisible (*m_textEditor);

    // Raises the font to at least 16 pixels high and leaves larger fonts as they are.
    if (const auto font = m_textEditor->getFont(); font.getHeight() < 16.0f)
        m_textEditor->setFont (font.withHeight (16.0f));

    // Without a label set there is no button, and resized and the menu code check for that.
    if (m_labelSet != nullptr)
    {
        m_dropDownButton.reset (createDropDownArrowButton());
        addAndMakeVisible (*m_dropDownButton);
        m_dropDownButton->setTooltip ("Select from the list of defined marker labels. When selected, the marker will be "
                                      "updated to use the select Text and Color values.");
        m_dropDownButton->onClick = [this] { showLabelMenu(); };
    }
}

LabelTextEditor::~LabelTextEditor()
{
    m_dropDownButton.reset();
    m_textEditor.reset();
    m_caption.reset();
    m_labelSet.reset();
}

juce::Value& LabelTextEditor::GetTextValue()
{
    return m_textEditor->getTextValue();
}

void LabelTextEditor::SelectAllText (bool grabFocus)
{
    m_textEditor->setHighlightedRegion ({ 0, m_textEditor->getText().length() });

    if (grabFocus)
        m_textEditor->grabKeyboardFocus();
}

std::pair<int, int> LabelTextEditor::GetPreferredSize() const
{
    return { -1, GetEditorHeight() };
}

int LabelTextEditor::GetEditorHeight() const
{
    // One line is 26 pixels high, and more lines take 20 each; for example, 3 lines give 60.
    return m_numLines == 1 ? 26 : 20 * m_numLines;
}

int LabelTextEditor::GetLabelWidth() const
{
    // "Text:" has 5 characters, so the default caption gets 40 pixels; captions of 7 or more
    // characters get 70.
    return m_caption->getText().length() < 7 ? 40 : 70;
}

void LabelTextEditor::SetNumLines (int numLines)
{
    m_numLines = numLines;
    const bool multiLine = numLines > 1;
    m_textEditor->setMultiLine (multiLine, true);
    m_textEditor->setReturnKeyStartsNewLine (multiLine);
    // Only editors of 2 or more lines get a filter, and passing true hands its ownership to the
    // TextEditor.
    m_textEditor->setInputFilter (numLines >= 2 ? new LimitedNumLinesFilter (numLines) : nullptr, true);
}

void LabelTextEditor::BeginEdit (MarkerEditControl&, const std::vector<GenericMarker*>&, int) {}

bool LabelTextEditor::FinishEdit (bool)
{
    return true;
}

void LabelTextEditor::resized()
{
    const auto w = getWidth(), lw = GetLabelWidth();
    // 27 pixels at the right are reserved for the 24-pixel button even when there is none. A width
    // of 300 with a 40-pixel caption leaves 233.
    m_textEditor->setBounds (lw, 0, w - lw - 27, m_numLines == 1 ? 26 : 20 * m_numLines);

    if (m_dropDownButton != nullptr)
        m_dropDownButton->setBounds (w - 24, 0, 24, 26);
}

//==============================================================================
juce::PopupMenu LabelTextEditor::buildLabelMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    if (m_labelSet == nullptr)
        return menu;

    // Ids start at 1 because a PopupMenu result of 0 means the menu was dismissed.
    int id = 1;
    for (const auto& name : m_labelSet->GetLabelNames (false))
    {
        // A bracketed name comes back empty: it takes no item but keeps its place in the numbering.
        if (name.isNotEmpty())
            menu.addItem (id, name, true, false);
        ++id;
    }

    return menu;
}

void LabelTextEditor::showLabelMenu()
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (m_dropDownButton.get());
    // The unary plus turns the capture-free lambda into the function pointer that forComponent
    // needs. forComponent passes null if the editor is deleted before the menu returns.
    const auto onResult = [] (int id, LabelTextEditor* editor)
    {
        if (editor != nullptr)
            editor->labelMenuResult (id);
    };
    buildLabelMenu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (+onResult, this));
}

void LabelTextEditor::labelMenuResult (int id)
{
    // A dismissed menu returns 0.
    if (id <= 0 || m_labelSet == nullptr)
        return;

    const auto names = m_labelSet->GetLabelNames (false);
    const auto colours = m_labelSet->GetColours();

    // The scheme may have changed while the menu was open.
    if ((size_t) id > names.size() || (size_t) id > colours.size())
        return;

    // The id is the 1-based position of the label, so id − 1 indexes both names and colours. This
    // relies on the two lists being in the same order.
    const auto& name = names[(size_t) id - 1];

    // A default label leaves the typed text alone, but its colour is still applied below.
    if (! MarkerLabelSet::IsDefaultLabel (name))
        m_textEditor->setText (name, true);

    if (m_owner != nullptr)
        m_owner->SetColourFromLabel ((int) colours[(size_t) id - 1].getARGB());
}
