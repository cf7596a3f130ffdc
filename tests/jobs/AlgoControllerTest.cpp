/*
 * Runs the whole AlgoController analysis chain on a generated 8-second WAV. It checks the order of
 * steps, the stored results, and the final state of undo and the document's changed flag, using a
 * log of added jobs, hook calls and key changes. Before each test the fixture installs a small
 * click beat model and a test chord-shape container, and it restores the built-in ones afterwards.
 * It registers EventLog on the job pool and the chords model, and it waits for the audio model's
 * load callback before any run. Each test loads a song, calls run, then pumps messages until both
 * the static idle flag and the controller report that the chain has finished.
 */
#include "jobs/AlgoController.h"

#include "analysis/beats/BeatModel.h"
#include "analysis/beats/BeatTestSupport.h"
#include "analysis/chords/ChordModelContainer.h"
#include "audio/AudioAppFixture.h"
#include "jobs/Analyzers.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "support/CapturedErrors.h"
#include "support/ChordModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
/** The smallest real document: the controller only reads its changed flag. */
struct TestDocument : juce::FileBasedDocument
{
    TestDocument() : juce::FileBasedDocument (".qvsong", "*.qvsong", "Open", "Save") {}
    juce::String getDocumentTitle() override { return "Test"; }
    juce::Result loadDocument (const juce::File&) override { return juce::Result::ok(); }
    juce::Result saveDocument (const juce::File&) override { return juce::Result::ok(); }
    juce::File getLastDocumentOpened() override { return {}; }
    void setLastDocumentOpened (const juce::File&) override {}
};

/** What happened during a run, in order: jobs added ("+name"), hooks and the key. */
struct EventLog : ProgressMonitoredThreadPool::Listener, ChordsDataModel::Listener
{
    // Only the task's name is kept, with a "+" in front, so an expected sequence can tell a job
    // start such as "+Bars 1" from a hook entry such as "sections".
    void taskAdded (std::shared_ptr<ProgressMonitorTask> task) override { events.push_back ("+" + task->name); }
    void keyChanged (const juce::String&, int, const juce::String&) override
    {
        // Notifications that come in a row collapse into one "key" entry, so a run that reports
        // several key changes back to back still matches the single "key" in the expected order.
        if (events.empty() || events.back() != "key") // the real and the shown key are told apart
            events.push_back ("key");
    }
    // Searches the whole log, so it is used only where presence matters and position does not.
    bool has (const std::string& e) const { return std::find (events.begin(), events.end(), e) != events.end(); }
    std::vector<std::string> events;
};

/** 8 s of clicks every half second over a C major chord, then a G major chord, at 44.1 kHz. */
juce::File writeSong (const juce::File& file, double seconds = 8.0)
{
    // Each second of audio holds 44100 samples, so the default 8 s gives a 352800-sample mono
    // buffer.
    const double rate = 44100.0;
    const auto clicks = beattests::clickTrack (seconds, 0.5);
    juce::AudioBuffer<float> buffer (1, (int) (seconds * rate));

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const auto t = n / rate;
        double sample = 0.0;
        // Each sample mixes three sines of amplitude 0.1 at 440·2^((note−69)/12) Hz: MIDI notes
        // 60, 64, 67 in the first half and 55, 59, 62 in the second. For note 60 that is
        // 440·2^(−0.75) ≈ 261.6 Hz.
        for (auto note : t < seconds / 2 ? std::vector<int> { 60, 64, 67 } : std::vector<int> { 55, 59, 62 })
            sample += 0.1 * std::sin (2.0 * std::numbers::pi * 440.0 * std::exp2 ((note - 69) / 12.0) * t);
        // The click track is read at t·11025, so one click sample covers four output samples; for
        // example, t = 1.0 s reads index 11025. The min keeps the index inside the click vector,
        // so a click vector shorter than the song repeats its last sample instead of reading past
        // the end.
        sample += clicks[std::min (clicks.size() - 1, (size_t) (t * 11025.0))];
        buffer.setSample (0, n, (float) sample);
    }

    // JUCE's FileOutputStream writes after the end of an existing file, so the old file is removed
    // first to stop each run from appending to it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The file is mono, 32-bit, 44.1 kHz. The writer owns the stream and flushes and closes it
    // when the unique_ptr goes out of scope at the end of the function, which happens before the
    // file is loaded.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// The fixture listens to the audio model itself so that loadSong can block until the primary file
