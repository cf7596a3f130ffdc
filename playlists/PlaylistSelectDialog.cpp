/*
 * The content of the playlist picker. A searchable file browser shows only .qvpl entries, with
 * rows made by playlistRowFactory. Clicks record selectedPath and enable the parent panel's Ok
 * only for an existing playlist. ShowDialog wraps the picker in a modal window and stops Return
 * from closing it with a non-playlist. On close it reports result 1 only when Ok was chosen and
 * the path is still a playlist.
 */
#include "playlists/PlaylistSelectDialog.h"

#include "app/TheApp.h"
#include "playlists/PlaylistRowFactory.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"

namespace
{
std::regex playlistPattern()
{
    // The same pattern filters both the directory list and the browser, so only .qvpl files and
    // folders appear.
    return std::regex ("\\.(?:qvpl)", std::regex::ECMAScript);
}

// Open mode with files selectable, and the filename box both read-only and hidden.
constexpr int pickerFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::filenameBoxIsReadOnly | FileBrowserComponent_Searchable::hideFilenameBox;
} // namespace

PlaylistSelectDialog::PlaylistSelectDialog (juce::File folder, ProgressMonitoredThreadPool* pool)
{
    // The list and the browser are built on the same folder, pattern and pool, and the list is
    // handed to the browser below.
    directoryList = std::make_shared<DirectoryList_Searchable> (folder, playlistPattern(), pool);
    folderView = std::make_unique<FileBrowserComponent_Searchable> (pickerFlags, folder.getFullPathName().toStdString(),
                                                                     playlistPattern(), nullptr, pool);

    auto& list = folderView->getFileList();
    // Rows come from playlistRowFactory, so folders show as folder rows and files as playlist
    // rows.
    list.itemFactory = playlistRowFactory;
    folderView->getPathBox().setEnabled (false);
    addAndMakeVisible (*folderView);

    list.setRowHeight (60);
    // Horizontal scrolling moves 20 pixels per step; vertical scrolling moves 60, one row.
    list.getViewport()->setSingleStepSizes (20, 60);
    list.updateContent();
    folderView->setDirectoryList (directoryList, {});
    folderView->addListener (this);
}

PlaylistSelectDialog::~PlaylistSelectDialog()
{
    // The listener is removed in the body, while folderView still exists, before the members are
    // destroyed.
    folderView->removeListener (this);
}

bool PlaylistSelectDialog::isPlaylistChoice (const juce::String& path)
{
    // Empty or relative paths are rejected before any juce::File is built, since juce::File
    // expects absolute paths.
    if (! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return file.existsAsFile() && file.hasFileExtension (".qvpl");
}

void PlaylistSelectDialog::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    // Any click, on a folder as well, replaces the choice; Ok follows whether it is a playlist.
    selectedPath = file.getFullPathName();
    updateOkButton();
}

void PlaylistSelectDialog::fileDoubleClicked (const juce::File&)
{
    // Double-clicking acts as Ok; onCloseRequest still refuses anything that is not a playlist.
    if (auto* panel = dynamic_cast<DialogPanelWithOkClose*> (getParentComponent()))
        panel->getOkButton().triggerClick();
}

void PlaylistSelectDialog::updateOkButton()
{
    // The parent is a DialogPanelWithOkClose only once ShowDialog has wrapped the picker;
    // otherwise nothing happens.
    if (auto* panel = dynamic_cast<DialogPanelWithOkClose*> (getParentComponent()))
        panel->getOkButton().setEnabled (isPlaylistChoice (selectedPath));
}

void PlaylistSelectDialog::resized()
{
    folderView->setBounds (getLocalBounds());
}

juce::DialogWindow* PlaylistSelectDialog::ShowDialog (juce::String title, juce::File folder, Callback callback)
{
    auto* picker = new PlaylistSelectDialog (folder);
    picker->setSize (400, 500);
    juce::Component::SafePointer<PlaylistSelectDialog> content (picker);

    auto panel = std::make_unique<DialogPanelWithOkClose> (picker, 10, juce::Colours::black, true);
    panel->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // Return closes the panel without its button: a folder or nothing must not come back as the choice.
    panel->onCloseRequest = [content] (bool ok) { return ! ok || (content != nullptr && isPlaylistChoice (content->selectedPath)); };
    // Ok starts disabled until a playlist is clicked.
    panel->getOkButton().setEnabled (false);

    juce::Component* mainWindow = nullptr;
    if (auto* app = TheApp::getApp())
        mainWindow = app->getMainWindow();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    // The background follows the main window's look and feel, or the default one when there is no
    // main window.
    options.dialogBackgroundColour = (mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel())
                                         .findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (panel.release());
    options.componentToCentreAround = mainWindow;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    auto* window = options.create();
    window->enterModalState (true, juce::ModalCallbackFunction::create ([content, callback = std::move (callback)] (int result)
    {
        // The path is passed even on cancel, but the result is forced to 0 unless Ok was chosen
        // and the path is still a playlist.
        const auto path = content != nullptr ? content->selectedPath : juce::String();
        if (callback != nullptr)
            callback (result == 1 && isPlaylistChoice (path) ? 1 : 0, path);
    }), true);
    return window;
}
