/*
 * Gives list content its default behaviour. Each row shows one property of its child in a grey
 * box, and row components get the selected fill and a menu button. Menus, clicks and selection
 * changes do nothing until a subclass overrides them.
 */
#include "playlists/ExtListboxContentData.h"

#include "playlists/ExtListbox.h"
#include "playlists/ExtListboxItem.h"

ExtListboxContentData::ExtListboxContentData()
    : m_displayProperty ("uid"), m_rows ("lbitems")
{
}

void ExtListboxContentData::deleteSelectedRows (const juce::SparseSet<int>& selectedRows)
{
    // The named transaction groups every removal into one undo step. The unnamed one afterwards
    // closes it, so later edits are not merged into it.
    m_undoManager.beginNewTransaction ("Delete song(s)");

    // Example: for a selection of {2..3, 5}, row 5 is removed first, then row 3, then row 2.
    for (int r = selectedRows.getNumRanges(); --r >= 0;)
    {
        const auto range = selectedRows.getRange (r);
        for (int index = range.getEnd(); --index >= range.getStart();)
            m_rows.removeChild (index, &m_undoManager);
    }

    m_undoManager.beginNewTransaction();
}

ExtListboxItem* ExtListboxContentData::createRowComponent (int row, ExtListbox& owner)
{
    // New rows draw a tinted fill when selected and carry the "..." menu button.
    return new ExtListboxItem (owner, *this, row, ExtListboxItem::fillSelected | ExtListboxItem::menuButton);
}

ExtListboxItem* ExtListboxContentData::updateRowComponent (ExtListboxItem* existing, int row, bool selected)
{
    existing->m_row = row;
    existing->m_selected = selected;
    return existing;
}

juce::Colour ExtListboxContentData::getDropIndicatorColour()
{
    return juce::Colours::limegreen;
}

void ExtListboxContentData::addPopupMenuItems (juce::PopupMenu&, const juce::SparseSet<int>&) {}

bool ExtListboxContentData::handlePopupMenuResult (int, const juce::SparseSet<int>&)
{
    return false;
}

void ExtListboxContentData::rowDoubleClicked (int, const juce::MouseEvent&) {}
void ExtListboxContentData::rowClicked (int, const juce::MouseEvent&) {}
void ExtListboxContentData::selectedRowsChanged (int) {}

void ExtListboxContentData::paintRow (int row, juce::Graphics& g, juce::Rectangle<int> area, ExtListboxItem*)
{
    g.setColour (juce::Colours::lightgrey);
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    g.drawRect (area, 1);
    // The text is the child's m_displayProperty, "uid" by default, centred and cut to fit the
    // area.
    g.drawText (m_rows.getChild (row).getProperty (m_displayProperty).toString(), area, juce::Justification::centred, true);
}
