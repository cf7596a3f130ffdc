#include "playlists/FileBrowser.h"

#include "app/DroppedFileRules.h"
#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "playlists/LegalFileName.h"
#include "playlists/PlaylistMenuHelpers.h"
#include "playlists/PlaylistPropertiesDialog.h"
#include "playlists/PlaylistRowFactory.h"
#include "playlists/PlaylistsDataModel.h"
#include "stems/AudioFilesInFolder.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SvgButton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int panelFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectMultipleItems | juce::FileBrowserComponent::filenameBoxIsReadOnly
                           | FileBrowserComponent_Searchable::hideFilenameBox;
constexpr int tabRadioGroup = 0x4642;
constexpr int playlistRowHeight = 60;

const char* const tabNames[] = { "Songs", "Audio", "Other", "Playlist" };

enum MenuIds
{
    openId = 2,
    revealId = 3,
    openAsStemsId = 4,
    deleteId = 5,
    browseFolderId = 9,
    recentBaseId = 10,
    newPlaylistHereId = 15,
    allPlaylistsId = 16,
    newPlaylistFolderId = 17,
    newPlaylistId = 18,
    asStemsOffset = 100
};

constexpr int maxRecentPlaylists = 3;

const char* const refreshIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<path fill="#ffffff" d="M17.65 6.35A7.95 7.95 0 0 0 12 4a8 8 0 1 0 7.75 10h-2.08A6 6 0 1 1 12 6c1.66 0 3.14.69 4.22 1.78L13 11h7V4l-2.35 2.35z"/>
</svg>)";

bool samePathIgnoringCase (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

//==============================================================================
FileBrowser::FileBrowser (PlaylistsDataModel& playlists)
    : playlistsModel (playlists)
{
    auto* app = TheApp::getApp();
    if (app != nullptr && app->m_audioEngine != nullptr)
        preview = std::make_unique<SongInfoPreviewComponent> (playlists, *app->m_audioEngine);
    filterLabel.attachToComponent (&filterBox, true);

    m_appSettingsTree = settingsTree (false);
    m_appSettingsTree.addListener (this);
    activeTab = clampTab (settingsTree (true).getProperty (activeDirTabKey));

    if (app != nullptr && app->m_settings != nullptr)
    {
        const auto& settings = *app->m_settings;
        songDir = settings.getSongDir();
        audioDir = settings.getAudioDir();
        playlistDir = settings.getPlaylistDir();
        otherDir = settings.getOtherDir();
    }

    juce::String wildcard;
    if (app != nullptr && app->m_audioEngine != nullptr)
        wildcard = app->m_audioEngine->getFormatManager().getWildcardForAllFormats();
    audioFileFilter = std::make_unique<std::regex> (makeAudioFilter (wildcard));

    folderView = std::make_unique<FileBrowserComponent_Searchable> (panelFlags, songDir.toStdString(), *audioFileFilter, preview.get());
    addAndMakeVisible (*folderView);
    folderView->addListener (this);

    songDirList = std::make_shared<DirectoryList_Searchable> (juce::File (songDir), songFileFilter());
    audioDirList = std::make_shared<DirectoryList_Searchable> (juce::File (audioDir), *audioFileFilter);
    otherDirList = std::make_shared<DirectoryList_Searchable> (juce::File (otherDir), *audioFileFilter);
    playlistDirList = std::make_shared<DirectoryList_Searchable> (juce::File (playlistDir), playlistFileFilter());

    for (int i = 0; i < numTabs; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (tabNames[i], tabNames[i]);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (tabRadioGroup);
        button->setConnectedEdges (i == 0 ? juce::Button::ConnectedOnRight
                                   : i == numTabs - 1 ? juce::Button::ConnectedOnLeft
                                                       : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        addAndMakeVisible (*button);
        tabButtons[(size_t) i] = std::move (button);
    }

    tabStates.resize (numTabs);
    for (auto& state : tabStates)
        state.rowHeight = 20;
    defaultRowHeight = folderView->getFileList().getRowHeight();
    folderView->getPathBox().setEnabled (true);

    for (int i = 0; i < numTabs; ++i)
        tabButtons[(size_t) i]->onClick = [this, i] { tabClicked (i); };

    activateTab (activeTab);

    addAndMakeVisible (filterBox);
    filterBox.setMultiLine (false);
    filterBox.setText ({}, false);
    filterBox.onTextChange = [this] { filterTextChanged(); };
    filterBox.onReturnKey = [] {};
    filterBox.onFocusLost = [] {};
    addAndMakeVisible (filterLabel);

    clearFilterButton = std::make_unique<juce::DrawableButton> ("clear", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path cross;
    cross.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.15f);
    cross.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.15f);
    juce::DrawablePath crossImage;
    crossImage.setPath (cross);
    crossImage.setFill (findColour (juce::TextButton::textColourOffId));
    clearFilterButton->setImages (&crossImage);
    clearFilterButton->onClick = [this] { filterBox.setText ({}, true); };
    addAndMakeVisible (*clearFilterButton);

    refreshButton = SvgButton::createFromSvg (refreshIcon, std::strlen (refreshIcon));
    if (refreshButton != nullptr)
    {
        addAndMakeVisible (*refreshButton);
        refreshButton->setTooltip ("Refresh the filter's filelist cache. Use this if you've added or removed files and they are not showing up in the list.");
        refreshButton->onClick = [this] { refreshCache(); };
    }

    folderView->getFileList().onNotification = [this] (FileListBox_Searchable::NotificationReason reason)
    {
        if (reason == FileListBox_Searchable::clearSearch)
            filterBox.setText ({}, true);
    };
}

FileBrowser::~FileBrowser()
{
    if (auto tree = settingsTree (true); tree.isValid())
        tree.setProperty (activeDirTabKey, activeTab, nullptr);
    m_appSettingsTree.removeListener (this);

    folderView->removeListener (this);
    folderView.reset();
    tabStates.clear();
    songDirList.reset();
    audioDirList.reset();
    otherDirList.reset();
    playlistDirList.reset();
}

juce::ValueTree FileBrowser::settingsTree (bool uiState) const
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        return uiState ? app->m_settings->m_uiState : app->m_settings->m_appSettings;
    return {};
}