// has finished loading.
class AlgoControllerTest : public ::testing::Test, private AudioDataModel::Listener
{
protected:
    void SetUp() override
    {
        // The beat model and the chord container are process-wide. Each test swaps in test data
        // here, and TearDown puts the built-in ones back so later tests see them unchanged.
        BeatModel::getInstance().useModelData (beattests::modelBytes ("click_beat_model.onnx"));
        ChordModelContainer::useContainerData (bytesOf (testsupport::builtInShapeContainer()));
        app.app->getJobPool().addListener (&log);
        chords().addListener (&log);
        audio().addListener (this);
        // algorithmsIdle is a static shared by every test. It is reset here because an aborted
        // chain leaves it false.
        Analyzers::algorithmsIdle = true;
    }

    void TearDown() override
    {
        // The controller is destroyed first. Then the jobs are stopped and messages are pumped for
        // 50 ms, so callbacks posted by the stopping jobs are delivered while the listeners and
        // test models are still in place.
        controller.reset();
        app.app->getJobPool().StopAllJobs ({});
        testsupport::pumpMessagesFor (50);
        audio().removeListener (this);
        chords().removeListener (&log);
        app.app->getJobPool().removeListener (&log);
        BeatModel::getInstance().useBuiltInModel();
        ChordModelContainer::useBuiltInContainer();
    }

    static std::vector<char> bytesOf (const std::string& text) { return { text.begin(), text.end() }; }

    void loadSong (double seconds = 8.0)
    {
        // The flag is cleared before loading because the listener sets it on the message thread
        // during pumpMessagesUntil. Clearing the log afterwards drops events from loading, so a
        // test's assertions see only its own run.
        loaded = false;
        audio().LoadPrimaryAudio (writeSong (folder.getChildFile ("song.wav"), seconds).getFullPathName());
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return loaded; }, 30000));
        log.events.clear();
    }

    void onAudioFileFinishedLoading (AudioFileLoader::CallbackStatus, std::shared_ptr<juce::PositionableAudioSource>, double) override
    {
        loaded = true;
    }

    /** Hooks that log each step; sections are stored and answered by the test (or at once). */
    AlgoController::Hooks hooks (bool answerSections = true)
    {
        // With answerSections true, the section callback is answered asynchronously with an empty
        // "Sections" tree and 1, as a finished analysis would answer it. With false, the request
        // and callback are only stored, so a test can answer later, for example after an abort or
        // after the controller is gone.
        AlgoController::Hooks h;
        h.startSections = [this, answerSections] (const AlgoController::SectionsRequest& request, AlgoController::SectionsCallback callback)
        {
            log.events.push_back ("sections");
            sectionsRequest = request;
            sectionsCallback = callback;
            if (answerSections)
                juce::MessageManager::callAsync ([callback] { callback (juce::ValueTree ("Sections"), 1); });
        };
        h.tidySectionLanes = [this] { log.events.push_back ("tidySections"); };
        h.simplifyChordLane = [this] { log.events.push_back ("simplify"); };
        h.tidyChordLane = [this] { log.events.push_back ("tidyChords"); };
        return h;
    }

    void run (bool userRequest, AlgoController::Hooks h)
    {
        // The returned controller is kept in the fixture so waitForIdle and later checks can query
        // it. Resetting or replacing it is how the tests make its pending results find no owner.
        controller = AlgoController::runAllAlgorithms (&document, &undo, userRequest, std::move (h));
    }

    bool waitForIdle (int timeoutMs = 60000)
    {
        // Both conditions are needed: the static flag shows the chain reported completion, and
        // isRunning shows the controller itself has stopped.
        return testsupport::pumpMessagesUntil ([this] { return Analyzers::algorithmsIdle && ! controller->isRunning(); }, timeoutMs);
    }

    // Waits for the pool to empty rather than for idle, because after an abort the idle flag does
    // not return to true.
    void waitForJobs() { ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return app.app->getJobPool().getNumJobs() == 0; }, 60000)); }

    ChordsDataModel& chords() { return app.app->m_chordsModel; }
    AudioDataModel& audio() { return app.app->m_audioModel; }
    TimeSignatureDataModel& signatures() { return app.app->m_timeSignatureModel; }

    // Members are destroyed in reverse order, so the controller and log go before the app whose
    // models they refer to.
    audiotest::AudioApp app { "AlgoController" };
    const juce::File folder = testsupport::freshOutputFolder ("AlgoController");
    TestDocument document;
    juce::UndoManager undo;
    EventLog log;
    bool loaded = false;
    std::unique_ptr<AlgoController> controller;
    // Filled by the startSections hook, so tests can inspect what the controller asked for and
    // answer it themselves.
    AlgoController::SectionsRequest sectionsRequest;
    AlgoController::SectionsCallback sectionsCallback;
};
} // namespace

