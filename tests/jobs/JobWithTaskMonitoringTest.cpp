/*
 * Exercises the task-monitoring part of JobWithTaskMonitoring through ControllableJob, whose using
 * declarations expose the protected helpers; none of these jobs is ever run by a pool. The
 * progress function records percentages on the attached ProgressMonitorTask and answers whether
 * the work should stop. finishTask closes the task, and postResult hands a callback and copies of
 * its arguments to the message thread.
 */
#include "jobs/JobWithTaskMonitoring.h"

#include "jobs/ControllableJob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The probe is not kept because runJob is never called here; a null task leaves the job without a
// monitor.
std::unique_ptr<ControllableJob> makeJob (std::shared_ptr<ProgressMonitorTask> task = {})
{
    auto job = std::make_unique<ControllableJob> ("Chord 1", std::make_shared<ControllableJob::Probe>());
    if (task != nullptr)
        job->setTaskProgressMonitor (task);
    return job;
}
} // namespace

TEST (JobWithTaskMonitoring, ProgressFunctionWithoutTaskKeepsGoingAndRecordsNothing)
{
    auto job = makeJob();
    job->signalJobShouldExit();
    const auto progress = job->makeProgressFunction();

    // Without a task, the progress function says to go on even after the exit signal, and
    // finishing reports no abort.
    EXPECT_FALSE (progress (50));
    EXPECT_EQ (job->getTaskProgressMonitor(), nullptr);
    EXPECT_FALSE (job->finishTask());
}

TEST (JobWithTaskMonitoring, ProgressFunctionStoresPercentagesAndAnswersAbort)
{
    auto task = std::make_shared<ProgressMonitorTask> ("Chord 1");
    auto job = makeJob (task);
    const auto progress = job->makeProgressFunction();

    // Each percent is stored divided by 100: 250 is capped at 1.0, while -20 passes through as
    // -0.2, and none of these reports asks the job to stop.
    struct Case { int percent; double stored; };
    for (auto c : { Case { 40, 0.4 }, Case { 250, 1.0 }, Case { -20, -0.2 }, Case { 100, 1.0 } })
    {
        EXPECT_FALSE (progress (c.percent)) << c.percent;
        EXPECT_DOUBLE_EQ (task->progress.load(), c.stored) << c.percent;
    }

    task->requestAbort();
    // After the abort request the function answers true, yet the 60 is still stored.
    EXPECT_TRUE (progress (60));
    EXPECT_DOUBLE_EQ (task->progress.load(), 0.6) << "the report is recorded before the answer";
}

TEST (JobWithTaskMonitoring, ProgressFunctionStopsWhenThePoolAsksTheJobToExit)
{
    auto task = std::make_shared<ProgressMonitorTask> ("Bars 1");
    auto job = makeJob (task);
    const auto progress = job->makeProgressFunction();

    EXPECT_FALSE (progress (10));
    job->signalJobShouldExit();
    // The pool's exit signal alone makes the function answer true.
    EXPECT_TRUE (progress (20));
    EXPECT_FALSE (task->isAborted()) << "the job's exit signal is not an abort";
}

TEST (JobWithTaskMonitoring, FinishingReportsWhetherTheJobWasAborted)
{
    for (bool aborted : { false, true })
    {
        auto task = std::make_shared<ProgressMonitorTask> ("Stems");
        task->mode = ProgressMonitorTask::modeRemainingTime;
        task->estimatedEndMs = 99'999;
        if (aborted)
            task->requestAbort();

        auto job = makeJob (task);
        // In both cases finishTask returns the abort state, sets progress to 1.0 and clears the
        // time estimate to -1.
        EXPECT_EQ (job->finishTask(), aborted);
        EXPECT_EQ (task->progress.load(), 1.0);
        EXPECT_EQ (task->estimatedEndMs.load(), -1);
    }
}

TEST (JobWithTaskMonitoring, ReplacingTheTaskReleasesThePreviousOne)
{
    auto first = std::make_shared<ProgressMonitorTask> ("A");
    auto second = std::make_shared<ProgressMonitorTask> ("B");
    auto job = makeJob (first);
    job->setTaskProgressMonitor (second);

    // Only the test's own reference is left, so the job released its share of the first task.
    EXPECT_EQ (first.use_count(), 1);
    EXPECT_EQ (job->getTaskProgressMonitor(), second);
}

TEST (JobWithTaskMonitoring, AJobDeletedBeforeItsEndStillFinishesItsTask)
{
    auto task = std::make_shared<ProgressMonitorTask> ("Chord 1");
    auto job = makeJob (task);
    job->makeProgressFunction() (30);
    // Destroying the job closes its task, which turns the 30 percent report into 1.0.
    job.reset();

    EXPECT_EQ (task->progress.load(), 1.0) << "otherwise the pool would list the task for ever";
}

TEST (JobWithTaskMonitoring, ResultsArePostedToTheMessageThreadWithCopies)
{
    struct Delivered { int calls = 0; bool onMessageThread = false; std::string text; int status = 0; };
    auto delivered = std::make_shared<Delivered>();

    std::function<void (std::string, int)> callback = [delivered] (std::string text, int status)
    {
        ++delivered->calls;
        delivered->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        delivered->text = text;
        delivered->status = status;
    };

    std::thread worker ([&]
    {
        std::string text = "C:maj";
        // The arguments are captured when posted, so changing text afterwards does not reach the
        // callback.
        ControllableJob::postResult (callback, text, 1);
        text = "changed after posting";
    });
    worker.join();
    EXPECT_EQ (delivered->calls, 0) << "never called on the worker";

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivered->calls > 0; }));
    // Pumping a while longer proves the callback runs once, not once per pump.
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (delivered->calls, 1);
    EXPECT_TRUE (delivered->onMessageThread);
    EXPECT_EQ (delivered->text, "C:maj");
    EXPECT_EQ (delivered->status, 1);
}
