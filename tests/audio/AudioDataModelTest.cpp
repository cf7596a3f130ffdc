/*
 * Tests how the audio model loads songs and stems and announces them. Recorder turns each listener
 * call into one line of text, so a whole run of notifications can be compared with one list, while
 * ThumbnailRecorder keeps every display the thumbnail model publishes. The fixture builds a TheApp
 * with an engine and registered models, and attaches both recorders. loadAndWait starts a load and
 * pumps the message loop until the finished count grows. peaksOf and cellOf let bins of a filled
 * display be checked against the byte-quantised peaks of the samples.
 */
#include "audio/AudioDataModel.h"

#include "app/TheApp.h"
#include "audio/AudioBufferChannelAsAudioSource.h"
#include "audio/AudioEngine.h"
#include "audio/AudioTestFiles.h"
#include "audio/MonoAnalysisCopy.h"
#include "jobs/ControllableJob.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/AudioThumbnailDataModel.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using testsupport::LogCapture;
using Status = AudioFileLoader::CallbackStatus;

/** Every notification of the audio model, in order, as one line of text each. */
struct Recorder : AudioDataModel::Listener
{
    void onAudioFilenameChanged (const juce::String& name) override { events.add ("name " + name); }

    // Writes lines such as "source some 2.2571 primary 0": the length to four decimals and the
    // status as its integer value.
    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double length,
                                      bool isStems, Status status) override
    {
        events.add ("source " + juce::String (source != nullptr ? "some" : "none") + " " + juce::String (length, 4) + " "
                    + (isStems ? "stems" : "primary") + " " + juce::String ((int) status));
        lastSource = source;
    }

    // Progress is kept apart from the event lines because the number of reports varies; only the
    // sample range of each report is stored.
    void onAudioLoadProgress (std::shared_ptr<juce::PositionableAudioSource>, int from, int to) override
    {
        progress.push_back ({ from, to });
    }

    // The finished counter is what loadAndWait and the other waits poll.
    void onAudioFileFinishedLoading (Status status, std::shared_ptr<juce::PositionableAudioSource> source,
                                     double length) override
    {
        events.add ("finished " + juce::String ((int) status) + " " + (source != nullptr ? "some" : "none") + " "
                    + juce::String (length, 4));
        finishedSource = source;
        ++finished;
    }

    juce::StringArray events;
    std::vector<std::pair<int, int>> progress;
    std::shared_ptr<juce::PositionableAudioSource> lastSource, finishedSource;
    int finished = 0;
};

// Null displays are recorded too, so a clearing shows up as an entry.
struct ThumbnailRecorder : AudioThumbnailDataModel::Listener
{
    void largeThumbnailChanged (std::shared_ptr<WaveformDisplay> d) override { large.push_back (d); }
    void smallThumbnailChanged (std::shared_ptr<WaveformDisplay> d) override { small.push_back (d); }
    void stemsThumbnailChanged (std::shared_ptr<WaveformDisplay> d) override { stems.push_back (d); }

    std::vector<std::shared_ptr<WaveformDisplay>> large, small, stems;
};

class AudioDataModelTest : public testing::Test
{
protected:
    // The engine is created and the models registered before the listeners are attached, so the
    // first notification of a load is recorded.
    AudioDataModelTest()
    {
        app.m_audioEngine = std::make_unique<AudioEngine>();
        app.registerModels();
        model().addListener (&recorder);
        app.m_audioThumbnailModel.addListener (&thumbnails);
    }

    // Stops the pool's jobs and pumps messages for 20 ms, so late callbacks arrive while the
    // recorders are still attached and before they are destroyed.
    ~AudioDataModelTest() override
    {
        app.getJobPool().StopAllJobs ({});
        testsupport::pumpMessagesFor (20);
        model().removeListener (&recorder);
        app.m_audioThumbnailModel.removeListener (&thumbnails);
    }

    AudioDataModel& model() { return app.m_audioModel; }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File tone (const juce::String& name, int numSamples, int channels)
    {
        return audiotest::writeToneWav (file (name), numSamples, 44100.0, channels);
    }

