/*
 * A panel that edits the text and colour of a lane's selected markers. editMarkers binds the text
 * box and the colour editor to two juce::Values, and valueChanged writes each change to the target
 * markers through the lane's undo manager. A one-shot timer keeps editMarkers' own assignments
 * from being written back. finish and stepTo let the text editor run BeforeFinish first, then end
 * the edit or move to a neighbouring marker. The owner learns of both events through onDone and
 * onEditMarkers.
 */
#include "ui/tracks/MarkerEditControl.h"

#include "app/TheApp.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/ColorEditorComponent.h"
#include "ui/look/MarkerColorSwatchPicker.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/tracks/GenericMarker.h"
#include "ui/tracks/MarkerTrack.h"

namespace
{
/** Lets the value notifications that editMarkers caused pass by before edits are written again. */
class ReenableTimer : public juce::Timer
{
public:
    explicit ReenableTimer (std::function<void()> onTick) : m_onTick (std::move (onTick)) {}
    void timerCallback() override { stopTimer(); m_onTick(); }

private:
    std::function<void()> m_onTick;
};

// Reads the hex digits as ARGB, so Colour::toString output such as "ff336699" parses back to the
// same colour.
juce::Colour colourFromText (const juce::String& text)
{
    return juce::Colour ((juce::uint32) text.getHexValue32());
}
} // namespace

MarkerEditControl::MarkerEditControl (MarkerTrack& lane, int editorOption, bool showPrevNext, bool showOkCancel,
                                      bool showChangeAll, std::shared_ptr<MarkerLabelSet> labelSet,
                                      std::unique_ptr<LabelTextEditor> editor)
    : m_lane (&lane),
      m_labelSet (std::move (labelSet))
{
    // editMarkers sets the ignore flag and starts this timer; the tick clears the flag again.
    m_renambleValueChangesTimer = std::make_unique<ReenableTimer> ([this] { m_ignoreValueChanges = false; });

    // Without an app there is no prompt service, and addToLabelSet then leaves existing labels
    // unchanged.
    if (auto* app = TheApp::getApp())
        m_prompts = app->m_alerts;

    // Only an editor made here is ended by its own Return and Escape keys; others decide themselves.
    if (editor != nullptr)
    {
        m_editor = std::move (editor);
    }
    else
    {
        m_editor = std::make_unique<LabelTextEditor> (m_labelSet, editorOption);
        auto& box = m_editor->getTextEditor();
        // On a multi-line box, Return does not finish the edit. Otherwise it closes the current
        // undo transaction, so the typed text becomes its own step, and then finishes.
        box.onReturnKey = [this]
        {
            if (m_editor->getTextEditor().isMultiLine())
                return;
            if (auto* um = m_lane->getUndoManager())
                um->beginNewTransaction();
            finish (false);
        };
        box.onEscapeKey = [this] { finish (true); };
    }

    m_editor->setOwner (this);
    addAndMakeVisible (*m_editor);

    const auto pickerFlags = ColorPicker::showSwatches | ColorPicker::pickSwatchOnClick | ColorPicker::showCustomColourButton;
    // The colour editor starts with a detached Value; editMarkers later makes it refer to
    // m_colourValue.
    m_colourEditor = std::make_unique<ColorEditorComponent> (juce::Value(), juce::Colours::white, false,
                                                             std::make_unique<MarkerColorSwatchPicker> (m_labelSet, pickerFlags));
    m_colourCaption.attachToComponent (m_colourEditor.get(), true);
    addAndMakeVisible (m_colourCaption);
    addAndMakeVisible (*m_colourEditor);

    if (showChangeAll)
    {
        m_changeAllToggle.setToggleState (false, juce::dontSendNotification);
        addAndMakeVisible (m_changeAllToggle);
    }

    m_addButton.setTooltip ("Add the 'Text' and 'Color' to the list of defined marker labels. If an entry for 'Text' "
                            "already exists, then its color will be updated.");
    m_schemeButton.setTooltip ("Display the Label-Color scheme designer.");
    m_addButton.onClick = [this] { addToLabelSet(); };
    m_schemeButton.onClick = [this]
    {
        MarkerLabelSetEditor::ShowModalState (m_lane->getLaneName() + " Label-Color Scheme Editor", m_labelSet, m_lane,
                                              &m_schemeButton, {}, nullptr);
    };
    addAndMakeVisible (m_addButton);
    addAndMakeVisible (m_schemeButton);

    if (showPrevNext)
    {
        m_prevButton.setConnectedEdges (juce::Button::ConnectedOnRight);
        m_nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
        m_prevButton.setWantsKeyboardFocus (false);
        m_nextButton.setWantsKeyboardFocus (false);
        m_prevButton.setTooltip ("Edit the previous marker's properties [shift+ctrl+tab]");
        m_nextButton.setTooltip ("Edit the next marker's properties [ctrl+tab]");
        // Ctrl+Tab moves to the next marker and Shift+Ctrl+Tab to the previous one, which matches
        // the tooltips.
        m_prevButton.addShortcut (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, 0));
        m_nextButton.addShortcut (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::ctrlModifier, 0));
        m_prevButton.onClick = [this] { editPrevious(); };
        m_nextButton.onClick = [this] { editNext(); };
        addAndMakeVisible (m_prevButton);
        addAndMakeVisible (m_nextButton);
    }

    m_deleteButton.setWantsKeyboardFocus (false);
    m_deleteButton.onClick = [this] { deleteSelected(); };
    addAndMakeVisible (m_deleteButton);

    if (showOkCancel)
    {
        m_okButton.onClick = [this] { finish (false); };
        m_cancelButton.onClick = [this] { finish (true); };
        addAndMakeVisible (m_okButton);
        addAndMakeVisible (m_cancelButton);
    }

    // Making the panel a keyboard focus container keeps plain Tab focus traversal inside it.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // The size is taken last, because getPreferredSize depends on which buttons were made visible
    // above.
    const auto [w, h] = getPreferredSize();
    setSize (w, h);
}

