#pragma once

#include "playlists/DirectoryCache.h"
#include "playlists/FolderWatcher.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class ProgressMonitoredThreadPool;

/** The model of a folder view: the current folder's entries in natural order, or, with a search text,
    every folder and accepted file below it whose name contains the text, searched in a cache that a
    background scan fills. Watches the current folder and re-lists it when files come, go or are renamed.
    Message thread only; announces every rebuild with a change message. */
class DirectoryList_Searchable : public juce::ChangeBroadcaster, private FolderWatcher::Listener
{
public:
    /** What a file row is told about its file, read afresh for every row request. */
    struct FileInfo
    {
        juce::String filename;
        juce::String path;
        juce::int64 fileSize = 0;
        juce::int64 modificationTime = 0;
        bool isDirectory = false;
        bool isReadOnly = false;
    };

    /** Scans run on `pool`, or on the application's job pool when none is given. */
    DirectoryList_Searchable (const juce::File& root, const std::regex& filter, ProgressMonitoredThreadPool* pool = nullptr);
    ~DirectoryList_Searchable() override;

    void setRootDirectory (const juce::File& folder);
    void setDirectory (juce::File folder);
    void getFilesInCurrentDirectory();
    void cacheFilesInBG();

    /** What the search box does: stores a changed text and, unless a scan runs, searches with it. */
    void setSearchText (const juce::String& text);
    /** The refresh command: the cache becomes stale; a search rebuilds it at once. */
    void refresh();

    /** Natural order of a plain listing: file names, case ignored, digits by value, folders mixed in. */
    static bool comesBefore (const juce::File& a, const juce::File& b);

    juce::File rootDirectory;
    juce::File currentDirectory;
    std::string currentDirectoryPath;
    juce::String searchText;
    std::regex fileFilter;
    std::vector<juce::File> files;
    std::shared_ptr<DirectoryCache> cache;
    DirectoryCache::Range cacheRange { 0, 0 };
    std::atomic<bool> isCaching { false };
    std::atomic<bool> needsRecache { true };

private:
    void fileChanged (const juce::File& file, FolderWatcher::FileSystemEvent event) override;
    void cacheFinished (int status);

    ProgressMonitoredThreadPool* m_pool;
    FolderWatcher m_watcher;
    juce::WeakReference<DirectoryList_Searchable> m_selfRef;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DirectoryList_Searchable)
    JUCE_DECLARE_NON_COPYABLE (DirectoryList_Searchable)
};
