/*
 * Runs the background bar-detection job against a small click-track beat model and checks what its
 * callback delivers: beat times within a frame of each click, an empty BeatTimings tree and a zero
 * value, on the message thread, with status finished, aborted or failed. The fixture swaps the
 * model in before each test, counts model loads from that point, and afterwards stops all jobs and
 * restores the built-in model. start wires each job's callback into a shared Delivery, and waitFor
 * pumps messages until it arrives.
 */
#include "analysis/beats/BarDetectorJob.h"

#include "analysis/beats/BeatTestSupport.h"
#include "app/TheApp.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
using Status = BarDetectorTask::CallbackStatus;

/** What one job delivered. */
struct Delivery
{
    bool arrived = false;
    bool onMessageThread = false;
    juce::ValueTree tree;
    std::shared_ptr<std::vector<double>> beats;
    // Starts at -1 so that a delivered 0 can be told apart from no delivery.
    float value = -1.0f;
    Status status {};
};

class BarDetectorJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeatModel::getInstance().useModelData (beattests::modelBytes ("click_beat_model.onnx"));
        // Loads are counted from here, so loadsSince reports only those made during the test.
        loadsBefore = BeatModel::getInstance().getNumLoads();
    }

    static int loadsSince (int before) { return BeatModel::getInstance().getNumLoads() - before; }

    void TearDown() override
    {
        // Jobs are stopped before the built-in model is put back, so none of them is still running
        // when the model changes.
        app.getJobPool().StopAllJobs ({});
        BeatModel::getInstance().useBuiltInModel();
    }

    /** Starts a job whose result lands in the returned delivery. */
    std::shared_ptr<Delivery> start (std::shared_ptr<const std::vector<double>> audio, std::string name = {},
                                     std::shared_ptr<ProgressMonitorTask>* task = nullptr)
    {
        // The callback holds its own shared pointer to the delivery, so the delivery stays alive
        // for a job that outlives the caller's copy.
        auto delivery = std::make_shared<Delivery>();
        auto started = BarDetectorTask::Start (std::move (audio), nullptr, {}, 0, std::move (name),
                                               [delivery] (juce::ValueTree tree, std::shared_ptr<std::vector<double>> beats, float value, Status status)
                                               {
                                                   delivery->arrived = true;
                                                   delivery->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                                   delivery->tree = tree;
                                                   delivery->beats = beats;
                                                   delivery->value = value;
                                                   delivery->status = status;
                                               });
        if (task != nullptr)
            *task = started;
        return delivery;
    }

    static void waitFor (const Delivery& delivery)
    {
        // Pumping messages is needed because the callback arrives on the message thread; after it,
        // every delivery, whatever its status, must carry an empty BeatTimings tree, a value of 0
        // and a non-null beat list.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery.arrived; }, 30000));
        EXPECT_TRUE (delivery.onMessageThread);
        EXPECT_EQ (delivery.tree.getType(), IDs::BeatTimings);
        EXPECT_EQ (delivery.tree.getNumProperties(), 0);
        EXPECT_EQ (delivery.tree.getNumChildren(), 0);
        EXPECT_EQ (delivery.value, 0.0f);
        ASSERT_NE (delivery.beats, nullptr);
    }

    TheApp app;
    int loadsBefore = 0;
};

std::shared_ptr<const std::vector<double>> clicks (double seconds, double interval, std::vector<double>* times = nullptr)
{
    return std::make_shared<const std::vector<double>> (beattests::clickTrack (seconds, interval, times));
}
} // namespace

TEST_F (BarDetectorJobTest, FindsTheClicksOfAClickTrack)
{
    for (double bpm : { 120.0, 93.0, 180.0 })
    {
        std::vector<double> clickTimes;
        const auto delivery = start (clicks (20.0, 60.0 / bpm, &clickTimes));
        ASSERT_NO_FATAL_FAILURE (waitFor (*delivery));
        EXPECT_EQ (delivery->status, Status::finished);

        // Each beat lands on the frame of its click, one frame being 11.6 ms.
        ASSERT_EQ (delivery->beats->size(), clickTimes.size()) << bpm;
        for (size_t i = 0; i < clickTimes.size(); ++i)
            EXPECT_NEAR ((*delivery->beats)[i], clickTimes[i], 1.0 / 86.1328125) << bpm << " click " << i;
    }
}

