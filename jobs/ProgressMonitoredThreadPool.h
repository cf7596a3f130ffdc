#pragma once

#include "jobs/JobWithTaskMonitoring.h"
#include "jobs/ProgressMonitorTask.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

/** The one pool on which every long job runs: three worker threads, plus the progress task of each job.

    It lists the task of every job it was given until a poll sees that task finished, tells its listeners
    (the progress gauges) when a task is added and when it finishes, and sends a change message on both
    occasions. Everything here but the workers themselves belongs to the message thread.
*/
class ProgressMonitoredThreadPool : public juce::ChangeBroadcaster,
                                    private juce::Timer
{
public:
    static constexpr int numThreads = 3;
    static constexpr int pollIntervalMs = 100;
    static constexpr int stopTimeoutMs = 40000;

    ProgressMonitoredThreadPool();

    /** Tells running jobs to stop and waits for them up to 5 s; queued jobs are deleted unstarted. */
    ~ProgressMonitoredThreadPool() override;

    //==============================================================================
    /** Takes the job, creates its task, tells the listeners and queues the job; jobs start in the order
        they were added, at most three at once. Returns the task, which the caller may keep (to set its
        mode, read its progress or abort it) or drop. Message thread. */
    std::shared_ptr<ProgressMonitorTask> AddJob (std::unique_ptr<JobWithTaskMonitoring> job);

    /** Aborts every unfinished task not named `keptJobName`, deletes the selected jobs still queued and
        waits up to 40 s for the running ones to return. Blocks the message thread; result callbacks of
        the stopped jobs arrive after it returns. */
    void StopAllJobs (const std::string& keptJobName);

    /** Number of jobs queued or running. */
    int getNumJobs() const noexcept                   { return threadPool.getNumJobs(); }

    /** Tasks of the jobs given to the pool and not yet seen finished, in the order they were added. */
    const std::vector<std::shared_ptr<ProgressMonitorTask>>& getTasks() const noexcept { return tasks; }

    /** True while there are tasks to poll. */
    bool isPolling() const noexcept                   { return isTimerRunning(); }

    //==============================================================================
    /** Receives the pool's tasks as they come and go, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void taskAdded (std::shared_ptr<ProgressMonitorTask>) {}
        virtual void taskFinished (std::shared_ptr<ProgressMonitorTask>) {}
    };

    /** Registers a listener; registering it twice does nothing. */
    void addListener (Listener* listener)             { listeners.add (listener); }
    void removeListener (Listener* listener)          { listeners.remove (listener); }

private:
    void timerCallback() override;

    std::vector<std::shared_ptr<ProgressMonitorTask>> tasks;
    juce::ThreadPool threadPool { numThreads };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressMonitoredThreadPool)
};
