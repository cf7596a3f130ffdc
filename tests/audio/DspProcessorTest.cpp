/*
 * Tests the audio-thread side by rendering a DspProcessor block by block, fed a ToneSource through
 * a real DspCommunicator. Each test checks some of the output samples, the song position, meters,
 * routing, allocations and returned commands. Rig owns the engine, a LevelMetronome that adds a
 * constant instead of clicks, the processor and the communicator. Posted commands take effect on
 * the next rendered block, so each test posts, then renders, then checks. Allocation tests build
 * every command before counting, and check the count only when AllocationCounter reports it can
 * count on the platform.
 */
#include "audio/DspCommunicator.h"
#include "audio/DspProcessor.h"
#include "audio/MetronomeAudioSource.h"
#include "audio/PanAndGain.h"
#include "audio/ToneSource.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// At this rate one second is 44100 samples, so a seek to 1.0 s lands on sample 44100.
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

/** Stands in for the clicks: adds a constant to the first two channels it is given. */
struct LevelMetronome : MetronomeAudioSource
{
    // Active from the start, so renderClicks runs every block; level stays 0 until a test sets it,
    // so by default nothing is added.
    LevelMetronome() { setActive (true); }

    void renderClicks (juce::AudioBuffer<float>& buffer, int start, int n, int songPosition, double) override
    {
        // jmin keeps a mono buffer to its one channel. Adding rather than overwriting means an
        // output exactly equal to level shows the song was silent there.
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            juce::FloatVectorOperations::add (buffer.getWritePointer (c, start), level, n);
        // Records the position handed over and the number of calls, for tests to compare with the
        // song position.
        lastPosition = songPosition;
        ++calls;
    }

    float level = 0.0f;
    int lastPosition = -1;
    int calls = 0;
};

/** A processor playing a ten-second tone, fed through the real command link. */
struct Rig
{
    // The default length of 10 * 44100 samples is ten seconds. The metronome is attached before
    // prepareToPlay, and the first source is posted so the first render installs it.
    explicit Rig (int numChannels = 2, int songLength = 10 * (int) rate)
        : tone (std::make_shared<ToneSource> (songLength)), out (numChannels, blockSize)
    {
        processor.SetMetronomeSource (&metronome);
        processor.prepareToPlay (blockSize, rate);
        setSource (tone);
    }

    void setSource (std::shared_ptr<juce::PositionableAudioSource> source)
    {
        // The source rides inside the command; a null pointer posts a command with no source.
        DspCommand::Ptr command = new DspCommand (DspCommand::setSource);
        command->audioSource = std::move (source);
        communicator.PostCommand (command);
    }

    void set (int code, float value1, float value2 = 0.0f)
    {
        communicator.PostCommand (new DspCommand (DspCommand::setParameter, code, value1, value2));
    }

    void play() { set (DspCommand::playState, 1.0f); }
    // The time goes in value1 as seconds and replay in value2. The tests expect replay 1 to repeat
    // a window and any other value to play on.
    void seek (double seconds, float replay = 0.0f) { set (DspCommand::seek, (float) seconds, replay); }

    const juce::AudioBuffer<float>& render()
    {
        // Renders one block into every channel of out, whatever its channel count.
        processor.process (out.getArrayOfWritePointers(), out.getNumChannels(), blockSize);
        return out;
    }

    std::vector<float> renderChannel (int blocks, int channel = 0)
    {
        std::vector<float> samples;
        for (int b = 0; b < blocks; ++b)
        {
            render();
            samples.insert (samples.end(), out.getReadPointer (channel), out.getReadPointer (channel) + blockSize);
        }
        return samples;
    }

    // The read position plus the output latency: the song sample being heard, which the tests
    // compare with seek targets and with the metronome's position.
    int songPosition() const { return (int) processor.getNextReadPosition() + processor.getOutputLatency(); }

    // Construction follows this order: the processor needs the engine, and the communicator needs
    // the processor; tone and out are filled in by the constructor.
    AudioEngine engine;
    LevelMetronome metronome;
    DspProcessor processor { engine };
    DspCommunicator communicator { processor };
    std::shared_ptr<ToneSource> tone;
    juce::AudioBuffer<float> out;
};

