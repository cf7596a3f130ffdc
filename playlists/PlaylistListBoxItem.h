#pragma once

#include "playlists/FileListBox_Searchable.h"
#include "playlists/PlaylistHeader.h"

#include <memory>

/** A row of a playlists folder that shows a playlist file through the playlist panel's header: cover,
    name, song count and running time. Clicks reach the row, not the header. Message thread only. */
class PlaylistListBoxItem : public juce::Component
{
public:
    explicit PlaylistListBoxItem (FileListBox_Searchable& owner);

    /** Asks the playlists model for the entry's playlist on every call (its cache answers repeats). */
    void update (const juce::File& folder, const DirectoryList_Searchable::FileInfo* info, int row, bool selected);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The row's fill (transparent for none) and the colour its texts are judged against. */
    struct Look
    {
        juce::Colour fill, text;
        bool bottomLine = false;
    };
    static Look lookFor (const juce::LookAndFeel& lookAndFeel, bool selected, bool mouseOver);

    /** Draws the row's fill and, on unselected rows, the line under it. */
    static void paintBackground (juce::Graphics& g, const juce::LookAndFeel& lookAndFeel, const Look& look, int width, int height);

    PlaylistHeader header { false };
    FileListBox_Searchable& owner;
    std::shared_ptr<Playlist> playlist;
    juce::File file;
    int rowIndex = 0;
    bool isSelected = false, isMouseOver = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistListBoxItem)
};
