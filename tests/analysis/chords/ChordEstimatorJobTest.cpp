/*
 * Runs the chord estimator job end to end inside a scoped application, either through
 * ChordEstimatorTask::Start on the job pool or by calling runJob on the test thread. SetUp swaps
 * in a container of the built-in shape, so jobs load test models. TearDown stops all pool jobs
 * before restoring the built-in container. Results come back through a callback that fills a
 * Delivery; the tests wait on it by pumping messages and read a result only once arrived is set.
 * The tests cover a two-chord song, tuning estimation, silence, aborting, too-short audio,
 * unreadable containers and task naming.
 */
#include "analysis/chords/ChordEstimatorJob.h"

#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/ChordRecognizer.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "support/CapturedErrors.h"
#include "support/ChordModelFixtures.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using Status = ChordEstimatorTask::CallbackStatus;

// What the job's callback handed over; arrived is set together with the tree and status, and the
// waits poll it.
struct Delivery
{
    bool arrived = false;
    juce::ValueTree tree;
    Status status {};
};

/** Sine chords (MIDI notes) one after another, each lasting `seconds`, at 11,025 Hz. */
std::shared_ptr<const std::vector<double>> chordAudio (const std::vector<std::vector<int>>& chords, double seconds,
                                                       double referenceHz = 440.0)
{
    // Plain sines of amplitude 0.2, with no harmonics or decay, and note 69 at referenceHz; 4 s at
    // 11,025 Hz gives 44,100 samples per chord.
    auto audio = std::make_shared<std::vector<double>>();
    const auto perChord = (size_t) (seconds * 11025);

    for (const auto& notes : chords)
    {
        for (size_t n = 0; n < perChord; ++n)
        {
            double sample = 0.0;
            for (auto note : notes)
                sample += 0.2 * std::sin (2.0 * std::numbers::pi * referenceHz * std::exp2 ((note - 69) / 12.0) * (double) n / 11025.0);
            audio->push_back (sample);
        }
    }

    return audio;
}

std::vector<char> bytesOf (const std::string& text)
{
    return { text.begin(), text.end() };
}

class ChordEstimatorJobTest : public ::testing::Test
{
protected:
    // Every test starts on the test container, so results do not depend on whether the program
    // carries models of its own.
    void SetUp() override { ChordModelContainer::useContainerData (bytesOf (testsupport::builtInShapeContainer())); }

    void TearDown() override
    {
        // Pool jobs are stopped before the built-in container comes back, so none is still running
        // when the container is switched.
        scoped.app->getJobPool().StopAllJobs ({});
        ChordModelContainer::useBuiltInContainer();
    }

    std::shared_ptr<Delivery> start (std::shared_ptr<const std::vector<double>> audio, std::string name = {},
                                     float reference = 440.0f, std::shared_ptr<ProgressMonitorTask>* task = nullptr)
    {
        // The callback holds the delivery by shared pointer, so the delivery stays alive however
        // long the pool job takes.
        auto delivery = std::make_shared<Delivery>();
        auto started = ChordEstimatorTask::Start (std::move (audio), {}, 0, "Best", nullptr, std::move (name), reference, 0.0f,
                                                  [delivery] (const juce::ValueTree& tree, Status status)
                                                  {
                                                      delivery->arrived = true;
                                                      delivery->tree = tree;
                                                      delivery->status = status;
                                                  });
        // The caller may ask for the started task, for example to read its name.
        if (task != nullptr)
            *task = started;
        return delivery;
    }

    /** Runs a job on this thread with a task of its own and waits for its result. */
    Delivery runHere (ChordEstimatorJob& job, bool abortFirst = false)
    {
        auto task = std::make_shared<ProgressMonitorTask> ("Chord test");
        // An abort requested before runJob means the run sees the stop from its start.
        if (abortFirst)
            task->requestAbort();
        job.setTaskProgressMonitor (task);
        job.runJob();
        EXPECT_TRUE (task->isFinished());
        // The callback may come through the message loop, so messages are pumped until it has set
        // arrived.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return here.arrived; }, 10000));
        return here;
    }

    std::unique_ptr<ChordEstimatorJob> makeJob (std::shared_ptr<const std::vector<double>> audio, float reference)
    {
        // Cleared, so a delivery from an earlier job cannot satisfy the wait for this one.
        here = {};
        return std::make_unique<ChordEstimatorJob> ("Chord test", std::move (audio), std::pair<int64_t, int64_t> {}, 0, "Best",
                                                    nullptr, reference, 0.0f, "",
                                                    [this] (const juce::ValueTree& tree, Status status)
                                                    {
                                                        here.arrived = true;
                                                        here.tree = tree;
                                                        here.status = status;
                                                    });
    }

