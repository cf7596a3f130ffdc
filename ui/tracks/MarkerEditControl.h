#pragma once

#include "ui/tracks/LabelTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ColorEditorComponent;
class GenericMarker;
class MarkerLabelSet;
class MarkerTrack;
class PromptService;

/** Edits the text and colour of one or more markers of a lane, writing every change at once through
    the lane's undo manager: a text editor, a colour field with the scheme's swatches, buttons to add
    the text and colour to the scheme, to open the scheme designer, to step to the previous or next
    marker and to delete, and optionally "Ok" and "Cancel". A text edit and a colour edit are separate
    undo steps. Message thread only.
*/
class MarkerEditControl : public juce::Component,
                          private juce::Value::Listener
{
public:
    /** editor null: a plain LabelTextEditor with editorOption lines is made. */
    MarkerEditControl (MarkerTrack& lane, int editorOption, bool showPrevNext, bool showOkCancel, bool showChangeAll,
                       std::shared_ptr<MarkerLabelSet> labelSet, std::unique_ptr<LabelTextEditor> editor);
    ~MarkerEditControl() override;

    /** Points the control at markers (the last one gives the text and colour shown). */
    virtual void editMarkers (const std::vector<GenericMarker*>& markers, int flags);
    virtual std::pair<int, int> getPreferredSize() const;

    /** Places the children for the current size; run when the control is given its window. */
    void layout();

    /** Applies a label's colour: an empty value when it is the colour the edit began with. */
    void SetColourFromLabel (int argb);

    /** Ends the edit: the text editor is told, then onDone. Every ending runs this once. */
    void finish (bool cancelled);

    /** Steps to the previous or next marker of the lane. */
    void editPrevious();
    void editNext();
    /** Moves on to the next marker and deletes the ones selected before, as one step. */
    void deleteSelected();
    /** Adds the text and colour to the lane's scheme, asking first when an entry matches. */
    void addToLabelSet();

    /** A marker of the lane is going: the control forgets it. */
    void markerRemoved (GenericMarker* marker);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Where the "+" questions go; by default the application's. */
    void setPromptService (PromptService* prompts) noexcept { m_prompts = prompts; }

    std::function<void (bool cancelled)> onDone;
    std::function<void (const std::vector<GenericMarker*>&)> onEditMarkers;

    LabelTextEditor& getEditor() noexcept { return *m_editor; }
    ColorEditorComponent& getColourEditor() noexcept { return *m_colourEditor; }
    juce::Value& getTextValue() noexcept { return m_textValue; }
    juce::Value& getColourValue() noexcept { return m_colourValue; }
    const std::vector<GenericMarker*>& getMarkers() const noexcept { return m_markers; }
    int getMarkerIndex() const noexcept { return m_markerIndex; }
    bool isDone() const noexcept { return m_done; }
    juce::Colour getInitialColour() const noexcept { return m_initialColour; }
    /** Set by a text editor that writes the markers itself: value changes are ignored from then on. */
    void setValuesHandledByEditor() noexcept { m_valuesHandledByEditor = true; }
    /** True from editMarkers until the notifications it caused have gone by. */
    bool isIgnoringValueChanges() const noexcept { return m_ignoreValueChanges; }

    juce::Label m_colourCaption { "colourCaption", "Color:" };
    juce::TextButton m_addButton { "+" }, m_schemeButton { "..." }, m_prevButton { "<" }, m_nextButton { ">" };
    juce::TextButton m_deleteButton { "Delete" }, m_okButton { "Ok" }, m_cancelButton { "Cancel" };
    juce::ToggleButton m_changeAllToggle { "Change all with same text" };

private:
    enum class Changed { none, text, colour };

    void valueChanged (juce::Value& value) override;
    void stepTo (int index);
    void updatePrevNextButtons();

    MarkerTrack* m_lane;
    std::vector<GenericMarker*> m_markers;
    std::vector<GenericMarker*> m_sameTextMarkers;
    int m_markerIndex = -1;
    int m_editFlags = 0;
    bool m_done = false;
    juce::Value m_textValue, m_colourValue;
    juce::Colour m_initialColour;
    Changed m_lastChangedValue = Changed::none;
    bool m_ignoreValueChanges = false;
    bool m_valuesHandledByEditor = false;
    std::unique_ptr<juce::Timer> m_renambleValueChangesTimer;
    std::unique_ptr<LabelTextEditor> m_editor;
    std::unique_ptr<ColorEditorComponent> m_colourEditor;
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    PromptService* m_prompts = nullptr;

    static constexpr int margin = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerEditControl)
};