// Largest absolute sample difference over n samples; 0 when n is 0.
float maxDifference (const float* a, const float* b, int n)
{
    float worst = 0.0f;
    for (int i = 0; i < n; ++i)
        worst = juce::jmax (worst, std::abs (a[i] - b[i]));
    return worst;
}

// Exact float comparison over [start, end); an empty range counts as equal.
bool allEqual (const juce::AudioBuffer<float>& buffer, int channel, int start, int end, float value)
{
    for (int i = start; i < end; ++i)
        if (buffer.getSample (channel, i) != value)
            return false;
    return true;
}
} // namespace

//==============================================================================
TEST (DspProcessor, SeekWithReplayRepeatsTheWindowEachTimeFromAFreshStretcher)
{
    Rig rig;
    rig.play();
    // Replay value 1 at one second selects the repeating window.
    rig.seek (1.0, 1.0f);

    // 4410 samples is a tenth of a second. Forty blocks of 512 give 20480 samples, enough for four
    // whole windows (17640).
    constexpr int window = 4410;
    const auto left = rig.renderChannel (40);
    // The first window must hold sound, so the comparisons below cannot pass on silence alone.
    ASSERT_GT (juce::FloatVectorOperations::findMaximum (left.data(), window), 0.1f);

    // Each pass starts from a reset stretcher, so it is the first pass again, sample for sample.
    for (int pass = 1; pass < 4; ++pass)
        EXPECT_LT (maxDifference (left.data() + pass * window, left.data(), window), 1.0e-5f) << pass;

    // Each wrap seeks the source back to sample 44100, so four passes need at least four seeks.
    EXPECT_GE (rig.tone->seeks.load(), 4);
    EXPECT_EQ (rig.tone->lastSeek.load(), 44100);
    // The position stays inside the window that starts at 44100.
    EXPECT_GE (rig.songPosition(), 44100);
    EXPECT_LE (rig.songPosition(), 44100 + window);
}

TEST (DspProcessor, SeekWithOtherReplayValuesPlaysOn)
{
    // Replay values 0.5, 2 and 0 do not select the window, so playback runs on from the seek.
    for (auto value : { 0.5f, 2.0f, 0.0f })
    {
        Rig rig;
        rig.play();
        rig.seek (1.0, value);
        rig.renderChannel (40);
        // Forty blocks advance the position from 44100 by 40 × 512 = 20480 samples.
        EXPECT_EQ (rig.songPosition(), 44100 + 40 * blockSize) << value;
    }
}

TEST (DspProcessor, SeekToTheCurrentPositionKeepsTheStretcherButSelectsReplay)
{
    // Two identical rigs: one seeks, the other is the reference for unchanged output.
    Rig seeking, reference;
    for (auto* rig : { &seeking, &reference })
    {
        rig->play();
        rig->renderChannel (4);
    }
    ASSERT_EQ (seeking.songPosition(), 4 * blockSize);

    const auto seeksBefore = seeking.tone->seeks.load();
    // 2048 / 44100 seconds converts back to exactly sample 2048, the current position.
    seeking.seek (4 * blockSize / rate, 1.0f);

    // Until the window wraps, the output continues exactly as without the seek.
    const auto a = seeking.renderChannel (5), b = reference.renderChannel (5);
    // Output matches exactly and the source saw no new seek, so the seek to the current spot left
    // playback untouched.
    EXPECT_EQ (a, b);
    EXPECT_EQ (seeking.tone->seeks.load(), seeksBefore);

    // After 25 more blocks the reference is at 29 × 512 = 14848, while the seeking rig has wrapped
    // and stays within 2048 + 4410.
    seeking.renderChannel (20);
    reference.renderChannel (20);
    EXPECT_LE (seeking.songPosition(), 4 * blockSize + 4410);
    EXPECT_EQ (reference.songPosition(), 29 * blockSize);
}