// An automatic run (userRequest false) should add the tuning, bars and chord jobs in that order,
// then ask for sections, set the key and call the three tidy hooks. Clicks every 0.5 s for 8 s
// give 16 clicks, so at least 8 beat times are required.
TEST_F (AlgoControllerTest, AutomaticRunAnalysesInOrderAndLeavesACleanDocument)
{
    loadSong();
    // The document is marked changed so that its later return to unchanged shows the controller
    // cleared the flag itself.
    document.setChangedFlag (true);
    run (false, hooks());
    // The idle flag drops inside runAllAlgorithms itself, before any message is pumped.
    EXPECT_FALSE (Analyzers::algorithmsIdle);
    ASSERT_TRUE (waitForIdle());

    EXPECT_EQ (log.events, (std::vector<std::string> { "+Estimate Tuning", "+Bars 1", "+Chord 1", "sections", "key",
                                                       "tidySections", "simplify", "tidyChords" }));
    EXPECT_EQ (controller->getPending(), 0);
    EXPECT_GT (chords().GetChordsTree().getNumChildren(), 0);
    EXPECT_EQ (chords().GetRealKey(), juce::String (controller->getKeyName()));
    EXPECT_FLOAT_EQ (chords().GetEstimatedTuning(), (float) controller->getReferenceFrequency());
    // The applied correction must come from the stored tuning through the same function that
    // TuningBecomesAPitchCorrectionInCents checks.
    EXPECT_EQ (app.app->m_dspModel.tuning_cents.get(), AlgoController::pitchCorrectionCents (chords().GetEstimatedTuning()));
    ASSERT_NE (sectionsRequest.beatTimes, nullptr);
    EXPECT_GE (sectionsRequest.beatTimes->size(), 8u);
    // An automatic run passes no undo manager to the section analysis.
    EXPECT_EQ (sectionsRequest.undoManager, nullptr);
    EXPECT_FALSE (signatures().GetTimeSignatures().empty());

    // the bars were recorded; 300 ms later nothing is left to undo and the document is clean
    EXPECT_TRUE (undo.canUndo());
    // Straight after the chain, the bars can still be undone and the document counts as changed. A
    // delayed clean-up then clears both within the 2 s wait.
    EXPECT_TRUE (document.hasChangedSinceSaved());
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return ! document.hasChangedSinceSaved(); }, 2000));
    EXPECT_FALSE (undo.canUndo());
}

