/*
 * Tests Corvane_Backend, the stem separator that runs an ONNX network on a planar stereo song and
 * fills a StemMap with one planar buffer per stem. The tests cover the stem tables and how the
 * stem count is read from the model file name. They also cover keeping or dropping a loaded model
 * when the path changes, and building the rest stem from what the network leaves of the song.
 * Further tests refuse bad input, wrong models, other sample rates and too little memory while
 * leaving the caller's map alone, and cancel work through a task or through abort() from another
 * thread.
 */
#include "stems/Corvane_Backend.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
/** A copy of a test model under the name the back end knows the 4-stem kind by. */
std::wstring fourStemModel (const char* testModel)
{
    // A fresh folder per model keeps copies from different tests apart; the copy is named
    // assets4.dat because the backend picks the 4-stem kind from that name, as
    // KnowsItsStemsAndModelKinds checks, whatever test network is inside.
    const auto folder = testsupport::freshOutputFolder (juce::String ("model-") + testModel);
    const auto file = folder.getChildFile ("assets4.dat");
    EXPECT_TRUE (testsupport::testDataFile (juce::String ("onnx/") + testModel).copyFileTo (file));
    return file.getFullPathName().toWideCharPointer();
}

struct Song
{
    // Left and right are sines of different amplitude, rate and phase, so a swapped or duplicated
    // channel shows up in any comparison.
    explicit Song (int frames) : left ((size_t) frames), right ((size_t) frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            left[(size_t) i] = 0.5f * std::sin (0.01f * (float) i);
            right[(size_t) i] = 0.3f * std::sin (0.007f * (float) i + 1.0f);
        }
    }

    const float** channels() { return pointers; }
    int frames() const { return (int) left.size(); }

    std::vector<float> left, right;
    // Declared after left and right so that it is initialised after them and points at their data;
    // the vectors are never resized afterwards.
    const float* pointers[2] { left.data(), right.data() };
};
} // namespace

TEST (Corvane_Backend, KnowsItsStemsAndModelKinds)
{
    Corvane_Backend backend;
    // The default names are the six-stem set, the 4-stem set is its first four entries, and a
    // count the backend does not support gives an empty list.
    EXPECT_EQ (backend.getSupportedStemCounts(), (std::vector<int> { 4, 6 }));
    EXPECT_EQ (backend.getDefaultStemNames(), (std::vector<std::string> { "Drums", "Bass", "the rest", "Vocals", "Guitar", "Piano" }));
    EXPECT_EQ (backend.getStemNames (4), (std::vector<std::string> { "Drums", "Bass", "the rest", "Vocals" }));
    EXPECT_TRUE (backend.getStemNames (5).empty());

    const std::vector<std::string> four { "Drums", "Bass", "the rest", "Vocals" };
    auto withPiano = four, withLowerPiano = four;
    withPiano.push_back ("Piano");
    withLowerPiano.push_back ("piano");
    // Piano turns the set into the six-stem kind only with that exact capitalisation; "piano" is
    // not recognised, and the four known names decide the count.
    EXPECT_EQ (backend.getStemCountForNames (four), 4);
    EXPECT_EQ (backend.getStemCountForNames (withPiano), 6);
    EXPECT_EQ (backend.getStemCountForNames (withLowerPiano), 4);

    struct Case { const wchar_t* path; int count; };
    // The stem count follows the file name: assets4.dat in any folder, even with a trailing suffix
    // such as .bak, is the 4-stem kind, while Assets4.dat, which differs only in case, falls to
    // the 6-stem kind.
    for (const auto& c : { Case { L"/x/Resources/assets4.dat", 4 }, Case { L"/m/models/assets4.dat.bak", 4 },
                           Case { L"/x/Assets4.dat", 6 } })
    {
        backend.setModelPath (c.path);
        EXPECT_EQ (backend.getModelStemCount(), c.count);
    }

    // An out-of-range quality such as 7 is read back as 1, while 0 is kept.
    backend.setQuality (7);
    EXPECT_EQ (backend.getQuality(), 1);
    backend.setQuality (0);
    EXPECT_EQ (backend.getQuality(), 0);
}

