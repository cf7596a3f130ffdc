/*
 * Presents a shared DirectoryList_Searchable as a list box that is its own model. On each change
 * broadcast it refreshes the rows. When the folder changed, it clears the selection and treats
 * scroll positions as a stack, so going down and then back up returns to the old view. Rows come
 * from an optional factory or are FileListBoxItems, with type, size and time read by stat. Clicks,
 * double-clicks, return and selection changes reach FileBrowserListeners through the send methods,
 * and saveState copies what is needed to put the list back later.
 */
#include "playlists/FileListBox_Searchable.h"

#include "playlists/FileListBoxItem.h"

#include <iostream>
#include <sys/stat.h>

FileListBox_Searchable::FileListBox_Searchable (std::shared_ptr<DirectoryList_Searchable> list)
    : juce::ListBox ({}, nullptr), directoryList (std::move (list))
{
    // The box registers as its own model and change listener here; the destructor undoes both in
    // reverse order.
    setModel (this);
    directoryList->addChangeListener (this);
    // Seeds lastDirectory so the first change broadcast compares against the folder the list held
    // at construction.
    lastDirectory = directoryList->currentDirectory;
}

FileListBox_Searchable::~FileListBox_Searchable()
{
    directoryList->removeChangeListener (this);
    setModel (nullptr);
}

juce::File FileListBox_Searchable::fileForRow (int row) const
{
    // Rows out of range, including -1 from getSelectedRow when nothing is selected, give an empty
    // file.
    return juce::isPositiveAndBelow (row, (int) directoryList->files.size()) ? directoryList->files[(size_t) row] : juce::File();
}

int FileListBox_Searchable::getNumSelectedFiles() const { return getNumSelectedRows(); }

juce::File FileListBox_Searchable::getSelectedFile (int index) const
{
    return fileForRow (getSelectedRow (index));
}

void FileListBox_Searchable::deselectAllFiles() { deselectAllRows(); }

void FileListBox_Searchable::scrollToTop()
{
    getVerticalScrollBar().setCurrentRangeStart (0);
}

void FileListBox_Searchable::setSelectedFile (const juce::File& file)
{
    const auto& files = directoryList->files;
    // Paths compare ignoring case. If the file is not listed yet, the selection is cleared and the
    // file waits until a later change callback lists it.
    for (int i = (int) files.size(); --i >= 0;)
    {
        if (files[(size_t) i].getFullPathName().equalsIgnoreCase (file.getFullPathName()))
        {
            fileWaitingToBeSelected = juce::File();
            selectRow (i);
            return;
        }
    }
    deselectAllRows();
    fileWaitingToBeSelected = file;
}

void FileListBox_Searchable::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto& list = *directoryList;
    // A recache while search text is set asks the owner, through onNotification, to clear the
    // search.
    if (list.needsRecache && searchText.isNotEmpty() && onNotification != nullptr)
        onNotification (clearSearch);

    const auto current = list.currentDirectory;
    // Direction comes from the old lastDirectory, before it is replaced. Going from /a to /a/b is
    // down, from /a/b to /a is up, and from /a to /c is neither.
    const bool wentDown = current.getParentDirectory().getFullPathName().equalsIgnoreCase (lastDirectory.getFullPathName());
    const bool wentUp = lastDirectory.getParentDirectory().getFullPathName().equalsIgnoreCase (current.getFullPathName());
    // The position is captured before updateContent, which may move the viewport.
    const auto position = getViewport()->getViewPosition();

    updateContent();

    std::optional<juce::Point<int>> restore;
    if (current != lastDirectory)
    {
        fileWaitingToBeSelected = juce::File();
        lastDirectory = current;
        deselectAllRows();
        if (wentDown)
        {
            // Going down pushes the old position and starts at the top. Going up pops the position
            // saved on the way in. Any other jump drops the stack, since its saved positions no
            // longer match the path.
            scrollPositions.push_back (position);
            scrollToTop();
        }
        else if (wentUp)
        {
            if (! scrollPositions.empty())
            {
                restore = scrollPositions.back();
                scrollPositions.pop_back();
            }
        }
        else
            scrollPositions.clear();
    }

    // After every change a waiting file is selected if one is set, otherwise the first row. The
    // waiting file is cleared above when the folder changed.
    if (fileWaitingToBeSelected != juce::File())
        setSelectedFile (fileWaitingToBeSelected);
    else if (! list.files.empty())
        setSelectedFile (list.files.front());

    // The saved position is applied after selection, because selectRow may scroll the chosen row
    // into view.
    if (restore)
        getViewport()->setViewPosition (*restore);
}

