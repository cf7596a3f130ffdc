#pragma once

#include "jobs/JobWithTaskMonitoring.h"
#include "playlists/DirectoryCache.h"

#include <functional>
#include <memory>

struct DirectoryCacheTask
{
    enum CallbackStatus
    {
        Finished = 0,
        Cancelled = 1
    };
};

/** Scans the cache's root folder into its entries on a pool thread and reports the status once, on the
    message thread. Hidden items are skipped; folder links are followed, but each real folder is entered
    once, so a link cycle cannot make the scan endless. */
class DirectoryCacheJob : public JobWithTaskMonitoring
{
public:
    using Callback = std::function<void (DirectoryCacheTask::CallbackStatus)>;

    DirectoryCacheJob (std::shared_ptr<DirectoryCache> cache, Callback callback);

    JobStatus runJob() override;

    /** The scan itself; `shouldStop` is asked every 100 items. Returns false when it stopped early. */
    static bool scan (DirectoryCache& cache, const std::function<bool()>& shouldStop);

private:
    std::shared_ptr<DirectoryCache> m_cache;
    Callback m_callback;
};