    void loadAndWait (const juce::File& f)
    {
        // Compares with the count before the call, so a finish left over from an earlier load in
        // the same test does not end the wait.
        const auto before = recorder.finished;
        model().LoadPrimaryAudio (f.getFullPathName());
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return recorder.finished > before; }, 30000));
    }

    // A folder named after the running test, so files written by different tests never collide.
    const juce::File folder = testsupport::freshOutputFolder (testing::UnitTest::GetInstance()->current_test_info()->name());
    TheApp app;
    Recorder recorder;
    ThumbnailRecorder thumbnails;
};

/** The peaks of one bin, as the display stores them: a flat bin spans one step. */
juce::Range<float> peaksOf (const juce::AudioBuffer<float>& audio, int channel, int start, int count)
{
    // Applies the display's byte quantisation to the real minimum and maximum of the bin.
    const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (channel, start), count);
    auto low = WaveformDisplayData::toByte (range.getStart()), high = WaveformDisplayData::toByte (range.getEnd());
    // A flat bin is widened by one step, upward unless it already sits at 127, where the low end
    // moves down to 126.
    if (low == high && high == 127)
        low = 126;
    else if (low == high)
        high = (std::int8_t) (low + 1);
    // Packing into a cell and reading it back gives exactly the float range the display reports
    // for a bin.
    const auto cell = WaveformDisplayData::makeCell (low, high);
    return { WaveformDisplayData::cellMinimum (cell), WaveformDisplayData::cellMaximum (cell) };
}

juce::Range<float> cellOf (const WaveformDisplay& display, int channel, int bin)
{
    const auto cell = display.getData().channels[(size_t) channel][bin];
    return { WaveformDisplayData::cellMinimum (cell), WaveformDisplayData::cellMaximum (cell) };
}

double peakOf (const std::vector<double>& values)
{
    // Returns the largest absolute value, or 0 for an empty or silent vector.
    double peak = 0.0;
    for (auto v : values)
        peak = std::max (peak, std::abs (v));
    return peak;
}
} // namespace

//==============================================================================
TEST_F (AudioDataModelTest, StereoLoadPublishesBothDisplaysFillsThemAndEndsPlayingFromMemory)
{
    LogCapture log;
    // 3 * 32768 + 1234 = 99538 samples: not a whole number of 32768-sample blocks, and it gives 98
    // bins of 1024, the last holding only 210 samples.
    const int n = 3 * 32768 + 1234;
    const auto f = tone ("stereo.wav", n, 2);
    loadAndWait (f);

    const auto length = juce::String ((double) n / 44100.0, 4);
    // A load first clears the model (no source, length 0), then names the file, publishes the
    // source and finishes.
    const juce::StringArray expected { "source none 0.0000 primary 6", "name " + f.getFullPathName(),
                                       "source some " + length + " primary 0", "finished 2 some " + length };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_TRUE (log.contains ("Audio file finished loading"));

    ASSERT_NE (model().primarySource, nullptr);
    EXPECT_EQ (model().stemsMixer, nullptr);
    EXPECT_EQ (recorder.finishedSource, model().primarySource);
    EXPECT_EQ (model().audioLength.get(), (double) n / 44100.0);

    // Published once each at report 0 (after the clearing's empty ones), never replaced.
    ASSERT_EQ (thumbnails.large.size(), 2u);
    ASSERT_EQ (thumbnails.small.size(), 2u);
    const auto main = thumbnails.large.back();
    const auto overview = thumbnails.small.back();
    ASSERT_NE (main, nullptr);
    ASSERT_NE (overview, nullptr);
    EXPECT_EQ (main, model().mainDisplay);
    EXPECT_EQ (thumbnails.stems.back(), nullptr);

    EXPECT_EQ (main->getData().samplesPerBin, 1024);
    EXPECT_EQ (main->getData().numChannels, 2);
    EXPECT_EQ (main->getData().getNumBins(), (n + 1023) / 1024);
    // The main display reads its peaks from the primary source itself.
    EXPECT_EQ (main->getMinMaxSupplier(), static_cast<AudioMinMaxSupplier<float>*> (model().primarySource.get()));
    // ceil(99538 * 0.0005) = 50 samples per overview bin, which gives 1991 bins, within the 2000
    // limit.
    EXPECT_EQ (overview->getData().samplesPerBin, (int) std::ceil (n * 0.0005));
    EXPECT_EQ (overview->getData().numChannels, 1);
    EXPECT_LE (overview->getData().getNumBins(), 2000);

    // Progress reports fill both displays from where they stand, up to the whole song.
    ASSERT_FALSE (recorder.progress.empty());
    EXPECT_EQ (recorder.progress.front().first, 0);
    // Each report starts where the previous one ended, so the reports cover the song without gaps
    // or overlaps.
    for (size_t i = 1; i < recorder.progress.size(); ++i)
        EXPECT_EQ (recorder.progress[i].first, recorder.progress[i - 1].second);
    EXPECT_EQ (recorder.progress.back().second, n);
    EXPECT_EQ (main->getData().numSamplesProcessed, n);
    EXPECT_EQ (overview->getData().numSamplesProcessed, n);

    const auto& audio = model().primarySource->getBuffer()->audio;
    // Bins 31 and 32 sit on each side of sample 32768; the last bin is the partial one, whose
    // count min(1024, n - start) gives 210.
    for (int bin : { 0, 31, 32, 60, main->getData().getNumBins() - 1 })
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto start = bin * 1024;
            EXPECT_EQ (cellOf (*main, ch, bin), peaksOf (audio, ch, start, std::min (1024, n - start))) << bin;
        }
}