int FileListBox_Searchable::getNumRows()
{
    return (int) directoryList->files.size();
}

juce::Component* FileListBox_Searchable::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    DirectoryList_Searchable::FileInfo info;
    const DirectoryList_Searchable::FileInfo* infoPointer = nullptr;
    if (juce::isPositiveAndBelow (row, getNumRows()))
    {
        try
        {
            const auto file = directoryList->files[(size_t) row];
            // Both fields hold the full path, which the item resolves against the current
            // directory.
            info.filename = info.path = file.getFullPathName();
            struct stat status {};
            // When stat fails the defaults stay, but info is still passed so the row shows the
            // name.
            if (stat (file.getFullPathName().toRawUTF8(), &status) == 0)
            {
                info.isDirectory = S_ISDIR (status.st_mode);
                info.fileSize = info.isDirectory ? 0 : (juce::int64) status.st_size;
                // Converts mtime to milliseconds: 1 s and 250,000,000 ns give 1250.
                info.modificationTime = (juce::int64) status.st_mtim.tv_sec * 1000 + status.st_mtim.tv_nsec / 1000000;
            }
            infoPointer = &info;
        }
        catch (...)
        {
            std::cout << "Failed to get file information" << std::endl;
        }
    }

    // A factory that returns null falls through to the default row.
    if (itemFactory != nullptr)
        if (auto* made = itemFactory (*this, directoryList->currentDirectory, infoPointer, row, isSelected, existing))
            return made;

    // A given component that is not a FileListBoxItem is deleted and replaced; the list box takes
    // the one returned.
    auto* item = dynamic_cast<FileListBoxItem*> (existing);
    if (item == nullptr)
    {
        delete existing;
        item = new FileListBoxItem (*this);
    }
    item->update (directoryList->currentDirectory, infoPointer, row, isSelected);
    return item;
}

void FileListBox_Searchable::selectedRowsChanged (int lastRow)
{
    // Kept for saveState.
    lastRowSelected = lastRow;
    sendSelectionChangeMessage();
}

void FileListBox_Searchable::returnKeyPressed (int row)
{
    sendDoubleClickMessage (fileForRow (row));
}

void FileListBox_Searchable::backgroundClicked (const juce::MouseEvent& event)
{
    // The checker stops the loop if a listener deletes this box.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileClicked (juce::File(), event); });
}

bool FileListBox_Searchable::keyPressed (const juce::KeyPress& key)
{
    // Navigation keys go to the list box first. Otherwise the typed character selects the first
    // file whose name starts with it, ignoring case: typing "S" over "beat.wav", "song.qvsong"
    // selects row 1. The method always returns true, so keys never reach parents.
    if (juce::ListBox::keyPressed (key))
        return true;

    const auto typed = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    const auto& files = directoryList->files;
    for (size_t i = 0; i < files.size(); ++i)
    {
        // typed != 0 skips keys that carry no text character.
        if (juce::CharacterFunctions::toLowerCase (files[i].getFileName()[0]) == typed && typed != 0)
        {
            selectRow ((int) i);
            break;
        }
    }
    return true;
}

void FileListBox_Searchable::setDirectoryList (std::shared_ptr<DirectoryList_Searchable> list)
{
    // Listening moves from the old list to the new one. lastDirectory takes the new list's folder,
    // so its next broadcast is compared against that folder; the scroll stack is kept.
    directoryList->removeChangeListener (this);
    directoryList = std::move (list);
    directoryList->addChangeListener (this);
    lastDirectory = directoryList->currentDirectory;
    deselectAllRows();
    updateContent();
}

void FileListBox_Searchable::saveState (FileListState& state) const
{
    // The list object is shared, not copied, so a restored state shows the same list.
    state.directoryList = directoryList;
    state.viewPosition = getViewport()->getViewPosition();
    state.lastRowSelected = lastRowSelected;
    state.scrollPositions = scrollPositions;
    state.rowHeight = getRowHeight();
    state.lastDirectory = lastDirectory;
    state.fileWaitingToBeSelected = fileWaitingToBeSelected;
    state.searchText = searchText;
}

void FileListBox_Searchable::sendMouseClickMessage (const juce::File& file, const juce::MouseEvent& event)
{
    // Clicks are dropped while the current directory is not an existing directory.
    if (! directoryList->currentDirectory.isDirectory())
        return;
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileClicked (file, event); });
}

void FileListBox_Searchable::sendDoubleClickMessage (const juce::File& file)
{
    if (! directoryList->currentDirectory.isDirectory())
        return;
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });
}

void FileListBox_Searchable::sendSelectionChangeMessage()
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}
