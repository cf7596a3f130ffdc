#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** Watches one folder (not its subfolders) with inotify and reports file events from its own thread. */
class FolderWatcher : private juce::Thread
{
public:
    enum class FileSystemEvent
    {
        fileCreated = 1,
        fileDeleted = 2,
        fileUpdated = 3,
        fileRenamedOldName = 4,
        fileRenamedNewName = 5
    };

    struct Listener
    {
        virtual ~Listener() = default;
        /** Called on the watcher's thread. */
        virtual void fileChanged (const juce::File& file, FileSystemEvent event) = 0;
    };

    FolderWatcher();
    ~FolderWatcher() override;

    void addFolder (const juce::File& folder);
    void removeAllFolders();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void run() override;

    int m_fd = -1;
    int m_watch = -1;
    juce::File m_folder;
    std::mutex m_lock;
    juce::Array<Listener*> m_listeners;
};
