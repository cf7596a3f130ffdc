#pragma once

#include "ui/tracks/LabelTextEditorInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MarkerLabelSet;

/** The box in which a marker's text is typed, captioned "Text:", with a drop-down of the lane's
    label-colour scheme when it has one: choosing a label sets the text and the edit control's colour.
    It never writes to markers itself; the edit control binds its text value. Message thread only. */
class LabelTextEditor : public juce::Component,
                        public LabelTextEditorInterface
{
public:
    LabelTextEditor (std::shared_ptr<MarkerLabelSet> labelSet, int numLines);
    ~LabelTextEditor() override;

    juce::Value& GetTextValue() override;
    void SelectAllText (bool grabFocus) override;
    std::pair<int, int> GetPreferredSize() const override;
    int GetEditorHeight() const override;
    int GetLabelWidth() const override;
    void SetNumLines (int numLines) override;
    void BeginEdit (MarkerEditControl& control, const std::vector<GenericMarker*>& markers, int flags) override;
    bool FinishEdit (bool cancelled) override;

    void resized() override;

    /** The scheme's labels as menu items, each with its 1-based position in the scheme as id. */
    juce::PopupMenu buildLabelMenu() const;
    /** Applies a chosen label; 0 or an id beyond the scheme does nothing. */
    virtual void labelMenuResult (int id);

    void setOwner (MarkerEditControl* owner) noexcept { m_owner = owner; }
    MarkerEditControl* getOwner() const noexcept { return m_owner; }
    juce::TextEditor& getTextEditor() noexcept { return *m_textEditor; }
    juce::Label& getCaption() noexcept { return *m_caption; }
    juce::Button* getDropDownButton() const noexcept { return m_dropDownButton.get(); }
    int getNumLines() const noexcept { return m_numLines; }

private:
    void showLabelMenu();

    int m_numLines = 0;
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    MarkerEditControl* m_owner = nullptr;
    std::unique_ptr<juce::Label> m_caption;
    std::unique_ptr<juce::TextEditor> m_textEditor;
    std::unique_ptr<juce::Button> m_dropDownButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelTextEditor)
};