PromptService* FileBrowser::getPrompts() const
{
    if (prompts != nullptr)
        return prompts;
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_alerts : nullptr;
}

//==============================================================================
int FileBrowser::clampTab (const juce::var& stored)
{
    if (stored.isVoid())
        return audioTab;
    return juce::jlimit (0, numTabs - 1, (int) stored);
}

std::regex FileBrowser::makeAudioFilter (const juce::String& wildcard)
{
    juce::StringArray parts;
    parts.addTokens (wildcard + ";*.mogg", ";", {});
    parts.removeEmptyStrings();

    juce::StringArray extensions;
    for (const auto& part : parts)
        extensions.add (juce::String (std::regex_replace (part.substring (2).toStdString(), std::regex (R"([.^$|()\[\]{}*+?\\])"), "\\$&")));

    return std::regex (("\\.(?:" + extensions.joinIntoString ("|") + ")").toStdString(), std::regex::ECMAScript | std::regex::icase);
}

const std::regex& FileBrowser::songFileFilter()
{
    static const std::regex filter ("\\.(?:song)", std::regex::ECMAScript);
    return filter;
}

std::regex FileBrowser::playlistFileFilter()
{
    return std::regex ("\\.(?:qvpl)", std::regex::ECMAScript);
}

std::shared_ptr<DirectoryList_Searchable>& FileBrowser::listingOf (int tab)
{
    switch (tab)
    {
        case songsTab: return songDirList;
        case otherTab: return otherDirList;
        case playlistsTab: return playlistDirList;
        default: return audioDirList;
    }
}

//==============================================================================
void FileBrowser::activateTab (int tab)
{
    auto& button = getTabButton (tab);
    if (button.getToggleState())
        tabClicked (tab);
    else
        button.setToggleState (true, juce::sendNotificationSync);
}

