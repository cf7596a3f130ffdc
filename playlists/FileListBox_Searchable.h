#pragma once

#include "playlists/DirectoryList_Searchable.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FileListBox_Searchable;

/** The saved state of one list, so that one list box can serve several folder tabs. */
struct FileListState
{
    std::shared_ptr<DirectoryList_Searchable> directoryList;
    int lastRowSelected = 0;
    std::vector<juce::Point<int>> scrollPositions;
    int rowHeight = 22;
    juce::Point<int> viewPosition;
    juce::File lastDirectory;
    juce::File fileWaitingToBeSelected;
    juce::String searchText;
};

/** The list box of a folder view: one row per listed file; keeps the scroll position going down and back
    up, selects a waiting file or the first row after every change, and reports to file-browser listeners. */
class FileListBox_Searchable : public juce::ListBox, public juce::ListBoxModel, public juce::ChangeListener
{
public:
    enum NotificationReason
    {
        clearSearch = 1
    };

    explicit FileListBox_Searchable (std::shared_ptr<DirectoryList_Searchable> list);
    ~FileListBox_Searchable() override;

    virtual int getNumSelectedFiles() const;
    virtual juce::File getSelectedFile (int index) const;
    virtual void deselectAllFiles();
    virtual void scrollToTop();
    virtual void setSelectedFile (const juce::File& file);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRow) override;
    void deleteKeyPressed (int) override {}
    void returnKeyPressed (int row) override;
    void backgroundClicked (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void setDirectoryList (std::shared_ptr<DirectoryList_Searchable> list);
    void saveState (FileListState& state) const;

    void sendMouseClickMessage (const juce::File& file, const juce::MouseEvent& event);
    void sendDoubleClickMessage (const juce::File& file);
    void sendSelectionChangeMessage();

    juce::File fileForRow (int row) const;

    std::function<juce::Component* (FileListBox_Searchable&, const juce::File&, const DirectoryList_Searchable::FileInfo*, int, bool, juce::Component*)> itemFactory;
    std::shared_ptr<DirectoryList_Searchable> directoryList;
    juce::ListenerList<juce::FileBrowserListener> listeners;
    juce::File lastDirectory;
    juce::File fileWaitingToBeSelected;
    juce::String searchText;
    std::function<void (NotificationReason)> onNotification;
    int lastRowSelected = 0;
    std::vector<juce::Point<int>> scrollPositions;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (FileListBox_Searchable)
    JUCE_DECLARE_NON_COPYABLE (FileListBox_Searchable)
};

