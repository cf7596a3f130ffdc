#pragma once

#include "playlists/ExtListbox.h"

/** Hosts an ExtListbox as its only child and is the drag-and-drop container its rows are reordered in. */
class ExtListboxDraggable : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit ExtListboxDraggable (ExtListboxContentData& content);

    void resized() override;

    ExtListbox& getListBox() noexcept { return m_listBox; }

private:
    ExtListbox m_listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtListboxDraggable)
};