void FileBrowser::tabClicked (int k)
{
    // While a scan runs the buttons still switch, but the view stays as it is.
    if (folderView->blankingWindow.isVisible())
        return;

    auto& list = folderView->getFileList();
    if (k != playlistsTab)
        list.itemFactory = nullptr;

    if (! getTabButton (k).getToggleState())
    {
        list.saveState (tabStates[(size_t) k]);
        return;
    }

    if (k == playlistsTab)
        list.itemFactory = playlistRowFactory;

    if (tabStates[(size_t) k].directoryList != nullptr)
    {
        folderView->restoreState (tabStates[(size_t) k]);
    }
    else
    {
        list.setRowHeight (k == playlistsTab ? playlistRowHeight : juce::jmax (1, defaultRowHeight));
        list.getViewport()->setSingleStepSizes (20, list.getRowHeight());
        list.updateContent();
        folderView->setDirectoryList (listingOf (k), {});
    }

    folderView->getPathBox().setEnabled (k != playlistsTab);
    filterBox.setText (folderView->getDirectoryList()->searchText, true);

    if (k != playlistsTab && preview != nullptr)
        preview->selectedFileChanged (folderView->getCurrentFile());

    activeTab = k;
    if (k == playlistsTab)
        folderView->resized();
    repaint();
}

void FileBrowser::filterTextChanged()
{
    const auto text = filterBox.getText();
    auto& list = folderView->getFileList();
    list.searchText = text;

    // A tab switch shows the tab's own text: its restored selection stays.
    auto& listing = *list.directoryList;
    if (listing.searchText == text)
        return;

    list.deselectAllFiles();

    listing.searchText = text;
    if (listing.isCaching)
        return;

    listing.cacheRange = findDirectoryCacheEntry (*listing.cache, listing.currentDirectory);
    listing.getFilesInCurrentDirectory();
}

void FileBrowser::refreshCache()
{
    auto& listing = *folderView->getDirectoryList();
    if (listing.isCaching)
        return;

    listing.needsRecache = true;
    if (listing.searchText.isNotEmpty())
        listing.cacheFilesInBG();
    else
        listing.getFilesInCurrentDirectory();
}

void FileBrowser::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != m_appSettingsTree)
        return;

    int tab = -1;
    juce::String* dir = nullptr;
    if (property == IDs::AudioDir)
        tab = audioTab, dir = &audioDir;
    else if (property == IDs::OtherDir)
        tab = otherTab, dir = &otherDir;
    else if (property == IDs::SongDir)
        tab = songsTab, dir = &songDir;
    else if (property == IDs::PlaylistDir)
        tab = playlistsTab, dir = &playlistDir;
    else
        return;

    *dir = tree.getProperty (property).toString();

    auto& listing = listingOf (tab);
    if (listing == nullptr || listing->currentDirectory.getFullPathName() != *dir)
    {
        const juce::File folder (juce::File::isAbsolutePath (*dir) ? juce::File (*dir) : juce::File());
        listing = std::make_shared<DirectoryList_Searchable> (folder, tab == songsTab       ? songFileFilter()
                                                                      : tab == playlistsTab ? playlistFileFilter()
                                                                                            : *audioFileFilter);
        tabStates[(size_t) tab].directoryList.reset();
    }

    for (int i = 0; i < numTabs; ++i)
        if (getTabButton (i).getToggleState())
            tabClicked (i);
}

//==============================================================================
void FileBrowser::fileClicked (const juce::File& file, const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    if ((mods.isRightButtonDown() || mods.isCtrlDown()) && ! mods.isAltDown())
        showItemMenu (file, e);
}

void FileBrowser::fileDoubleClicked (const juce::File& file)
{
    // The filter box must not keep the keys the opened song's window expects.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    if (onOpenFile != nullptr)
        onOpenFile (file);
}

//==============================================================================
void FileBrowser::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface2ColourId));
}

juce::String FileBrowser::hintText (int tab)
{
    const juce::String kind = tab == songsTab ? "Quavero .song" : tab == playlistsTab ? "Playlist" : "Audio";
    return "You can change the directory of your " + kind + " files in the " + "Preferences dialog";
}

bool FileBrowser::isShowingHint() const
{
    const auto* listing = const_cast<FileBrowser*> (this)->listingOf (activeTab).get();
    return filterBox.isEmpty() && listing != nullptr && listing->files.empty();
}

