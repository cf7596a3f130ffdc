#include "audio/MultiMixer.h"

#include "audio/ProgressableMemoryAudioSource.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/** A fully loaded stem whose samples are value + step × i on every channel. */
std::shared_ptr<ProgressableMemoryAudioSource> makeStem (int channels, int length, float value, float step = 0.0f)
{
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("stem", 44100.0, channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer->audio.setSample (ch, i, value + step * (float) i);
    buffer->numSamplesLoaded = length;
    return std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0);
}

/** A stem with its left channel at left and its right channel at right. */
std::shared_ptr<ProgressableMemoryAudioSource> makeStereoStem (float left, float right, int length = 4096)
{
    auto stem = makeStem (2, length, left);
    auto& audio = stem->getBuffer()->audio;
    juce::FloatVectorOperations::fill (audio.getWritePointer (1), right, length);
    return stem;
}

juce::AudioBuffer<float> mix (MultiMixer& mixer, int channels, int n)
{
    juce::AudioBuffer<float> out (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 9.0f, n);
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, n));
    return out;
}

bool isSilent (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples()) == 0.0f;
}

/** A track whose preparation waits until the test lets it go, so that the mixer's lock stays taken. */
class StallingSource : public juce::PositionableAudioSource
{
public:
    void prepareToPlay (int, double) override
    {
        entered.signal();
        release.wait (10000);
    }
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }
    void setNextReadPosition (juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return 1000000; }
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    juce::WaitableEvent entered, release;
    std::atomic<juce::int64> position { 0 };
};
} // namespace

TEST (MultiMixer, SumsTheTracksWithTheirGains)
{
    MultiMixer mixer (44100.0);
    mixer.setTracks ({ makeStereoStem (0.125f, 0.25f), makeStereoStem (0.5f, -0.25f), makeStereoStem (0.0625f, 0.0625f) },
                     { 2, 2, 2 });
    mixer.prepareToPlay (256, 44100.0);
    mixer.setTrackGain (1, 0.5f);
    mixer.setTrackGain (2, 2.0f);

    const auto out = mix (mixer, 2, 256);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), 0.125f + 0.25f + 0.125f);
        ASSERT_EQ (out.getSample (1, i), 0.25f - 0.125f + 0.125f);
    }
}