TEST_F (AudioDataModelTest, SixChannelFileBecomesSixOneChannelStemsWithTheFilledDisplay)
{
    const int n = 40000;
    loadAndWait (tone ("six.wav", n, 6));

    const auto length = juce::String ((double) n / 44100.0, 4);
    ASSERT_GE (recorder.events.size(), 2);
    // Six channels are not played as one primary source: the source line is flagged as stems and
    // the finish carries no source.
    EXPECT_EQ (recorder.events[recorder.events.size() - 2], "source some " + length + " stems 2");
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "finished 2 none " + length);

    EXPECT_EQ (model().primarySource, nullptr);
    ASSERT_NE (model().stemsMixer, nullptr);
    auto& mixer = *model().stemsMixer;
    ASSERT_EQ (mixer.getNumTracks(), 6);
    EXPECT_EQ (mixer.getTrackChannelCounts(), std::vector<int> (6, 1));
    for (int i = 0; i < 6; ++i)
    {
        // Each stem track plays one channel of the loaded buffer, with -1 as the second channel.
        auto* track = dynamic_cast<AudioBufferChannelAsAudioSource*> (mixer.getTrackSource (i).get());
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->getChannel(), i);
        EXPECT_EQ (track->getSecondChannel(), -1);
    }

    EXPECT_EQ (model().mainDisplay, nullptr);
    EXPECT_EQ (app.m_audioThumbnailModel.m_largeThumbnail.get(), nullptr);
    const auto stems = app.m_audioThumbnailModel.m_stemsThumbnail.get();
    ASSERT_NE (stems, nullptr);
    // Index 1, because index 0 is the empty display from the clearing.
    EXPECT_EQ (stems, thumbnails.large[1]) << "the main display that was filled while loading";
    EXPECT_EQ (stems->getData().numChannels, 6);
    EXPECT_EQ (stems->getData().numSamplesProcessed, n);
    EXPECT_EQ (stems->getMinMaxSupplier(), static_cast<AudioMinMaxSupplier<float>*> (&mixer));
    EXPECT_NE (app.m_audioThumbnailModel.m_smallThumbnail.get(), nullptr);

    EXPECT_EQ (app.m_stemsModel.m_numStems, 6);
    EXPECT_EQ (model().audioLength.get(), (double) n / 44100.0);
}

