/*
 * Tests ProgressMonitoredThreadPool with ControllableJob jobs that block until their Probe is
 * released, and records listener calls, change broadcasts and result callbacks. The fixture
 * registers a RecordingListener before any job is added, keeps probes in the order jobs were
 * added, and releases them all before destroying the pool. The tests check that the pool lists and
 * announces tasks in order and runs at most three jobs at once. They also check that a finished
 * task is dropped at the next poll, and that polling stops when the list empties. Finally, they
 * check that StopAllJobs aborts every job but a named one, clears the queue and logs what it saw.
 */
#include "jobs/ProgressMonitoredThreadPool.h"

#include "jobs/ControllableJob.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Status = ControllableJob::CallbackStatus;
using Probe = ControllableJob::Probe;

// Records task names in the order the pool calls back, so tests can compare whole sequences at
// once.
struct RecordingListener : ProgressMonitoredThreadPool::Listener
{
    void taskAdded (std::shared_ptr<ProgressMonitorTask> task) override    { added.add (task->name); }
    void taskFinished (std::shared_ptr<ProgressMonitorTask> task) override { finished.add (task->name); }

    juce::StringArray added, finished;
};

// Counts change broadcasts; tests only check that the count rose, not its exact value.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** Result callbacks as they arrive; shared, because a callback may arrive after its test. */
struct Results
{
    // onMessageThread records where the callback ran, so tests can check that results are
    // delivered on the message thread.
    struct Delivery { juce::String job; Status status; bool onMessageThread; };
    std::vector<Delivery> deliveries;

    // Counts the deliveries for one job name, so a job that delivered twice would count 2.
    int count (const juce::String& job) const
    {
        return (int) std::count_if (deliveries.begin(), deliveries.end(), [&] (auto& d) { return d.job == job; });
    }
};

class ProgressMonitoredThreadPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before any job is added, so listener hears every taskAdded.
        pool->addListener (&listener);
    }

    void TearDown() override
    {
        for (auto& probe : probes)
            probe->release = true;
        pool.reset();
    }

    /** A job that runs until released or stopped; a silent one never writes its progress. */
    std::shared_ptr<ProgressMonitorTask> addJob (const juce::String& name, bool reportsProgress = true)
    {
        auto probe = probes.emplace_back (std::make_shared<Probe>());
        // A silent job never writes its progress, which is what the stalled-task and
        // already-finished tests rely on.
        probe->reportProgress = reportsProgress;
        // name is captured by value, so each delivery is labelled with its own job even after this
        // call returns.
        auto callback = [r = results, name] (Status status)
        {
            r->deliveries.push_back ({ name, status, juce::MessageManager::getInstance()->isThisTheMessageThread() });
        };
        return pool->AddJob (std::make_unique<ControllableJob> (name, probe, callback));
    }

    Probe& probe (size_t index) { return *probes[index]; }

    // Succeeds once at least the expected number of probes report started.
    bool waitForStarts (int expected)
    {
        return testsupport::pumpMessagesUntil ([&]
        {
            return std::count_if (probes.begin(), probes.end(), [] (auto& p) { return p->started.load(); }) >= expected;
        });
    }

    testsupport::LogCapture logger; // first in, last out: it outlives the pool
    RecordingListener listener;
    std::shared_ptr<Results> results = std::make_shared<Results>();
    std::vector<std::shared_ptr<Probe>> probes;
    // Declared last so that, if TearDown has not already reset it, it is destroyed before the
    // listener and logger it uses.
    std::unique_ptr<ProgressMonitoredThreadPool> pool = std::make_unique<ProgressMonitoredThreadPool>();
};
} // namespace

TEST_F (ProgressMonitoredThreadPoolTest, AddedJobsAreListedInOrderAnnouncedAndPolled)
{
    ChangeCounter changes;
    pool->addChangeListener (&changes);
    // Polling begins only once a job is added.
    EXPECT_FALSE (pool->isPolling());

    const auto bars = addJob ("Bars 1");
    const auto chords = addJob ("Chord 1");

    ASSERT_EQ (pool->getTasks().size(), 2u);
    EXPECT_EQ (pool->getTasks()[0], bars);
    EXPECT_EQ (pool->getTasks()[1], chords);
    EXPECT_EQ (listener.added, juce::StringArray ({ "Bars 1", "Chord 1" }));
    EXPECT_TRUE (pool->isPolling());
    EXPECT_EQ (chords->name, "Chord 1");
    EXPECT_FALSE (chords->abort.load());
    // A new task starts in mode 0 with no timing, no estimate and no abort hook.
    EXPECT_EQ (chords->mode.load(), 0);
    EXPECT_EQ (chords->startTimeMs.load(), -1);
    EXPECT_EQ (chords->startProgress.load(), 0.0);
    EXPECT_EQ (chords->estimatedEndMs.load(), -1);
    EXPECT_FALSE ((bool) chords->onAbort);

    // The change broadcast arrives asynchronously, so messages are pumped until it comes.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return changes.count > 0; }));
    pool->removeChangeListener (&changes);
}

