/*
 * Tests the stem separation job against a scripted back end. It covers how runSeparator turns the
 * back end's result, its exceptions and an abort set in advance into status codes. It also checks
 * that the job delivers stems and status through a thread pool to a callback on the message
 * thread, and what happens when a cancel arrives while the back end is running. ScriptedBackend
 * records the channel pointers and rate it was given and counts abort calls, so each test can
 * check what reached it. Delivery is posted to the message thread, so the pool tests pump messages
 * until a condition holds.
 */
#include <algorithm>
#include "stems/SourceSeparationJob.h"

#include "jobs/ProgressMonitoredThreadPool.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace
{
/** A back end whose answer the test chooses; it remembers the channels it was given. */
class ScriptedBackend : public SourceSeparation_Backend
{
public:
    // Set by the test before each run; Process returns its result and whatever it writes into the
    // map, and it may throw to exercise runSeparator's exception handling.
    std::function<bool (StemMap&)> answer;
    // Left and right pointers from the last Process call; the mono check expects both to be the
    // same pointer.
    const float* seen[2] {};
    double seenRate = 0.0;
    // Atomic because abort comes from a different thread than the one running Process, and the
    // cancel test polls this count from inside Process.
    std::atomic<int> aborts { 0 };

    // Claims four stems only; the name lists are empty since these tests never look names up.
    std::vector<int> getSupportedStemCounts() const override { return { 4 }; }
    int getStemCountForNames (const std::vector<std::string>&) const override { return 4; }
    std::vector<std::string> getStemNames (int) const override { return {}; }
    std::vector<std::string> getDefaultStemNames() const override { return {}; }
    void setModelPath (const std::wstring&) override {}
    void clearModelPath() override {}
    void unloadModel() override {}
    void setQuality (int) override {}
    int reservedQuery() const override { return 0; }
    void abort() override { ++aborts; }

    // Reads only the first two channel pointers, so runSeparator must pass two even for mono
    // input.
    bool Process (const float** channels, int, StemMap& stems, std::shared_ptr<ProgressMonitorTask>, double rate) override
    {
        seen[0] = channels[0];
        seen[1] = channels[1];
        seenRate = rate;
        return answer (stems);
    }
};

// A one-entry map of four samples at 0.5, enough for a run to count as having produced stems.
StemMap oneStem()
{
    return { { "Drums", std::make_shared<std::vector<float>> (4, 0.5f) } };
}

/** Captures standard output while it exists. */
struct CapturedOutput
{
    // Swaps cout's buffer for the string stream's and keeps the old one; the destructor puts it
    // back, so text holds only what was printed while this object lived.
    CapturedOutput() : previous (std::cout.rdbuf (text.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf (previous); }
    std::ostringstream text;
    std::streambuf* previous;
};
} // namespace

TEST (SourceSeparationJob, TurnsTheBackEndsOutcomeIntoAStatus)
{
    SourceSeparationProcessor processor;
    auto backend = std::make_unique<ScriptedBackend>();
    auto* scripted = backend.get();
    processor.setBackend (std::move (backend));
    juce::AudioBuffer<float> stereo (2, 16);
    stereo.clear();

    // status is the expected code; printed is the exact text expected on standard output.
    struct Case { std::function<bool (StemMap&)> answer; int status; const char* printed; };
    // Stems returned give 0; true with an empty map and plain false both give 3; a std::exception
    // and a non-standard throw both give 3 but print different lines.
    const Case cases[] = {
        { [] (StemMap& s) { s = oneStem(); return true; }, 0, "" },
        { [] (StemMap&) { return true; }, 3, "" },
        { [] (StemMap&) { return false; }, 3, "" },
        { [] (StemMap&) -> bool { throw std::runtime_error ("x"); }, 3, "!!! Exception caught in extracting STEMS: x\n" },
        { [] (StemMap&) -> bool { throw 42; }, 3, "!!! Unknown exception caught extracting STEMS\n" },
    };
    for (const auto& c : cases)
    {
        scripted->answer = c.answer;
        StemMap stems;
        // Declared inside the loop so each case captures its own output and cout is restored at
        // the end of every iteration.
        CapturedOutput output;
        auto status = SourceSeparationJob::runSeparator (&processor, stereo, 44100.0, stems, nullptr);
        // runSeparator on its own reports statusStems for an empty map; this applies the job's
        // empty-map rule, which is why the second case expects 3.
        if (status == SourceSeparationJob::statusStems && stems.empty())
            status = SourceSeparationJob::statusNoStems; // what the job makes of it
        EXPECT_EQ (status, c.status);
        EXPECT_EQ (output.text.str(), c.printed);
    }

    // Mono is separated as identical left and right; the buffer's own rate reaches the back end.
    juce::AudioBuffer<float> mono (1, 16);
    scripted->answer = [] (StemMap& s) { s = oneStem(); return true; };
    StemMap stems;
    SourceSeparationJob::runSeparator (&processor, mono, 48000.0, stems, nullptr);
    EXPECT_EQ (scripted->seen[0], mono.getReadPointer (0));
    EXPECT_EQ (scripted->seen[1], mono.getReadPointer (0));
    EXPECT_EQ (scripted->seenRate, 48000.0);

    // With abort already set, runSeparator must return statusCancelled without calling the back
    // end; seen[0] staying null confirms Process never ran.
    auto task = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
    task->abort = true;
    scripted->seen[0] = nullptr;
    EXPECT_EQ (SourceSeparationJob::runSeparator (&processor, stereo, 44100.0, stems, task), SourceSeparationJob::statusCancelled);
    EXPECT_EQ (scripted->seen[0], nullptr);
}

TEST (SourceSeparationJob, PostsStemsAndStatusToTheMessageThread)
{
    SourceSeparationProcessor processor;
    auto backend = std::make_unique<ScriptedBackend>();
    auto* scripted = backend.get();
    scripted->answer = [] (StemMap& s) { s = oneStem(); return true; };
    processor.setBackend (std::move (backend));

    // 64 stereo samples, all marked loaded, so the first job has audio to separate.
    ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("song", 44100.0, 2, 64));
    buffer->audio.clear();
    buffer->numSamplesLoaded = 64;
    auto source = std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0);

    ProgressMonitoredThreadPool pool;
    testsupport::LogCapture log;
    struct Delivery { int status = -1; size_t stems = 0; bool onMessageThread = false; };
    std::vector<Delivery> deliveries;
    // Called once per job; records the status, the stem count and whether it ran on the message
    // thread.
    const auto record = [&] (SourceSeparationProcessor* p, StemMap& stems, int status) {
        EXPECT_EQ (p, &processor);
        deliveries.push_back ({ status, stems.size(), juce::MessageManager::getInstance()->isThisTheMessageThread() });
    };

    pool.AddJob (std::make_unique<SourceSeparationJob> ("Separate Tracks", source, &processor, record));
    // A job with a null source, expected to deliver status 99 and no stems.
    pool.AddJob (std::make_unique<SourceSeparationJob> ("Separate Tracks", nullptr, &processor, record));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return deliveries.size() == 2; }));

    // The pool may run the two jobs side by side, so they can finish in either order.
    std::sort (deliveries.begin(), deliveries.end(), [] (auto& a, auto& b) { return a.status < b.status; });
    EXPECT_EQ (deliveries[0].status, 0);
    EXPECT_EQ (deliveries[0].stems, 1u);
    EXPECT_TRUE (deliveries[0].onMessageThread);
    EXPECT_EQ (deliveries[1].status, 99);
    EXPECT_EQ (deliveries[1].stems, 0u);
    // Both jobs log completion, the failed one included.
    EXPECT_EQ (log.count ("Stem separation completed..."), 2);
}