//==============================================================================
TEST (DspProcessor, LoopWhoseEndsRoundToTheSameSampleIsOneSampleLong)
{
    // End equal to the start, 0.3 of a sample above it, and half a second before it; each is
    // expected to give a loop of one sample at 44100.
    for (auto end : { 1.0f, 1.0f + 0.3f / 44100.0f, 0.5f })
    {
        Rig rig;
        rig.set (DspCommand::loopRegion, 1.0f, end);
        rig.set (DspCommand::innerLoopRegion, 1.0f, end);
        rig.set (DspCommand::looping, 1.0f);
        rig.seek (1.0);
        rig.play();

        for (int b = 0; b < 3; ++b)
        {
            // A marker in the last sample shows whether the render overwrites the whole block.
            rig.out.setSample (0, blockSize - 1, 0.7f);
            rig.render();
            // One sample plays, then the loop jumps back, so each block ends at 44101 with the
            // last source seek at 44100.
            EXPECT_EQ (rig.songPosition(), 44101) << end;
            EXPECT_EQ (rig.tone->lastSeek.load(), 44100) << end;
            // What the short loop leaves of the block is silence, not what was there before.
            EXPECT_TRUE (allEqual (rig.out, 0, 2, blockSize, 0.0f)) << end;
        }
    }
}

TEST (DspProcessor, LeadInIsSilentUntilTheInnerStartWhileTheMetronomePlays)
{
    // The loop starts at 0, but the inner region starts at one second, leaving a one-second
    // lead-in.
    Rig rig;
    rig.metronome.level = 0.25f;
    rig.set (DspCommand::loopRegion, 0.0f, 2.0f);
    rig.set (DspCommand::innerLoopRegion, 1.0f, 2.0f);
    rig.set (DspCommand::looping, 1.0f);
    rig.play();

    for (int b = 0; b < 10; ++b)
    {
        rig.render();
        // The metronome is still handed positions 0, 512, 1024 and so on through the lead-in.
        EXPECT_EQ (rig.metronome.lastPosition, b * blockSize);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (allEqual (rig.out, c, 0, blockSize, 0.25f)) << "block " << b;
    }

    // A block that crosses the inner start is silent only up to it.
    rig.seek ((44100 - 256) / rate);
    // The seek lands 256 samples before the inner start at 44100, so the block crosses it halfway.
    rig.render();
    EXPECT_TRUE (allEqual (rig.out, 0, 0, 256, 0.25f));
    EXPECT_FALSE (allEqual (rig.out, 0, 256, blockSize, 0.25f));
}

TEST (DspProcessor, PastTheEndWithoutLoopingTheSongIsSilentAndThePositionHolds)
{
    // The song is one second long, and the seek goes to its very end.
    Rig rig (2, 44100);
    rig.metronome.level = 0.25f;
    rig.seek (1.0);
    rig.play();

    for (int b = 0; b < 5; ++b)
    {
        rig.render();
        // Each block leaves both the song position and the metronome's position at 44100.
        EXPECT_EQ (rig.songPosition(), 44100);
        EXPECT_EQ (rig.metronome.lastPosition, 44100);
        EXPECT_TRUE (allEqual (rig.out, 0, 0, blockSize, 0.25f));
        EXPECT_TRUE (allEqual (rig.out, 1, 0, blockSize, 0.25f));
    }
    // The metronome is called for every one of the five blocks, even though the song is silent.
    EXPECT_EQ (rig.metronome.calls, 5);
}

