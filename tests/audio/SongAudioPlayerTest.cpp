/*
 * Tests the song player against a fake audio device, and in one case a running JACK server. The
 * cases cover when a converter sits before the processor, silence and routing on outputs, pitch
 * and continuity under uneven block sizes, allocation on the audio thread, suspend and resume,
 * switching to stems, and which thread frees replaced songs. PlayerRig opens the device first,
 * then creates the player and settles pending messages. A song goes into the audio model before
 * the player is told to take it, and playback starts through a play-state command posted to the
 * DSP communicator. The audio thread is driven by rendering blocks from the fake device or calling
 * the player's callback directly, and the message thread by pumping messages.
 */
#include "audio/SongAudioPlayer.h"

#include "audio/AudioAppFixture.h"
#include "audio/DspCommunicator.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using PlayState = TransportModel::PlayState;

/** A loaded song: a sine of the given frequency on both channels, at the song rate. */
ReferenceCountedBuffer::Ptr makeSongBuffer (double seconds, double frequency, double rate = 44100.0)
{
    // Ten seconds at 44.1 kHz is 441000 samples. An amplitude of 0.5 keeps the peak above the 0.3
    // the tests look for.
    const auto n = (int) (seconds * rate);
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("song", rate, 2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto value = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
        buffer->audio.setSample (0, i, value);
        buffer->audio.setSample (1, i, value);
    }
    buffer->numSamplesLoaded = n;
    return buffer;
}

std::shared_ptr<ProgressableMemoryAudioSource> makeSong (double frequency = 440.0)
{
    // The rate handed to the source, 44100, matches the buffer's own.
    return std::make_shared<ProgressableMemoryAudioSource> (makeSongBuffer (10.0, frequency), 44100.0);
}

/** The application with its player attached to a fake device, and a ten-second song ready. */
struct PlayerRig
{
    explicit PlayerRig (const juce::String& name, double deviceRate = 44100.0)
        : fixture (name)
    {
        // The rate is set before the device opens, so the player starts against it.
        fixture.fake->setRate ("Speakers", deviceRate);
        EXPECT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
        fixture.app->initialisePlayer();
        audiotest::AudioApp::settle();
    }

    TheApp& app() { return *fixture.app; }
    SongAudioPlayer& player() { return fixture.getPlayer(); }
    TransportModel& transport() { return fixture.app->m_transportModel; }

    /** Makes the song the audio model's and the player's source, as loading a song does. */
    std::shared_ptr<ProgressableMemoryAudioSource> loadSong (double frequency = 440.0)
    {
        auto song = makeSong (frequency);
        // The model takes the song first, and only then is the player told to use the model's
        // source. false marks it as not stems.
        fixture.app->m_audioModel.SetAudioSource ("song.wav", song, false, AudioFileLoader::Finished);
        player().SetAudioSource (false);
        return song;
    }

    void play()
    {
        // Playback starts by a command that sets the play state to 1.0, not by calling the
        // transport.
        fixture.app->m_dspCommunicator->PostCommand (new DspCommand (DspCommand::setParameter, DspCommand::playState, 1.0f));
    }

    /** Closes and reopens the device, as the settings or a wake-up do. */
    void restartDevice()
    {
        fixture.getDeviceManager().closeAudioDevice();
        fixture.getDeviceManager().restartLastAudioDevice();
        audiotest::AudioApp::settle();
    }

    audiotest::AudioApp fixture;
};

/** Remembers the player's notifications. */
struct SourceWatcher : SongAudioPlayer::Listener
{
    // Every notification is recorded in order, so a test can compare the whole sequence.
    void primaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool) override { primary.push_back (source); }
    void playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool stems) override
    {
        playback.push_back (source);
        usedStems.push_back (stems);
    }

    std::vector<std::shared_ptr<juce::PositionableAudioSource>> primary, playback;
    std::vector<bool> usedStems;
};
} // namespace