MarkerEditControl::~MarkerEditControl()
{
    // The timer is stopped first so its callback cannot run on a panel being destroyed. The
    // editors are released before the values stop being listened to.
    m_renambleValueChangesTimer->stopTimer();
    m_colourEditor.reset();
    m_editor.reset();
    m_textValue.removeListener (this);
    m_colourValue.removeListener (this);
}

//==============================================================================
std::pair<int, int> MarkerEditControl::getPreferredSize() const
{
    const auto [w, h] = m_editor->GetPreferredSize();
    // An editor width of -1 means it has no preference, giving a fixed 340; otherwise 20 is added.
    // The lyric editor's 500 gives 520.
    const auto width = w == -1 ? 340 : w + 20;
    // With both OK/Cancel and prev/next shown, a third row adds 41 pixels (h+136 instead of h+95).
    return { width, m_okButton.isVisible() && m_nextButton.isVisible() ? h + 136 : h + 95 };
}

void MarkerEditControl::layout()
{
    const auto [w, h] = m_editor->GetPreferredSize();
    const auto labelWidth = m_editor->GetLabelWidth();
    // Clamped so a panel narrower than two margins does not give negative widths.
    const auto width = juce::jmax (getWidth() - 2 * margin, 0);
    const auto right = margin + width;

    // An editor with no preferred width is stretched to the full inner width.
    m_editor->setBounds (margin, margin, w == -1 ? width : w, h);
    m_editor->resized();

    const auto y1 = margin + h + 10;
    // Leaves 56 pixels on the right for the two 24-pixel buttons, each with a 4-pixel gap.
    m_colourEditor->setBounds (margin + labelWidth, y1, width - labelWidth - 56, 24);
    m_addButton.setBounds (m_colourEditor->getRight() + 4, y1, 24, 24);
    m_schemeButton.setBounds (m_addButton.getRight() + 4, y1, 24, 24);

    const auto y2 = margin + h + 49;
    // The change-all toggle has a fixed x of 25, and its width is at most 216 - 66 = 150.
    m_changeAllToggle.setBounds (25, y2, juce::jmin (width - labelWidth, 216) - 66, 22);

    if (m_nextButton.isVisible())
    {
        m_nextButton.setBounds (right - 22, y2, 22, 22);
        m_prevButton.setBounds (right - 44, y2, 22, 22);
    }

    if (m_deleteButton.isVisible())
        m_deleteButton.setBounds (m_prevButton.isVisible() ? m_prevButton.getX() - 90 : right - 50, y2, 50, 22);

    if (m_okButton.isVisible())
    {
        // OK and Cancel take a third row below prev/next, or share the second row when prev/next
        // is hidden.
        const auto y3 = m_nextButton.isVisible() ? margin + h + 84 : margin + h + 45;
        m_okButton.setBounds (right - 150, y3, 70, 30);
        m_cancelButton.setBounds (right - 70, y3, 70, 30);
    }
}