TEST (DspProcessor, WithoutASourceTheBlockIsSilenceAndTheMetersRest)
{
    Rig rig;
    // A source command with a null pointer removes the tone.
    rig.setSource (nullptr);
    rig.play();
    // Prefilling both channels with 0.7 shows whether the render overwrites stale data.
    rig.out.applyGain (0.0f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (rig.out.getWritePointer (c), 0.7f, blockSize);

    rig.render();
    // The meters read zero as well, so an absent source is measured as silence.
    EXPECT_EQ (rig.out.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (rig.processor.getPeakLeft(), 0.0f);
    EXPECT_EQ (rig.processor.getRmsRight(), 0.0f);
}

//==============================================================================
TEST (DspProcessor, PanAndGainTable)
{
    // Expected gains fit left = gain × (1 − pan) for pan above 0 and right = gain × (1 + pan) for
    // pan below 0, with pan held to −1..1. For example, pan 0.5 and gain 2 give left 2 × 0.5 = 1
    // and right 2; pan 3 acts as 1.
    struct Case { float pan, gain, left, right; };
    for (auto c : { Case { -1.0f, 1.0f, 1.0f, 0.0f }, Case { 1.0f, 1.0f, 0.0f, 1.0f },
                    Case { 0.0f, 1.0f, 1.0f, 1.0f }, Case { 0.5f, 2.0f, 1.0f, 2.0f },
                    Case { -0.25f, 1.0f, 1.0f, 0.75f }, Case { 3.0f, 1.0f, 0.0f, 1.0f } })
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            // Different ramps on each channel mean a channel mix-up would fail the exact checks.
            buffer.setSample (0, i, 0.3f + 0.001f * (float) i);
            buffer.setSample (1, i, -0.6f + 0.003f * (float) i);
        }
        juce::AudioBuffer<float> original (buffer);

        applyPanAndGain (buffer, c.pan, c.gain);
        for (int i = 0; i < 64; ++i)
        {
            // Exact: unit gains leave samples untouched, zero gains silence them.
            EXPECT_EQ (buffer.getSample (0, i), original.getSample (0, i) * c.left) << c.pan;
            EXPECT_EQ (buffer.getSample (1, i), original.getSample (1, i) * c.right) << c.pan;
        }
    }

    juce::AudioBuffer<float> mono (1, 8);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 8);
    applyPanAndGain (mono, 1.0f, 0.0f);
    // A mono buffer with gain 0 is unchanged.
    EXPECT_EQ (mono.getSample (0, 7), 0.5f) << "one channel is left alone";
}

TEST (DspProcessor, IsolatorPanBelowOneHundredthActsAsCentre)
{
    // Pan 0.005 lies below one hundredth and 0.01 does not.
    Rig centre, tiny, panned;
    tiny.set (DspCommand::isolatorPan, 0.005f);
    panned.set (DspCommand::isolatorPan, 0.01f);
    for (auto* rig : { &centre, &tiny, &panned })
        rig->play();

    for (int b = 0; b < 12; ++b)
    {
        centre.render();
        tiny.render();
        panned.render();
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (tiny.out.getSample (0, i), centre.out.getSample (0, i));
            // Pan 0.01 scales left by 1 − 0.01 = 0.99 and leaves right as it is.
            ASSERT_EQ (panned.out.getSample (0, i), centre.out.getSample (0, i) * 0.99f);
            ASSERT_EQ (panned.out.getSample (1, i), centre.out.getSample (1, i));
        }
    }
    EXPECT_GT (centre.out.getMagnitude (0, blockSize), 0.1f);
}

TEST (DspProcessor, MasterVolumeRampsLinearlyOverExactlyOneBlock)
{
    Rig rig;
    // With the song silent at this point, a metronome at 1.0 makes the output equal to the master
    // gain itself.
    rig.metronome.level = 1.0f;
    rig.set (DspCommand::masterVolume, 0.5f);

    rig.render();
    // The ramp runs from 1 towards 0.5 across the 512 samples: sample i is 1 − 0.5 × i / 512, so
    // sample 256 is 0.75.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (rig.out.getSample (1, i), 1.0f - 0.5f * (float) i / blockSize, 1.0e-6f) << i;

    // From the next block on, the gain holds at 0.5 on both channels.
    rig.render();
    EXPECT_TRUE (allEqual (rig.out, 0, 0, blockSize, 0.5f));
    EXPECT_TRUE (allEqual (rig.out, 1, 0, blockSize, 0.5f));
}

TEST (DspProcessor, MetersAndClipCount)
{
    struct Case { int channels; float level; int clips; };
    // A constant signal has peak and RMS both equal to its level; only a level above 1.0 adds one
    // clip, and 1.0 itself does not.
    for (auto c : { Case { 2, 1.0f, 0 }, Case { 2, 1.01f, 1 }, Case { 2, 0.5f, 0 }, Case { 1, 0.5f, 0 }, Case { 1, 1.5f, 1 } })
    {
        Rig rig (c.channels);
        rig.metronome.level = c.level;
        rig.render();

        EXPECT_EQ (rig.processor.getPeakLeft(), c.level) << c.channels << " " << c.level;
        EXPECT_EQ (rig.processor.getPeakRight(), c.level);
        EXPECT_NEAR (rig.processor.getRmsLeft(), c.level, 1.0e-5f);
        EXPECT_EQ (rig.processor.getRmsLeft(), rig.processor.getRmsRight());
        // A mono output is expected to report the same level on both meters.
        EXPECT_EQ (rig.processor.getClipCount(), c.clips);
    }
}