    static void waitFor (const Delivery& delivery)
    {
        // A longer limit than runHere's, since these runs go through the shared job pool.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery.arrived; }, 60000));
        EXPECT_EQ (delivery.tree.getType(), IDs::Chords);
    }

    ChordsDataModel& chordsModel() { return scoped.app->m_chordsModel; }

    testsupport::ScopedApp scoped;
    Delivery here;
};

const std::vector<int> cMajor { 60, 64, 67 }, gMajor { 55, 59, 62 };
} // namespace

TEST_F (ChordEstimatorJobTest, FindsTheChordsOfASongAndKeepsTheRecognizer)
{
    // Four seconds of C major, then four of G major.
    auto delivery = start (chordAudio ({ cMajor, gMajor }, 4.0));
    waitFor (*delivery);
    ASSERT_EQ (delivery->status, Status::finished);

    const auto& tree = delivery->tree;
    ASSERT_GT (tree.getNumChildren(), 0);

    const auto recognizer = chordsModel().GetChordRecognizer();
    ASSERT_NE (recognizer, nullptr);
    ASSERT_NE (recognizer->GetClassifier(), nullptr);
    // Seconds per row of the first band; every marker must start on a whole multiple of it.
    const auto p = (double) recognizer->frameBands().front().secondsPerRow;

    double previousEnd = 0.0;
    double secondsOfC = 0.0, secondsOfG = 0.0;

    for (const auto& marker : tree)
    {
        const double start = marker[IDs::startTime], end = marker[IDs::endTime];
        // Markers tile the song without gaps, starting from 0.
        EXPECT_DOUBLE_EQ (start, previousEnd);
        EXPECT_NEAR (std::remainder (start, p), 0.0, 1e-9); // whole frames
        previousEnd = end;

        // the test models are too plain to tell inversions apart; the root must be right
        const auto root = marker[IDs::markerText].toString().upToFirstOccurrenceOf (":", false, false)
                                                             .upToFirstOccurrenceOf ("/", false, false);
        if (root == "C")
            secondsOfC += std::max (0.0, std::min (end, 4.0) - start);
        if (root == "G")
            secondsOfG += std::max (0.0, end - std::max (start, 4.0));
    }

    // At least 3.5 s of each 4 s must carry the right root, leaving room for frames around the
    // change.
    EXPECT_GT (secondsOfC, 3.5);
    EXPECT_GT (secondsOfG, 3.5);
}

TEST_F (ChordEstimatorJobTest, EstimatesTheTuningWhenNoneIsGiven)
{
    // 0.3 semitone (30 cents) sharp; a reference of 0 asks the job to estimate the tuning itself.
    const auto sharp = 440.0 * std::exp2 (0.3 / 12.0);
    auto job = makeJob (chordAudio ({ cMajor }, 3.0, sharp), 0.0f);
    const auto result = runHere (*job);

    EXPECT_EQ (result.status, Status::finished);
    // The deviation is in semitones and the reference follows from it: 0.3 gives about 447.7 Hz.
    EXPECT_NEAR (job->getTuningDeviation(), 0.3, 0.03);
    EXPECT_NEAR (job->getTuningReference(), 440.0 * std::exp2 (job->getTuningDeviation() / 12.0), 1e-3);
    EXPECT_GT (result.tree.getNumChildren(), 0);

    // A deviation of 0.04 semitone either way gives no chroma shift, while 0.06 and -0.3 pass
    // through unchanged.
    for (auto c : { std::pair { 0.04f, 0.0f }, std::pair { -0.04f, 0.0f }, std::pair { 0.06f, 0.06f }, std::pair { -0.3f, -0.3f } })
        EXPECT_EQ (ChordEstimatorJob::chromaShiftFor (c.first), c.second) << c.first;
}

TEST_F (ChordEstimatorJobTest, SilenceTuningFailureGivesConcertPitchNotZeroHertz)
{
    // Two seconds of zeros, which give tuning estimation nothing to work with.
    auto job = makeJob (std::make_shared<const std::vector<double>> (22050, 0.0), 0.0f);
    // Captures any error output during the run.
    testsupport::CapturedErrors errors;
    const auto result = runHere (*job);

    EXPECT_EQ (result.status, Status::finished);
    // Falls back to 440 Hz with no deviation, rather than a zero reference.
    EXPECT_FLOAT_EQ (job->getTuningReference(), 440.0f);
    EXPECT_FLOAT_EQ (job->getTuningDeviation(), 0.0f);
}

