#pragma once

#include "jobs/ProgressMonitorSite.h"
#include "playlists/FileListBox_Searchable.h"

#include <memory>
#include <regex>
#include <string>

/** A folder view: a path box with an up button, the searchable file list of one folder below it, an
    optional preview and an optional filename box. While the folder's search cache is built on the job
    pool the view is covered by a dark overlay with a busy gauge and an abort button. A song bundle is
    opened, not entered, on double-click. Message thread only. */
class FileBrowserComponent_Searchable : public juce::Component,
                                        public juce::FileBrowserListener,
                                        public ProgressMonitorSite
{
public:
    /** The framework's file-browser flags, plus this one. */
    enum ExtraFlags
    {
        hideFilenameBox = 512
    };

    /** Keeps the list from being clicked while a scan runs. */
    class BlankingWindow : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x66000000)); }
    };

    /** initialPath: a folder to show, or a file whose folder is shown with the file chosen; anything
        else shows the working directory. pool: where scans run (null: the application's). */
    FileBrowserComponent_Searchable (int flags, const std::string& initialPath, const std::regex& filter,
                                     juce::FilePreviewComponent* previewComp, ProgressMonitoredThreadPool* pool = nullptr);
    ~FileBrowserComponent_Searchable() override;

    void addListener (juce::FileBrowserListener* listener) { listeners.add (listener); }
    void removeListener (juce::FileBrowserListener* listener) { listeners.remove (listener); }

    void setRoot (const juce::File& newRoot);
    void goUp();

    virtual void refresh();
    virtual juce::String getActionVerb() const;
    virtual void getRoots (juce::StringArray& names, juce::StringArray& paths);

    juce::File getCurrentFile() const;

    void restoreState (const FileListState& state);
    void setDirectoryList (std::shared_ptr<DirectoryList_Searchable> list, juce::Point<int> viewPosition);

    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override;
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    void resized() override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

    void taskAdded (std::shared_ptr<ProgressMonitorTask> task) override;
    void taskFinished (std::shared_ptr<ProgressMonitorTask> task) override;
    void showGauge (std::shared_ptr<GuiAttachment> gauge) override;
    void hideGauge (std::shared_ptr<GuiAttachment> gauge) override;

    /** The gauge's bounds in a view of this size. */
    static juce::Rectangle<int> gaugeBounds (int width, int height);

    /** The song document a bundle folder opens as, or none when the folder is no bundle or lacks it. */
    static juce::File bundleSongFile (const juce::File& folder);

    FileListBox_Searchable& getFileList() noexcept { return *fileListComponent; }
    juce::ComboBox& getPathBox() noexcept { return currentPathBox; }
    juce::Button& getGoUpButton() noexcept { return *goUpButton; }
    juce::TextEditor& getFilenameBox() noexcept { return filenameBox; }
    const std::shared_ptr<DirectoryList_Searchable>& getDirectoryList() const noexcept { return directoryList; }
    const juce::File& getRoot() const noexcept { return currentRoot; }

    //==============================================================================
    BlankingWindow blankingWindow;
    juce::ListenerList<juce::FileBrowserListener> listeners;
    std::shared_ptr<DirectoryList_Searchable> directoryList;
    int flags;
    juce::File currentRoot;
    juce::Array<juce::File> chosenFiles;
    std::unique_ptr<FileListBox_Searchable> fileListComponent;
    juce::FilePreviewComponent* previewComp;
    juce::ComboBox currentPathBox { "path" };
    std::unique_ptr<juce::Button> goUpButton;
    juce::TextEditor filenameBox;
    juce::Label fileLabel { "f", "file:" };

private:
    void updateSelectedPath();
    void sendListenerChangeMessage();
    void changeFilename();
    void updateGoUpButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserComponent_Searchable)
};