TEST (Corvane_Backend, KeepsTheLoadedModelForTheSamePathAndUnloadsItForANewOne)
{
    Corvane_Backend backend;
    Song song (44100);
    StemMap stems;
    const auto model = fourStemModel ("four_stems.onnx");
    backend.setModelPath (model);
    ASSERT_TRUE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    EXPECT_TRUE (backend.getEngine().isLoaded());

    // Setting the same path again keeps the session; any other path unloads it at once, before any
    // Process call, even one whose file does not exist.
    backend.setModelPath (model);
    EXPECT_TRUE (backend.getEngine().isLoaded());
    backend.setModelPath (L"/elsewhere/assets4.dat");
    EXPECT_FALSE (backend.getEngine().isLoaded());
}

TEST (Corvane_Backend, MakesTheRestFromWhatTheNetworkLeavesOfTheSong)
{
    Corvane_Backend backend;
    backend.setQuality (0);
    Song song (10 * 44100);
    StemMap stems;

    backend.setModelPath (fourStemModel ("four_stems.onnx"));
    ASSERT_TRUE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    ASSERT_EQ (stems.size(), 4u);
    for (const auto* name : { "Bass", "Drums", "Vocals", "the rest" })
        ASSERT_EQ (stems.count (name), 1u) << name;

    // With this test network the rest stem is expected to equal 0.125 times the song, sample by
    // sample in each channel, to within 1e-6; the right channel starts song.frames() samples in.
    const auto& rest = *stems.at ("the rest");
    ASSERT_EQ (rest.size(), 2 * (size_t) song.frames());
    float worst = 0.0f;
    for (int i = 0; i < song.frames(); ++i)
    {
        worst = std::max (worst, std::abs (rest[(size_t) i] - 0.125f * song.left[(size_t) i]));
        worst = std::max (worst, std::abs (rest[(size_t) (song.frames() + i)] - 0.125f * song.right[(size_t) i]));
    }
    EXPECT_LT (worst, 1e-6f);

    // A network that hears nothing leaves the whole song to the rest, bit for bit.
    backend.setModelPath (fourStemModel ("silent_stems.onnx"));
    ASSERT_TRUE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    const auto& everything = *stems.at ("the rest");
    EXPECT_TRUE (std::equal (song.left.begin(), song.left.end(), everything.begin()));
    EXPECT_TRUE (std::equal (song.right.begin(), song.right.end(), everything.begin() + song.frames()));
}

TEST (Corvane_Backend, FailsWithoutTouchingTheCallersStems)
{
    Corvane_Backend backend;
    Song song (44100);
    // The map starts with an entry that no failing call may remove or replace, checked at the end
    // of the test.
    StemMap stems { { "kept", std::make_shared<std::vector<float>> (3, 1.0f) } };
    testsupport::LogCapture log;

    const float* oneMissing[] = { song.left.data(), nullptr };
    backend.setModelPath (fourStemModel ("four_stems.onnx"));
    // A null channel pointer and a zero frame count are both refused before the model is used, and
    // neither logs anything.
    EXPECT_FALSE (backend.Process (oneMissing, song.frames(), stems, nullptr));
    EXPECT_FALSE (backend.Process (song.channels(), 0, stems, nullptr));
    EXPECT_TRUE (log.getLines().isEmpty());

    const auto wrong = fourStemModel ("wrong_stems.onnx");
    backend.setModelPath (wrong);
    // wrong_stems.onnx gives 4 stems in its output where the 4-stem kind expects 3 network stems,
    // so the check fails, the mismatch is logged with the output shape, and the session is
    // unloaded instead of kept.
    EXPECT_FALSE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    EXPECT_TRUE (log.contains ("Corvane model stem count mismatch: selected 4-stem model expects 3 ONNX output stems, "
                               "but ONNX output shape is [1, 4, 2, ?]"))
        << log.getLines().joinIntoString ("\n");
    EXPECT_FALSE (backend.getEngine().isLoaded());

    backend.setModelPath (L"/no/such/folder/assets4.dat");
    // A missing file fails at load, and the log line names the path.
    EXPECT_FALSE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    EXPECT_TRUE (log.contains ("Corvane model load failed: ONNX model file does not exist: /no/such/folder/assets4.dat"));

    // Audio at another rate would come out at the wrong speed: it is refused, not separated.
    backend.setModelPath (fourStemModel ("four_stems.onnx"));
    // The optional last argument gives the sample rate; 48000 Hz is refused with a log line naming
    // the expected 44100 Hz.
    EXPECT_FALSE (backend.Process (song.channels(), song.frames(), stems, nullptr, 48000.0));
    EXPECT_TRUE (log.contains ("Corvane stem separation failed: Expected 44100 Hz audio, got 48000 Hz"));

    // After every failing call above, the caller's map still holds only its own entry.
    ASSERT_EQ (stems.size(), 1u);
    EXPECT_EQ (stems.count ("kept"), 1u);
}

