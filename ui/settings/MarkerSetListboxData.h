#pragma once

#include "models/MarkerLabelSet.h"
#include "playlists/ExtListboxContentData.h"

#include <memory>
#include <vector>

class MarkerLabelSetEditor;

/** The rows of the scheme editor: one per "Label" entry of the scheme's own tree, so every edit shows
    at once wherever the scheme is used. Rows are added and deleted through the list's menu and moved
    by dragging; deletions and moves are undoable in the list. Also holds the copy of the scheme that
    Cancel restores, and the editor's colour operations. Message thread only. */
class MarkerSetListboxData : public ExtListboxContentData
{
public:
    /** The editor may be null (no list to select new rows in). */
    MarkerSetListboxData (MarkerLabelSetEditor* editor, std::shared_ptr<MarkerLabelSet> labelSet);

    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    /** Deleting every row keeps the first. */
    void deleteSelectedRows (const juce::SparseSet<int>& selectedRows) override;
    ExtListboxItem* createRowComponent (int row, ExtListbox& owner) override;
    ExtListboxItem* updateRowComponent (ExtListboxItem* existing, int row, bool selected) override;
    void addPopupMenuItems (juce::PopupMenu& menu, const juce::SparseSet<int>& selectedRows) override;
    bool handlePopupMenuResult (int itemId, const juce::SparseSet<int>& selectedRows) override;
    void paintRow (int, juce::Graphics&, juce::Rectangle<int>, ExtListboxItem*) override {}

    /** Adds a white "<color N>" label (N one above the highest number used) at the row, or at the end
        for -1, and selects it so that the list scrolls to it. */
    void addNewLabel (int row);

    /** Mode 0 or 1: colours spread around the hue circle by the golden ratio; mode 2: the song's cover
        colours, pale ones strengthened. */
    void generateColors (int mode);
    void multiplySaturation (float factor);
    /** Above 0: overlays white at that opacity; otherwise black at the negated opacity. */
    void subdueColors (float amount);

    //==============================================================================
    /** The last selected row's end minus the first's start (rows 2 and 5 give 4). */
    static int selectionSpan (const juce::SparseSet<int>& selectedRows);
    static juce::String nextLabelName (const std::vector<juce::String>& names);
    /** The "Delete item(s)" text and whether it is offered. */
    static juce::String deleteItemText (int span) { return span >= 2 ? "Delete items" : "Delete item"; }
    bool canDelete (int span) const { return span > 0 && m_rows.getNumChildren() >= 2; }

    /** count colours of saturation 0.5 and brightness 0.95, hues 0.618034 apart after the start. */
    static std::vector<juce::Colour> goldenRatioColours (int count, double start);
    static juce::Colour strengthenPaleColour (juce::Colour c);
    static juce::Colour subdued (juce::Colour c, float amount);

    juce::ValueTree m_savedCopy;
    MarkerLabelSetEditor* m_editor;
    std::shared_ptr<MarkerLabelSet> m_labelSet;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerSetListboxData)
};