void FileBrowser::paintOverChildren (juce::Graphics& g)
{
    if (! isShowingHint())
        return;

    const auto view = folderView->getBounds();
    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont (juce::Font());
    juce::AttributedString text;
    text.append (hintText (activeTab), juce::Font(), findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    text.setJustification (juce::Justification::centredTop);
    const float top = (float) (view.getY() + (int) (0.33 * view.getHeight())) - juce::Font().getAscent();
    text.draw (g, { (float) view.getX() + 20.0f, top, (float) juce::jmax (view.getWidth() - 40, 0), (float) view.getHeight() });
}

FileBrowser::TabRowLayout FileBrowser::layoutTabRow (int width)
{
    const int w = juce::jmax (width - 8, 0);
    const int r = juce::jmin (w, 250);
    const int rounded = (int) std::round (r * 2.0 / 9.0);
    const int b = juce::jmax (rounded, 20);

    TabRowLayout layout;
    layout.fullNames = rounded >= 36;
    int x = 4 + juce::jmax ((w - r) / 2, 0);
    for (int i = 0; i < numTabs; ++i)
    {
        const int bw = i == numTabs - 1 ? (int) (b * 1.5) : b;
        layout.buttons[(size_t) i] = { x, 10, bw, 24 };
        x += bw;
    }
    return layout;
}

void FileBrowser::resized()
{
    const int w = juce::jmax (getWidth() - 8, 0);
    const int h = juce::jmax (getHeight() - 8, 0);

    const auto row = layoutTabRow (getWidth());
    for (int i = 0; i < numTabs; ++i)
    {
        auto& button = getTabButton (i);
        button.setBounds (row.buttons[(size_t) i]);
        const juce::String text = row.fullNames ? juce::String (tabNames[i]) : juce::String (tabNames[i]).substring (0, 1);
        if (button.getButtonText() != text)
        {
            button.setButtonText (text);
            button.repaint();
        }
    }

    const int t = juce::jmin (h, 40);
    const int f = juce::jmin (h - t, 30);
    const int labelRoom = juce::jmin (w, 38);
    filterBox.setBounds (4 + labelRoom, t + 8, juce::jmax (w - labelRoom - 44, 0), juce::jmax (f - 8, 0));

    const int buttonHeight = juce::jmax (f - 8, 2) - 2;
    clearFilterButton->setBounds (w - 39, t + 9, 20, buttonHeight);
    if (refreshButton != nullptr)
        refreshButton->setBounds (w - 17, t + 9, 20, buttonHeight);

    folderView->setBounds (4, t + f + 4, w, h - t - f);
}

//==============================================================================
juce::String FileBrowser::deleteNoun (const std::vector<juce::File>& files, const juce::File& single)
{
    bool anyFile = false, anyFolder = false;
    const auto judge = [&] (const juce::File& f) { (f.getFullPathName().isNotEmpty() && f.isDirectory() ? anyFolder : anyFile) = true; };
    if (files.empty())
        judge (single);
    for (const auto& f : files)
        judge (f);

    const juce::String noun = anyFile && anyFolder ? "item" : anyFolder ? "folder" : "file";
    return files.size() > 1 ? noun + "s" : noun;
}

juce::String FileBrowser::deleteMessage (const std::vector<juce::File>& files, const juce::String& noun)
{
    if (files.size() == 1)
        return "Are you sure you want to delete:\n\n" + files.front().getFullPathName();
    return "Are you sure you want to delete " + juce::String ((int) files.size()) + " " + noun + "?";
}

juce::PopupMenu FileBrowser::createAddToPlaylistMenu (PlaylistsDataModel& model, int baseId)
{
    juce::PopupMenu menu;
    const auto recent = model.getRecentPlaylists();
    bool any = false;
    for (int i = 0; i < juce::jmin ((int) recent.size(), maxRecentPlaylists); ++i)
    {
        if (recent[(size_t) i] == nullptr)
            continue;
        menu.addItem (baseId + i, recent[(size_t) i]->getName(), true);
        any = true;
    }
    if (any)
        menu.addSeparator();
    menu.addItem (baseId + 6, "Show all playlists...");
    menu.addSeparator();
    menu.addItem (baseId + 8, "Create new playlist...");
    return menu;
}

juce::PopupMenu FileBrowser::buildItemMenu (const juce::File& clicked)
{
    menuFiles.clear();
    for (const auto& f : folderView->chosenFiles)
        if (f.getFullPathName().isNotEmpty() && f.exists())
            menuFiles.push_back (f);

    menuFile = folderView->getCurrentFile();
    if (clicked.getFullPathName().isNotEmpty() && clicked.exists())
    {
        menuFile = clicked;
        const bool inSelection = std::any_of (menuFiles.begin(), menuFiles.end(),
                                              [&] (const juce::File& f) { return samePathIgnoringCase (f, clicked); });
        if (! inSelection)
            menuFiles = { clicked };
    }
    if (menuFiles.empty() && menuFile.getFullPathName().isNotEmpty() && menuFile.exists())
        menuFiles = { menuFile };

    const int n = (int) menuFiles.size();
    const bool menuFileExists = menuFile.getFullPathName().isNotEmpty() && menuFile.exists();
    const bool menuFileIsFolder = menuFileExists && menuFile.isDirectory();

    juce::PopupMenu menu;
    if (activeTab == playlistsTab)
    {
        menu.addItem (newPlaylistHereId, "Create new playlist...");
        menu.addItem (newPlaylistFolderId, "Add a folder...");
        menu.addSeparator();
    }
    else
    {
        menu.addSubMenu ("Add to playlist", createAddToPlaylistMenu (playlistsModel, recentBaseId), n > 0);
        const bool stemsAmongEntries = std::any_of (menuFiles.begin(), menuFiles.end(),
                                                    [] (const juce::File& f) { return f.isDirectory() && isStemsFolder (f); });
        if (stemsAmongEntries && clicked.getFileExtension().equalsIgnoreCase (".qvsong"))
            menu.addSubMenu ("Add to playlist as stems", createAddToPlaylistMenu (playlistsModel, recentBaseId + asStemsOffset), n > 0);
    }
    menu.addSeparator();

    menu.addItem (openId, "Open", n <= 1 && menuFileExists && (! menuFileIsFolder || menuFile.getFileExtension().equalsIgnoreCase (".qvsong")));
    if (menuFileIsFolder && (activeTab == audioTab || activeTab == otherTab) && isStemsFolder (menuFile))
        menu.addItem (openAsStemsId, "Open as Stems", n <= 1);
    if (folderView->getFileList().searchText.isNotEmpty())
        menu.addItem (browseFolderId, "Browse containing folder", n <= 1);
    menu.addItem (revealId, "Show in Finder", n <= 1 && menuFileExists);
    menu.addSeparator();
    menu.addItem (deleteId, "Delete " + deleteNoun (menuFiles, menuFile), menuFileExists);
    return menu;
}

void FileBrowser::showItemMenu (const juce::File& clicked, const juce::MouseEvent&)
{
    buildItemMenu (clicked).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                           juce::ModalCallbackFunction::forComponent (itemMenuCallback, this));
}

