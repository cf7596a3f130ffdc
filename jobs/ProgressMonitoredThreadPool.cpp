/*
 * Wraps a JUCE thread pool so that every job it is given gets a shared progress task. AddJob
 * creates and lists the task, hands it to the job and to the listeners, and then queues the job. A
 * 100 ms timer runs while tasks are listed; each tick drops finished tasks and reports them.
 * StopAllJobs aborts the tasks and removes the pool's jobs, sparing the one with the kept name.
 */
#include "jobs/ProgressMonitoredThreadPool.h"

#include <algorithm>

namespace
{
/** Selects every job but the one with the kept name (the whole name, compared exactly). */
class AllButJobSelector : public juce::ThreadPool::JobSelector
{
public:
    explicit AllButJobSelector (std::string name) : keptJobName (std::move (name)) {}

    bool isJobSuitable (juce::ThreadPoolJob* job) override
    {
        // Compares the job's own name, which is also the name its task was created with, so the
        // same job is spared here and in the abort loop.
        return job->getJobName().toStdString() != keptJobName;
    }

private:
    std::string keptJobName;
};
} // namespace

ProgressMonitoredThreadPool::ProgressMonitoredThreadPool() = default;

ProgressMonitoredThreadPool::~ProgressMonitoredThreadPool()
{
    stopTimer();
}

std::shared_ptr<ProgressMonitorTask> ProgressMonitoredThreadPool::AddJob (std::unique_ptr<JobWithTaskMonitoring> job)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (job == nullptr)
        return {};

    auto task = std::make_shared<ProgressMonitorTask> (job->getJobName().toStdString());
    tasks.push_back (task);
    // Restarts polling in case the last poll stopped the timer because the list was empty.
    startTimer (pollIntervalMs);
    sendChangeMessage();

    // The job gets its task before it is queued, so a worker can never run it without a task to
    // report to.
    job->setTaskProgressMonitor (task);
    listeners.call ([&task] (Listener& l) { l.taskAdded (task); });

    // Ownership passes to the JUCE pool, which deletes the job once it has finished running.
    threadPool.addJob (job.release(), true);
    return task;
}

void ProgressMonitoredThreadPool::timerCallback()
{
    std::vector<std::shared_ptr<ProgressMonitorTask>> finished;

    // Removed before anyone is told, so a listener that adds a job cannot disturb the walk.
    std::erase_if (tasks, [&finished] (const auto& task)
    {
        if (! task->isFinished())
            return false;

        finished.push_back (task);
        return true;
    });

    for (auto& task : finished)
        listeners.call ([&task] (Listener& l) { l.taskFinished (task); });

    if (! finished.empty())
        sendChangeMessage();

    // Polling stops once nothing is listed; the next AddJob starts it again.
    if (tasks.empty())
        stopTimer();
}

void ProgressMonitoredThreadPool::StopAllJobs (const std::string& keptJobName)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A copy: an abort hook may add a job.
    const auto listed = tasks;

    // Tasks already at exactly 1 are skipped, since their jobs are done and only wait for the next
    // poll to drop them.
    for (auto& task : listed)
        if (task->progress.load (std::memory_order_relaxed) != 1.0 && task->name != keptJobName)
            task->requestAbort();

    const auto numJobs = threadPool.getNumJobs();
    juce::Logger::writeToLog ("v--ProgressMonitoredThreadPool.StopAllJobs: num=" + juce::String (numJobs));

    if (numJobs != 0)
        for (auto& name : threadPool.getNamesOfAllJobs (true))
            juce::Logger::writeToLog ("Job: " + name);

    AllButJobSelector selector (keptJobName);
    // Interrupts the selected running jobs and waits up to stopTimeoutMs for them; the job with
    // the kept name is neither aborted nor removed.
    threadPool.removeAllJobs (true, stopTimeoutMs, &selector);

    juce::Logger::writeToLog ("^--ProgressMonitoredThreadPool.StopAllJobs: num=" + juce::String (threadPool.getNumJobs()));
}