TEST_F (AudioDataModelTest, ReportsOfAnEarlierLoadChangeNothing)
{
    // The first file is 20 * 32768 = 655360 samples long, so it is still loading when the short
    // one is started.
    const auto first = tone ("long.wav", 20 * 32768, 2);
    const auto second = tone ("short.wav", 1000, 2);

    model().LoadPrimaryAudio (first.getFullPathName());
    loadAndWait (second);
    const auto source = model().primarySource;
    const auto overview = model().overviewDisplay;

    // Let the first load run to its end: its reports must not reach the model.
    testsupport::pumpMessagesUntil ([&] { return app.getJobPool().getNumJobs() == 0; }, 30000);
    testsupport::pumpMessagesFor (50);

    // Only the second load's finish is announced.
    EXPECT_EQ (recorder.finished, 1);
    EXPECT_EQ (model().primarySource, source);
    EXPECT_EQ (model().audioFilename.get(), second.getFullPathName());
    EXPECT_EQ (model().audioLength.get(), 1000.0 / 44100.0);
    // No report goes beyond the short file's 1000 samples.
    for (auto& p : recorder.progress)
        EXPECT_LE (p.second, 1000);

    // 1000 samples: an overview of 1000 bins of one sample.
    ASSERT_NE (overview, nullptr);
    // ceil(1000 * 0.0005) = 1 sample per bin, so the overview has 1000 bins.
    EXPECT_EQ (overview->getData().samplesPerBin, 1);
    EXPECT_EQ (overview->getData().getNumBins(), 1000);
}

TEST_F (AudioDataModelTest, CancelledLoadIsLoggedClearedAndReported)
{
    LogCapture log;
    const auto f = tone ("cancel.wav", 20 * 32768, 2);

    // The pool's threads are kept busy until the load has been cancelled.
    std::vector<std::shared_ptr<ControllableJob::Probe>> blockers;
    for (int i = 0; i < 3; ++i)
    {
        blockers.push_back (std::make_shared<ControllableJob::Probe>());
        app.getJobPool().AddJob (std::make_unique<ControllableJob> ("Blocker", blockers.back()));
    }
    // The load below is queued only after the last blocker has started running.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return blockers[2]->started.load(); }));

    // The abort is requested while the load waits behind the blockers, then the blockers are
    // released so the cancelled load reaches its end.
    const auto task = model().LoadPrimaryAudio (f.getFullPathName());
    ASSERT_NE (task, nullptr);
    task->requestAbort();
    for (auto& blocker : blockers)
        blocker->release = true;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return recorder.finished > 0; }, 30000));

    EXPECT_TRUE (log.contains ("File load CANCELED for '" + f.getFullPathName() + "'"));
    ASSERT_GE (recorder.events.size(), 2);
    // A cancelled load ends with a clearing and a finish with status 3, and leaves no source,
    // display or mono copy behind.
    EXPECT_EQ (recorder.events[recorder.events.size() - 2], "source none 0.0000 primary 6");
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "finished 3 none 0.0000");
    EXPECT_EQ (model().primarySource, nullptr);
    EXPECT_EQ (model().mainDisplay, nullptr);
    EXPECT_EQ (app.m_audioThumbnailModel.m_smallThumbnail.get(), nullptr);
    EXPECT_EQ (model().GetMonoAudio11k(), nullptr);
}

TEST_F (AudioDataModelTest, FailedAndEmptyLoads)
{
    // A file that does not exist finishes with status 5 and no source.
    loadAndWait (file ("missing.wav"));
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "finished 5 none 0.0000");

    const auto text = file ("text.wav");
    // A file with a .wav name but text contents finishes with status 4.
    text.replaceWithText ("not audio");
    loadAndWait (text);
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "finished 4 none 0.0000");
    EXPECT_EQ (model().primarySource, nullptr);

    // A song of no samples has one-bin displays and finishes with length 0.
    loadAndWait (tone ("empty.wav", 0, 2));
    // An empty file still finishes with a source, length 0 and status 2.
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "finished 2 some 0.0000");
    ASSERT_NE (model().mainDisplay, nullptr);
    EXPECT_EQ (model().mainDisplay->getData().getNumBins(), 1);
    EXPECT_EQ (model().overviewDisplay->getData().getNumBins(), 1);

    // An empty name starts nothing.
    EXPECT_EQ (model().LoadPrimaryAudio ({}), nullptr);
}