TEST (SongAudioPlayer, PutsAConverterInFrontOfTheProcessorOnlyWhenTheRateOrTheChannelsChange)
{
    audiotest::LogCapture log;
    PlayerRig rig ("Converter");
    auto& player = rig.player();

    // The first start always converts: there were no channels before.
    ASSERT_NE (player.getResampler(), nullptr);
    // At 44.1 kHz on a 44.1 kHz device the ratio is 1. The converter is present because the
    // channel count changed, logged as 4 outputs.
    EXPECT_TRUE (player.isResampling());
    EXPECT_EQ (player.getResampler()->getRatio(), 1.0);
    EXPECT_EQ (log.count (" Num out channels: 4"), 1);

    rig.restartDevice();
    EXPECT_FALSE (player.isResampling()) << "same rate, same channels: the processor feeds the device";

    rig.fixture.fake->setRate ("Speakers", 48000.0);
    rig.restartDevice();
    ASSERT_TRUE (player.isResampling());
    // The ratio is song rate over device rate: 44100 / 48000 = 0.91875.
    EXPECT_DOUBLE_EQ (player.getResampler()->getRatio(), 44100.0 / 48000.0);

    // With no active outputs reported, the channel count becomes 2, which differs from the earlier
    // 4, so a converter returns even at equal rates.
    rig.fixture.fake->reportNoActiveOutputs = true;
    rig.fixture.fake->setRate ("Speakers", 44100.0);
    rig.restartDevice();
    EXPECT_EQ (log.count (" Num out channels: 2"), 1) << "a device without active outputs counts as stereo";
    EXPECT_TRUE (player.isResampling());
}

TEST (SongAudioPlayer, ZeroesTheOutputsAndLogsTheFirstCallbackOncePerRun)
{
    audiotest::LogCapture log;
    PlayerRig rig ("FirstCallback");

    // Without a song the device gets silence and nothing is logged.
    auto* device = rig.fixture.getDevice();
    ASSERT_NE (device, nullptr);
    // render returns the whole block the player wrote for every device output.
    EXPECT_EQ (device->render (512).getMagnitude (0, 512), 0.0f);
    testsupport::pumpMessagesFor (150);
    EXPECT_FALSE (log.contains ("audioDeviceIOCallback..."));

    rig.loadSong();
    rig.play();
    float loudest = 0.0f, unrouted = 0.0f;
    // Three runs of 40 blocks with a restart after each. The pair of callback log lines must still
    // appear only once in total.
    for (int restart = 0; restart < 3; ++restart)
    {
        for (int block = 0; block < 40; ++block)
        {
            const auto& out = rig.fixture.getDevice()->render (512);
            loudest = std::max (loudest, out.getMagnitude (0, 0, 512));
            // Outputs 2 and 3 of the fake carry no song, so they must stay at zero.
            unrouted = std::max ({ unrouted, out.getMagnitude (2, 0, 512), out.getMagnitude (3, 0, 512) });
        }
        rig.restartDevice();
    }
    EXPECT_GT (loudest, 0.3f);
    EXPECT_EQ (unrouted, 0.0f) << "outputs that carry nothing are silent";

    // Wait for the closing line, then pump longer to catch any late duplicate.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return log.contains ("...audioDeviceIOCallback"); }));
    testsupport::pumpMessagesFor (150);
    EXPECT_EQ (log.count ("audioDeviceIOCallback..."), 1);
    EXPECT_EQ (log.count ("...audioDeviceIOCallback"), 1);
    const auto lines = log.getLines();
    // The opening line is directly followed by the closing one.
    EXPECT_EQ (lines.indexOf ("audioDeviceIOCallback...") + 1, lines.indexOf ("...audioDeviceIOCallback"));
}

TEST (SongAudioPlayer, PlaysA1kHzSineOnA48kHzDeviceAtItsPitchAndWithoutGlitches)
{
    PlayerRig rig ("Sine48k", 48000.0);
    ASSERT_TRUE (rig.player().isResampling());
    rig.loadSong (1000.0);
    rig.play();

    // Uneven blocks, as some devices deliver them.
    std::vector<float> out;
    out.reserve (4 * 48000);
    // One round of these sizes is 2009 samples. The loop ends once 3 s, or 144000 samples, of
    // channel 0 are collected.
    const int sizes[] = { 512, 100, 333, 7, 480, 64, 512, 1 };
    long allocations = 0;
    for (int k = 0; out.size() < 3 * 48000; ++k)
    {
        AllocationCounter counter;
        const auto& block = rig.fixture.getDevice()->render (sizes[k % 8]);
        // Allocations during the first eight blocks, one round of every size, are not counted.
        if (k >= 8)
            allocations += counter.getCount();
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
    }

    // Where allocation counting is unavailable, only the signal itself is checked.
    if (AllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0) << "the device's thread allocates nothing";
    }

    // Past the stretcher's start-up, one second of output holds 1000 cycles.
    const size_t from = 48000, to = 2 * 48000;
    // Upward zero crossings between 1 s and 2 s are counted. A 1 kHz tone at the right pitch gives
    // 1000, give or take 2.
    int rising = 0;
    float largestStep = 0.0f, peak = 0.0f;
    for (size_t i = from; i < to; ++i)
    {
        rising += out[i - 1] < 0.0f && out[i] >= 0.0f ? 1 : 0;
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
        peak = std::max (peak, std::abs (out[i]));
    }

    EXPECT_NEAR (rising, 1000, 2);
    EXPECT_GT (peak, 0.3f);
    // A sine of this peak moves at most peak * 2 pi * 1000 / 48000 per sample; a glitch jumps further.
    EXPECT_LT (largestStep, 1.2f * peak * juce::MathConstants<float>::twoPi * 1000.0f / 48000.0f);
}

