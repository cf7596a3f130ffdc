/*
 * A file chooser panel built around a searchable directory list. It combines a path combo of home,
 * standard and mounted folders, a go-up button, the file list, an optional preview and a filename
 * box. Every navigation runs through setRoot, which records the path in the combo, points the list
 * at the folder and tells listeners when the root changed. A list selection fills chosenFiles and
 * the filename box and is passed on to FileBrowserListeners. While a directory scan reported by
 * the progress monitor runs, a blanking window and a gauge cover the panel.
 */
#include "playlists/FileBrowserComponent_Searchable.h"

#include "jobs/ProgressGaugeGuiAttachment.h"

#include <iostream>

namespace
{
// isScanTask treats any task whose name contains either string as a scan.
constexpr const char* scanTaskName = "Scanning directory";
constexpr const char* cacheJobName = "dir cache";

// Paths are compared ignoring case, so folders that differ only in letter case count as the same
// root.
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

// An empty path, as a default File gives, is shown as "/".
juce::String shownPath (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    return path.isEmpty() ? juce::String ("/") : path;
}

bool isScanTask (const ProgressMonitorTask& task)
{
    return task.name.find (scanTaskName) != std::string::npos || task.name.find (cacheJobName) != std::string::npos;
}
} // namespace

// Progress is watched on the given pool, or on the application pool when none is passed.
FileBrowserComponent_Searchable::FileBrowserComponent_Searchable (int flagsToUse, const std::string& initialPath,
                                                                  const std::regex& filter, juce::FilePreviewComponent* preview,
                                                                  ProgressMonitoredThreadPool* pool)
    : ProgressMonitorSite (scanTaskName, "Scanning directories", this, pool != nullptr ? pool : applicationPool()),
      flags (flagsToUse),
      previewComp (preview)
{
    const auto initialText = juce::String::fromUTF8 (initialPath.c_str());
    const auto logLine = "FileBrowserComponent_searchable initialDir=" + initialText;
    // The starting path goes to the current logger, or to standard error when no logger is
    // installed.
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (logLine);
    else
        std::cerr << logLine << "\n";

    juce::String pendingName;
    // A relative or empty path is ignored. A folder becomes the root. A file becomes the chosen
    // file, with its folder as the root and its name as the pending filename. Anything else falls
    // back to the working directory.
    const juce::File initial = juce::File::isAbsolutePath (initialText) ? juce::File (initialText) : juce::File();
    if (initial.isDirectory())
        currentRoot = initial;
    else if (initial.existsAsFile())
    {
        chosenFiles.add (initial);
        currentRoot = initial.getParentDirectory();
        pendingName = initial.getFileName();
    }
    else
        currentRoot = juce::File::getCurrentWorkingDirectory();

    // The list gets the filter and the site's pool. Both its root and its directory are set to the
    // start folder, so updateGoUpButton disables going above it.
    directoryList = std::make_shared<DirectoryList_Searchable> (currentRoot, filter, m_pool);
    directoryList->setRootDirectory (currentRoot);
    directoryList->setDirectory (currentRoot);

    fileListComponent = std::make_unique<FileListBox_Searchable> (directoryList);
    fileListComponent->setOutlineThickness (1);
    fileListComponent->setMultipleSelectionEnabled ((flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0);
    addAndMakeVisible (*fileListComponent);
    fileListComponent->listeners.add (this);

    addAndMakeVisible (currentPathBox);
    currentPathBox.setEditableText (true);
    currentPathBox.clear (juce::sendNotificationAsync);
    juce::StringArray rootNames, rootPaths;
    getRoots (rootNames, rootPaths);
    // Empty names mark a group break and become separators. Item ids are the root's index + 1,
    // which lets updateSelectedPath map a choice back to rootPaths.
    for (int i = 0; i < rootNames.size(); ++i)
    {
        if (rootNames[i].isEmpty())
            currentPathBox.addSeparator();
        else
            currentPathBox.addItem (rootNames[i], i + 1);
    }
    currentPathBox.addSeparator();
    currentPathBox.onChange = [this] { updateSelectedPath(); };

    addAndMakeVisible (filenameBox);
    filenameBox.setMultiLine (false);
    filenameBox.setSelectAllWhenFocused (true);
    // The name is set quietly here. It is set again with notification after setRoot, once every
    // part of the panel exists.
    filenameBox.setText (pendingName, false);
    filenameBox.onTextChange = [this] { sendListenerChangeMessage(); };
    filenameBox.onReturnKey = [this] { changeFilename(); };
    // Outside save mode, leaving the filename box syncs it again with the list selection.
    if ((flags & juce::FileBrowserComponent::saveMode) == 0)
        filenameBox.onFocusLost = [this] { selectionChanged(); };
    filenameBox.setReadOnly ((flags & (juce::FileBrowserComponent::canSelectMultipleItems
                                       | juce::FileBrowserComponent::filenameBoxIsReadOnly)) != 0);

    addAndMakeVisible (fileLabel);
    fileLabel.attachToComponent (&filenameBox, true);
    if ((flags & hideFilenameBox) != 0)
    {
        filenameBox.setVisible (false);
        fileLabel.setVisible (false);
    }

    goUpButton.reset (getLookAndFeel().createFileBrowserGoUpButton());
    addAndMakeVisible (*goUpButton);
    goUpButton->onClick = [this] { goUp(); };
    goUpButton->setTooltip ("Go up to parent directory");

    if (previewComp != nullptr)
        addAndMakeVisible (previewComp);

    lookAndFeelChanged();
    // currentRoot already equals the folder, so setRoot fills the combo and list but reports no
    // root change here.
    setRoot (currentRoot);

    if (pendingName.isNotEmpty())
    {
        filenameBox.setText (pendingName, true);
        fileListComponent->setSelectedFile (currentRoot.getChildFile (pendingName));
    }
}

FileBrowserComponent_Searchable::~FileBrowserComponent_Searchable()
{
    // The list box goes first: it listens to the directory list, which saved tab states may keep.
    fileListComponent.reset();
    directoryList.reset();
    hideGauge (nullptr);
}

//==============================================================================
void FileBrowserComponent_Searchable::setRoot (const juce::File& newRoot)
{
    // The comparison is made before currentRoot is overwritten, so listeners hear only of a real
    // change.
    const bool changed = ! samePath (newRoot, currentRoot);
    const auto path = shownPath (newRoot);

    juce::StringArray rootNames, rootPaths;
    getRoots (rootNames, rootPaths);
    bool known = false;
    // A path already among the roots or the combo items is not added again. A new one gets an id
    // just above the item count.
    for (const auto& rootPath : rootPaths)
        known = known || rootPath.equalsIgnoreCase (path);
    for (int i = currentPathBox.getNumItems(); --i >= 0 && ! known;)
        known = currentPathBox.getItemText (i).equalsIgnoreCase (path);
    if (! known)
        currentPathBox.addItem (path, currentPathBox.getNumItems() + 2);

    currentRoot = newRoot;
    directoryList->setDirectory (newRoot);
    // The text is set without notification so the combo's onChange, which leads back into setRoot,
    // does not fire.
    currentPathBox.setText (path, juce::dontSendNotification);
    updateGoUpButton();

    if (changed)
    {
        juce::Component::BailOutChecker checker (this);
        // The checker stops the loop if a listener deletes this component.
        listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.browserRootChanged (currentRoot); });
    }
}