TEST_F (ChordEstimatorJobTest, AnAbortedRunDeliversAnEmptyTreeAndKeepsNoRecognizer)
{
    auto job = makeJob (chordAudio ({ cMajor }, 2.0), 440.0f);
    // Aborted before it starts: the callback still arrives, with status cancelled.
    const auto result = runHere (*job, true);

    EXPECT_EQ (result.status, Status::cancelled);
    EXPECT_EQ (result.tree.getType(), IDs::Chords);
    EXPECT_EQ (result.tree.getNumChildren(), 0);
    // A cancelled run leaves no recognizer in the chords model.
    EXPECT_EQ (chordsModel().GetChordRecognizer(), nullptr);
}

TEST_F (ChordEstimatorJobTest, SongShorterThanOneFrameHasNoChords)
{
    // 500 samples, about 45 ms at 11,025 Hz.
    auto job = makeJob (std::make_shared<const std::vector<double>> (500, 0.1), 440.0f);
    const auto result = runHere (*job);

    EXPECT_EQ (result.status, Status::finished);
    EXPECT_EQ (result.tree.getNumChildren(), 0);

    // No audio at all also finishes rather than failing.
    auto empty = makeJob (nullptr, 440.0f);
    EXPECT_EQ (runHere (*empty).status, Status::finished);
}

TEST_F (ChordEstimatorJobTest, UnreadableModelsFailTheRunInsteadOfCancellingIt)
{
    using testsupport::TestModelBlock;
    // A block with the wrong magic; with bandCount 1 it is the container's only set.
    auto badBlock = TestModelBlock {};
    badBlock.magic = "not models";
    auto record = testsupport::builtInContainerRecord();
    record.bandCount = 1;

    struct Case { const char* what; std::string bytes; };
    // Each case is unreadable in its own way: not a container, a container with no sets, one whose
    // only block fails, and the test container cut to its first 100,000 bytes.
    const Case cases[] {
        { "garbage", "not a container at all" },
        { "no sets", testsupport::writeChordModelContainer (record, {}, 0) },
        { "a block that failed", testsupport::writeChordModelContainer (record, { badBlock }) },
        { "truncated", testsupport::builtInShapeContainer().substr (0, 100000) },
    };

    for (const auto& c : cases)
    {
        ChordModelContainer::useContainerData (bytesOf (c.bytes));
        testsupport::CapturedErrors errors;
        testsupport::CapturedErrors output (std::cout);
        auto job = makeJob (chordAudio ({ cMajor }, 1.0), 440.0f);
        const auto result = runHere (*job);
        // Unreadable models give failed, not cancelled, together with an error line about chord
        // analysis.
        EXPECT_EQ (result.status, Status::failed) << c.what;
        EXPECT_EQ (result.tree.getNumChildren(), 0) << c.what;
        EXPECT_NE (errors.get().find ("ERROR: Chord analysis cannot run"), std::string::npos) << c.what;
    }

    // the program's own path: until chord models are built in, the run fails with a clear line
    ChordModelContainer::useBuiltInContainer();
    // This branch runs only when the program carries no built-in bytes.
    if (ChordModelContainer::builtInBytes().first == nullptr)
    {
        testsupport::CapturedErrors errors;
        auto job = makeJob (chordAudio ({ cMajor }, 1.0), 440.0f);
        EXPECT_EQ (runHere (*job).status, Status::failed);
        EXPECT_NE (errors.get().find ("ERROR: Chord analysis cannot run: this program carries no chord models"), std::string::npos);
    }
}

TEST_F (ChordEstimatorJobTest, IsNamedAndNeedsACallback)
{
    // A short silence; only the tasks' names are checked before both deliveries are awaited.
    auto silence = std::make_shared<const std::vector<double>> (100, 0.0);
    std::shared_ptr<ProgressMonitorTask> task;
    auto first = start (silence, {}, 440.0f, &task);
    // An empty name gets a numbered default.
    EXPECT_EQ (task->name, "Chord 1");
    auto second = start (silence, "Chord 3", 440.0f, &task);
    EXPECT_EQ (task->name, "Chord 3");
    waitFor (*first);
    waitFor (*second);

    // An empty callback is refused with std::invalid_argument.
    EXPECT_THROW (ChordEstimatorTask::Start (silence, {}, 0, "Best", nullptr, {}, 440.0f, 0.0f, {}), std::invalid_argument);
}
