/*
 * Draws and drives one row of the searchable file list. The list calls update with the row's
 * folder, stat-derived info, index and selection. Update repaints only when the highlight, index,
 * path, size text or date text changes, and then asks updateIcon for a cached image. Mouse presses
 * go back to the owning list, which changes the selection and passes clicks and double-clicks on
 * to file-browser listeners. Painting picks a name-only layout or a name, size and date layout by
 * row width.
 */
#include "playlists/FileListBoxItem.h"

FileListBoxItem::FileListBoxItem (FileListBox_Searchable& ownerList)
    : owner (ownerList)
{
}

juce::String FileListBoxItem::sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}

juce::String FileListBoxItem::dateText (juce::int64 millisecondsSince1970)
{
    // The pattern gives a two-digit day, short month name, two-digit year after an apostrophe, and
    // 24-hour time.
    return juce::Time (millisecondsSince1970).formatted ("%d %b '%y %H:%M");
}

void FileListBoxItem::update (const juce::File& folder, const DirectoryList_Searchable::FileInfo* info, int newIndex, bool nowSelected)
{
    // Index and selection are checked apart from the file, so a row reused for another position,
    // or one that is reselected, still repaints when it shows the same file.
    if (nowSelected != highlighted || newIndex != index)
    {
        index = newIndex;
        highlighted = nowSelected;
        repaint();
    }

    juce::File newFile;
    juce::String newSize, newTime;
    if (info != nullptr)
    {
        // The list box fills both filename and path with full paths, so getChildFile gets an
        // absolute path here and the folder argument does not change it.
        newFile = folder.getChildFile (info->filename.isNotEmpty() ? info->filename : info->path);
        newSize = sizeText (info->fileSize);
        newTime = dateText (info->modificationTime);
    }

    // Paths compare ignoring case. Any change to path, size or date clears the icon, so an old
    // file's image is never drawn for a new file.
    if (! newFile.getFullPathName().equalsIgnoreCase (file.getFullPathName()) || newSize != fileSize || newTime != modTime)
    {
        file = newFile;
        fileSize = newSize;
        modTime = newTime;
        icon = juce::Image();
        // A null info gives an empty file that is not a directory, so the row draws a document
        // image and no name.
        isDirectory = info != nullptr && info->isDirectory;
        repaint();
    }

    // Directories never look up an icon; they always draw the look-and-feel folder image.
    if (file != juce::File() && ! icon.isValid() && ! isDirectory)
        updateIcon (true);
}

FileListBoxItem::IconKind FileListBoxItem::iconKindFor (const juce::File& f)
{
    const auto extension = f.getFileExtension().toLowerCase();
    // The extension is lowered first, so "Track.WAV" gives ".wav" and counts as audio.
    if (extension == ".song" || extension == ".qvsong")
        return IconKind::song;
    for (auto* audio : { ".wav", ".mp3", ".flac", ".m4a", ".ogg", ".aif", ".aiff" })
        if (extension == audio)
            return IconKind::audio;
    return IconKind::other;
}

juce::int64 FileListBoxItem::iconCacheKey (const juce::File& f)
{
    // The key is the hash of the full path plus a fixed suffix, widened to 64 bits, so it matches
    // any icon stored under the same formula.
    return (juce::int64) (f.getFullPathName() + "_iconCacheSalt").hashCode();
}

void FileListBoxItem::updateIcon (bool)
{
    // Returns early once an icon is set or when there is no file, so repeated time slices do no
    // work.
    if (icon.isValid() || file == juce::File())
        return;
    const auto image = juce::ImageCache::getFromHashCode (iconCacheKey (file));
    if (image.isValid())
    {
        icon = image;
        // The repaint goes through the async updater so it runs on the message thread even when
        // this is reached from a time-slice thread.
        triggerAsyncUpdate();
    }
}

int FileListBoxItem::useTimeSlice()
{
    updateIcon (false);
    // A negative return tells the time-slice thread not to call this client again.
    return -1;
}

void FileListBoxItem::mouseDown (const juce::MouseEvent& e)
{
    // A right-click inside an existing multi-selection keeps it, and only selects the row when it
    // was unselected. Other clicks extend or replace the selection by the modifier keys.
    if (e.mods.isPopupMenu())
    {
        if (! owner.isRowSelected (index))
            owner.selectRow (index);
    }
    else
        owner.selectRowsBasedOnModifierKeys (index, e.mods, true);

    // The click is reported after the selection changes, so listeners see the new selection.
    owner.sendMouseClickMessage (file, e);
}

void FileListBoxItem::mouseDoubleClick (const juce::MouseEvent&)
{
    owner.sendDoubleClickMessage (file);
}

void FileListBoxItem::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (highlighted)
        g.fillAll (owner.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));

    const juce::Rectangle<float> iconArea (2.0f, 2.0f, 28.0f, (float) (h - 4));
    // Song and audio files get the look-and-feel's kinds of icon; only other files show a cached one.
    if (icon.isValid() && iconKindFor (file) == IconKind::other)
        g.drawImageWithin (icon, 2, 2, 28, h - 4, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    else if (auto* drawable = isDirectory ? getLookAndFeel().getDefaultFolderImage() : getLookAndFeel().getDefaultDocumentFileImage())
        drawable->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    g.setColour (owner.findColour (highlighted ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                               : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont ((float) h * 0.7f);
    // Rows narrower than 451 pixels, and folders, draw only the name. jmax(w, 37) keeps the name
    // box at least 5 pixels wide.
    if (w < 451 || isDirectory)
    {
        g.drawFittedText (file.getFileName(), 32, 0, juce::jmax (w, 37) - 32, h, juce::Justification::centredLeft, 1);
        return;
    }
    // Wide rows split at 70% and 80%. For w = 600, sizeX = 420 and dateX = 480, so the size box
    // spans 420 to 472 and the date box spans 480 to 592, both right-aligned.
    const int sizeX = juce::roundToInt (w * 0.7);
    const int dateX = juce::roundToInt (w * 0.8);
    g.drawFittedText (file.getFileName(), 32, 0, sizeX - 32, h, juce::Justification::centredLeft, 1);
    g.setFont ((float) h * 0.6f);
    g.drawFittedText (fileSize, sizeX, 0, dateX - sizeX - 8, h, juce::Justification::centredRight, 1);
    g.drawFittedText (modTime, dateX, 0, w - dateX - 8, h, juce::Justification::centredRight, 1);
}
