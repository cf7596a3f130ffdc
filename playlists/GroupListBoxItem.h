#pragma once

#include "playlists/FileListBoxItem.h"

/** A folder row of a playlists folder: a large folder icon and the folder's name. Message thread only. */
class GroupListBoxItem : public FileListBoxItem
{
public:
    using FileListBoxItem::FileListBoxItem;

    void update (const juce::File& folder, const DirectoryList_Searchable::FileInfo* info, int row, bool selected) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    /** Where the folder image of these bounds goes in a row of height h: 28 wide at most, centred at x 16. */
    static juce::AffineTransform iconTransform (juce::Rectangle<float> imageBounds, int rowHeight);

    bool isSelected = false, isMouseOver = false;
    int rowIndex = 0;
};