TEST_F (ProgressMonitoredThreadPoolTest, AtMostThreeJobsRunAndTheOthersWaitInOrder)
{
    // Five jobs and three threads: the fourth and fifth jobs wait, and they are listed with
    // progress 0.0 until a thread frees up.
    for (auto name : { "Bars 1", "Chord 1", "Estimate Tuning", "Section 1", "Stems" })
        addJob (name);

    ASSERT_TRUE (waitForStarts (3));
    // The extra pumping gives a fourth start the chance to happen if more than three jobs could
    // run.
    testsupport::pumpMessagesFor (200);
    EXPECT_FALSE (probe (3).started || probe (4).started);
    EXPECT_EQ (pool->getTasks().size(), 5u) << "waiting jobs are listed";
    EXPECT_EQ (pool->getTasks()[3]->progress.load(), 0.0);
    EXPECT_EQ (pool->getNumJobs(), 5);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (probe (i).threadName, "Pool");

    // Releasing the middle job frees a thread, and the fourth job rather than the fifth takes it,
    // so waiting jobs start in the order they were added.
    probe (1).release = true;
    ASSERT_TRUE (waitForStarts (4));
    EXPECT_TRUE (probe (3).started) << "the first waiting job takes the free thread";
    EXPECT_FALSE (probe (4).started);
}

TEST_F (ProgressMonitoredThreadPoolTest, AFinishedJobIsForgottenAtTheNextPollAndCallsBackOnce)
{
    ChangeCounter changes;
    pool->addChangeListener (&changes);
    const auto task = addJob ("Chord 1");
    ASSERT_TRUE (waitForStarts (1));
    testsupport::pumpMessagesFor (20);
    // Change broadcasts from the add are let through first and then zeroed, so the count below
    // reflects only the finish.
    changes.count = 0;

    probe (0).release = true;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! listener.finished.isEmpty(); }));
    // The job stores progress 1.0 on finishing; the next poll then drops the task and, with the
    // list now empty, stops the timer.
    EXPECT_EQ (task->progress.load(), 1.0);
    EXPECT_TRUE (pool->getTasks().empty());
    EXPECT_FALSE (pool->isPolling()) << "the poll that empties the list stops the timer";

    // The job posts its result after marking the task finished: on a busy machine it may come later.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! results->deliveries.empty(); }));
    // The extra pumping checks that the listener and the result callback each fire once, not again
    // at later polls.
    testsupport::pumpMessagesFor (300);
    EXPECT_EQ (listener.finished, juce::StringArray ({ "Chord 1" }));
    EXPECT_GE (changes.count, 1);
    ASSERT_EQ (results->deliveries.size(), 1u);
    EXPECT_EQ (results->deliveries[0].status, Status::finished);
    EXPECT_TRUE (results->deliveries[0].onMessageThread);
    pool->removeChangeListener (&changes);
}

TEST_F (ProgressMonitoredThreadPoolTest, UnfinishedTasksStayListedAndTheTimerKeepsRunning)
{
    addJob ("Bars 1");
    const auto stalled = addJob ("Chord 1", false);
    ASSERT_TRUE (waitForStarts (2));
    // The test expects a NaN progress not to count as finished, so the pool keeps the task and
    // keeps polling for it.
    stalled->progress = std::numeric_limits<double>::quiet_NaN();

    probe (0).release = true;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! listener.finished.isEmpty(); }));
    testsupport::pumpMessagesFor (250);

    EXPECT_EQ (listener.finished, juce::StringArray ({ "Bars 1" }));
    ASSERT_EQ (pool->getTasks().size(), 1u);
    EXPECT_EQ (pool->getTasks()[0], stalled) << "a task whose progress is not a number stays";
    EXPECT_TRUE (pool->isPolling());
}

TEST_F (ProgressMonitoredThreadPoolTest, AListenerRegisteredLateHearsOnlyTheEnd)
{
    addJob ("Section 1");
    RecordingListener late;
    pool->addListener (&late);
    // The same listener is added twice but receives only one finished call, as checked below.
    pool->addListener (&late);

    probe (0).release = true;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! late.finished.isEmpty(); }));
    testsupport::pumpMessagesFor (150);
    // late was added after the job, so it never heard taskAdded.
    EXPECT_TRUE (late.added.isEmpty());
    EXPECT_EQ (late.finished, juce::StringArray ({ "Section 1" })) << "registered once";
    pool->removeListener (&late);
}

