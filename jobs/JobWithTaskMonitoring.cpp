/*
 * Links a pool job to its shared progress task: a progress callback for the algorithms, a stop
 * test that joins the task's abort flag with the pool's exit requests, and a finish step that
 * reports whether an abort was asked.
 */
#include "jobs/JobWithTaskMonitoring.h"

JobWithTaskMonitoring::JobWithTaskMonitoring (const juce::String& name)
    : juce::ThreadPoolJob (name)
{
}

JobWithTaskMonitoring::~JobWithTaskMonitoring()
{
    // Skipped when already finished, so a job whose run called finishTask does not finish its task
    // twice.
    if (taskProgressMonitor != nullptr && ! taskProgressMonitor->isFinished())
        taskProgressMonitor->setFinished();
}

void JobWithTaskMonitoring::setTaskProgressMonitor (std::shared_ptr<ProgressMonitorTask> task)
{
    taskProgressMonitor = std::move (task);
}

std::function<bool (int)> JobWithTaskMonitoring::makeProgressFunction()
{
    return [this] (int percent)
    {
        if (taskProgressMonitor == nullptr)
            return false;

        // e.g. 42 gives 0.42, and anything above 100 gives 1.
        taskProgressMonitor->setProgress (std::min (percent * 0.01, 1.0));
        return shouldStop();
    };
}

bool JobWithTaskMonitoring::shouldStop() const noexcept
{
    if (taskProgressMonitor == nullptr)
        return false;

    // The pool's stop and its destruction signal the job, not the thread; both are honoured.
    return taskProgressMonitor->isAborted() || shouldExit() || juce::Thread::currentThreadShouldExit();
}

bool JobWithTaskMonitoring::finishTask() noexcept
{
    if (taskProgressMonitor == nullptr)
        return false;

    taskProgressMonitor->setFinished();
    return taskProgressMonitor->isAborted();
}
