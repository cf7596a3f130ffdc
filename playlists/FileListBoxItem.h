#pragma once

#include "playlists/FileListBox_Searchable.h"

/** A row of the file list: icon, name and, on wide rows, size and date. */
class FileListBoxItem : public juce::Component, public juce::TimeSliceClient, public juce::AsyncUpdater
{
public:
    explicit FileListBoxItem (FileListBox_Searchable& owner);

    virtual void update (const juce::File& folder, const DirectoryList_Searchable::FileInfo* info, int newIndex, bool nowSelected);

    /** Takes the row's icon from the shared image cache; without `onlyFromCache` it would also make the
        platform's icon, which Linux does not have. */
    void updateIcon (bool onlyFromCache);
    int useTimeSlice() override;

    enum class IconKind { song, audio, other };
    /** Which icon a file gets, by its extension in lower case. */
    static IconKind iconKindFor (const juce::File& file);
    /** The image-cache key of a file's icon. */
    static juce::int64 iconCacheKey (const juce::File& file);

    /** The size and date texts a row shows. */
    static juce::String sizeText (juce::int64 bytes);
    static juce::String dateText (juce::int64 millisecondsSince1970);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void handleAsyncUpdate() override { repaint(); }

    FileListBox_Searchable& owner;
    juce::File file;
    juce::String fileSize;
    juce::String modTime;
    juce::Image icon;
    int index = 0;
    bool highlighted = false;
    bool isDirectory = false;
};