void FileBrowser::itemMenuCallback (int result, FileBrowser* browser)
{
    if (browser == nullptr)
        return;

    auto& b = *browser;
    const auto selectMenuFile = [&b]
    {
        if (b.menuFile.exists())
            b.folderView->getFileList().setSelectedFile (b.menuFile);
    };

    if (result == openId || result == openAsStemsId)
    {
        selectMenuFile();
        if (b.onOpenFile != nullptr)
            b.onOpenFile (b.menuFile);
    }
    else if (result == revealId)
    {
        selectMenuFile();
        b.menuFile.revealToUser();
    }
    else if (result == browseFolderId)
    {
        selectMenuFile();
        b.folderView->setRoot (b.menuFile.getParentDirectory());
        b.folderView->getFileList().setSelectedFile (b.menuFile);
    }
    else if (result == deleteId)
    {
        b.deleteMenuFiles();
    }
    else if (result >= recentBaseId)
    {
        const int index = result > asStemsOffset ? result - asStemsOffset : result;
        const bool asStems = result > asStemsOffset;
        const bool fromSongs = b.activeTab == songsTab;

        std::vector<juce::File> files;
        for (const auto& f : b.menuFiles)
            files.push_back (f.isDirectory() && f.getFileExtension().equalsIgnoreCase (".qvsong") ? resolveSongFile (f) : f);

        auto& model = b.playlistsModel;
        const auto recent = model.getRecentPlaylists();
        const auto playlistsFolder = b.playlistDirList->currentDirectory;
        auto* prompts = b.getPrompts();

        if (index < recentBaseId + juce::jmin ((int) recent.size(), maxRecentPlaylists))
        {
            if (const auto& playlist = recent[(size_t) (index - recentBaseId)];
                playlist != nullptr && PlaylistMenuHelpers::confirmAddingFolders (files, asStems, prompts))
                for (const auto& f : files)
                    PlaylistMenuHelpers::addFileToPlaylist (f, playlist, asStems, fromSongs);
        }
        else if (index == newPlaylistHereId)
        {
            const auto folder = b.menuFile.isDirectory() ? b.menuFile.getParentDirectory() : b.menuFile;
            PlaylistMenuHelpers::createNewPlaylist (&model, playlistsFolder, b.activeTab == playlistsTab ? folder : juce::File(),
                                                    {}, false, fromSongs, browser);
        }
        else if (index == allPlaylistsId)
        {
            if (PlaylistMenuHelpers::confirmAddingFolders (files, asStems, prompts))
                PlaylistMenuHelpers::selectFromAllPlaylistsAndAdd (&model, files, asStems, fromSongs);
        }
        else if (index == newPlaylistFolderId)
        {
            b.createNewPlaylistFolder (b.menuFile);
        }
        else if (index == newPlaylistId && b.activeTab != playlistsTab)
        {
            if (PlaylistMenuHelpers::confirmAddingFolders (files, asStems, prompts))
                PlaylistMenuHelpers::createNewPlaylist (&model, playlistsFolder, {}, files, asStems, fromSongs, browser);
        }
    }

    b.menuFile = juce::File();
    b.menuFiles.clear();
}