//==============================================================================
TEST_F (AudioDataModelTest, MonoCopyIsCachedPerLoadAndNormalised)
{
    loadAndWait (tone ("second.wav", 44100, 2));
    const auto copy = model().GetMonoAudio11k();
    ASSERT_NE (copy, nullptr);
    // 44100 samples at 44100 Hz give round(44100 / 4) = 11025 values at 11025 Hz, plus 4, that is
    // 11029.
    EXPECT_EQ (copy->size(), 11029u);
    // The copy is scaled so that its peak is 0.99.
    EXPECT_NEAR (peakOf (*copy), 0.99, 1e-12);
    // A second call returns the same cached pointer.
    EXPECT_EQ (model().GetMonoAudio11k(), copy);

    loadAndWait (tone ("again.wav", 44100, 2));
    const auto next = model().GetMonoAudio11k();
    // A new load drops the cached copy and builds a new one.
    EXPECT_NE (next, copy);
    EXPECT_EQ (model().GetMonoAudio11k(), next);
}

TEST_F (AudioDataModelTest, MonoCopyOfSilenceIsZeroAndStereoIsTheMeanOfItsSides)
{
    loadAndWait (audiotest::writeSilentWav (file ("silent.wav"), 22050, 2));
    const auto silent = model().GetMonoAudio11k();
    ASSERT_NE (silent, nullptr);
    // 22050 / 4 = 5512.5 rounds to 5513, plus 4; silence stays all zeros rather than being scaled.
    EXPECT_EQ (silent->size(), 5513u + 4u);
    EXPECT_EQ (peakOf (*silent), 0.0);

    // The stereo tone's copy equals the copy of a mono file holding (left + right) / 2.
    const int n = 30000;
    // Builds the mean of the two sides of the same tone and writes it as a mono file.
    juce::AudioBuffer<float> mean (1, n);
    for (int i = 0; i < n; ++i)
        mean.setSample (0, i, 0.5f * (audiotest::toneSample (0, i, 44100.0) + audiotest::toneSample (1, i, 44100.0)));
    const auto monoFile = audiotest::writeBufferWav (file ("mean.wav"), mean, 44100.0);

    loadAndWait (tone ("sides.wav", n, 2));
    const auto stereo = model().GetMonoAudio11k();
    loadAndWait (monoFile);
    const auto mono = model().GetMonoAudio11k();
    ASSERT_NE (stereo, nullptr);
    ASSERT_NE (mono, nullptr);
    ASSERT_EQ (stereo->size(), mono->size());
    for (size_t i = 0; i < mono->size(); ++i)
        ASSERT_NEAR ((*stereo)[i], (*mono)[i], 1e-6) << i;
}

TEST_F (AudioDataModelTest, MonoCopyOfAStemMixLeavesPlaybackAlone)
{
    const int n = 50000;
    loadAndWait (tone ("six.wav", n, 6));
    auto mixer = model().stemsMixer;
    ASSERT_NE (mixer, nullptr);
    mixer->prepareToPlay (512, 44100.0);
    // Playback is prepared and set at 12345, to check that building the copy leaves this position
    // alone.
    mixer->setNextReadPosition (12345);

    // The analyses hear every stem, whatever the user has muted or turned down for practice.
    for (int track = 1; track < mixer->getNumTracks(); ++track)
        mixer->setTrackMute (track, true);
    mixer->setTrackGain (0, 0.0f);

    // Asked for by a job on another thread, as the beat and section jobs do.
    std::shared_ptr<const std::vector<double>> copy;
    std::thread job ([&] { copy = model().GetMonoAudio11k(); });
    job.join();
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (model().GetMonoAudio11k(), copy);
    // round(50000 / 4) + 4 = 12504 values.
    EXPECT_EQ (copy->size(), (size_t) std::llround (n * 11025.0 / 44100.0) + 4);
    EXPECT_NEAR (peakOf (*copy), 0.99, 1e-12);
    EXPECT_EQ (mixer->getNextReadPosition(), 12345);

    // Playback's own mix (which a render would have blocked) still carries on from its position.
    juce::AudioBuffer<float> out (2, 512);
    mixer->getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    // Playback reads from 12345 and moves on by one block, to 12857.
    EXPECT_EQ (mixer->getNextReadPosition(), 12345 + 512);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f) << "while playback keeps the user's mix";
}

