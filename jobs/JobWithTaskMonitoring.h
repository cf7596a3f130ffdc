#pragma once

#include "jobs/ProgressMonitorTask.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** A job of the monitored pool: a framework pool job plus the shared progress record it reports through.

    A job kind builds its job with an empty task and gives it to `ProgressMonitoredThreadPool::AddJob`,
    which creates the task and hands it over through `setTaskProgressMonitor` before queueing the job.
    `runJob` runs once on a pool thread. It passes `makeProgressFunction()` to its algorithms, and when the
    work ends (finished, failed or stopped) it calls `finishTask()` to pick its status and `postResult()`
    to deliver its result callback once, on the message thread. Results never travel through the task.
*/
class JobWithTaskMonitoring : public juce::ThreadPoolJob
{
public:
    explicit JobWithTaskMonitoring (const juce::String& name);

    /** A job deleted before its work ended (e.g. taken out of the queue unstarted) still finishes its
        task, so that the pool and the gauges forget it. */
    ~JobWithTaskMonitoring() override;

    /** Stores the job's task, releasing any previous one. The pool calls it once on the message thread,
        before the job is queued; a job whose work cannot poll the abort flag overrides it to install
        the task's `onAbort` first. */
    virtual void setTaskProgressMonitor (std::shared_ptr<ProgressMonitorTask> task);

    const std::shared_ptr<ProgressMonitorTask>& getTaskProgressMonitor() const noexcept { return taskProgressMonitor; }

protected:
    /** The function that algorithms call with whole percentages; it returns true when they should stop.
        Without a task it records nothing and returns false. Lock- and allocation-free per call. */
    std::function<bool (int percent)> makeProgressFunction();

    /** True when the task's abort flag is set or the pool has asked this job or its thread to exit. */
    bool shouldStop() const noexcept;

    /** Sets the task's progress to exactly 1; returns whether the job was asked to abort, which is what
        decides a job kind's stop status. */
    bool finishTask() noexcept;

    /** Calls `callback (args...)` later on the message thread, with copies of everything. */
    template <typename Callback, typename... Args>
    static void postResult (Callback callback, Args... args)
    {
        juce::MessageManager::callAsync ([callback = std::move (callback), ... args = std::move (args)]() mutable
                                         { callback (args...); });
    }

    std::shared_ptr<ProgressMonitorTask> taskProgressMonitor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JobWithTaskMonitoring)
};