// A user-requested run groups every result into one transaction named "Run All Algorithms". A
// single undo therefore removes the chords, the beats and the estimated tuning together, and the
// tuning goes back to 440 Hz.
TEST_F (AlgoControllerTest, RunWithUndoKeepsEveryResultInOneStep)
{
    loadSong();
    document.setChangedFlag (true);
    run (true, hooks());
    ASSERT_TRUE (waitForIdle());
    // With userRequest true, the section request carries the undo manager given to
    // runAllAlgorithms.
    EXPECT_EQ (sectionsRequest.undoManager, &undo);

    // Waiting past notDirtyDelayMs plus a 200 ms margin shows that no clean-up happens in this
    // mode.
    testsupport::pumpMessagesFor (AlgoController::notDirtyDelayMs + 200);
    EXPECT_TRUE (document.hasChangedSinceSaved()); // no clean-up timer with undo
    EXPECT_EQ (undo.getUndoDescription(), "Run All Algorithms");
    ASSERT_GT (chords().GetChordsTree().getNumChildren(), 0);
    ASSERT_TRUE (app.app->m_beatsModel.HasBeats());

    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (chords().GetChordsTree().getNumChildren(), 0);
    EXPECT_FALSE (app.app->m_beatsModel.HasBeats());
    EXPECT_FLOAT_EQ (chords().GetEstimatedTuning(), 440.0f);
}

TEST_F (AlgoControllerTest, TuningBecomesAPitchCorrectionInCents)
{
    struct Case { float hz; int cents; };
    // The expected values are about 1200·log2(440/hz), rounded. 445 Hz gives −19.6, so −20; 430 Hz
    // gives 39.8, so 40; 450 Hz gives −38.9, so −39. 441 Hz (about −3.9 cents) should give −4,
    // while 440.8 Hz (about −3.1 cents) should give 0, so deviations that small produce no
    // correction.
    for (auto c : { Case { 440.0f, 0 }, Case { 445.0f, -20 }, Case { 430.0f, 40 }, Case { 441.0f, -4 }, Case { 440.8f, 0 },
                    Case { 450.0f, -39 } })
        EXPECT_EQ (AlgoController::pitchCorrectionCents (c.hz), c.cents) << c.hz;
}

// With both settings off, the tuning is still estimated and stored, but the 7 cents set beforehand
// must survive. The chord lane is still simplified but not tidied.
TEST_F (AlgoControllerTest, WithoutAutoPitchOrAutoTidyTheirStepsAreLeftOut)
{
    app.app->m_settings->m_appSettings.setProperty (IDs::AutoPitchNewSongs, false, nullptr);
    app.app->m_settings->m_appSettings.setProperty (IDs::AutoTidyChords, false, nullptr);
    // A non-zero correction is set beforehand, so any overwrite by the run would show.
    app.app->m_dspModel.SetTuning (0, 0, 7);

    loadSong();
    run (false, hooks());
    ASSERT_TRUE (waitForIdle());

    EXPECT_NE (chords().GetEstimatedTuning(), 0.0f); // stored all the same
    EXPECT_EQ (app.app->m_dspModel.tuning_cents.get(), 7);
    EXPECT_TRUE (log.has ("simplify"));
    EXPECT_FALSE (log.has ("tidyChords"));
}