TEST (DspProcessor, SongAndMetronomeFollowTheOutputRoutingWithinTheRequestedRange)
{
    Rig rig (3);
    auto& deviceManager = rig.engine.getDeviceManager();
    // The song goes to outputs 0 and 2 and the metronome to output 1, in a three-channel device.
    deviceManager.mainOutputChannels = 0b0101;
    deviceManager.metronomeOutputChannels = 0b0010;
    deviceManager.UpdateOutputIndices();
    rig.processor.prepareToPlay (blockSize, rate);
    rig.metronome.level = 0.25f;
    rig.play();

    // A device buffer 100 samples longer than a block, rendered from offset 100, tests that writes
    // start at the requested sample.
    juce::AudioBuffer<float> device (3, blockSize + 100);
    for (int b = 0; b < 8; ++b)
    {
        device.clear();
        // The marker just before the start must survive each render.
        device.setSample (1, 99, 0.7f);
        rig.processor.getNextAudioBlock (juce::AudioSourceChannelInfo (&device, 100, blockSize));
    }

    EXPECT_EQ (device.getSample (1, 99), 0.7f) << "nothing before the requested start is touched";
    // Output 1 holds exactly the metronome's 0.25 with no song mixed in.
    EXPECT_TRUE (allEqual (device, 1, 100, blockSize + 100, 0.25f)) << "the metronome alone on its own output";
    EXPECT_GT (device.getMagnitude (0, 100, blockSize), 0.3f);
    EXPECT_GT (device.getMagnitude (2, 100, blockSize), 0.15f);
    EXPECT_EQ (device.getMagnitude (0, 0, 100), 0.0f);
}

TEST (DspProcessor, FortyChannelsArePlayedWithoutAllocating)
{
    // Forty output channels, with the song on outputs 0 and 1 and the metronome alone on output
    // 39.
    Rig rig (40);
    auto& deviceManager = rig.engine.getDeviceManager();
    deviceManager.mainOutputChannels = 0b11;
    deviceManager.metronomeOutputChannels.clear();
    deviceManager.metronomeOutputChannels.setBit (39);
    deviceManager.UpdateOutputIndices();
    rig.processor.prepareToPlay (blockSize, rate);
    rig.processor.prepare ({ rate, (juce::uint32) blockSize, 40 }); // as a device of forty outputs does
    rig.play();
    rig.render();

    // Through the source interface too, at an offset and longer than prepared for, as a converter asks.
    juce::AudioBuffer<float> device (40, 3 * blockSize);
    long allocations = 0;
    for (int b = 0; b < 8; ++b)
    {
        device.clear();
        device.setSample (1, 9, 0.7f);
        AllocationCounter counter;
        rig.render();
        // 2 × 512 + 7 = 1031 samples from offset 10: more than one prepared block, asked for in
        // one call.
        rig.processor.getNextAudioBlock (juce::AudioSourceChannelInfo (&device, 10, 2 * blockSize + 7));
        allocations += counter.getCount();
    }

    EXPECT_GT (rig.out.getMagnitude (1, 0, blockSize), 0.15f);
    EXPECT_GT (device.getMagnitude (0, 10, 2 * blockSize + 7), 0.15f);
    EXPECT_EQ (device.getSample (1, 9), 0.7f) << "nothing before the requested start is touched";
    // The metronome level is still 0, so channel 39 is silent along with every other unrouted
    // channel.
    for (int ch = 3; ch < 40; ++ch)
        EXPECT_EQ (device.getMagnitude (ch, 0, 3 * blockSize), 0.0f) << ch;
    if (AllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }
}