void FileBrowserComponent_Searchable::updateGoUpButton()
{
    // The button never leads above the list's root.
    goUpButton->setEnabled (! samePath (currentRoot, directoryList->rootDirectory));
}

void FileBrowserComponent_Searchable::goUp()
{
    setRoot (currentRoot.getParentDirectory());
}

void FileBrowserComponent_Searchable::refresh()
{
    directoryList->getFilesInCurrentDirectory();
}

juce::String FileBrowserComponent_Searchable::getActionVerb() const
{
    // Outside save mode the verb is "Open"; in save mode it is "Choose" when directories can be
    // selected, otherwise "Save".
    if ((flags & juce::FileBrowserComponent::saveMode) == 0)
        return "Open";
    return (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "Choose" : "Save";
}

void FileBrowserComponent_Searchable::getRoots (juce::StringArray& names, juce::StringArray& paths)
{
    const auto add = [&] (const juce::String& name, juce::File::SpecialLocationType where)
    {
        names.add (name);
        paths.add (juce::File::getSpecialLocation (where).getFullPathName());
    };
    // Names and paths are parallel arrays. An empty pair separates the standard folders from
    // mounted volumes.
    add ("Home folder", juce::File::userHomeDirectory);
    add ("Documents", juce::File::userDocumentsDirectory);
    add ("Music", juce::File::userMusicDirectory);
    add ("Pictures", juce::File::userPicturesDirectory);
    add ("Desktop", juce::File::userDesktopDirectory);
    names.add ({});
    paths.add ({});

    // Mounted volumes; Linux mounts removable media under /media/<user> where a Mac uses /Volumes.
    for (const auto& base : { juce::String ("/Volumes"), "/media/" + juce::SystemStats::getLogonName() })
    {
        const juce::File volumes (base);
        if (! volumes.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (volumes, false, "*", juce::File::findDirectories))
        {
            const auto folder = entry.getFile();
            // Folders whose names start with a dot are skipped.
            if (! folder.getFileName().startsWith ("."))
            {
                names.add (folder.getFileName());
                paths.add (folder.getFullPathName());
            }
        }
    }
}

juce::File FileBrowserComponent_Searchable::getCurrentFile() const
{
    // The list's last selected row is used if it is still selected. Otherwise the first chosen
    // file, or an empty File when there is none.
    const int row = fileListComponent->lastRowSelected;
    if (fileListComponent->isRowSelected (row))
        return fileListComponent->fileForRow (row);
    return chosenFiles.isEmpty() ? juce::File() : chosenFiles.getFirst();
}

//==============================================================================
void FileBrowserComponent_Searchable::restoreState (const FileListState& state)
{
    // The saved list replaces the current one, and the list box takes back its row, scroll and
    // search state before it rebuilds its rows. This way selectRow and the view position apply to
    // the restored rows.
    directoryList = state.directoryList;
    auto& list = *fileListComponent;
    list.setDirectoryList (directoryList);
    list.lastRowSelected = state.lastRowSelected;
    list.scrollPositions = state.scrollPositions;
    list.lastDirectory = state.lastDirectory;
    list.fileWaitingToBeSelected = state.fileWaitingToBeSelected;
    list.searchText = state.searchText;
    // The row height is at least 1, and one vertical scroll step is one row.
    list.setRowHeight (juce::jmax (1, state.rowHeight));
    list.getViewport()->setSingleStepSizes (20, list.getRowHeight());
    list.updateContent();
    list.selectRow (state.lastRowSelected);
    list.getViewport()->setViewPosition (state.viewPosition);
    // setRoot comes last, so the path combo and go-up button match the restored folder.
    setRoot (directoryList->currentDirectory);
}

void FileBrowserComponent_Searchable::setDirectoryList (std::shared_ptr<DirectoryList_Searchable> list, juce::Point<int> viewPosition)
{
    directoryList = std::move (list);
    fileListComponent->setDirectoryList (directoryList);
    setRoot (directoryList->currentDirectory);
    // The first row is selected, then the view moves to the position the caller gave.
    fileListComponent->selectRow (0);
    fileListComponent->getViewport()->setViewPosition (viewPosition);
}

//==============================================================================
void FileBrowserComponent_Searchable::selectionChanged()
{
    juce::StringArray relativePaths;
    auto& list = *fileListComponent;
    // chosenFiles is cleared only once a selected file exists, then refilled. With no selection it
    // is cleared below and the filename box keeps its text.
    for (int i = 0; i < list.getNumSelectedFiles(); ++i)
    {
        if (i == 0)
            chosenFiles.clear();
        const auto file = list.getSelectedFile (i);
        chosenFiles.add (file);
        // Names are relative to the root, so search hits below it keep their subfolder. For
        // example, with root /music, the file /music/live/a.song shows as live/a.song.
        relativePaths.add (file.getRelativePathFrom (currentRoot));
    }

    if (list.getNumSelectedFiles() > 0)
        filenameBox.setText (relativePaths.joinIntoString (", "), false);
    else
        chosenFiles.clear();

    sendListenerChangeMessage();
}

void FileBrowserComponent_Searchable::sendListenerChangeMessage()
{
    // The preview is told first, then each listener, stopping if one deletes this component.
    if (previewComp != nullptr)
        previewComp->selectedFileChanged (getCurrentFile());

    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}

void FileBrowserComponent_Searchable::fileClicked (const juce::File& file, const juce::MouseEvent& e)
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileClicked (file, e); });
}

