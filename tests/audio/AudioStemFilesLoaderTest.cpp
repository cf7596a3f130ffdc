/*
 * Tests the stem loader by writing WAV files into a fresh folder for each test, opening them
 * through OpenStemAudioFiles, and recording every callback in a shared Reports list. waitForEnd
 * pumps the message loop until a report other than Allocated arrives, then pumps a little longer
 * so that an unexpected extra report would also be recorded. JobWatcher stays registered on the
 * app's job pool for the fixture's lifetime. It logs the name of each per-file job, and its hook
 * lets a test abort a job as soon as it is added. The tests expect an initial 0 report carrying
 * the mixer, then one final status: 2 on success, 3 on cancel, 4 when no file could be read.
 */
#include "audio/AudioStemFilesLoader.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/AudioTestFiles.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Status = AudioStemFilesLoader::CallbackStatus;
using audiotest::toneSample;

// One callback's arguments as received; the tests expect first and second to be 0 on the final
// report.
struct Report
{
    std::shared_ptr<MultiMixer> mixer;
    Status status;
    int first, second;
};

struct Reports
{
    std::vector<Report> list;

    // An empty list is not ended, so waiting continues until the loader reports something other
    // than Allocated.
    bool ended() const { return ! list.empty() && list.back().status != AudioStemFilesLoader::Allocated; }

    // Statuses as plain ints so a whole sequence can be compared against a brace list in one
    // expectation.
    std::vector<int> statuses() const
    {
        std::vector<int> s;
        for (auto& r : list)
            s.push_back ((int) r.status);
        return s;
    }
};

/** Names the pool's new jobs and can act on them as they are added. */
struct JobWatcher : ProgressMonitoredThreadPool::Listener
{
    // The name is stored before the hook runs, so a job the hook aborts still appears in names.
    void taskAdded (std::shared_ptr<ProgressMonitorTask> task) override
    {
        names.push_back (task->name);
        if (onAdded)
            onAdded (*task);
    }

    std::vector<std::string> names;
    std::function<void (ProgressMonitorTask&)> onAdded;
};

// Returns the first modal AlertWindow or nullptr; the tests use it to see that a warning was shown
// and, after dismissing it, that none is left.
juce::AlertWindow* findAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            return alert;
    return nullptr;
}

class AudioStemFilesLoaderTest : public testing::Test
{
protected:
    AudioStemFilesLoaderTest()
    {
        app.m_audioEngine = std::make_unique<AudioEngine>();
        app.registerModels();
        app.getJobPool().addListener (&jobs);
        // The folder is named after the running test, so fixture files from different tests never
        // overwrite each other.
        dir = testsupport::freshOutputFolder (testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    ~AudioStemFilesLoaderTest() override
    {
        // Members are destroyed after this body in reverse order, so jobs goes before app;
        // removing it here keeps the pool from holding a pointer to a destroyed listener.
        app.getJobPool().removeListener (&jobs);
    }

    juce::File tone (const juce::String& name, int numSamples, int channels = 2, double rate = 44100.0)
    {
        return audiotest::writeToneWav (dir.getChildFile (name), numSamples, rate, channels);
    }

    // By default there are no per-file flags and the stems model is not consulted; rate is passed
    // to the loader unchanged, 0.0 unless a test gives one.
    std::shared_ptr<ProgressMonitorTask> open (std::vector<juce::File> files, std::vector<bool> flags = {},
                                               bool useStemModelFlags = false, double rate = 0.0)
    {
        return AudioStemFilesLoader::OpenStemAudioFiles (std::move (files), recorder(), rate, std::move (flags),
                                                         useStemModelFlags);
    }

    AudioStemFilesLoader::Callback recorder()
    {
        // The lambda copies the shared pointer, so a callback that arrives after a test has
        // replaced reports lands in the list it was made for and keeps that list alive.
        return [r = reports] (std::shared_ptr<MultiMixer> mixer, Status status, int a, int b)
        {
            // Every callback must arrive on the message thread, whichever pool thread did the
            // reading.
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            r->list.push_back ({ std::move (mixer), status, a, b });
            // onMixer lets a test act at the moment the Allocated report arrives, for instance to
            // cancel while the files are still loading.
            if (r->list.back().status == AudioStemFilesLoader::Allocated && onMixer)
                onMixer();
        };
    }

    /** Waits for the final report, then a little more so that a stray extra report would show. */
    const Reports& waitForEnd()
    {
        // Gives up after 30 seconds, which fails the test instead of hanging it.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return reports->ended(); }, 30000));
        testsupport::pumpMessagesFor (100);
        return *reports;
    }

    TheApp app;
    JobWatcher jobs;
    juce::File dir;
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    // Static so the recorder lambda can reach it without capturing this; it outlives each test, so
    // a test that sets it must reset it to nullptr.
    static inline std::function<void()> onMixer;
};
} // namespace

//==============================================================================
TEST_F (AudioStemFilesLoaderTest, IgnoredStemKeepsAnEmptySlotWithItsChannelCount)
{
    // The false flag skips Bass, so jobs are made only for stems 1 and 3.
    const auto task = open ({ tone ("Drums.wav", 50000), tone ("Bass.wav", 50000, 1), tone ("Vocals.wav", 50000) },
                            { true, false, true });
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->name, "Loading Stems");
    // Progress is still 0 when open returns, so the loading happens later, on the pool and the
    // message loop.
    EXPECT_EQ (task->progress.load(), 0.0);