TEST_F (AudioDataModelTest, MonoCopyReadsOnlyLoadedSamplesAndKeepsOnlyACompleteOne)
{
    // Uninitialised samples past the loading front must never reach the analyses.
    const int n = 44100;
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("allAudio", 44100.0, 2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer->audio.setSample (ch, i, i < n / 2 ? 0.5f * std::sin (0.05f * (float) i) : std::nanf (""));
    // Only the first half counts as loaded; the second half holds NaN, which would show in the
    // copy if it were read.
    buffer->numSamplesLoaded = n / 2;

    // A source installed directly with half its buffer loaded, rather than through a file load.
    model().SetAudioSource ("partial", std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0), false,
                            AudioFileLoader::Allocated);
    const auto partial = model().GetMonoAudio11k();
    ASSERT_NE (partial, nullptr);
    EXPECT_NEAR (peakOf (*partial), 0.99, 1e-12);
    // From 11025 / 2 + 64 = 5576 on, the copy must be exactly zero, leaving 64 values of margin
    // after the loading front.
    for (size_t i = 11025 / 2 + 64; i < partial->size(); ++i)
        ASSERT_EQ ((*partial)[i], 0.0) << i;
    // The incomplete copy is not cached, so the next call builds another one.
    EXPECT_NE (model().GetMonoAudio11k(), partial) << "an incomplete copy is not kept";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = n / 2; i < n; ++i)
            buffer->audio.setSample (ch, i, 0.25f);
    // Fills the second half and marks the whole buffer as loaded, so the next copy is complete.
    buffer->numSamplesLoaded = n;

    // Threads asking at once all get the one complete copy.
    std::vector<std::shared_ptr<const std::vector<double>>> copies (4);
    std::vector<std::thread> threads;
    for (auto& copy : copies)
        threads.emplace_back ([&copy, this] { copy = model().GetMonoAudio11k(); });
    for (auto& t : threads)
        t.join();

    ASSERT_NE (copies[0], nullptr);
    for (auto& copy : copies)
        EXPECT_EQ (copy, copies[0]);
    EXPECT_EQ (model().GetMonoAudio11k(), copies[0]);
}

