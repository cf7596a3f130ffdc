#pragma once

#include "jobs/JobWithTaskMonitoring.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** A pool job steered by a test: it reports progress until released or asked to stop, then ends the
    way every job kind does and delivers its status on the message thread. */
class ControllableJob : public JobWithTaskMonitoring
{
public:
    enum class CallbackStatus { finished = 1, aborted = 2 };

    /** Shared between the test and the job, which the pool deletes when it returns. */
    struct Probe
    {
        std::atomic<bool> started { false };
        std::atomic<bool> release { false };
        std::atomic<bool> stoppedByRequest { false };
        std::atomic<bool> returned { false };
        std::atomic<bool> reportProgress { true };
        // Runs on after an abort request until the pool itself tells it to exit, so that a test
        // sees it among the pool's active jobs however slowly the test's own thread runs.
        std::atomic<bool> waitForThePool { false };
        juce::String threadName;
    };

    using Callback = std::function<void (CallbackStatus)>;

    ControllableJob (const juce::String& name, std::shared_ptr<Probe> p, Callback cb = {})
        : JobWithTaskMonitoring (name), probe (std::move (p)), callback (std::move (cb))
    {
    }

    JobStatus runJob() override
    {
        probe->threadName = juce::Thread::getCurrentThread()->getThreadName();
        probe->started = true;

        const auto progress = makeProgressFunction();
        for (int percent = 0; ! probe->release; percent = (percent + 1) % 100)
        {
            if (probe->waitForThePool ? shouldExit() : probe->reportProgress ? progress (percent) : shouldStop())
            {
                probe->stoppedByRequest = true;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        const auto aborted = finishTask();
        if (callback)
            postResult (callback, aborted ? CallbackStatus::aborted : CallbackStatus::finished);

        probe->returned = true;
        return jobHasFinished;
    }

    using JobWithTaskMonitoring::finishTask;
    using JobWithTaskMonitoring::makeProgressFunction;
    using JobWithTaskMonitoring::postResult;

private:
    std::shared_ptr<Probe> probe;
    Callback callback;
};