TEST (SongAudioPlayer, AfterAResumeTheSongIsBackWhereItWas)
{
    struct Case { bool withSong; PlayState before; PlayState after; };
    // Without a song, the state is NoSource before and after the resume.
    for (const auto& c : { Case { true, PlayState::Playing, PlayState::Playing },
                           Case { true, PlayState::Stopped, PlayState::Stopped },
                           Case { false, PlayState::NoSource, PlayState::NoSource } })
    {
        PlayerRig rig ("Resume" + juce::String ((int) c.before));
        std::shared_ptr<ProgressableMemoryAudioSource> song;
        if (c.withSong)
            song = rig.loadSong();

        rig.transport().SetPlayheadTime (false, 3.25);
        rig.transport().SetPlayState (c.before);

        // Suspending stops the transport at once. After messages settle, it reports NoDevice.
        rig.app().suspended();
        EXPECT_EQ (rig.transport().playState.get(), PlayState::Stopped);
        audiotest::AudioApp::settle();
        rig.transport().SetPlayheadTime (false, 7.0); // moved while asleep: the wake-up puts it back
        EXPECT_EQ (rig.transport().playState.get(), PlayState::NoDevice);

        rig.app().resumed();
        audiotest::AudioApp::settle();

        EXPECT_EQ (rig.transport().playState.get(), c.after) << (int) c.before;
        EXPECT_DOUBLE_EQ (rig.transport().playheadTime.get(), 3.25) << (int) c.before;
        if (song != nullptr)
        {
            // 3.25 s at 44.1 kHz is 143325 samples. Adding 0.5 rounds the product to the nearest
            // sample.
            EXPECT_EQ (song->getNextReadPosition(), (juce::int64) (3.25 * 44100 + 0.5));
        }
    }
}

TEST (SongAudioPlayer, SwitchingBetweenTheSongAndItsStemsKeepsThePlayhead)
{
    PlayerRig rig ("Stems");
    SourceWatcher watcher;
    rig.player().addListener (&watcher);

    auto song = rig.loadSong();
    EXPECT_EQ (rig.transport().playState.get(), PlayState::Stopped);
    rig.transport().SetPlayheadTime (false, 2.0);
    // 2 s at 44.1 kHz is 88200 samples, and moving the playhead sets the song's position directly.
    EXPECT_EQ (song->getNextReadPosition(), 88200);

    // The stems are two copies of the song, mixed at 44.1 kHz.
    auto stems = std::make_shared<MultiMixer> (44100.0);
    stems->setTracks ({ makeSong(), makeSong() }, { 2, 2 });
    rig.app().m_audioModel.SetAudioSource ("song.wav", stems, true, AudioFileLoader::Finished);
    rig.player().SetAudioSource (true);
    EXPECT_TRUE (rig.player().isUsingStems());
    // Switching carries the current position over to the stems.
    EXPECT_EQ (stems->getNextReadPosition(), 88200);

    // The song is rewound first, so switching back must restore 88200 from the playhead rather
    // than keep 0.
    song->setNextReadPosition (0);
    rig.app().m_audioModel.SetAudioSource ("song.wav", song, false, AudioFileLoader::Finished);
    rig.player().SetAudioSource (false);
    EXPECT_FALSE (rig.player().isUsingStems());
    EXPECT_EQ (song->getNextReadPosition(), 88200);
    EXPECT_DOUBLE_EQ (rig.transport().playheadTime.get(), 2.0);

    using Source = std::shared_ptr<juce::PositionableAudioSource>;
    // Each source change notifies both lists once, and the stems flag matches the source.
    EXPECT_EQ (watcher.primary, (std::vector<Source> { song, stems, song }));
    EXPECT_EQ (watcher.playback, (std::vector<Source> { song, stems, song }));
    EXPECT_EQ (watcher.usedStems, (std::vector<bool> { false, true, false }));

    // The song's audio goes away: the player lets go and playback has nothing to play.
    rig.app().m_audioModel.Clear();
    EXPECT_FALSE (rig.player().hasSongSource());
    rig.player().SetAudioSource (false);
    EXPECT_EQ (rig.transport().playState.get(), PlayState::NoSource);
    rig.player().removeListener (&watcher);
}

