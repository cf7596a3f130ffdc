#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ExtListbox;
class ExtListboxItem;

/** The row model of an ExtListbox: rows are the children of one value tree, edited through the model's own undo
    history. Subclasses say what a row shows, what its menu offers and how rows are dragged. Message thread only. */
class ExtListboxContentData
{
public:
    ExtListboxContentData();
    virtual ~ExtListboxContentData() = default;

    /** Names the kind of rows being dragged; a drop is accepted only when the list's own answer for no rows matches. */
    virtual juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) = 0;
    /** Removes the rows in one undo transaction, highest index first so the rest stay valid. */
    virtual void deleteSelectedRows (const juce::SparseSet<int>& selectedRows);
    virtual ExtListboxItem* createRowComponent (int row, ExtListbox& owner);
    virtual ExtListboxItem* updateRowComponent (ExtListboxItem* existing, int row, bool selected);
    virtual juce::Colour getDropIndicatorColour();
    virtual void addPopupMenuItems (juce::PopupMenu& menu, const juce::SparseSet<int>& selectedRows);
    /** Answers a menu choice (0 when the menu was dismissed); true means rows changed. */
    virtual bool handlePopupMenuResult (int itemId, const juce::SparseSet<int>& selectedRows);
    virtual void rowDoubleClicked (int row, const juce::MouseEvent& event);
    virtual void rowClicked (int row, const juce::MouseEvent& event);
    virtual void selectedRowsChanged (int lastSelectedRow);
    virtual void paintRow (int row, juce::Graphics& g, juce::Rectangle<int> area, ExtListboxItem* item);

    juce::Identifier m_displayProperty;
    juce::ValueTree m_rows;
    juce::UndoManager m_undoManager;

    JUCE_DECLARE_NON_COPYABLE (ExtListboxContentData)
};