TEST (Corvane_Backend, ACancelledTaskLoadsTheModelButSeparatesNothing)
{
    Corvane_Backend backend;
    Song song (44100);
    StemMap stems;
    backend.setModelPath (fourStemModel ("four_stems.onnx"));

    auto task = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
    // The task is aborted before Process starts: the model still loads, but no stem is written and
    // the cancellation is not logged as a failure.
    task->abort = true;
    testsupport::LogCapture log;
    EXPECT_FALSE (backend.Process (song.channels(), song.frames(), stems, task));
    EXPECT_TRUE (backend.getEngine().isLoaded());
    EXPECT_TRUE (stems.empty());
    EXPECT_TRUE (log.getLines().isEmpty());

    // An abort before a separation starts does not stop it.
    backend.abort();
    // The earlier abort() has no lasting effect: a later Process with no task runs to the end and
    // succeeds.
    EXPECT_TRUE (backend.Process (song.channels(), song.frames(), stems, nullptr));
}

TEST (Corvane_Backend, AnAbortFromAnotherThreadStopsARunningInference)
{
    Corvane_Backend backend;
    backend.setQuality (0);
    Song song (5 * 44100);
    StemMap stems;
    backend.setModelPath (fourStemModel ("slow_stems.onnx"));
    auto task = std::make_shared<ProgressMonitorTask> ("Separate Tracks");

    testsupport::LogCapture log;
    std::atomic<bool> finished { false };
    std::atomic<int64_t> finishedAt { 0 };
    // Starts true so that only a false returned by Process can pass the later check; it is read
    // only after join.
    bool separated = true;
    std::thread worker ([&] {
        separated = backend.Process (song.channels(), song.frames(), stems, task);
        finishedAt = ProgressMonitorTask::steadyClockMs();
        finished = true;
    });

    // Let the model load and the first inference start.
    const auto started = ProgressMonitorTask::steadyClockMs();
    // Polls until the task shows the remaining-time mode, with the wait capped at 20 s so a model
    // that never gets there cannot hang the test.
    while (task->mode != ProgressMonitorTask::modeRemainingTime && ProgressMonitorTask::steadyClockMs() - started < 20000)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // The extra 200 ms lets the inference get under way, and the assertion below proves the slow
    // model is still running, so the abort lands on a live inference.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    ASSERT_FALSE (finished.load()) << "the slow model finished before it could be stopped";

    const auto abortedAt = ProgressMonitorTask::steadyClockMs();
    // Both the task flag and backend.abort() are set; Process must then return within 1000 ms of
    // this point with nothing separated, and the stop must not appear in the log as a failure.
    task->abort = true;
    backend.abort();
    worker.join();

    EXPECT_FALSE (separated);
    EXPECT_LT (finishedAt - abortedAt, 1000);
    EXPECT_TRUE (stems.empty());
    for (const auto& line : log.getLines())
        EXPECT_FALSE (line.contains ("failed")) << line;
}