TEST (MultiMixer, PanFollowsTheBalanceLawOnStereoAndIsIgnoredOnMono)
{
    struct Case { float pan, left, right; };
    for (auto c : { Case { -1.0f, 1.0f, 0.0f }, Case { -0.5f, 1.0f, 0.5f }, Case { 0.0f, 1.0f, 1.0f },
                    Case { 0.5f, 0.5f, 1.0f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        MultiMixer mixer (44100.0);
        mixer.setTracks ({ makeStereoStem (0.5f, 0.25f), makeStereoStem (0.125f, 0.125f) }, { 2, 2 });
        mixer.prepareToPlay (128, 44100.0);
        mixer.setTrackPan (0, c.pan);
        mixer.setTrackGain (0, 0.5f);

        const auto stereo = mix (mixer, 2, 128);
        EXPECT_EQ (stereo.getSample (0, 7), 0.5f * 0.5f * c.left + 0.125f) << c.pan;
        EXPECT_EQ (stereo.getSample (1, 7), 0.25f * 0.5f * c.right + 0.125f) << c.pan;

        // One output channel: only the gain counts.
        const auto mono = mix (mixer, 1, 128);
        EXPECT_EQ (mono.getSample (0, 7), 0.5f * 0.5f + 0.125f) << c.pan;
    }
}

TEST (MultiMixer, MutedTracksKeepTheirPlaceAndSoloIsMutingTheOthers)
{
    MultiMixer mixer (44100.0);
    // Ramps: each track's sample tells its position.
    mixer.setTracks ({ makeStem (2, 4096, 0.0f, 1.0f), makeStem (2, 4096, 10000.0f, 1.0f), makeStem (1, 4096, 20000.0f, 1.0f) },
                     { 2, 2, 1 });
    mixer.prepareToPlay (256, 44100.0);

    mixer.setTrackMute (1, true);
    auto out = mix (mixer, 2, 256);
    EXPECT_EQ (out.getSample (0, 10), 10.0f + 20010.0f);
    EXPECT_EQ (out.getSample (1, 10), 10.0f + 20010.0f); // the mono stem plays on both sides

    // After unmuting, the muted track is exactly where the others are.
    mixer.setTrackMute (1, false);
    out = mix (mixer, 2, 256);
    EXPECT_EQ (out.getSample (0, 0), 256.0f + 10256.0f + 20256.0f);

    // Solo on track 2: the others are muted.
    mixer.setTrackMute (0, true);
    mixer.setTrackMute (1, true);
    out = mix (mixer, 2, 256);
    EXPECT_EQ (out.getSample (0, 0), 20512.0f);
    EXPECT_TRUE (mixer.isTrackMuted (0));
    EXPECT_FALSE (mixer.isTrackMuted (2));

    // Controls of tracks that do not exist are ignored.
    mixer.setTrackMute (3, true);
    mixer.setTrackGain (-1, 0.0f);
    EXPECT_FALSE (mixer.isTrackMuted (3));
    EXPECT_EQ (mixer.getTrackGain (-1), 1.0f);
    EXPECT_EQ (mix (mixer, 2, 256).getSample (0, 0), 20768.0f);
}

TEST (MultiMixer, TracksWithAnEmptySlot)
{
    MultiMixer mixer (48000.0);
    EXPECT_EQ (mixer.getSampleRate(), 48000.0);
    EXPECT_EQ (mixer.getTotalChannels(), 2);

    mixer.setTracks ({ makeStem (2, 3000, 0.25f, 0.0f), nullptr, makeStem (1, 3000, 0.5f, 0.0f) }, { 2, 1, 1 });

    EXPECT_EQ (mixer.getNumTracks(), 3);
    EXPECT_EQ (mixer.getTrackName (0), "Trk_1");
    EXPECT_EQ (mixer.getTrackName (1), "Trk_2");
    EXPECT_EQ (mixer.getTrackName (2), "Trk_3");
    EXPECT_EQ (mixer.getTrackChannelCounts(), (std::vector<int> { 2, 1, 1 }));
    EXPECT_EQ (mixer.getTotalChannels(), 3);
    EXPECT_EQ (mixer.getSampleRate(), 44100.0);
    EXPECT_FALSE (mixer.isPrepared());
    EXPECT_EQ (mixer.getTotalLength(), 3000);

    mixer.prepareToPlay (512, 48000.0);
    EXPECT_TRUE (mixer.isPrepared());
    EXPECT_EQ (mixer.getSampleRate(), 48000.0);
    EXPECT_EQ (mixer.getBlockSize(), 512);

    const auto out = mix (mixer, 2, 512);
    EXPECT_EQ (out.getSample (0, 100), 0.75f);
    EXPECT_EQ (out.getSample (1, 100), 0.75f);
    EXPECT_EQ (mixer.getNextReadPosition(), 512);

    mixer.setNextReadPosition (2000);
    EXPECT_EQ (mixer.getNextReadPosition(), 2000);
    EXPECT_EQ (mixer.getTrackSource (2)->getNextReadPosition(), 2000);

    // Peaks per mixer channel: channels 0 and 1 are the first stem's, 2 the empty slot's, 3 the last stem's.
    const AudioMinMaxSupplier<float>& supplier = mixer;
    ASSERT_EQ (mixer.getChannelMap().size(), 4u);
    EXPECT_EQ (supplier.getMinMax (1, 0, 100), juce::Range<float> (0.25f, 0.25f));
    EXPECT_EQ (supplier.getMinMax (2, 0, 100), juce::Range<float>());
    EXPECT_EQ (supplier.getMinMax (3, 0, 100), juce::Range<float> (0.5f, 0.5f));
    EXPECT_EQ (supplier.getMinMax (4, 0, 100), juce::Range<float>());
    EXPECT_EQ (supplier.getMinMax (-1, 0, 100), juce::Range<float>());
    EXPECT_EQ (supplier.getNumSamples(), 3000);
}

TEST (MultiMixer, TheLongestStemSetsLengthAndPosition)
{
    MultiMixer mixer (44100.0);
    mixer.setTracks ({ makeStem (2, 1000, 0.25f), makeStem (2, 1500, 0.5f) }, { 2, 2 });
    mixer.prepareToPlay (512, 44100.0);
    EXPECT_EQ (mixer.getTotalLength(), 1500);

    mixer.setNextReadPosition (900);
    const auto out = mix (mixer, 2, 512);
    EXPECT_EQ (out.getSample (0, 99), 0.75f);
    EXPECT_EQ (out.getSample (0, 100), 0.5f); // the shorter stem has ended
    EXPECT_EQ (mixer.getNextReadPosition(), 1412);
}

TEST (MultiMixer, WithoutTracksOrAfterReleaseItIsSilent)
{
    MultiMixer empty (44100.0);
    empty.prepareToPlay (256, 44100.0);
    EXPECT_TRUE (isSilent (mix (empty, 2, 256)));
    EXPECT_EQ (empty.getTotalLength(), 0);
    EXPECT_EQ (empty.getNextReadPosition(), 0);

    MultiMixer mixer (44100.0);
    mixer.setTracks ({ makeStem (2, 4096, 0.5f) }, { 2 });

    // Not prepared yet: silent, and the tracks stay where they are.
    EXPECT_TRUE (isSilent (mix (mixer, 2, 256)));
    EXPECT_EQ (mixer.getNextReadPosition(), 0);

    mixer.prepareToPlay (256, 44100.0);
    EXPECT_FALSE (isSilent (mix (mixer, 2, 256)));

    mixer.releaseResources();
    EXPECT_TRUE (isSilent (mix (mixer, 2, 256)));
    EXPECT_EQ (mixer.getTotalLength(), 0);
    EXPECT_EQ (mixer.getNextReadPosition(), 0);
    EXPECT_EQ (mixer.getTrackName (0), "Trk_1"); // names stay until the next setTracks
    EXPECT_FALSE (mixer.isPrepared());
}

TEST (MultiMixer, ABlockWhileTheTrackListIsBusyIsSilentAndDoesNotWait)
{
    MultiMixer mixer (44100.0);
    auto stalling = std::make_shared<StallingSource>();
    mixer.setTracks ({ makeStem (2, 44100, 0.5f), stalling }, { 2, 2 });

    std::thread preparing ([&] { mixer.prepareToPlay (256, 44100.0); });
    ASSERT_TRUE (stalling->entered.wait (5000));

    const auto started = std::chrono::steady_clock::now();
    const auto out = mix (mixer, 2, 256);
    // Waiting for the lock would take the stalled preparation's 10 s; the margin is for a busy machine.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (5000));
    EXPECT_TRUE (isSilent (out));

    // A seek from a thread that must not wait is kept and carried out by the next mix.
    std::thread audio ([&]
    {
        mixer.setNextReadPosition (1000);
        EXPECT_EQ (mixer.getNextReadPosition(), 1000);
        EXPECT_EQ (mixer.getTotalLength(), 1000000); // the last known length
    });
    audio.join();

    stalling->release.signal();
    preparing.join();

    mix (mixer, 2, 256);
    EXPECT_EQ (mixer.getTrackSource (0)->getNextReadPosition(), 1256);
    EXPECT_EQ (stalling->position.load(), 1000);
}

TEST (MultiMixer, VaryingBlockSizesDoNotAllocateAndLongBlocksAreMixedInPieces)
{
    MultiMixer mixer (44100.0);
    mixer.setTracks ({ makeStem (2, 300000, 0.0f, 1.0f), makeStem (1, 300000, 0.0f, 1.0f) }, { 2, 1 });
    mixer.prepareToPlay (512, 44100.0);
    mixer.setTrackGain (0, 0.5f);
    mixer.setTrackPan (1, 0.25f);

    // The real-time processor asks for ceil(speed × block) samples, up to twice its block.
    juce::AudioBuffer<float> out (2, 4000);
    long allocations = 0;
    {
        AllocationCounter counter;
        for (int b = 0; b < 200; ++b)
        {
            const auto n = 1 + (b * 97) % 1024;
            mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, n));
        }
        allocations = counter.getCount();
    }
    if (AllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    // A block longer than the work buffer comes out whole and continuous.
    const auto start = (float) mixer.getNextReadPosition();
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 4000));
    for (int i = 0; i < 4000; i += 333)
    {
        const auto x = start + (float) i;
        ASSERT_FLOAT_EQ (out.getSample (0, i), 0.5f * x + 0.75f * x) << i;
        ASSERT_FLOAT_EQ (out.getSample (1, i), 0.5f * x + x) << i;
    }
}