namespace
{
/** A song that counts where it is freed. */
struct TrackedSong : ProgressableMemoryAudioSource
{
    TrackedSong (ReferenceCountedBuffer::Ptr songBuffer, std::atomic<int>& freedCount, std::atomic<int>& freedElsewhereCount)
        : ProgressableMemoryAudioSource (std::move (songBuffer), 48000.0), freed (freedCount), freedElsewhere (freedElsewhereCount)
    {
    }

    // Every destruction is counted, and those off the message thread are counted separately; the
    // JACK test expects the latter to stay at 0.
    ~TrackedSong() override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++freedElsewhere;
        ++freed;
    }

    std::atomic<int>& freed;
    std::atomic<int>& freedElsewhere;
};

/** Counts the frames a device asks for: its own clock, however the machine schedules its thread. */
struct DeviceFrameCounter : juce::AudioIODeviceCallback
{
    // Runs on the device's thread. The atomic add lets the message thread read the total while it
    // grows.
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        frames.fetch_add (numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<juce::int64> frames { 0 };
};
} // namespace

// Needs the JACK server that the test command starts (dummy backend, 44.1 kHz, 512-sample blocks).
TEST (SongAudioPlayer, PlaysOnTheJackDeviceThreadAndFreesReplacedSongsOnTheMessageThread)
{
    audiotest::AudioApp fixture ("Jack", false);
    auto& manager = fixture.getDeviceManager();
    // The device types are listed before JACK is chosen by name, so that a type by that name is
    // available to choose.
    manager.getAvailableDeviceTypes();
    manager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK server running";
    ASSERT_EQ (device->getCurrentSampleRate(), 44100.0);

    // Songs at 48 kHz on the 44.1 kHz device: the player converts.
    auto& app = *fixture.app;
    // The model's rate is set before the player is created, so the source rate is 48 kHz. On the
    // 44.1 kHz device the ratio is 48000 / 44100, about 1.088.
    app.m_audioModel.sampleRate = 48000.0;
    app.initialisePlayer();
    auto& player = fixture.getPlayer();
    auto& processor = player.getProcessor();
    ASSERT_EQ (player.getSourceSampleRate(), 48000);
    ASSERT_TRUE (player.isResampling());
    EXPECT_DOUBLE_EQ (player.getResampler()->getRatio(), 48000.0 / 44100.0);

    std::atomic<int> freed { 0 }, freedElsewhere { 0 };
    // 20 s at 48 kHz, or 960000 samples, shared by every TrackedSong, so each load replaces only
    // the wrapper.
    const auto buffer = makeSongBuffer (20.0, 1000.0, 48000.0);
    const auto loadSong = [&]
    {
        app.m_audioModel.SetAudioSource ("song.wav", std::make_shared<TrackedSong> (buffer, freed, freedElsewhere), false,
                                         AudioFileLoader::Finished);
        player.SetAudioSource (false);
    };

    loadSong();
    app.m_dspCommunicator->PostCommand (new DspCommand (DspCommand::setParameter, DspCommand::playState, 1.0f));

    // The meters are written by the device's thread, through the converter and the processor.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return processor.getPeakLeft() > 0.3f; }));
    EXPECT_TRUE (player.isDeviceRunning());

    // The song advances at its own rate in the device's time (a busy machine may slow the device itself).
    DeviceFrameCounter deviceClock;
    manager.addAudioCallback (&deviceClock);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return deviceClock.frames.load() > 0; }));
    // The position is sampled at the moment the device clock starts. Song positions per second of
    // device frames then give the song rate: 48000 positions over 44100 frames is 48000. Within
    // 20% is accepted.
    const auto startPosition = processor.getNextReadPosition();
    const auto startFrames = deviceClock.frames.load();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return deviceClock.frames.load() - startFrames >= 44100; }, 20000));
    const auto songRate = (double) (processor.getNextReadPosition() - startPosition)
                          / ((double) (deviceClock.frames.load() - startFrames) / 44100.0);
    manager.removeAudioCallback (&deviceClock);
    EXPECT_NEAR (songRate, 48000.0, 48000.0 * 0.2);

    // Songs replaced while the device plays reach the message thread before they are freed.
    for (int i = 0; i < 20; ++i)
    {
        // Each load replaces the previous TrackedSong while the device plays. The 15 ms pump
        // between loads gives the message thread its turn.
        loadSong();
        testsupport::pumpMessagesFor (15);
    }
    // The first load and these twenty make 21 songs. The last stays loaded, so exactly 20 are
    // freed, none of them off the message thread.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return freed.load() == 20; }, 5000)) << freed.load();
    EXPECT_EQ (freedElsewhere.load(), 0);
    EXPECT_TRUE (player.hasSongSource());
}