    const auto& r = waitForEnd();
    EXPECT_EQ (r.statuses(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (jobs.names, (std::vector<std::string> { "Loading Stem 1", "Loading Stem 3" }));
    EXPECT_EQ (task->progress.load(), 1.0);

    auto mixer = r.list.front().mixer;
    ASSERT_NE (mixer, nullptr);
    EXPECT_EQ (r.list.back().mixer, mixer);
    EXPECT_EQ (r.list.back().first, 0);
    EXPECT_EQ (r.list.back().second, 0);
    ASSERT_EQ (mixer->getNumTracks(), 3);
    // The skipped stem keeps its slot with no source but with its mono channel count, while total
    // channels, 2 + 2 = 4, count only the loaded stems.
    EXPECT_EQ (mixer->getTrackSource (1), nullptr);
    EXPECT_EQ (mixer->getTrackChannelCounts(), (std::vector<int> { 2, 1, 2 }));
    EXPECT_EQ (mixer->getTotalChannels(), 4);
    // Track names come from the file names without their extension.
    EXPECT_EQ (mixer->getTrackName (0), "Drums");
    EXPECT_EQ (mixer->getTrackName (1), "Bass");
    EXPECT_EQ (mixer->getTrackName (2), "Vocals");
    EXPECT_EQ (mixer->getTotalLength(), 50000);

    // The mix holds both loaded stems, sample for sample.
    mixer->prepareToPlay (512, 44100.0);
    // Both loaded stems hold the same stereo tone, so from position 1000 each output sample should
    // be twice the tone at 1000 + i; every 17th sample is checked.
    mixer->setNextReadPosition (1000);
    juce::AudioBuffer<float> out (2, 512);
    mixer->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));
    for (int i = 0; i < 512; i += 17)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_FLOAT_EQ (out.getSample (ch, i), 2.0f * toneSample (ch, 1000 + i, 44100.0)) << ch << ", " << i;
}

TEST_F (AudioStemFilesLoaderTest, AllStemsIgnoredGivesAnEmptyMixWithoutJobs)
{
    // With every flag false, both slots keep their channel counts, 2 and 1, but no job is started
    // and the mix has length 0.
    open ({ tone ("a.wav", 1000), tone ("b.wav", 1000, 1) }, { false, false });

    const auto& r = waitForEnd();
    EXPECT_EQ (r.statuses(), (std::vector<int> { 0, 2 }));
    EXPECT_TRUE (jobs.names.empty());
    ASSERT_NE (r.list.back().mixer, nullptr);
    EXPECT_EQ (r.list.back().mixer->getNumTracks(), 2);
    EXPECT_EQ (r.list.back().mixer->getTrackChannelCounts(), (std::vector<int> { 2, 1 }));
    EXPECT_EQ (r.list.back().mixer->getTotalLength(), 0);
}

