/*
 * Watches one folder at a time with inotify and reports creations, deletions, renames and finished
 * writes in it to listeners. The constructor opens a non-blocking inotify descriptor and starts
 * the thread only when that succeeds. addFolder swaps the single watch, and run polls and decodes
 * events on the watcher thread. One mutex guards the watch, folder and listeners and stays held
 * while listeners are called, so fileChanged runs on the watcher thread and must not call this
 * class's add or remove methods.
 */
#include "playlists/FolderWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

FolderWatcher::FolderWatcher()
    : juce::Thread ("folder watcher")
{
    m_fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        startThread();
}

FolderWatcher::~FolderWatcher()
{
    // The thread stops before the descriptor closes. run checks for exit after each 50 ms poll,
    // well within the 2000 ms wait.
    stopThread (2000);
    if (m_fd >= 0)
        close (m_fd);
}

void FolderWatcher::addFolder (const juce::File& folder)
{
    std::lock_guard<std::mutex> guard (m_lock);
    if (m_fd < 0)
        return;
    // Only one watch is kept; a new folder replaces the previous one.
    if (m_watch >= 0)
        inotify_rm_watch (m_fd, m_watch);
    // IN_ONLYDIR makes the add fail for a non-directory, leaving m_watch negative so no event
    // matches.
    m_watch = inotify_add_watch (m_fd, folder.getFullPathName().toRawUTF8(),
                                 IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
    m_folder = folder;
}

void FolderWatcher::removeAllFolders()
{
    std::lock_guard<std::mutex> guard (m_lock);
    if (m_fd >= 0 && m_watch >= 0)
        inotify_rm_watch (m_fd, m_watch);
    m_watch = -1;
    m_folder = juce::File();
}

void FolderWatcher::addListener (Listener* listener)
{
    std::lock_guard<std::mutex> guard (m_lock);
    m_listeners.addIfNotAlreadyThere (listener);
}

void FolderWatcher::removeListener (Listener* listener)
{
    std::lock_guard<std::mutex> guard (m_lock);
    m_listeners.removeFirstMatchingValue (listener);
}

void FolderWatcher::run()
{
    alignas (inotify_event) char buffer[8192];
    while (! threadShouldExit())
    {
        pollfd p { m_fd, POLLIN, 0 };
        // The 50 ms timeout lets the loop see threadShouldExit even when no events arrive.
        if (poll (&p, 1, 50) <= 0)
            continue;
        const auto n = read (m_fd, buffer, sizeof (buffer));
        if (n <= 0)
            continue;

        std::lock_guard<std::mutex> guard (m_lock);
        for (ssize_t i = 0; i < n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + i);
            // Each record is a header plus len name bytes. The offset advances before filtering so
            // skipped records are still stepped over.
            i += (ssize_t) (sizeof (inotify_event) + event->len);
            // Events from an earlier, removed watch and events without a name are skipped.
            if (event->wd != m_watch || event->len == 0)
                continue;

            // The first matching bit wins; IN_CLOSE_WRITE and any other mask count as fileUpdated.
            const auto kind = (event->mask & IN_CREATE) != 0     ? FileSystemEvent::fileCreated
                            : (event->mask & IN_DELETE) != 0     ? FileSystemEvent::fileDeleted
                            : (event->mask & IN_MOVED_FROM) != 0 ? FileSystemEvent::fileRenamedOldName
                            : (event->mask & IN_MOVED_TO) != 0   ? FileSystemEvent::fileRenamedNewName
                                                                 : FileSystemEvent::fileUpdated;
            const auto file = m_folder.getChildFile (juce::String (juce::CharPointer_UTF8 (event->name)));
            for (auto* listener : m_listeners)
                listener->fileChanged (file, kind);
        }
    }
}