TEST_F (ProgressMonitoredThreadPoolTest, StoppingAllButSavingStemsAbortsOnlyTheOthers)
{
    const auto stems = addJob ("Saving Stems");
    const auto chords = addJob ("Chord 1");
    int stemsHooks = 0, chordHooks = 0;
    stems->onAbort = [&] { ++stemsHooks; };
    chords->onAbort = [&] { ++chordHooks; };
    ASSERT_TRUE (waitForStarts (2));
    // Set so the Chord job keeps running after its task is aborted until the pool itself stops it,
    // which lets StopAllJobs list it and wait for it.
    probe (1).waitForThePool = true;

    // Runs on the test thread and returns only after the stopped job has returned.
    pool->StopAllJobs ("Saving Stems");

    EXPECT_TRUE (chords->isAborted());
    EXPECT_EQ (chordHooks, 1);
    EXPECT_TRUE (probe (1).returned) << "the call waits for the stopped job";
    EXPECT_FALSE (stems->isAborted());
    EXPECT_EQ (stemsHooks, 0);
    EXPECT_FALSE (probe (0).returned) << "the kept job goes on";
    // The log shows num=2 before and num=1 after, with a Job line for each running job, including
    // the one that is kept.
    EXPECT_EQ (logger.getLines(), juce::StringArray ({ "v--ProgressMonitoredThreadPool.StopAllJobs: num=2",
                                                  "Job: Saving Stems",
                                                  "Job: Chord 1",
                                                  "^--ProgressMonitoredThreadPool.StopAllJobs: num=1" }));
    EXPECT_EQ (pool->getTasks().size(), 2u) << "the list changes only at the next poll";

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return results->count ("Chord 1") > 0; }));
    // deliveries[0] belongs to the Chord job, because the Saving Stems job is still running and
    // has delivered nothing.
    EXPECT_EQ (results->deliveries[0].status, Status::aborted);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return pool->getTasks().size() == 1; }));
    EXPECT_EQ (pool->getTasks()[0], stems);
}

TEST_F (ProgressMonitoredThreadPoolTest, StoppingAllWithAnEmptyNameAlsoClearsTheQueue)
{
    std::vector<std::shared_ptr<ProgressMonitorTask>> tasks;
    // Four jobs and three threads, so the fourth job is still queued when StopAllJobs runs.
    for (auto name : { "Bars 1", "Chord 1", "Estimate Tuning", "Section 1" })
        tasks.push_back (addJob (name));
    ASSERT_TRUE (waitForStarts (3));
    // Running jobs would otherwise see their abort and end before the pool lists them.
    for (auto& p : probes)
        p->waitForThePool = true;

    // An empty name keeps no job: every task is aborted, only the three running jobs are logged,
    // and num drops to 0.
    pool->StopAllJobs ({});

    for (auto& task : tasks)
        EXPECT_TRUE (task->isAborted()) << task->name;
    EXPECT_EQ (logger.getLines(), juce::StringArray ({ "v--ProgressMonitoredThreadPool.StopAllJobs: num=4",
                                                  "Job: Bars 1",
                                                  "Job: Chord 1",
                                                  "Job: Estimate Tuning",
                                                  "^--ProgressMonitoredThreadPool.StopAllJobs: num=0" }));
    EXPECT_FALSE (probe (3).started) << "a waiting job is taken out unstarted";

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return pool->getTasks().empty(); }))
        << "the task of the job taken out of the queue leaves too";
    EXPECT_FALSE (pool->isPolling());
    testsupport::pumpMessagesFor (50);
    // Three deliveries for four jobs, all aborted, since the queued job never started.
    EXPECT_EQ (results->deliveries.size(), 3u);
    for (auto& delivery : results->deliveries)
        EXPECT_EQ (delivery.status, Status::aborted) << delivery.job;
}

TEST_F (ProgressMonitoredThreadPoolTest, ATaskAlreadyFinishedIsNotAborted)
{
    const auto task = addJob ("Chord 1", false);
    int hooks = 0;
    task->onAbort = [&] { ++hooks; };
    ASSERT_TRUE (waitForStarts (1));

    // Finishing the task while the silent job still runs means StopAllJobs skips its abort and
    // hook but still ends the job.
    task->setFinished();
    pool->StopAllJobs ({});

    EXPECT_FALSE (task->isAborted());
    EXPECT_EQ (hooks, 0);
    EXPECT_TRUE (probe (0).returned) << "the job itself was still told to exit";
}

TEST_F (ProgressMonitoredThreadPoolTest, DestroyingThePoolStopsRunningJobs)
{
    addJob ("Stems");
    addJob ("Bars 1");
    ASSERT_TRUE (waitForStarts (2));

    // Destroying the pool with two jobs running returns only after both have been stopped by
    // request rather than by release.
    pool.reset();

    EXPECT_TRUE (probe (0).returned && probe (1).returned);
    EXPECT_TRUE (probe (0).stoppedByRequest && probe (1).stoppedByRequest);
}