TEST_F (AudioStemFilesLoaderTest, UnreadableStemsAreWarnedAboutAndTheOthersLoad)
{
    const auto text = dir.getChildFile ("Notes.wav");
    text.replaceWithText ("not audio at all");
    // A header that promises far more samples than the file holds.
    const auto truncated = audiotest::writeWavHeader (dir.getChildFile ("Cut.wav"), 2, 44100, 16, 4000000, 1000);

    struct Case { std::vector<juce::File> files; std::vector<int> statuses; };
    // The text file and the missing file each end with status 4 and no mixer; with the truncated
    // file beside a good one, the good stem loads and the loader still warns.
    for (auto c : { Case { { text }, { 4 } },
                    Case { { dir.getChildFile ("Missing.wav") }, { 4 } },
                    Case { { truncated, tone ("Keys.wav", 3000) }, { 0, 2 } } })
    {
        // A new Reports object for each case keeps an earlier case's reports out of this case's
        // statuses.
        reports = std::make_shared<Reports>();
        open (c.files);
        const auto& r = waitForEnd();
        EXPECT_EQ (r.statuses(), c.statuses) << c.files.front().getFileName();

        auto* alert = findAlert();
        ASSERT_NE (alert, nullptr) << c.files.front().getFileName();
        EXPECT_EQ (alert->getName(), "Audio Stem Loader");
        EXPECT_EQ (alert->getDescription(), "Audio Stem Loader. Unable to read all audio files"); // title. message
        // The alert must be dismissed before the next case, otherwise findAlert would find this
        // one again.
        alert->exitModalState (0);
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (findAlert(), nullptr);

        if (c.statuses.back() == 4)
        {
            EXPECT_EQ (r.list.back().mixer, nullptr);
        }
        else
        {
            auto& mixer = *r.list.back().mixer;
            EXPECT_EQ (mixer.getTrackSource (0), nullptr);
            // An unreadable stem's slot has 0 channels, whereas an ignored stem keeps its channel
            // count.
            EXPECT_EQ (mixer.getTrackChannelCounts(), (std::vector<int> { 0, 2 }));
            EXPECT_EQ (mixer.getTotalLength(), 3000);
        }
    }
}

TEST_F (AudioStemFilesLoaderTest, StemsOfDifferentRatesLengthsAndChannelsAreConverted)
{
    // The comma operator runs open before waitForEnd inside one expression, so r can be a const
    // reference.
    const auto& r = (open ({ tone ("Long48k.wav", 48000, 2, 48000.0), tone ("ShortMono.wav", 11025, 1, 22050.0),
                             tone ("Wide.wav", 100, 3) }),
                     waitForEnd());

    EXPECT_EQ (r.statuses(), (std::vector<int> { 0, 2 }));
    auto& mixer = *r.list.back().mixer;
    EXPECT_EQ (mixer.getTrackChannelCounts(), (std::vector<int> { 2, 1, 3 }));
    // 48000 samples at 48 kHz last one second, which is 44100 samples after conversion; 11025
    // samples at 22050 Hz become 22050, and the 100 samples already at 44.1 kHz stay 100.
    EXPECT_EQ (mixer.getTotalLength(), 44100); // the longest stem, at 44,100 Hz

    std::vector<juce::int64> lengths;
    for (int t = 0; t < 3; ++t)
    {
        auto* stem = dynamic_cast<ProgressableMemoryAudioSource*> (mixer.getTrackSource (t).get());
        ASSERT_NE (stem, nullptr);
        EXPECT_EQ (stem->getSampleRate(), 44100.0);
        lengths.push_back (stem->getTotalLength());
    }
    EXPECT_EQ (lengths, (std::vector<juce::int64> { 44100, 22050, 100 }));

    // Played to the end of the longest stem without a fault; the shorter ones fall silent.
    mixer.prepareToPlay (4096, 44100.0);
    juce::AudioBuffer<float> out (2, 4096);
    // 12 blocks of 4096 samples make 49152, past the 44100-sample end, yet the read position stops
    // at 44100.
    for (int b = 0; b < 12; ++b)
        mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 4096));
    EXPECT_EQ (mixer.getNextReadPosition(), 44100);
}

TEST_F (AudioStemFilesLoaderTest, OneStemCancelledMakesTheLoadCancelledEvenWhenAnotherFinishesLast)
{
    // Aborting stem 1 as soon as its job is added while the much longer Piano stem loads checks
    // that the final status is cancel (3) and not whichever job finishes last.
    jobs.onAdded = [] (ProgressMonitorTask& task)
    {
        if (task.name == "Loading Stem 1")
            task.requestAbort();
    };

    open ({ tone ("Guitar.wav", 3 * 32768 + 5), tone ("Piano.wav", 20 * 32768) });

    const auto& r = waitForEnd();
    EXPECT_EQ (r.statuses(), (std::vector<int> { 0, 3 }));
    EXPECT_NE (r.list.back().mixer, nullptr);
}