// A beat step that fails on unloadable model data stops before the chord job is added and leaves
// the chords bit pending. A chord step that fails on an unparsable container adds its job but
// stops before section tidying and stores no chords.
TEST_F (AlgoControllerTest, FailedBeatsOrChordsEndTheRun)
{
    loadSong();

    {
        const char garbage[] = "not a model";
        BeatModel::getInstance().useModelData (juce::MemoryBlock (garbage, sizeof (garbage)));
        // CapturedErrors keeps the expected error output of the failing step out of the test log
        // for this scope.
        testsupport::CapturedErrors errors;
        run (false, hooks());
        ASSERT_TRUE (waitForIdle());
        EXPECT_FALSE (log.has ("+Chord 1"));
        EXPECT_FALSE (log.has ("sections"));
        EXPECT_NE (controller->getPending() & AlgoController::chords, 0);
    }

    // The working beat model is restored so that only the chord container fails in the second
    // half.
    BeatModel::getInstance().useModelData (beattests::modelBytes ("click_beat_model.onnx"));
    ChordModelContainer::useContainerData (bytesOf ("not a container"));
    log.events.clear();

    {
        testsupport::CapturedErrors errors;
        testsupport::CapturedErrors output (std::cout);
        run (false, hooks());
        ASSERT_TRUE (waitForIdle());
        EXPECT_TRUE (log.has ("+Chord 1"));
        EXPECT_FALSE (log.has ("tidySections")); // no meter without chords
        EXPECT_EQ (chords().GetChordsTree().getNumChildren(), 0);
    }
}

// Tests two ways a section answer can arrive too late: after AbortProcessing, and after the
// controller has been destroyed. In both cases, calling the stored callback must not store chords,
// set the key or run later hooks.
TEST_F (AlgoControllerTest, ResultsAfterAnAbortOrForAGoneControllerChangeNothing)
{
    loadSong();
    // Sections are not answered automatically, so the chain waits at that step until the test
    // calls the stored callback.
    run (false, hooks (false));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return log.has ("sections"); }, 60000));

    {
        testsupport::CapturedErrors output (std::cout);
        controller->AbortProcessing();
        // The captured output shows that AbortProcessing prints its own name exactly once.
        EXPECT_EQ (output.get(), "AlgoController::AbortProcessing ()\n");
    }

    // The aborted jobs are allowed to finish, and their posted messages to run, before the late
    // answer is delivered.
    waitForJobs();
    testsupport::pumpMessagesFor (100);
    sectionsCallback (juce::ValueTree ("Sections"), 1);
    EXPECT_EQ (chords().GetChordsTree().getNumChildren(), 0);
    EXPECT_FALSE (log.has ("key"));
    EXPECT_FALSE (log.has ("simplify"));
    EXPECT_FALSE (Analyzers::algorithmsIdle); // an aborted chain reports nothing more

    // a controller replaced while its jobs run: their results find nobody
    log.events.clear();
    run (false, hooks (false));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return log.has ("sections"); }, 60000));
    // The controller is destroyed while its jobs still run; the stored callback outlives it and is
    // called afterwards.
    controller.reset();
    waitForJobs();
    testsupport::pumpMessagesFor (100);
    sectionsCallback (juce::ValueTree ("Sections"), 1);
    EXPECT_EQ (chords().GetChordsTree().getNumChildren(), 0);
    EXPECT_FALSE (log.has ("key"));
}

TEST_F (AlgoControllerTest, WithoutChordsTheMeterIsLeftButTheLanesAreStillTidied)
{
    // A 0.15 s song gives a single chroma frame and therefore no chord segments. The meter step is
    // skipped, but all three tidy hooks still run.
    loadSong (0.15); // one chroma frame: no chord segments
    run (false, hooks());
    ASSERT_TRUE (waitForIdle());

    EXPECT_EQ (chords().GetChordsTree().getNumChildren(), 0);
    EXPECT_TRUE (log.has ("tidySections"));
    EXPECT_TRUE (log.has ("simplify"));
    EXPECT_TRUE (log.has ("tidyChords"));
}

TEST_F (AlgoControllerTest, WithoutASectionAnalysisTheChainGoesOn)
{
    loadSong();
    auto h = hooks();
    // With no startSections hook, the section step is skipped and the chain goes on to the key and
    // tidy steps.
    h.startSections = nullptr;
    run (false, h);
    ASSERT_TRUE (waitForIdle());

    EXPECT_FALSE (log.has ("sections"));
    EXPECT_TRUE (log.has ("key"));
    EXPECT_TRUE (log.has ("tidyChords"));
}
