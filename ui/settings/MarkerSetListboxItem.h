#pragma once

#include "models/MarkerLabelSet.h"
#include "playlists/ExtListboxItem.h"
#include "ui/settings/ColorEditorComponentInListBox.h"
#include "ui/settings/LabelInListBox.h"

#include <memory>

class MarkerSetListboxData;

/** One row of the scheme editor's list: the label pattern on the left, its colour on the right, both
    writing the row's "Label" entry directly (not undoable). */
class MarkerSetListboxItem : public ExtListboxItem
{
public:
    MarkerSetListboxItem (ExtListbox& owner, MarkerSetListboxData& content, int row);
    ~MarkerSetListboxItem() override;

    /** Shows and edits the entry of that row; a row past the last entry shows nothing and writes nothing. */
    void bindToRow (int row);

    void resized() override;

    LabelInListBox& getLabel() noexcept { return m_label; }
    ColorEditorComponentInListBox& getColourCell() noexcept { return *m_colourCell; }

private:
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    LabelInListBox m_label;
    std::unique_ptr<ColorEditorComponentInListBox> m_colourCell;
    juce::ValueTree m_boundEntry;
    bool m_bound = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerSetListboxItem)
};