TEST_F (AudioStemFilesLoaderTest, CancellingTheWholeLoadEndsItOnce)
{
    // Before it started: nothing is read and no mixer is made.
    auto task = open ({ tone ("a.wav", 1000), tone ("b.wav", 1000) });
    // Aborted right after open, before the loader's work has run: it reports cancel once, with no
    // mixer and no jobs, and progress still ends at 1.
    task->requestAbort();
    {
        const auto& r = waitForEnd();
        EXPECT_EQ (r.statuses(), (std::vector<int> { 3 }));
        EXPECT_EQ (r.list.back().mixer, nullptr);
        EXPECT_TRUE (jobs.names.empty());
        EXPECT_EQ (task->progress.load(), 1.0);
    }

    // While the audio arrives: the file jobs are stopped, the load ends at once, a second cancel does nothing.
    reports = std::make_shared<Reports>();
    std::vector<std::shared_ptr<ProgressMonitorTask>> fileTasks;
    // The hook only receives a reference, so the pool's newest task is kept as a shared pointer to
    // check isAborted after the load.
    jobs.onAdded = [&] (ProgressMonitorTask& t) { fileTasks.push_back (app.getJobPool().getTasks().back()); (void) t; };
    task = open ({ tone ("c.wav", 40 * 32768), tone ("d.wav", 40 * 32768) });
    // task is captured by reference and reassigned before this hook is set, so the hook aborts the
    // second load and not the first.
    onMixer = [&task] { task->requestAbort(); };

    const auto& r = waitForEnd();
    onMixer = nullptr;
    const auto ended = r.statuses();
    ASSERT_EQ (ended.size(), 2u);
    EXPECT_EQ (ended[0], 0);
    ASSERT_EQ (fileTasks.size(), 2u);

    // On a busy machine both files may be in before the cancel is seen: then the load simply finished.
    if (ended[1] != 2)
    {
        EXPECT_EQ (ended[1], 3);
        for (auto& t : fileTasks)
            EXPECT_TRUE (t->isAborted());
    }

    // A cancel after the end must add no report.
    task->requestAbort();
    testsupport::pumpMessagesFor (100);
    EXPECT_EQ (r.statuses(), ended);
}

TEST_F (AudioStemFilesLoaderTest, StemsModelFlagsApplyOnlyWhenItsTracksMatchTheFiles)
{
    auto& stems = app.m_stemsModel;
    // The model's track names differ in case from the file names, and only its second track is
    // ignored.
    for (auto [name, ignore] : { std::pair { "drums", false }, std::pair { "BASS", true }, std::pair { "vocals", false } })
    {
        juce::ValueTree track (IDs::StemTrack);
        track.setProperty (IDs::StemName, name, nullptr);
        track.setProperty (IDs::StemIgnore, ignore, nullptr);
        stems.m_tree.appendChild (track, nullptr);
    }
    stems.m_numStems = 3;

    const std::vector<juce::File> files { tone ("Drums.wav", 1000), tone ("Bass.wav", 1000), tone ("Vocals.wav", 1000) };

    struct Case { std::vector<juce::File> files; std::vector<bool> flags; bool useModel; std::vector<std::string> jobs; };
    // The model's ignore flag applies only when model flags are requested, no explicit flags are
    // given and the file count matches the model's three tracks; the explicit flags in the third
    // case decide which stems load.
    for (auto c : { Case { files, {}, true, { "Loading Stem 1", "Loading Stem 3" } },
                    Case { files, {}, false, { "Loading Stem 1", "Loading Stem 2", "Loading Stem 3" } },
                    Case { files, { true, true, false }, true, { "Loading Stem 1", "Loading Stem 2" } },
                    Case { { files[0], files[1] }, {}, true, { "Loading Stem 1", "Loading Stem 2" } },
                    Case { { files[1] }, {}, true, { "Loading Stem 1" } } })
    {
        reports = std::make_shared<Reports>();
        // Cleared for each case so jobs compares only this case's job names.
        jobs.names.clear();
        open (c.files, c.flags, c.useModel);

        EXPECT_EQ (waitForEnd().statuses(), (std::vector<int> { 0, 2 }));
        EXPECT_EQ (jobs.names, c.jobs) << c.files.size() << " files, model flags " << c.useModel;
    }
}