//==============================================================================
TEST (DspProcessor, SpeedMovesThroughTheSongFasterAndPitchRaisesTheTone)
{
    // Half a second of 440 Hz output holds about 102 upward zero crossings.
    struct Case { float pitch; int crossings; };
    // Pitch 1.5 raises 102 crossings to about 153.
    for (auto c : { Case { 1.0f, 102 }, Case { 1.5f, 153 } })
    {
        Rig rig;
        rig.play();
        // Speed 1.5 reads 768 samples per 512-sample block, so 40 blocks end at 30720.
        rig.set (DspCommand::speed, 1.5f);
        rig.set (DspCommand::pitchScale, c.pitch);
        const auto samples = rig.renderChannel (40);
        EXPECT_EQ (rig.songPosition(), 40 * 768);

        int crossings = 0;
        // Only the last 20 blocks are counted, skipping the start after speed and pitch change.
        for (size_t i = 20 * blockSize; i < samples.size(); ++i)
            crossings += samples[i - 1] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
        EXPECT_NEAR (crossings, c.crossings, 2) << c.pitch;
    }
}

TEST (DspProcessor, SpeedIsHeldWithinWhatTheControlsOffer)
{
    struct Case { float speed; int samplesPerBlock; };
    // Speeds 100 and 1000 are both held to 1024 samples per block, twice real time. 0.001 is held
    // to 51 samples per block, about a tenth of 512.
    for (auto c : { Case { 100.0f, 2 * blockSize }, Case { 1000.0f, 2 * blockSize }, Case { 0.001f, 51 } })
    {
        Rig rig;
        rig.play();
        rig.set (DspCommand::speed, c.speed);
        rig.renderChannel (10);
        EXPECT_EQ (rig.songPosition(), 10 * c.samplesPerBlock) << c.speed;
    }
}

TEST (DspProcessor, UnusableSpeedPitchAndTimesNeitherHangNorCrash)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case { int code; float value1, value2; };
    for (auto c : { Case { DspCommand::speed, 0.0f, 0 }, Case { DspCommand::speed, nan, 0 }, Case { DspCommand::speed, -1.0f, 0 },
                    Case { DspCommand::speed, inf, 0 }, Case { DspCommand::pitchScale, 0.0f, 0 },
                    Case { DspCommand::pitchScale, nan, 0 }, Case { DspCommand::seek, nan, 1.0f },
                    Case { DspCommand::loopRegion, 0.0f, nan }, Case { DspCommand::masterVolume, nan, 0 },
                    Case { DspCommand::songVolume, inf, 0 } })
    {
        Rig rig;
        // Looping is on only for the loop-region case, so its NaN end is met while looping; the
        // five-second region is longer than the 20 blocks rendered.
        rig.set (DspCommand::looping, c.code == DspCommand::loopRegion ? 1.0f : 0.0f);
        rig.set (DspCommand::loopRegion, 0.0f, 5.0f);
        rig.set (DspCommand::innerLoopRegion, 0.0f, 5.0f);
        rig.play();
        rig.set (c.code, c.value1, c.value2);

        const auto samples = rig.renderChannel (20);
        // The position advancing at normal speed shows each unusable value was not applied as it
        // stood.
        EXPECT_EQ (rig.songPosition(), 20 * blockSize) << c.code << " " << c.value1;
        EXPECT_TRUE (std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); }));
        EXPECT_GT (juce::FloatVectorOperations::findMaximum (samples.data(), (int) samples.size()), 0.1f);
    }
}

