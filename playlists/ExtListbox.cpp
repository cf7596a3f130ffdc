/*
 * Serves as both list box and list model for rows held in the content's value tree. The row count
 * comes from the tree's children, and each visible slot gets an ExtListboxItem that the content
 * creates or updates. Clicks, selection, drag descriptions and menu choices are passed on to the
 * content. After undo, redo, or a menu answer that reports a change, the selection is cleared and
 * the rows are rebuilt, because old indices may now point at other rows.
 */
#include "playlists/ExtListbox.h"

#include "playlists/ExtListboxItem.h"

ExtListbox::ExtListbox (ExtListboxContentData& content)
    : m_content (content)
{
    // The list asks this object for its rows. The destructor clears the model so the base class
    // never calls back into an object that is being destroyed.
    setModel (this);
}

ExtListbox::~ExtListbox()
{
    setModel (nullptr);
}

int ExtListbox::getNumRows()
{
    // An invalid tree counts as zero rows instead of being asked for its children.
    return m_content.m_rows.isValid() ? m_content.m_rows.getNumChildren() : 0;
}

juce::Component* ExtListbox::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    // The framework asks for every visible slot; slots past the last row stay empty.
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }

    ExtListboxItem* item = nullptr;
    // The content may hand back the same item or replace it. The old item is deleted only when a
    // different one came back, so nothing is freed twice.
    if (auto* existingItem = dynamic_cast<ExtListboxItem*> (existing))
    {
        item = m_content.updateRowComponent (existingItem, row, isSelected);
        if (item != existingItem)
            delete existingItem;
    }
    else
    {
        delete existing;
        item = m_content.createRowComponent (row, *this);
    }

    // Row and selection are written here as well, so a content override that skips them still
    // leaves the item current.
    if (item != nullptr)
    {
        item->m_row = row;
        item->m_selected = isSelected;
        item->repaint();
    }
    return item;
}

juce::var ExtListbox::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    return m_content.getDragSourceDescription (rows);
}

void ExtListbox::selectedRowsChanged (int lastRow)
{
    m_content.selectedRowsChanged (lastRow);
}

void ExtListbox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    m_content.rowClicked (row, event);
}

void ExtListbox::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    m_content.rowDoubleClicked (row, event);
}

void ExtListbox::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showPopupMenu();
}

bool ExtListbox::keyPressed (const juce::KeyPress& key)
{
    // Command+Z undoes and Command+Shift+Z redoes. Both consume the key.
    if (key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0))
    {
        m_content.m_undoManager.undo();
        refreshAfterRowsChanged();
        return true;
    }
    if (key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0))
    {
        m_content.m_undoManager.redo();
        refreshAfterRowsChanged();
        return true;
    }
    return juce::ListBox::keyPressed (key);
}

void ExtListbox::refreshAfterRowsChanged()
{
    deselectAllRows();
    updateContent();
    repaint();
}

void ExtListbox::showPopupMenu()
{
    const auto selection = getSelectedRows();
    juce::PopupMenu menu;
    m_content.addPopupMenuItems (menu, selection);

    // A menu with nothing but separators, or nothing at all, is not shown.
    bool hasItem = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        hasItem = hasItem || ! it.getItem().isSeparator;
    if (! hasItem)
        return;

    // The list may be gone by the time the menu answers.
    juce::Component::SafePointer<ExtListbox> safeThis (this);
    // The selection is captured by value, so the answer acts on the rows that were selected when
    // the menu opened.
    menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis, selection] (int itemId)
    {
        if (safeThis == nullptr)
            return;
        if (safeThis->m_content.handlePopupMenuResult (itemId, selection))
        {
            safeThis->deselectAllRows();
            safeThis->updateContent();
        }
    });
}
