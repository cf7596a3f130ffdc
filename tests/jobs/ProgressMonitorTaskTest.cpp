/*
 * Tests how ProgressMonitorTask stores progress and derives a remaining-time estimate, passing
 * explicit clock values to setProgress so each timing case is exact. Progress is capped at 1 and
 * has no lower bound. In these tests only modeRemainingTime keeps a start time and an end
 * estimate, and the estimate appears once 750 ms of timing have passed and progress has risen.
 * setFinished and requestAbort are checked for the state they leave behind.
 */
#include "jobs/ProgressMonitorTask.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ProgressMonitorTask, ProgressIsCappedAtOneButHasNoLowerBound)
{
    struct Case { double reported, stored; };
    for (auto mode : { ProgressMonitorTask::modeFraction, ProgressMonitorTask::modeRemainingTime })
    {
        for (auto c : { Case { 1.5, 1.0 }, Case { -0.2, -0.2 }, Case { 0.0, 0.0 }, Case { 1.0, 1.0 } })
        {
            ProgressMonitorTask task ("Chord 1");
            task.mode = mode;
            task.setProgress (c.reported, 5000);
            EXPECT_EQ (task.progress.load(), c.stored) << c.reported << " in mode " << mode;
            EXPECT_EQ (task.estimatedEndMs.load(), -1) << c.reported;
            EXPECT_EQ (task.startTimeMs.load(), -1) << "only progress strictly inside (0, 1) starts the timing";
        }
    }
}

TEST (ProgressMonitorTask, RemainingTimeIsEstimatedOnceTimingHasRunThreeQuartersOfASecond)
{
    ProgressMonitorTask task ("Stems");
    task.mode = ProgressMonitorTask::modeRemainingTime;

    // The second argument is the clock in ms. The first report inside (0, 1) sets startTimeMs,
    // while startProgress stays 0.0 rather than taking the reported 0.1.
    task.setProgress (0.1, 10'000);
    EXPECT_EQ (task.startTimeMs.load(), 10'000);
    EXPECT_EQ (task.startProgress.load(), 0.0);
    EXPECT_EQ (task.estimatedEndMs.load(), -1) << "the first report starts the timing";

    task.setProgress (0.2, 10'749);
    EXPECT_EQ (task.estimatedEndMs.load(), -1) << "less than 750 ms of timing";

    // elapsed 750 ms, gained 0.25: 750 * 0.75 / 0.25 = 2250 ms to go
    task.setProgress (0.25, 10'750);
    EXPECT_EQ (task.estimatedEndMs.load(), 10'750 + 2250);

    // 1000 * 0.7 / 0.3 = 2333.3 ms, truncated
    task.setProgress (0.3, 11'000);
    EXPECT_EQ (task.estimatedEndMs.load(), 11'000 + 2333);
    EXPECT_EQ (task.startTimeMs.load(), 10'000) << "timing starts once";

    task.setProgress (1.0, 11'500);
    EXPECT_EQ (task.estimatedEndMs.load(), -1) << "a finished task has no estimate";
}

TEST (ProgressMonitorTask, NoEstimateWithoutGainOrElapsedTime)
{
    ProgressMonitorTask task ("Stems");
    task.mode = ProgressMonitorTask::modeRemainingTime;
    // Timing is set up by hand so the two reports below hit the no-gain case and the
    // negative-elapsed case without a first report starting the timing.
    task.startTimeMs = 1000;
    task.startProgress = 0.5;

    task.setProgress (0.4, 3000);
    EXPECT_EQ (task.estimatedEndMs.load(), -1) << "progress went back";

    // 500 is before startTimeMs 1000, so the elapsed time is negative and no estimate is made,
    // even though progress has risen past startProgress.
    task.setProgress (0.6, 500);
    EXPECT_EQ (task.estimatedEndMs.load(), -1) << "clock before the start";
}

TEST (ProgressMonitorTask, OtherModesOnlyStoreProgress)
{
    for (auto mode : { ProgressMonitorTask::modeFraction, ProgressMonitorTask::modeBusy })
    {
        ProgressMonitorTask task ("Bars 1");
        task.mode = mode;
        // The preset estimate survives, which shows that these modes leave estimatedEndMs
        // untouched.
        task.estimatedEndMs = 1234;
        task.setProgress (0.2, 1000);
        task.setProgress (0.5, 9000);
        EXPECT_EQ (task.progress.load(), 0.5);
        EXPECT_EQ (task.startTimeMs.load(), -1) << mode;
        EXPECT_EQ (task.estimatedEndMs.load(), 1234) << mode;
    }
}

TEST (ProgressMonitorTask, TimingUsesTheSteadyClockInMilliseconds)
{
    ProgressMonitorTask task ("Stems");
    task.mode = ProgressMonitorTask::modeRemainingTime;

    const auto before = ProgressMonitorTask::steadyClockMs();
    // Without a clock argument, setProgress reads steadyClockMs itself, so the start time falls
    // between the two readings taken around the call.
    task.setProgress (0.5);
    const auto after = ProgressMonitorTask::steadyClockMs();

    EXPECT_GE (task.startTimeMs.load(), before);
    EXPECT_LE (task.startTimeMs.load(), after);
}

TEST (ProgressMonitorTask, FinishingStoresExactlyOneAndDropsTheEstimate)
{
    ProgressMonitorTask task ("Stems");
    task.mode = ProgressMonitorTask::modeRemainingTime;
    // 0.1 at 0 starts the timing and 0.5 at 1000 yields an estimate after 1000 ms, so setFinished
    // has one to drop.
    task.setProgress (0.1, 0);
    task.setProgress (0.5, 1000);
    ASSERT_GT (task.estimatedEndMs.load(), 0);

    task.setFinished();
    EXPECT_EQ (task.progress.load(), 1.0);
    EXPECT_TRUE (task.isFinished());
    EXPECT_EQ (task.estimatedEndMs.load(), -1);
}

TEST (ProgressMonitorTask, AbortSetsTheFlagThenRunsTheHook)
{
    ProgressMonitorTask task ("Chord 1");
    task.requestAbort();
    EXPECT_TRUE (task.isAborted()) << "no hook installed";

    ProgressMonitorTask hooked ("Stems");
    int calls = 0;
    hooked.onAbort = [&]
    {
        // The hook checks the flag itself, which shows that requestAbort sets the flag before
        // calling onAbort.
        EXPECT_TRUE (hooked.isAborted()) << "the flag is set before the hook runs";
        ++calls;
    };
    hooked.requestAbort();
    EXPECT_EQ (calls, 1);
}
