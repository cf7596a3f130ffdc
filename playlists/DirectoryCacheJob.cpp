/*
 * Fills a shared DirectoryCache on a pool thread. runJob marks progress as unknown, runs scan with
 * the job's stop test, then posts the outcome to the callback. scan walks the tree depth first and
 * adds every visible folder and each accepted file. It enters a folder only if its resolved path
 * has not been seen yet, and the root's path is seen from the start.
 */
#include "playlists/DirectoryCacheJob.h"

#include <iostream>
#include <cstdlib>
#include <limits.h>
#include <set>
#include <stdlib.h>

DirectoryCacheJob::DirectoryCacheJob (std::shared_ptr<DirectoryCache> cache, Callback callback)
    : JobWithTaskMonitoring ("dir cache"), m_cache (std::move (cache)), m_callback (std::move (callback))
{
}

namespace
{
/** The folder's path with every link resolved, so one real folder has one key. */
juce::String canonicalPath (const juce::File& folder)
{
    // With a null buffer realpath allocates the result, which is freed below; on failure the
    // unresolved path serves as the key.
    char* resolved = realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    const auto path = resolved != nullptr ? juce::String (juce::CharPointer_UTF8 (resolved)) : folder.getFullPathName();
    std::free (resolved);
    return path;
}
} // namespace

bool DirectoryCacheJob::scan (DirectoryCache& cache, const std::function<bool()>& shouldStop)
{
    cache.entries.clear();

    // Seeding with the root keeps a link back to the root from being walked again.
    std::set<juce::String> visited { canonicalPath (cache.root) };
    int count = 0;

    // Depth first, each folder's entry directly before its subtree.
    std::function<bool (const juce::File&)> walk = [&] (const juce::File& folder)
    {
        for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*",
                                                               juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        {
            try
            {
                const auto file = item.getFile();
                if (file.isDirectory())
                {
                    // A folder is listed before the visited test, so a link to a folder already
                    // entered keeps its own entry, but its subtree appears only once.
                    cache.entries.push_back ({ DirectoryCache::lowerAscii (file.getFileName().toStdString()), true, file });
                    const juce::String key = canonicalPath (file);
                    // A false from a nested walk passes straight up and ends the whole scan.
                    if (visited.insert (key).second && ! walk (file))
                        return false;
                }
                else if (cache.acceptsFile (file))
                {
                    cache.entries.push_back ({ DirectoryCache::lowerAscii (file.getFileNameWithoutExtension().toStdString()), false, file });
                }
            }
            catch (...)
            {
                // An item that throws is skipped, and the rest of the folder is still read.
                std::cout << "DirectoryCache: Error caught in directory iteration" << std::endl;
            }

            // The count runs across all folders, so the stop test comes every 100 items of the
            // whole scan, not per folder.
            if (++count % 100 == 0 && shouldStop())
                return false;
        }
        return true;
    };
    return walk (cache.root);
}

juce::ThreadPoolJob::JobStatus DirectoryCacheJob::runJob()
{
    auto status = DirectoryCacheTask::Cancelled;
    try
    {
        if (taskProgressMonitor != nullptr)
            taskProgressMonitor->setProgress (-1.0);
        scan (*m_cache, [this] { return shouldStop(); });
        // Finished is reported only when finishTask returns false.
        status = finishTask() ? DirectoryCacheTask::Cancelled : DirectoryCacheTask::Finished;
    }
    catch (...)
    {
        std::cout << "ERROR: Caught exception in DirectoyCacheJob" << std::endl;
        // An exception leaves the initial Cancelled status.
        finishTask();
    }
    // The callback is posted once per run, whatever the outcome.
    postResult (m_callback, status);
    return jobHasFinished;
}