TEST_F (BarDetectorJobTest, RunsShareOneSetUpAlsoWhenTheyStartTogether)
{
    const auto audio = clicks (8.0, 0.5);
    // The first two jobs start together, yet across all three the model is loaded once and every
    // job finds the same beats.
    const auto first = start (audio);
    const auto second = start (audio);
    ASSERT_NO_FATAL_FAILURE (waitFor (*first));
    ASSERT_NO_FATAL_FAILURE (waitFor (*second));
    const auto third = start (audio);
    ASSERT_NO_FATAL_FAILURE (waitFor (*third));

    EXPECT_EQ (loadsSince (loadsBefore), 1);
    EXPECT_EQ (*first->beats, *second->beats);
    EXPECT_EQ (*first->beats, *third->beats);
    EXPECT_FALSE (first->beats->empty());
}

TEST_F (BarDetectorJobTest, AnAbortedJobRunsToItsEndAndSaysSo)
{
    std::shared_ptr<ProgressMonitorTask> task;
    const auto delivery = start (clicks (10.0, 0.5), {}, &task);
    // An abort requested right after the start still lets the job run through: it reports aborted,
    // yet with all 19 beats and progress at 1.
    task->requestAbort();
    ASSERT_NO_FATAL_FAILURE (waitFor (*delivery));

    EXPECT_EQ (delivery->status, Status::aborted);
    EXPECT_EQ (delivery->beats->size(), 19u);
    EXPECT_EQ (task->progress.load(), 1.0);
}

TEST_F (BarDetectorJobTest, AudioShorterThanOneFrameHasNoBeats)
{
    // Audio shorter than 128 samples makes no frame and yields no beats without failing.
    for (size_t length : { 0, 1, 127 })
    {
        const auto delivery = start (std::make_shared<const std::vector<double>> (length, 0.5));
        ASSERT_NO_FATAL_FAILURE (waitFor (*delivery));
        EXPECT_EQ (delivery->status, Status::finished) << length;
        EXPECT_TRUE (delivery->beats->empty()) << length;
    }

    // One frame of silence goes through the model and finds nothing.
    const auto silence = start (std::make_shared<const std::vector<double>> (128, 0.0));
    ASSERT_NO_FATAL_FAILURE (waitFor (*silence));
    EXPECT_EQ (silence->status, Status::finished);
    EXPECT_TRUE (silence->beats->empty());
}

TEST_F (BarDetectorJobTest, FailuresAreReportedAsFailedWithNoBeats)
{
    const auto audio = clicks (6.0, 0.5);
    {
        beattests::CapturedErrors errors;
        // Model data that cannot be loaded makes the job fail with no beats and a logged error;
        // null audio fails the same way, and neither counts as a load.
        BeatModel::getInstance().useModelData (juce::MemoryBlock ("garbage", 7));
        const auto garbage = start (audio);
        ASSERT_NO_FATAL_FAILURE (waitFor (*garbage));
        EXPECT_EQ (garbage->status, Status::failed);
        EXPECT_TRUE (garbage->beats->empty());
        EXPECT_NE (errors.get().find ("ERROR: Must call LoadModel() first!\n"), std::string::npos) << errors.get();

        const auto noAudio = start (nullptr);
        ASSERT_NO_FATAL_FAILURE (waitFor (*noAudio));
        EXPECT_EQ (noAudio->status, Status::failed);
        EXPECT_TRUE (noAudio->beats->empty());
        EXPECT_NE (errors.get().find ("ERROR: There is no audio to detect beats in."), std::string::npos) << errors.get();
    }
    EXPECT_EQ (loadsSince (loadsBefore), 0);

    // The next run tries the set-up again.
    BeatModel::getInstance().useModelData (beattests::modelBytes ("click_beat_model.onnx"));
    const auto retried = start (audio);
    ASSERT_NO_FATAL_FAILURE (waitFor (*retried));
    EXPECT_EQ (retried->status, Status::finished);
    // The retry finds the 11 beats of six seconds of half-second clicks.
    EXPECT_EQ (retried->beats->size(), 11u);
}

TEST_F (BarDetectorJobTest, IsNamedAndNeedsACallback)
{
    std::shared_ptr<ProgressMonitorTask> task;
    ASSERT_NO_FATAL_FAILURE (waitFor (*start (clicks (1.0, 0.5), {}, &task)));
    // Without a name the job is called "Bars 1", a given name is kept as it is, and an empty
    // callback makes Start throw.
    EXPECT_EQ (task->name, "Bars 1");

    ASSERT_NO_FATAL_FAILURE (waitFor (*start (clicks (1.0, 0.5), "Bars 3", &task)));
    EXPECT_EQ (task->name, "Bars 3");

    EXPECT_THROW (BarDetectorTask::Start (clicks (1.0, 0.5), nullptr, {}, 0, {}, {}), std::invalid_argument);
}
