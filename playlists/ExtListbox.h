#pragma once

#include "playlists/ExtListboxContentData.h"

/** A list box whose rows are the children of its content's value tree; it is its own list model and forwards to
    the content, which must outlive it. Ctrl+Z / Ctrl+Shift+Z undo and redo on the content's history. */
class ExtListbox : public juce::ListBox, public juce::ListBoxModel
{
public:
    explicit ExtListbox (ExtListboxContentData& content);
    ~ExtListbox() override;

    /** Opens the context menu for the current selection, if the content offers anything but separators. */
    void showPopupMenu();

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    void selectedRowsChanged (int lastRow) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;

    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    ExtListboxContentData& m_content;

private:
    void refreshAfterRowsChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtListbox)
};