TEST (MultiMixer, SeeksWhileTheTracksAreReplacedOnAnotherThreadAreSafe)
{
    MultiMixer mixer (44100.0);
    mixer.setTracks ({ makeStem (2, 20000, 0.25f) }, { 2 });
    mixer.prepareToPlay (256, 44100.0);

    std::atomic<bool> running { true };

    // Rebuilds the track list over and over, as a new stem set or a reload would.
    std::thread rebuilding ([&]
    {
        for (int round = 0; running; ++round)
        {
            std::vector<MultiMixer::TrackSource> sources;
            for (int t = 0; t < 1 + round % 4; ++t)
                sources.push_back (t == 1 ? nullptr : makeStem (2, 20000 + t, 0.25f));
            mixer.setTracks (sources, std::vector<int> (sources.size(), 2));
            mixer.prepareToPlay (256, 44100.0);
        }
    });

    // The audio thread seeks, plays and asks for the position meanwhile.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 512);
        for (int i = 0; running; ++i)
        {
            mixer.setNextReadPosition ((i * 311) % 20000);
            mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 1 + i % 512));
            EXPECT_GE (mixer.getNextReadPosition(), 0);
            EXPECT_GE (mixer.getTotalLength(), 0);
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (400);
    while (std::chrono::steady_clock::now() < end)
        mixer.setNextReadPosition (100);

    running = false;
    rebuilding.join();
    audio.join();
}
