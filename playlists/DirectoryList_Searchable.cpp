/*
 * Keeps the list of files to show for the current folder. Without search text it reads the folder
 * directly and sorts it naturally. With search text it answers from the shared DirectoryCache and
 * starts a background scan through DirectoryCacheJob when the cache is stale. needsRecache,
 * isCaching and cacheRange tie the two together: while a scan runs, folder and search changes only
 * record state, and cacheFinished rebuilds the list when the job reports. A folder watcher rereads
 * the plain listing when files appear, vanish or are renamed.
 */
#include "playlists/DirectoryList_Searchable.h"

#include "app/TheApp.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "playlists/DirectoryCacheJob.h"

#include <algorithm>
#include <iostream>

DirectoryList_Searchable::DirectoryList_Searchable (const juce::File& root, const std::regex& filter, ProgressMonitoredThreadPool* pool)
    : rootDirectory (root), fileFilter (filter), cache (std::make_shared<DirectoryCache>()), m_pool (pool)
{
    cache->root = root;
    cache->fileFilter = filter;
    m_selfRef = this;
    setDirectory (root);
    m_watcher.addListener (this);
}

DirectoryList_Searchable::~DirectoryList_Searchable()
{
    m_watcher.removeListener (this);
    // Clearing the master reference makes every weak reference to this list null, so a scan result
    // or queued watcher call that arrives later does nothing.
    masterReference.clear();
    m_watcher.removeAllFolders();
}

bool DirectoryList_Searchable::comesBefore (const juce::File& a, const juce::File& b)
{
    // Natural order with case ignored puts "Track 2" before "Track 10".
    return a.getFileName().compareNatural (b.getFileName(), false) < 0;
}

void DirectoryList_Searchable::setRootDirectory (const juce::File& folder)
{
    if (folder.getFullPathName().equalsIgnoreCase (rootDirectory.getFullPathName()))
        return;
    rootDirectory = folder;
    // A new root makes the cache stale; it is rebuilt on the next search.
    needsRecache = true;
    setDirectory (folder);
}

void DirectoryList_Searchable::setDirectory (juce::File folder)
{
    if (folder.getFullPathName().equalsIgnoreCase (currentDirectory.getFullPathName()))
        return;

    // Only a fresh, idle cache can answer for the new folder; otherwise cacheFinished finds the
    // range once the scan is done.
    if (searchText.isNotEmpty() && ! needsRecache && ! isCaching)
        cacheRange = findDirectoryCacheEntry (*cache, folder);

    if (! files.empty())
    {
        files.clear();
        // The emptied list is announced before the folder changes.
        sendChangeMessage();
    }
    currentDirectory = folder;
    currentDirectoryPath = folder.getFullPathName().toStdString();

    m_watcher.removeAllFolders();
    if (folder.isDirectory())
        m_watcher.addFolder (folder);

    sendChangeMessage();
    getFilesInCurrentDirectory();
}

void DirectoryList_Searchable::getFilesInCurrentDirectory()
{
    files.clear();
    if (currentDirectoryPath.empty() || ! currentDirectory.isDirectory())
        return;

    if (searchText.isNotEmpty())
    {
        // An ancestor test, not a substring one: "/music/rock" is no root of "/music/rock classics".
        if (! (currentDirectory == rootDirectory || currentDirectory.isAChildOf (rootDirectory)))
            setRootDirectory (currentDirectory);

        if (needsRecache || isCaching)
        {
            // A search during a scan waits with an empty list until cacheFinished fills it.
            if (! isCaching)
            {
                cache->root = rootDirectory;
                cacheFilesInBG();
            }
            return;
        }
        searchDirectoryCache (*cache, files, searchText.toStdString(), cacheRange);
        sendChangeMessage();
        return;
    }

    for (const auto& item : juce::RangedDirectoryIterator (currentDirectory, false, "*",
                                                           juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        try
        {
            const auto file = item.getFile();
            // Folders are always shown; files are shown only when their extension matches the
            // filter.
            if (item.isDirectory() || std::regex_search (DirectoryCache::extensionOf (file), fileFilter))
                files.push_back (file);
        }
        catch (...)
        {
            std::cout << "getFilesInCurrentDirectory: Error caught in directory iteration" << std::endl;
        }
    }
    std::sort (files.begin(), files.end(), comesBefore);
    sendChangeMessage();
}

void DirectoryList_Searchable::cacheFilesInBG()
{
    // exchange tests and sets in one step, so two calls cannot start two jobs.
    if (isCaching.exchange (true))
        return;

    juce::WeakReference<DirectoryList_Searchable> weakThis (this);
    // The job fills the shared cache itself. The weak reference drops the result if this list is
    // gone, and the job goes to the given pool or else the app's.
    auto job = std::make_unique<DirectoryCacheJob> (cache, [weakThis] (DirectoryCacheTask::CallbackStatus status)
    {
        if (auto* list = weakThis.get())
            list->cacheFinished (status);
    });
    (m_pool != nullptr ? *m_pool : TheApp::getApp()->getJobPool()).AddJob (std::move (job));
}

void DirectoryList_Searchable::cacheFinished (int status)
{
    // The range is looked up again for the folder shown now, which may have changed during the
    // scan.
    if (status == DirectoryCacheTask::Finished)
    {
        files.clear();
        cacheRange = findDirectoryCacheEntry (*cache, currentDirectory);
        needsRecache = false;
        searchDirectoryCache (*cache, files, searchText.toStdString(), cacheRange);
        isCaching = false;
        sendChangeMessage();
        return;
    }

    // On cancel the search text is dropped and the plain listing shown; needsRecache ends with its
    // earlier value, so the next search scans again.
    isCaching = false;
    searchText.clear();
    const bool stale = needsRecache;
    needsRecache = false;
    getFilesInCurrentDirectory();
    needsRecache = stale;
    sendChangeMessage();
}

void DirectoryList_Searchable::setSearchText (const juce::String& text)
{
    if (text == searchText)
        return;
    searchText = text;
    // During a scan only the text is stored, and cacheFinished searches with it.
    if (isCaching)
        return;
    if (! needsRecache)
        cacheRange = findDirectoryCacheEntry (*cache, currentDirectory);
    getFilesInCurrentDirectory();
}

void DirectoryList_Searchable::refresh()
{
    if (isCaching)
        return;
    // The cache is marked stale either way; without search text only the folder is reread, and the
    // scan waits for the next search.
    needsRecache = true;
    if (searchText.isNotEmpty())
    {
        cache->root = rootDirectory;
        cacheFilesInBG();
    }
    else
        getFilesInCurrentDirectory();
}

void DirectoryList_Searchable::fileChanged (const juce::File& file, FolderWatcher::FileSystemEvent event)
{
    using E = FolderWatcher::FileSystemEvent;
    // Only creation, deletion and the new name of a rename matter.
    if (event != E::fileCreated && event != E::fileDeleted && event != E::fileRenamedNewName)
        return;

    // Runs on the watcher's thread: the reference was made on the message thread.
    juce::MessageManager::callAsync ([weakThis = m_selfRef, file]
    {
        auto* list = weakThis.get();
        // Searches and running scans are left alone; only the plain listing is reread, and only
        // for a change directly inside the current folder.
        if (list == nullptr || list->isCaching || list->currentDirectoryPath.empty() || list->searchText.isNotEmpty())
            return;
        const juce::File current (juce::String (juce::CharPointer_UTF8 (list->currentDirectoryPath.c_str())));
        if (current.isDirectory() && file.getParentDirectory().getFullPathName().equalsIgnoreCase (current.getFullPathName()))
            list->getFilesInCurrentDirectory();
    });
}
