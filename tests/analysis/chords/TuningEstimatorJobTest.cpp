/*
 * Runs TuningEstimatorJob on a ProgressMonitoredThreadPool and checks its single delivery: the
 * reference, the deviation, the status, the thread it runs on, and the final progress. The fixture
 * shares a Delivery with each callback through a shared_ptr, so a late callback still writes to
 * live memory. Tests that need a queued job fill every worker with ControllableJob blockers.
 * TearDown releases them before destroying the pool. Failed estimates must still deliver 440 Hz
 * and write error lines.
 */
#include "analysis/chords/TuningEstimatorJob.h"

#include "jobs/ControllableJob.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "support/CapturedErrors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using Status = TuningEstimator::CallbackStatus;

std::shared_ptr<std::vector<double>> analysisSignal (double frequencyHz, double seconds)
{
    auto samples = std::make_shared<std::vector<double>> ((size_t) (seconds * 11025));
    for (size_t i = 0; i < samples->size(); ++i)
    {
        const auto t = (double) i / 11025;
        (*samples)[i] = (0.4 + 0.2 * std::sin (2.0 * std::numbers::pi * 0.5 * t))
                        * std::sin (2.0 * std::numbers::pi * frequencyHz * t);
    }
    return samples;
}

/** What the job delivered; shared, because a delivery may come after its test. */
struct Delivery
{
    int count = 0;
    double referenceHz = 0, deviation = 0;
    Status status {};
    bool onMessageThread = false;
};

class TuningEstimatorJobTest : public ::testing::Test
{
protected:
    // Releasing every blocker first means the pool is not destroyed while its workers still wait
    // on a probe.
    void TearDown() override
    {
        for (auto& probe : blockers)
            probe->release = true;
        pool.reset();
    }

    std::shared_ptr<ProgressMonitorTask> addJob (std::shared_ptr<std::vector<double>> signal, const juce::String& name = {})
    {
        // The lambda captures the shared_ptr by value, so the Delivery lives as long as any
        // pending callback. Each call adds one to count and records whether it ran on the message
        // thread.
        auto callback = [d = delivery] (double referenceHz, double deviation, Status status)
        {
            *d = { d->count + 1, referenceHz, deviation, status,
                   juce::MessageManager::getInstance()->isThisTheMessageThread() };
        };
        return pool->AddJob (std::make_unique<TuningEstimatorJob> (name, std::move (signal), 11025, callback));
    }

    // Pumps messages until the first delivery arrives or the 20000 limit runs out.
    bool delivered() { return testsupport::pumpMessagesUntil ([this] { return delivery->count > 0; }, 20000); }

    std::unique_ptr<ProgressMonitoredThreadPool> pool = std::make_unique<ProgressMonitoredThreadPool>();
    std::shared_ptr<Delivery> delivery = std::make_shared<Delivery>();
    std::vector<std::shared_ptr<ControllableJob::Probe>> blockers;
};
} // namespace

TEST_F (TuningEstimatorJobTest, DeliversTheReferenceOnceOnTheMessageThread)
{
    const auto task = addJob (analysisSignal (446.4, 4.0));
    EXPECT_EQ (task->name, "Estimate Tuning");

    ASSERT_TRUE (delivered());
    // 440 × 2^(0.25 / 12) ≈ 446.40, so a quarter-semitone deviation and its reference agree.
    EXPECT_NEAR (delivery->referenceHz, 446.40, 0.005);
    EXPECT_NEAR (delivery->deviation, 0.25, 1e-9);
    EXPECT_EQ (delivery->status, Status::finished);
    EXPECT_TRUE (delivery->onMessageThread);
    EXPECT_EQ (task->progress.load(), 1.0);

    // Pumping on afterwards shows that no second delivery follows.
    testsupport::pumpMessagesFor (100);
    EXPECT_EQ (delivery->count, 1);
}

TEST_F (TuningEstimatorJobTest, ACancelledJobStillDeliversWithTheCancelledStatus)
{
    // Every worker busy, so the tuning job is still queued when it is cancelled.
    for (int i = 0; i < ProgressMonitoredThreadPool::numThreads; ++i)
        pool->AddJob (std::make_unique<ControllableJob> ("Blocker", blockers.emplace_back (std::make_shared<ControllableJob::Probe>())));
    const auto task = addJob (analysisSignal (428.71, 3.0), "Tuning of a song");
    EXPECT_EQ (task->name, "Tuning of a song");

    task->requestAbort();
    for (auto& probe : blockers)
        probe->release = true;

    ASSERT_TRUE (delivered());
    EXPECT_EQ (delivery->status, Status::cancelled);
    // 440 × 2^(-0.45 / 12) ≈ 428.71. The cancelled delivery still carries this estimate.
    EXPECT_NEAR (delivery->referenceHz, 428.71, 0.01);
    EXPECT_NEAR (delivery->deviation, -0.45, 1e-9);
    EXPECT_EQ (task->progress.load(), 1.0);
}

TEST_F (TuningEstimatorJobTest, AFailedEstimateDeliversConcertPitchAndAnErrorLine)
{
    testsupport::CapturedErrors errors;

    // An empty vector and a null pointer both fail. count is reset so that each run waits for its
    // own delivery.
    for (auto signal : { std::make_shared<std::vector<double>>(), std::shared_ptr<std::vector<double>>() })
    {
        delivery->count = 0;
        addJob (signal);
        ASSERT_TRUE (delivered());
        EXPECT_EQ (delivery->referenceHz, 440.0);
        EXPECT_EQ (delivery->deviation, 0.0);
        EXPECT_EQ (delivery->status, Status::finished);
    }

    // ends_with is used because the captured text holds the lines from both runs.
    EXPECT_TRUE (errors.get().ends_with ("Error in estimate_tuning finding pitches.\nERROR: Estimate tuning failed; tuning to 440 Hz.\n"))
        << errors.get();
}