//==============================================================================
TEST (DspProcessor, ReplacedSourceAndMetronomeListsGoBackToTheMessageThread)
{
    // One render and an emptied return queue leave only the commands below to come back.
    Rig rig;
    rig.render();
    while (rig.processor.getReturnQueue().pop() != nullptr) {}

    std::weak_ptr<ToneSource> oldTone = rig.tone;
    rig.setSource (std::make_shared<ToneSource> (1000));
    // Dropping the test's reference leaves the old tone held only by the processor.
    rig.tone.reset();

    auto firstBars = std::make_shared<const BeatTimings> (BeatTimings { { 0.0f, 0, 1, 0 } });
    // Round one posts one beat and one signature; round two posts empty beats and two signatures.
    for (int i = 0; i < 2; ++i)
    {
        DspCommand::Ptr bars = new DspCommand (DspCommand::setParameter, DspCommand::metronomeBeats);
        bars->beatTimings = i == 0 ? firstBars : std::make_shared<const BeatTimings>();
        rig.communicator.PostCommand (bars);

        DspCommand::Ptr signatures = new DspCommand (DspCommand::setParameter, DspCommand::metronomeTimeSignatures);
        signatures->timeSignatures = std::make_unique<std::vector<TimeSignature>> (i + 1);
        rig.communicator.PostCommand (signatures);
    }
    rig.render();

    auto sourceCommand = rig.processor.getReturnQueue().pop();
    ASSERT_NE (sourceCommand, nullptr);
    // The source command carries back the source it replaced.
    EXPECT_EQ (sourceCommand->audioSource, oldTone.lock()) << "the old source comes back in the command";
    sourceCommand = nullptr;
    EXPECT_TRUE (oldTone.expired());

    // The remaining four commands come back in posting order.
    std::vector<DspCommand::Ptr> returned;
    while (auto command = rig.processor.getReturnQueue().pop())
        returned.push_back (command);
    ASSERT_EQ (returned.size(), 4u);
    EXPECT_EQ (returned[0]->beatTimings, nullptr);
    EXPECT_EQ (returned[1]->timeSignatures, nullptr);
    EXPECT_EQ (returned[2]->beatTimings, firstBars);
    ASSERT_NE (returned[3]->timeSignatures, nullptr);
    EXPECT_EQ (returned[3]->timeSignatures->size(), 1u);
    // Replacing the metronome lists resets the synced position to −1.
    EXPECT_EQ (rig.metronome.getSyncedPosition(), -1) << "told to resynchronise";
}

//==============================================================================
TEST (DspProcessor, RendersThousandsOfBlocksWithoutAllocating)
{
    Rig rig;
    rig.metronome.level = 0.01f;
    // A second, five-second tone at 660 Hz to swap in.
    auto otherTone = std::make_shared<ToneSource> (5 * (int) rate, 660.0);

    rig.play();
    // Twenty blocks rendered before counting.
    rig.renderChannel (20);

    // Commands are built on the message thread: only the audio thread's work is counted.
    std::vector<DspCommand::Ptr> script;
    const auto add = [&] (int code, float v1, float v2 = 0.0f) { script.push_back (new DspCommand (DspCommand::setParameter, code, v1, v2)); };
    // Each round posts 15 commands: eleven parameter changes, then audioChanged, a source swap,
    // beats and signatures.
    for (int round = 0; round < 6; ++round)
    {
        add (DspCommand::speed, round % 3 == 0 ? 0.5f : round % 3 == 1 ? 1.0f : 1.5f);
        add (DspCommand::pitchScale, round % 2 == 0 ? 1.12f : 0.89f);
        add (DspCommand::seek, 0.5f * (float) round, round == 2 ? 1.0f : 0.0f);
        add (DspCommand::loopRegion, 1.0f, 1.6f);
        add (DspCommand::innerLoopRegion, 1.2f, 1.5f);
        add (DspCommand::looping, round % 2 == 0 ? 1.0f : 0.0f);
        add (DspCommand::songVolume, 0.8f);
        add (DspCommand::masterVolume, round % 2 == 0 ? 0.7f : 1.0f);
        add (DspCommand::isolatorPan, round % 2 == 0 ? 0.3f : 0.0f);
        add (DspCommand::songMuted, round == 4 ? 1.0f : 0.0f);
        add (DspCommand::playState, round == 5 ? 2.0f : 1.0f);
        script.push_back (new DspCommand (DspCommand::audioChanged));
        auto swap = new DspCommand (DspCommand::setSource);
        // Swaps alternate between the two tones, so each swap hands the other tone back.
        swap->audioSource = round % 2 == 0 ? std::shared_ptr<juce::PositionableAudioSource> (otherTone) : rig.tone;
        script.push_back (swap);
        auto bars = new DspCommand (DspCommand::setParameter, DspCommand::metronomeBeats);
        bars->beatTimings = std::make_shared<const BeatTimings> (BeatTimings (8));
        script.push_back (bars);
        auto signatures = new DspCommand (DspCommand::setParameter, DspCommand::metronomeTimeSignatures);
        signatures->timeSignatures = std::make_unique<std::vector<TimeSignature>> (2);
        script.push_back (signatures);
    }

    // A 1000-byte block must register, or a zero count below would prove nothing.
    if (AllocationCounter::isAvailable())
    {
        AllocationCounter probe;
        juce::MemoryBlock block (1000);
        ASSERT_GT (probe.getCount(), 0) << "the counter must see allocations";
    }

    long allocations = 0;
    const auto perRound = script.size() / 6;
    for (size_t i = 0; i < script.size(); ++i)
    {
        rig.communicator.PostCommand (script[i]);
        // After the last command of each round, 400 blocks are rendered under the counter.
        if ((i + 1) % perRound == 0)
        {
            script[i] = nullptr;
            AllocationCounter counter;
            for (int b = 0; b < 400; ++b)
                rig.render();
            allocations += counter.getCount();
        }
    }
    script.clear();

    if (AllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }
    // Every posted command was taken in.
    EXPECT_EQ (rig.processor.getCommandQueue().getNumReady(), 0);
}