void MarkerEditControl::paint (juce::Graphics& g)
{
    // Leaves a 5-pixel frame of surface0 around a surface1 fill.
    g.fillAll (findColour (AppLookAndFeel::surface0ColourId));
    g.setColour (findColour (AppLookAndFeel::surface1ColourId));
    g.fillRect (getLocalBounds().reduced (5));
}

//==============================================================================
void MarkerEditControl::editMarkers (const std::vector<GenericMarker*>& markers, int editFlags)
{
    m_editFlags = editFlags;
    // Listening stops and writes are suppressed while the Values are rebound, so loading a
    // marker's own text and colour is not written back.
    m_ignoreValueChanges = true;
    m_textValue.removeListener (this);
    m_colourValue.removeListener (this);

    // The check guards against self-assignment, because stepTo passes m_markers itself.
    if (&markers != &m_markers)
        m_markers = markers;

    m_sameTextMarkers.clear();
    m_markerIndex = -1;

    if (! m_markers.empty())
    {
        // The last marker in the list supplies the text and colour shown for the whole group.
        auto* last = m_markers.back();
        m_colourValue = last->markerColor.get().toString();
        m_textValue = last->getText();
        // The initial colour is remembered because an empty colour value later means revert to it.
        m_initialColour = colourFromText (m_colourValue.toString());

        m_editor->GetTextValue().referTo (m_textValue);
        m_colourEditor->getValue().referTo (m_colourValue);
        m_colourEditor->setDefaultColour (m_initialColour);
        // Change-all is offered only when a single marker is edited.
        m_changeAllToggle.setEnabled (m_markers.size() == 1);
        m_markerIndex = m_lane->indexOf (last);

        // The same-text list includes the edited marker itself and is built only for a single
        // marker.
        if (m_markers.size() == 1)
            for (int i = 0; i < m_lane->getNumMarkers(); ++i)
                if (m_lane->getMarker (i).getText() == last->getText())
                    m_sameTextMarkers.push_back (&m_lane->getMarker (i));
    }

    if (m_editor->isShowing())
        m_editor->SelectAllText (true);

    // BeginEdit runs before listening resumes, so anything it sets on the Values is not applied to
    // the markers.
    m_editor->BeginEdit (*this, m_markers, editFlags);

    m_textValue.addListener (this);
    m_colourValue.addListener (this);
    updatePrevNextButtons();

    if (onEditMarkers != nullptr)
        onEditMarkers (m_markers);

    // The flag stays set until a later timer tick, so change notifications queued by the
    // assignments above arrive while it is still set.
    m_renambleValueChangesTimer->startTimer (1);
}