//==============================================================================
TEST_F (AudioDataModelTest, InstalledStemMixerIsRenderedWithoutMovingItAndAnnounced)
{
    struct MixerRecorder : AudioDataModel::Listener
    {
        void onStemsMixerChanged (std::shared_ptr<MultiMixer> m, double) override { mixers.push_back (m); }
        std::vector<std::shared_ptr<MultiMixer>> mixers;
    } listener;
    model().addListener (&listener);

    const int n = 5000;
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("stem", 44100.0, 2, n);
    for (int i = 0; i < n; ++i)
    {
        // Channel 0 is 0.5 up to sample 2047 and -0.25 after it, so bins 1 and 2 are flat at
        // different values.
        buffer->audio.setSample (0, i, i < 2048 ? 0.5f : -0.25f);
        buffer->audio.setSample (1, i, 0.125f);
    }
    buffer->numSamplesLoaded = n;

    auto mixer = std::make_shared<MultiMixer> (44100.0);
    // A two-channel source and an empty one-channel slot give three lanes.
    mixer->setTracks ({ std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0), nullptr }, { 2, 1 });
    mixer->prepareToPlay (512, 44100.0);
    mixer->setNextReadPosition (777);

    model().SetStemsMixer (mixer);
    // Installing the same mixer twice is announced only once.
    model().SetStemsMixer (mixer);
    model().removeListener (&listener);

    EXPECT_EQ (listener.mixers, std::vector<std::shared_ptr<MultiMixer>> { mixer });
    EXPECT_EQ (mixer->getNextReadPosition(), 777);
    const auto stems = app.m_audioThumbnailModel.m_stemsThumbnail.get();
    ASSERT_NE (stems, nullptr);
    EXPECT_EQ (stems, model().stemsDisplay);
    EXPECT_EQ (stems->getData().numChannels, 3) << "the empty slot keeps its lane, silent";
    // The silent lane is stored as the thinnest cell, from 0 up to one step.
    EXPECT_EQ (cellOf (*stems, 2, 0), juce::Range<float> (0.0f, 1.0f / 127.0f)) << "a thin line";
    EXPECT_EQ (stems->getData().numSamplesProcessed, n);
    EXPECT_EQ (cellOf (*stems, 0, 1), peaksOf (buffer->audio, 0, 1024, 1024));
    EXPECT_EQ (cellOf (*stems, 0, 2), peaksOf (buffer->audio, 0, 2048, 1024));
    // Bin 4 starts at 4096 and holds only the last 904 samples.
    EXPECT_EQ (cellOf (*stems, 1, 4), peaksOf (buffer->audio, 1, 4096, n - 4096));
    EXPECT_EQ (app.m_stemsModel.m_numStems, 2);
    // The empty slot's stem track is marked to be ignored.
    EXPECT_TRUE (app.m_stemsModel.getStemTrack (1).getProperty ("StemIgnore"));
}

TEST_F (AudioDataModelTest, StemFilesLoadIntoAMixerWhoseLanesAndOverviewAreRendered)
{
    const int n = 70000;
    // A stereo drum file and a mono bass file give three lanes in all.
    const std::vector<juce::File> stems { tone ("drums.wav", n, 2), tone ("bass.wav", n, 1) };
    const auto stemFolder = folder.getFullPathName();

    model().LoadStems (stemFolder, stems);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return recorder.finished > 0; }, 30000));

    const auto length = juce::String ((double) n / 44100.0, 4);
    ASSERT_GE (recorder.events.size(), 2);
    // Stem files publish the mixer as the source with status 0, and the finish carries the mixer.
    EXPECT_EQ (recorder.events[recorder.events.size() - 2], "source some " + length + " stems 0");
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "finished 2 some " + length);
    EXPECT_EQ (model().audioFilename.get(), stemFolder);
    ASSERT_NE (model().stemsMixer, nullptr);
    EXPECT_EQ (recorder.finishedSource, model().stemsMixer);
    EXPECT_EQ (model().primarySource, nullptr);

    EXPECT_EQ (model().mainDisplay, nullptr);
    const auto lanes = app.m_audioThumbnailModel.m_stemsThumbnail.get();
    const auto overview = app.m_audioThumbnailModel.m_smallThumbnail.get();
    ASSERT_NE (lanes, nullptr);
    ASSERT_NE (overview, nullptr);
    EXPECT_EQ (lanes->getData().numChannels, 3);
    EXPECT_EQ (lanes->getData().numSamplesProcessed, n);
    EXPECT_EQ (overview->getData().numSamplesProcessed, n);
    // The last progress report covers the whole song, from 0 to n.
    EXPECT_EQ (recorder.progress.back(), std::make_pair (0, n));

    // Lane 2 is the bass file's only channel, drawn from its own samples.
    auto bass = std::dynamic_pointer_cast<ProgressableMemoryAudioSource> (model().stemsMixer->getTrackSource (1));
    ASSERT_NE (bass, nullptr);
    // Bin 10 starts at sample 10240 of the bass file's only channel.
    EXPECT_EQ (cellOf (*lanes, 2, 10), peaksOf (bass->getBuffer()->audio, 0, 10 * 1024, 1024));
    EXPECT_EQ (app.m_stemsModel.m_numStems, 2);
}