// A folder named X.qvsong stands for the file X.song inside it. Anything else, or a missing song
// file, gives an empty File.
juce::File FileBrowserComponent_Searchable::bundleSongFile (const juce::File& folder)
{
    if (! folder.isDirectory() || ! folder.getFileExtension().equalsIgnoreCase (".qvsong"))
        return {};
    const auto song = folder.getChildFile (folder.getFileNameWithoutExtension() + ".song");
    return song.existsAsFile() ? song : juce::File();
}

void FileBrowserComponent_Searchable::fileDoubleClicked (const juce::File& file)
{
    juce::Component::BailOutChecker checker (this);

    // A bundle folder opens its song instead of being entered. Any other folder becomes the root,
    // and when directories can be selected the filename box is cleared unless the flags keep it.
    if (file.isDirectory())
    {
        if (const auto song = bundleSongFile (file); song != juce::File())
        {
            listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (song); });
            return;
        }

        setRoot (file);
        // Listeners called from setRoot may delete this component, so the checker guards the
        // filename box.
        if (! checker.shouldBailOut() && (flags & juce::FileBrowserComponent::canSelectDirectories) != 0
            && (flags & juce::FileBrowserComponent::doNotClearFileNameOnRootChange) == 0)
            filenameBox.setText ({}, true);
        return;
    }

    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });
}