void MarkerEditControl::valueChanged (juce::Value& value)
{
    // Writes are also skipped while the editor handles the Values itself.
    if (m_ignoreValueChanges || m_valuesHandledByEditor)
        return;

    const auto which = value.refersToSameSourceAs (m_colourValue) ? Changed::colour
                     : value.refersToSameSourceAs (m_textValue)   ? Changed::text
                                                                  : Changed::none;
    auto* um = m_lane->getUndoManager();

    // A text edit and a colour edit are separate undo steps.
    if (m_lastChangedValue != Changed::none && m_lastChangedValue != which && um != nullptr)
        um->beginNewTransaction();

    m_lastChangedValue = which;

    // With change-all on, every marker that had the original text is changed; otherwise only the
    // edited markers are.
    const auto& targets = m_changeAllToggle.isEnabled() && m_changeAllToggle.getToggleState() ? m_sameTextMarkers : m_markers;
    bool textWidthChanged = false;

    for (auto* marker : targets)
    {
        if (which == Changed::text)
        {
            if (um != nullptr)
                um->setCurrentTransactionName (m_lane->getLaneName() + "marker text");

            // A bracketed text such as "<multiple>" stands for no text.
            auto text = m_textValue.toString();
            // For example, "<multiple>" is written as empty text.
            if (text.startsWith ("<") && text.endsWith (">"))
                text = {};

            // An exception from setText is logged, and the loop continues with the next marker.
            try
            {
                marker->setText (text, um);
                // If any marker sizes itself from its text, the lane layout is invalidated once,
                // after the loop.
                textWidthChanged = textWidthChanged || marker->widthFromText;
            }
            catch (...)
            {
                juce::Logger::writeToLog ("Exception thrown and handled attempting to set marker text");
            }
        }
        else if (which == Changed::colour)
        {
            if (um != nullptr)
                um->setCurrentTransactionName ("marker color");

            const auto text = m_colourValue.toString();
            // An empty colour value reverts the markers to the colour they had when the edit
            // began.
            marker->markerColor.setValue (text.isEmpty() ? m_initialColour : colourFromText (text), um);
        }
    }

    if (textWidthChanged)
        m_lane->invalidateLayout (false, true);

    m_lane->repaint();
}

void MarkerEditControl::SetColourFromLabel (int argb)
{
    const auto colour = juce::Colour ((juce::uint32) argb);
    const auto text = m_colourValue.toString();
    // An empty value counts as the initial colour.
    const auto current = text.isNotEmpty() ? colourFromText (text) : m_initialColour;

    // No change is made when the label's colour is already shown, which avoids a redundant
    // notification.
    if (colour == current)
        return;

    // Choosing the initial colour clears the value, and valueChanged maps that back to the initial
    // colour. Any other colour is stored as an ARGB display string, which colourFromText parses
    // back.
    if (colour == m_initialColour)
        m_colourValue = juce::var();
    else
        m_colourValue = colour.toDisplayString (true);
}

//==============================================================================
void MarkerEditControl::finish (bool cancelled)
{
    // BeforeFinish runs while the edit is still open, so the editor can repair the text before
    // FinishEdit.
    m_editor->BeforeFinish (m_markerIndex);
    m_done = true;
    m_editor->FinishEdit (cancelled);

    // The handler may delete this control (and with it the handler): call a copy.
    if (auto done = onDone)
        done (cancelled);
}

bool MarkerEditControl::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        finish (false);
    else if (key.getKeyCode() == juce::KeyPress::escapeKey)
        finish (true);

    // Always returns false, so the key is also passed on to other components.
    return false;
}

void MarkerEditControl::stepTo (int index)
{
    // BeforeFinish runs on the marker being left, before the index moves.
    m_editor->BeforeFinish (m_markerIndex);
    m_markerIndex = index;

    // A new transaction keeps edits to different markers as separate undo steps.
    if (auto* um = m_lane->getUndoManager())
        um->beginNewTransaction();

    m_ignoreValueChanges = false;
    // The lane selection is replaced by the single target marker, and m_markers is then reread
    // from the selection.
    m_lane->clearSelection();
    m_lane->selectMarker (&m_lane->getMarker (index));

    std::vector<GenericMarker*> selection;
    m_lane->getSelectedMarkers (selection);
    m_markers = selection;

    if (! m_markers.empty())
        m_lane->revealMarker (m_markers.front());

    editMarkers (m_markers, m_editFlags);
}