TEST (SourceSeparationJob, ACancelDuringTheSeparationStopsTheBackEndAndReportsCancelled)
{
    SourceSeparationProcessor processor;
    auto backend = std::make_unique<ScriptedBackend>();
    auto* scripted = backend.get();
    std::atomic<bool> running { false };
    // Produces stems, but only once it has been aborted.
    scripted->answer = [&] (StemMap& s) {
        running = true;
        while (scripted->aborts == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        s = oneStem();
        return true;
    };
    processor.setBackend (std::move (backend));

    ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("song", 44100.0, 2, 64));
    buffer->audio.clear();
    auto source = std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0);

    ProgressMonitoredThreadPool pool;
    int status = -1;
    size_t delivered = 0;
    auto task = pool.AddJob (std::make_unique<SourceSeparationJob> ("Separate Tracks", source, &processor,
                                                                    [&] (SourceSeparationProcessor*, StemMap& stems, int s) {
                                                                        status = s;
                                                                        delivered = stems.size();
                                                                    }));
    // Waits until Process has started; aborting earlier could take the early-cancel path and never
    // reach the back end's abort.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return running.load(); }));
    task->requestAbort();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return status >= 0; }));
    // Status 1 marks the cancel, even though the back end returned true with stems.
    EXPECT_EQ (status, 1);
    EXPECT_EQ (delivered, 1u); // what was produced is handed over all the same
    EXPECT_EQ (scripted->aborts.load(), 1);
}