void FileBrowserComponent_Searchable::changeFilename()
{
    const auto text = filenameBox.getText();
    // Text containing a slash is a path relative to the root. A folder is navigated into; anything
    // else becomes the chosen file, shown by name in its parent folder. Plain text opens the
    // chosen file as if it were double-clicked, or an empty File when none is chosen.
    if (text.contains ("/"))
    {
        const auto resolved = currentRoot.getChildFile (text);
        if (resolved.isDirectory())
        {
            setRoot (resolved);
            chosenFiles.clear();
            if ((flags & juce::FileBrowserComponent::doNotClearFileNameOnRootChange) == 0)
                filenameBox.setText ({}, true);
        }
        else
        {
            setRoot (resolved.getParentDirectory());
            chosenFiles.clear();
            chosenFiles.add (resolved);
            filenameBox.setText (resolved.getFileName(), true);
        }
        return;
    }

    fileDoubleClicked (chosenFiles.isEmpty() ? juce::File() : chosenFiles.getFirst());
}

void FileBrowserComponent_Searchable::updateSelectedPath()
{
    const auto text = currentPathBox.getText().trim().unquoted();
    if (text.isEmpty())
        return;

    juce::StringArray rootNames, rootPaths;
    getRoots (rootNames, rootPaths);
    // Combo ids are the root index + 1, and a picked root that has a path is navigated to. Any
    // other id or typed text falls through.
    const int index = currentPathBox.getSelectedId() - 1;
    if (juce::isPositiveAndBelow (index, rootPaths.size()) && rootPaths[index].isNotEmpty())
    {
        setRoot (juce::File (rootPaths[index]));
        return;
    }

    // A typed path leads to its nearest existing folder.
    if (! juce::File::isAbsolutePath (text))
        return;
    juce::File folder (text);
    // The loop walks up to the nearest existing folder and gives up when a folder is its own
    // parent. For example, /music/missing/x leads to /music when only that folder exists.
    while (! folder.isDirectory())
    {
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            return;
        folder = parent;
    }
    setRoot (folder);
}