TEST (SongAudioPlayer, TheTransportStartsPlaybackThroughTheCommandLink)
{
    PlayerRig rig ("LinkPlays");
    rig.loadSong();
    auto& processor = rig.player().getProcessor();

    // No command is posted by hand: the link hears the transport and tells the processor.
    rig.transport().SetPlayState (TransportModel::PlayState::Playing);

    // The fake device never calls back by itself: pull a few blocks as its thread would.
    juce::AudioBuffer<float> out (2, 512);
    // The player's callback is called directly, with no inputs and two outputs of 512 samples.
    for (int block = 0; block < 20; ++block)
        rig.player().audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});

    EXPECT_GT (processor.getPeakLeft(), 0.3f);
    EXPECT_GT (processor.getNextReadPosition(), 0);
}

TEST (SongAudioPlayer, CommandsAreTakenInEveryCallbackAlsoWithoutASong)
{
    PlayerRig rig ("NoSongCommands");
    auto& processor = rig.player().getProcessor();
    ASSERT_FALSE (rig.player().hasSongSource());

    for (int i = 0; i < 1000; ++i)
    {
        // Each callback must take the waiting command, so after 1000 rounds neither the
        // processor's queue nor the communicator holds any, although no song is loaded.
        rig.fixture.app->m_dspCommunicator->PostCommand (new DspCommand (DspCommand::setParameter, DspCommand::songVolume, 0.5f));
        rig.fixture.getDevice()->render (512);
    }

    EXPECT_EQ (processor.getCommandQueue().getNumReady(), 0);
    EXPECT_EQ (rig.fixture.app->m_dspCommunicator->getNumWaiting(), 0u);
}

TEST (SongAudioPlayer, ADeviceOfFortyOutputsPlaysWithoutAllocating)
{
    audiotest::AudioApp fixture ("FortyOutputs");
    // The fake reports 40 outputs and lets all 40 open.
    fixture.fake->numOutputs = 40;
    fixture.fake->maxOutputsThatOpen = 40;
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    fixture.app->initialisePlayer();
    auto setup = fixture.getDeviceManager().getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    // All 40 outputs are requested explicitly, replacing the default set.
    setup.outputChannels.setRange (0, 40, true);
    ASSERT_EQ (fixture.getDeviceManager().setAudioDeviceSetup (setup, true), "");
    audiotest::AudioApp::settle();

    auto* device = fixture.getDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_GE (device->getActiveOutputChannels().countNumberOfSetBits(), 32);

    fixture.app->m_audioModel.SetAudioSource ("song.wav", makeSong(), false, AudioFileLoader::Finished);
    fixture.getPlayer().SetAudioSource (false);
    fixture.app->m_dspCommunicator->PostCommand (new DspCommand (DspCommand::setParameter, DspCommand::playState, 1.0f));

    long allocations = 0;
    float loudest = 0.0f, unrouted = 0.0f;
    // A 2048-sample block comes between smaller ones, so the counted blocks vary in size.
    const int sizes[] = { 512, 100, 2048, 512 };
    for (int k = 0; k < 80; ++k)
    {
        AllocationCounter counter;
        const auto& out = device->render (sizes[k % 4]);
        if (k >= 8)
            allocations += counter.getCount();
        loudest = std::max (loudest, out.getMagnitude (0, 0, out.getNumSamples()));
        // Output 39 carries no song and must stay silent.
        unrouted = std::max (unrouted, out.getMagnitude (39, 0, out.getNumSamples()));
    }

    EXPECT_GT (loudest, 0.3f);
    EXPECT_EQ (unrouted, 0.0f);
    if (AllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0) << "the device's thread allocates nothing";
    }
}
