/*
 * Fills its bounds with one ExtListbox that uses 40-pixel rows and multiple selection, and acts as
 * the container its row drags run in.
 */
#include "playlists/ExtListboxDraggable.h"

ExtListboxDraggable::ExtListboxDraggable (ExtListboxContentData& content)
    : m_listBox (content)
{
    addAndMakeVisible (m_listBox);
    m_listBox.setRowHeight (40);
    m_listBox.setMultipleSelectionEnabled (true);
    m_listBox.updateContent();
}

void ExtListboxDraggable::resized()
{
    m_listBox.setBounds (getLocalBounds());
}