//==============================================================================
juce::Rectangle<int> FileBrowserComponent_Searchable::gaugeBounds (int w, int h)
{
    // The gauge is 40 pixels narrower than the width capped at 400, and up to 30 pixels high,
    // centred, with neither size below 0. For example, 300 by 200 gives 260 by 30 at (20, 85).
    const int width = juce::jmax (0, juce::jmin (w, 400) - 40);
    const int height = juce::jmax (0, juce::jmin (h, 30));
    return { w / 2 - width / 2, h / 2 - height / 2, width, height };
}

void FileBrowserComponent_Searchable::resized()
{
    const int w = getWidth(), h = getHeight();
    // The top 22-pixel row holds the path combo, with the go-up button on its right.
    currentPathBox.setBounds (0, 0, w - 29, 22);
    goUpButton->setBounds (w - 27, 0, 25, 22);

    // The list starts at y = 26 and gives up 30 pixels for a visible filename box and 100 for a
    // preview. For example, a height of 400 with both leaves 240.
    const int listHeight = h - 30 - (filenameBox.isVisible() ? 30 : 0) - (previewComp != nullptr ? 100 : 0);
    fileListComponent->setBounds (0, 26, w, listHeight);
    int y = fileListComponent->getBottom() + 4;

    if (previewComp != nullptr)
    {
        previewComp->setBounds (0, y, w, 100);
        y += 104;
    }

    if (filenameBox.isVisible())
        filenameBox.setBounds (50, y, w - 50, 22);

    // While a gauge is shown, the blanking window covers the whole panel and the gauge is centred
    // again.
    if (m_gauge != nullptr)
    {
        blankingWindow.setBounds (0, 0, w, h);
        m_gauge->setBounds (gaugeBounds (w, h));
    }

    fileListComponent->getViewport()->setSingleStepSizes (0, 15);
}

void FileBrowserComponent_Searchable::lookAndFeelChanged()
{
    using FB = juce::FileBrowserComponent;
    currentPathBox.setColour (juce::ComboBox::backgroundColourId, findColour (FB::currentPathBoxBackgroundColourId));
    currentPathBox.setColour (juce::ComboBox::textColourId, findColour (FB::currentPathBoxTextColourId));
    currentPathBox.setColour (juce::ComboBox::arrowColourId, findColour (FB::currentPathBoxArrowColourId));
    filenameBox.setColour (juce::TextEditor::backgroundColourId, findColour (FB::filenameBoxBackgroundColourId));
    filenameBox.setColour (juce::TextEditor::textColourId, findColour (FB::filenameBoxTextColourId));
}

//==============================================================================
void FileBrowserComponent_Searchable::taskAdded (std::shared_ptr<ProgressMonitorTask> task)
{
    // A gauge appears only for scan tasks and only while gauges are enabled. It is attached to the
    // task itself.
    if (! m_gaugesEnabled || task == nullptr || ! isScanTask (*task))
        return;
    showGauge (std::make_shared<ProgressGaugeGuiAttachment> ("Scanning directories", task, true));
}

void FileBrowserComponent_Searchable::taskFinished (std::shared_ptr<ProgressMonitorTask> task)
{
    // Finishing ignores m_gaugesEnabled, so a gauge that is showing is hidden even if gauges were
    // disabled since.
    if (task == nullptr || ! isScanTask (*task))
        return;
    hideGauge (m_gauge);
}

void FileBrowserComponent_Searchable::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    // The blanking window is raised over the panel before the gauge is shown. The gauge is then
    // forced busy, and resized() places both.
    addAndMakeVisible (blankingWindow);
    blankingWindow.toFront (false);
    blankingWindow.setBounds (getLocalBounds());
    ProgressMonitorSite::showGauge (gauge);
    if (auto* progress = dynamic_cast<ProgressGaugeGuiAttachment*> (m_gauge.get()))
    {
        progress->m_forceBusy = true;
        progress->UpdateProgress();
    }
    resized();
}

void FileBrowserComponent_Searchable::hideGauge (std::shared_ptr<GuiAttachment> gauge)
{
    // The blanking window is removed and hidden once the base class has hidden the gauge.
    ProgressMonitorSite::hideGauge (gauge);
    removeChildComponent (&blankingWindow);
    blankingWindow.setVisible (false);
}