TEST (Corvane_Backend, ReadsTheAvailableMemoryOfTheSystem)
{
    const juce::String meminfo ("MemTotal:       16303676 kB\nMemFree:         1234567 kB\nMemAvailable:    8123456 kB\n");
    // Reads the MemAvailable line, whose value is in kB, and returns bytes, so 8123456 kB gives
    // 8123456 × 1024 = 8,318,418,944 bytes; MemTotal and MemFree are ignored.
    EXPECT_EQ (Corvane_Backend::parseAvailableMemory (meminfo), std::optional<int64_t> (8123456ll * 1024));

    // No MemAvailable line, an empty or non-numeric value, a unit other than kB and empty text
    // each give no value, not zero.
    for (const auto* text : { "MemTotal:       16303676 kB\n", "MemAvailable:\n", "MemAvailable:   lots kB\n",
                              "MemAvailable:   12 MB\n", "" })
        EXPECT_EQ (Corvane_Backend::parseAvailableMemory (text), std::nullopt) << text;

    // Whatever this machine says, it is read as a number of bytes.
    if (const juce::File proc ("/proc/meminfo"); proc.existsAsFile())
    {
        // Runs only where /proc/meminfo exists, and there the parser must find a positive byte
        // count.
        EXPECT_GT (Corvane_Backend::parseAvailableMemory (proc.loadFileAsString()).value_or (0), 0);
    }
}

TEST (Corvane_Backend, RefusesASeparationTheMemoryCannotHold)
{
    // A five-minute song with three network stems and a 0.1 s overlap: the accumulator alone is
    // 317,731,680 bytes, and the source copy and the three stems come on top.
    const auto fiveMinutes = Corvane_Backend::estimateSeparationBytes (13230000, 3, 4410);
    // The lower bound adds four planar stereo float buffers of 13,230,000 frames, 4 × 2 ×
    // 13,230,000 × 4 = 423,360,000 bytes, to the accumulator, for 741,091,680 bytes in all.
    EXPECT_GE (fiveMinutes, 317731680ll + 4 * 2 * 13230000ll * 4);

    Corvane_Backend backend;
    backend.setQuality (0);
    Song song (10 * 44100);
    const auto needed = Corvane_Backend::estimateSeparationBytes (song.frames(), 3, 4410);
    StemMap stems { { "kept", std::make_shared<std::vector<float>> (3, 1.0f) } };
    backend.setModelPath (fourStemModel ("four_stems.onnx"));
    testsupport::LogCapture log;

    // Replacing the memory source makes the check testable: one byte short of the estimate is
    // refused, and the log gives both figures in whole MB, rounded down by a 20-bit shift.
    backend.setAvailableMemorySource ([needed] { return std::optional<int64_t> (needed - 1); });
    EXPECT_FALSE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    EXPECT_TRUE (log.contains ("Corvane stem separation failed: not enough memory: the separation needs "
                               + juce::String (needed >> 20) + " MB, " + juce::String ((needed - 1) >> 20)
                               + " MB are available"))
        << log.getLines().joinIntoString ("\n");
    ASSERT_EQ (stems.size(), 1u);
    EXPECT_EQ (stems.count ("kept"), 1u);

    // Exactly the estimate is enough, so only less than needed is refused; on success the map
    // holds just the four stems, and the earlier "kept" entry is gone.
    backend.setAvailableMemorySource ([needed] { return std::optional<int64_t> (needed); });
    EXPECT_TRUE (backend.Process (song.channels(), song.frames(), stems, nullptr));
    EXPECT_EQ (stems.size(), 4u);

    // A system that does not say how much it has is not refused.
    backend.setAvailableMemorySource ([] { return std::optional<int64_t>(); });
    EXPECT_TRUE (backend.Process (song.channels(), song.frames(), stems, nullptr));
}