void MarkerEditControl::editPrevious()
{
    if (m_markerIndex > 0 && m_markerIndex <= m_lane->getNumMarkers())
        stepTo (m_markerIndex - 1);

    updatePrevNextButtons();
}

void MarkerEditControl::editNext()
{
    // From -1, meaning no marker is being edited, this moves to the first marker.
    if (m_markerIndex < m_lane->getNumMarkers() - 1)
        stepTo (m_markerIndex + 1);

    updatePrevNextButtons();
}

void MarkerEditControl::updatePrevNextButtons()
{
    if (! m_prevButton.isVisible())
        return;

    // A -1 index leaves both buttons enabled.
    m_prevButton.setEnabled (m_markerIndex > 0 || m_markerIndex == -1);
    m_nextButton.setEnabled (m_markerIndex == -1 || m_markerIndex < m_lane->getNumMarkers() - 1);
}

void MarkerEditControl::deleteSelected()
{
    // The selection is copied before editNext, because stepTo replaces the lane's selection with
    // the next marker.
    const auto selected = m_lane->getSelection();
    if (selected.isEmpty())
        return;

    editNext();
    m_lane->deleteMarkers (selected);

    // The edited marker's place in the lane moved up with the deletion.
    m_markerIndex = m_markers.empty() ? -1 : m_lane->indexOf (m_markers.back());
    updatePrevNextButtons();
}

void MarkerEditControl::markerRemoved (GenericMarker* marker)
{
    // Erase-remove drops every occurrence of the removed marker, so no dangling pointer remains.
    const auto forget = [marker] (std::vector<GenericMarker*>& list)
    { list.erase (std::remove (list.begin(), list.end(), marker), list.end()); };

    forget (m_markers);
    forget (m_sameTextMarkers);

    if (m_markers.empty())
        m_markerIndex = -1;
}

void MarkerEditControl::addToLabelSet()
{
    if (m_labelSet == nullptr)
        return;

    const auto text = m_textValue.toString();
    const auto colourText = m_colourValue.toString();
    // An empty colour value stands for the initial colour.
    const auto colour = (colourText.isEmpty() ? m_initialColour : colourFromText (colourText)).toString();
    const auto index = m_labelSet->IndexOfLabel (text);

    // A label not yet in the set is added without asking.
    if (index == -1)
    {
        m_labelSet->SetLabel (text, colour, false);
        return;
    }

    // Without a prompt service, an existing label is left unchanged.
    if (m_prompts == nullptr)
        return;

    juce::String name, entryColour;
    MarkerLabelSet::GetEntry (m_labelSet->GetTree(), index, name, entryColour);

    // An entry without a wildcard, or an exact name match, offers Replace or Cancel; answer 0 is
    // Replace.
    if (! name.containsChar ('*') || name == text)
    {
        if (m_prompts->ask ({ PromptService::Icon::warning, "Label Exists",
                              "Do you want to replace the existing entry for '" + name + "'? ", { "Replace", "Cancel" } })
            == 0)
            m_labelSet->SetLabel (text, colour, true);
        return;
    }

    const auto answer = m_prompts->ask ({ PromptService::Icon::warning, "Label with Wildcard Exists",
                                          "The label matches an existing label via a wildcard, do you want to replace the "
                                          "existing entry for '" + name + "' or add a new entry? ",
                                          { "Replace", "Add", "Cancel" } });
    // For a wildcard match, Replace (0) overwrites the entry and Add (1) adds a new one; Cancel or
    // a dismissed prompt changes nothing.
    if (answer == 0 || answer == 1)
        m_labelSet->SetLabel (text, colour, answer == 0);
}