TEST (DspProcessor, NoPitchRatioOrSpeedAllocatesTheFirstTimeItIsUsed)
{
    Rig rig;
    rig.play();
    rig.renderChannel (4);

    // The ratios the review saw allocate, then whole cents across four octaves either way.
    std::vector<float> ratios { 1.12f, 0.89f, 1.5f };
    // Steps of 97 cents from −4800 to 4706 give 99 ratios, 2^(cents / 1200): −4800 gives 1/16.
    for (int cents = -4800; cents <= 4800; cents += 97)
        ratios.push_back (std::pow (2.0f, (float) cents / 1200.0f));

    std::vector<DspCommand::Ptr> script;
    for (size_t i = 0; i < ratios.size(); ++i)
    {
        script.push_back (new DspCommand (DspCommand::setParameter, DspCommand::pitchScale, ratios[i]));
        // Speed cycles through 0.1, 2.0, 0.73 and 0.73 as i runs through 0 to 3 modulo 4.
        script.push_back (new DspCommand (DspCommand::setParameter, DspCommand::speed, i % 4 == 0 ? 0.1f : i % 4 == 1 ? 2.0f : 0.73f));
    }

    long allocations = 0;
    for (auto& command : script)
    {
        rig.communicator.PostCommand (command);
        command = nullptr;
        AllocationCounter counter;
        rig.render();
        rig.render();
        allocations += counter.getCount();
    }

    if (AllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }
}

TEST (DspProcessor, RendersOnAnAudioThreadWhileCommandsArrive)
{
    // One thread renders continuously while this thread keeps posting and pumping messages.
    Rig rig;
    rig.play();
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, blockSize);
        while (! stop)
        {
            rig.processor.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // Each of the 300 rounds posts four commands, then pumps messages for 2 ms so the
    // communicator's timer runs.
    for (int i = 0; i < 300; ++i)
    {
        rig.set (DspCommand::speed, i % 2 == 0 ? 0.75f : 1.25f);
        rig.seek (0.01 * i);
        rig.set (DspCommand::looping, (float) (i % 2));
        rig.set (DspCommand::loopRegion, 0.5f, 1.0f);
        testsupport::pumpMessagesFor (2);
        EXPECT_TRUE (std::isfinite (rig.processor.getPeakLeft()));
        // The read position is never more than one output latency before the song start.
        EXPECT_GE (rig.processor.getNextReadPosition(), -rig.processor.getOutputLatency());
    }
    // On a loaded machine the audio thread may lag; let it render a few blocks more before stopping.
    const auto rendered = testsupport::pumpMessagesUntil ([&]
    {
        // Waits, up to 30 s, until the queue is drained and more than ten blocks have been
        // rendered.
        return rig.processor.getCommandQueue().getNumReady() == 0 && blocks.load() > 10;
    }, 30000);
    // The thread is stopped and joined before the Rig it uses by reference is destroyed.
    stop = true;
    audio.join();

    EXPECT_TRUE (rendered) << blocks.load() << " blocks";
    EXPECT_EQ (rig.communicator.getNumWaiting(), 0u);
}
