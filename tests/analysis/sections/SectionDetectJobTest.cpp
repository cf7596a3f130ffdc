/*
 * Runs the chord-based section job end to end on synthetic audio and checks what its callback
 * receives. Each test creates a job, attaches a progress monitor and runs it on the test thread
 * through run(), then pumps messages until the callback has fired. Delivery records the last call
 * and whether it came on the message thread. The result is a SectionTimings tree of contiguous
 * Marker children, or an empty one when the run is stopped, fails or the song is too short.
 */
#include "analysis/sections/SectionDetectJob.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using Status = SectionDetectTask::CallbackStatus;

// Holds the latest callback arguments plus a count of calls.
struct Delivery
{
    int count = 0;
    juce::ValueTree tree;
    Status status {};
    bool onMessageThread = false;
};

SectionDetectTask::Callback recorder (std::shared_ptr<Delivery> d)
{
    // The lambda owns a share of the record, so the record stays valid for as long as the job
    // keeps the callback.
    return [d] (juce::ValueTree& tree, Status status)
    { *d = { d->count + 1, tree, status, juce::MessageManager::getInstance()->isThisTheMessageThread() }; };
}

/** Passages of 15 s with chords A, B, A, C, one chord per passage, at 11,025 Hz. */
std::shared_ptr<std::vector<double>> chordPassages()
{
    const std::vector<std::vector<double>> chords { { 261.6, 329.6, 392.0 }, { 293.7, 349.2, 440.0 },
                                                     { 261.6, 329.6, 392.0 }, { 277.2, 370.0, 466.2 } };
    // Builds 60 seconds at 11,025 Hz, where t / 15 picks chord 0 to 3, one per passage; the level
    // is scaled by 0.1 and swells every 0.5 s, matching the beat grid in song().
    auto x = std::make_shared<std::vector<double>> ((size_t) (60.0 * 11025));
    for (size_t i = 0; i < x->size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        double v = 0;
        for (auto hz : chords[(size_t) (t / 15.0)])
            v += std::sin (2 * std::numbers::pi * hz * t);
        (*x)[i] = 0.1 * v * (0.6 + 0.4 * std::exp (-std::fmod (t, 0.5) * 6.0));
    }
    return x;
}

SectionDetectJob::Song song (std::shared_ptr<std::vector<double>> audio)
{
    auto beats = std::make_shared<std::vector<double>>();
    // Places beats at 0.5 s through 59.5 s; the song lasts 60 s.
    for (int b = 1; b < 120; ++b)
        beats->push_back (0.5 * b);
    return { 60.0, std::move (audio), std::move (beats) };
}

void run (SectionDetectJob& job, std::shared_ptr<ProgressMonitorTask> task, const std::shared_ptr<Delivery>& delivery)
{
    job.setTaskProgressMonitor (std::move (task));
    // runJob runs synchronously here, but the result is delivered on the message thread, hence the
    // pumping.
    job.runJob();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery->count > 0; }));
}
} // namespace

TEST (SectionDetectJob, ACompleteRunGivesContiguousNamedMarkersToTheSongEnd)
{
    auto delivery = std::make_shared<Delivery>();
    SectionDetectJob job ("Section 1", song (chordPassages()), 440.0, 0.0f, recorder (delivery));
    auto task = std::make_shared<ProgressMonitorTask> ("Section 1");
    run (job, task, delivery);

    EXPECT_EQ (delivery->status, Status::Finished);
    EXPECT_TRUE (delivery->onMessageThread);
    // Progress ends at exactly 1.
    EXPECT_EQ (task->progress.load(), 1.0);
    const auto& tree = delivery->tree;
    EXPECT_TRUE (tree.hasType ("SectionTimings"));
    ASSERT_GE (tree.getNumChildren(), 2) << tree.toXmlString();

    EXPECT_EQ ((double) tree.getChild (0)["startTime"], 0.0);
    EXPECT_EQ ((double) tree.getChild (tree.getNumChildren() - 1)["endTime"], 60.0);
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto marker = tree.getChild (i);
        EXPECT_TRUE (marker.hasType ("Marker"));
        EXPECT_FALSE (marker["markerText"].toString().isEmpty());
        EXPECT_FALSE (marker.hasProperty ("markerColor"));
        if (i > 0)
        {
            EXPECT_EQ ((double) marker["startTime"], (double) tree.getChild (i - 1)["endTime"]) << i;
        }
    }

    // A B A C: the returning chord is one group, the last passage the outro.
    ASSERT_EQ (tree.getNumChildren(), 4) << tree.toXmlString();
    const juce::StringArray names { "Verse", "A", "Verse", "Outro" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tree.getChild (i)["markerText"].toString(), names[i]) << i;
        // Each section should start within 2 s of its passage, at 15 s intervals.
        EXPECT_NEAR ((double) tree.getChild (i)["startTime"], 15.0 * i, 2.0) << i;
    }
}

TEST (SectionDetectJob, AnyStopDeliversCancelledWithAnEmptyTree)
{
    for (auto exitInstead : { false, true })
    {
        auto delivery = std::make_shared<Delivery>();
        SectionDetectJob job ("Section 1", song (chordPassages()), 440.0, 0.0f, recorder (delivery));
        auto task = std::make_shared<ProgressMonitorTask> ("Section 1");
        if (exitInstead)
            job.signalJobShouldExit(); // the pool's exit request, without the abort flag
        else
            task->requestAbort();

        run (job, task, delivery);
        EXPECT_EQ (delivery->status, Status::Cancelled) << (exitInstead ? "exit" : "abort");
        EXPECT_TRUE (delivery->tree.hasType ("SectionTimings"));
        EXPECT_EQ (delivery->tree.getNumChildren(), 0);
    }
}

TEST (SectionDetectJob, NoChromaToAnalyseFails)
{
    auto delivery = std::make_shared<Delivery>();
    // There are no samples at all, so there is no chroma and the run fails.
    SectionDetectJob job ("Section 1", song (std::make_shared<std::vector<double>>()), 440.0, 0.0f, recorder (delivery));
    run (job, std::make_shared<ProgressMonitorTask> ("Section 1"), delivery);
    EXPECT_EQ (delivery->status, Status::Failed);
    EXPECT_EQ (delivery->tree.getNumChildren(), 0);

    // The requester's form reads the current song, which has no audio here.
    testsupport::ScopedApp scoped;
    auto forSong = std::make_shared<Delivery>();
    // Built without a song, this job takes the current one and the default name.
    SectionDetectJob current ({}, 440.0, 0.0f, recorder (forSong));
    EXPECT_EQ (current.getJobName(), "Section 1");
    run (current, std::make_shared<ProgressMonitorTask> ("Section 1"), forSong);
    EXPECT_EQ (forSong->status, Status::Failed);
}

TEST (SectionDetectJob, AShortSongFinishesWithAnEmptyTree)
{
    auto delivery = std::make_shared<Delivery>();
    auto shortSong = song (chordPassages());
    // Three beats are too few for sections; the run still finishes, but with no markers.
    shortSong.beatTimes = std::make_shared<std::vector<double>> (std::vector<double> { 1.0, 2.0, 3.0 });
    SectionDetectJob job ("Section 1", shortSong, 440.0, 0.0f, recorder (delivery));
    run (job, std::make_shared<ProgressMonitorTask> ("Section 1"), delivery);
    EXPECT_EQ (delivery->status, Status::Finished);
    EXPECT_EQ (delivery->tree.getNumChildren(), 0);
}