void FileBrowser::deleteMenuFiles()
{
    if (menuFiles.empty())
        return;

    const auto noun = deleteNoun (menuFiles, menuFile);
    auto* questions = getPrompts();
    if (questions == nullptr
        || ! questions->confirm ("Delete " + noun, deleteMessage (menuFiles, noun), "DELETE", "Cancel", PromptService::Icon::warning))
        return;

    juce::StringArray failed;
    bool activeCleared = false;
    for (const auto& entry : menuFiles)
    {
        if (! activeCleared)
            if (const auto& active = playlistsModel.getActivePlaylist(); active != nullptr && samePathIgnoringCase (active->getPlaylistFile(), entry))
            {
                playlistsModel.setActivePlaylist (nullptr);
                activeCleared = true;
            }

        if (entry.hasFileExtension (".qvpl"))
            if (const auto picture = entry.withFileExtension (".png"); picture.exists() && ! moveToTrash (picture))
                failed.add (picture.getFullPathName());

        if (entry.exists() && ! moveToTrash (entry))
            failed.add (entry.getFullPathName());
    }

    listingOf (activeTab)->getFilesInCurrentDirectory();

    if (! failed.isEmpty())
        questions->tell ({ PromptService::Icon::warning, "Delete " + noun,
                           "These could not be moved to the Trash:\n\n" + failed.joinIntoString ("\n"), { "Ok" } });
}

//==============================================================================
void FileBrowser::createNewPlaylistFolder (juce::File clicked)
{
    auto target = clicked.isDirectory() ? clicked.getParentDirectory() : clicked;
    if (target.getFullPathName().isEmpty() || ! target.exists())
        target = playlistDirList->currentDirectory;
    else if (! target.isDirectory())
        target = target.getParentDirectory();

    const auto proposal = target.getNonexistentChildFile ("folder", {}, true);
    juce::Component::SafePointer<FileBrowser> safeThis (this);
    PlaylistPropertiesDialog::ShowDialog ("Create New Playlist Folder", proposal.getFileNameWithoutExtension(), {},
                                          [safeThis, proposal] (int result, const juce::String& name, const juce::String&)
                                          {
                                              if (result == 1 && safeThis != nullptr)
                                                  safeThis->finishNewPlaylistFolder (proposal, name);
                                          },
                                          true);
}

bool FileBrowser::finishNewPlaylistFolder (const juce::File& proposal, const juce::String& name)
{
    // "." or ".." would name a folder that is not new; nothing of the name left leaves nothing to make.
    const auto legal = makeLegalFileName (name.trim());
    if (legal.isEmpty() || legal == "." || legal == "..")
        return false;

    const auto folder = proposal.getParentDirectory().getNonexistentChildFile (legal, {}, false);
    if (folder.isDirectory())
        return true;

    if (const auto made = folder.createDirectory(); made.failed())
    {
        if (auto* p = getPrompts())
            p->tell ({ PromptService::Icon::warning, "Create New Playlist Folder",
                       "The folder " + folder.getFullPathName() + " could not be created:\n\n" + made.getErrorMessage(), { "Ok" } });
        return false;
    }

    playlistDirList->getFilesInCurrentDirectory();
    return true;
}
