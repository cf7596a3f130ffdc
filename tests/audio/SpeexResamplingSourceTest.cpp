/*
 * Tests for a sample-rate converter that pulls a stereo tone at 48 kHz from a wrapped source and
 * delivers it at 44.1 kHz. Each test builds fresh converters through the convert helper, so runs
 * start from the same state and can be compared sample for sample. The tests check that the output
 * does not depend on how the requests are split into blocks and that it lines up with the tone at
 * the new rate. They also check that blocks longer than the prepared size need no allocation, that
 * a narrower request gets the leading channels, and that releasing and preparing again restarts
 * the stream.
 */
#include "audio/SpeexResamplingSource.h"

#include "audio/AudioTestFiles.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
/** A source of the test tones at its own rate, read forwards. */
struct ToneSource : juce::AudioSource
{
    // The rate is the one the tone is evaluated at, so the same sample index gives the same value
    // as audiotest::toneSample at that rate.
    ToneSource (double sampleRate, int channels) : rate (sampleRate), numChannels (channels) {}

    // Resetting the position makes a re-prepared source replay the tone from sample 0.
    void prepareToPlay (int, double) override { position = 0; }
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Channels past numChannels are zero-filled; every channel reads the same index range, and
        // position then advances by the block length so consecutive calls continue the tone.
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (ch, info.startSample + i, ch < numChannels ? audiotest::toneSample (ch, position + i, rate) : 0.0f);
        position += info.numSamples;
    }

    double rate;
    int numChannels;
    juce::int64 position = 0;
};

/** Pulls `total` samples from a fresh 48 kHz to 44.1 kHz converter in blocks of the given sizes, in turn,
    prepared for the first size; counts the allocations the pulls make. */
juce::AudioBuffer<float> convert (int total, std::vector<int> blocks, int requestChannels = 2, long* allocations = nullptr)
{
    // A fresh converter per call keeps results independent of earlier conversions.
    SpeexResamplingSource source (new ToneSource (48000.0, 2), true, 2, 48000.0, 44100.0);
    // Preparing for only the first size means later, larger entries exercise the
    // longer-than-prepared path.
    source.prepareToPlay (blocks.front(), 44100.0);

    juce::AudioBuffer<float> out (requestChannels, total);
    for (int done = 0, k = 0; done < total; ++k)
    {
        // Sizes repeat in turn and the last one is clipped: for { 1, 4096, 333, 7 } the pulls are
        // 1, 4096, 333, 7, 1, 4096, … until 20000 are done.
        const auto n = std::min (blocks[(size_t) k % blocks.size()], total - done);
        AllocationCounter counter;
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, done, n));
        // Allocations are summed only when the caller passes somewhere to put them.
        if (allocations != nullptr)
            *allocations += counter.getCount();
        done += n;
    }
    source.releaseResources();
    return out;
}
} // namespace

TEST (SpeexResamplingSource, ConvertsWithoutDelayWhateverTheBlockSizes)
{
    const auto steady = convert (20000, { 512 });
    const auto uneven = convert (20000, { 1, 4096, 333, 7 });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 20000; ++i)
        {
            // Exact equality: any block-dependent delay or state would shift the uneven run
            // against the steady one.
            ASSERT_EQ (uneven.getSample (ch, i), steady.getSample (ch, i)) << ch << ", " << i;

            // Samples 0 to 100 are not compared with the tone; from 101 on each must lie within
            // 2e-3 of the tone at 44.1 kHz with no offset.
            if (i > 100)
            {
                ASSERT_NEAR (steady.getSample (ch, i), audiotest::toneSample (ch, i, 44100.0), 2.0e-3) << ch << ", " << i;
            }
        }
}

TEST (SpeexResamplingSource, ABlockLongerThanPreparedForIsMadeWithoutAllocating)
{
    for (int requestChannels : { 2, 1 })
    {
        long allocations = 0;
        const auto steady = convert (20000, { 512 }, requestChannels);
        // Prepared for 256, the 4096 and 9000 pulls exceed that size; all pulls add to the
        // allocation count.
        const auto longer = convert (20000, { 256, 4096, 9000 }, requestChannels, &allocations);

        for (int ch = 0; ch < requestChannels; ++ch)
            for (int i = 0; i < 20000; ++i)
                ASSERT_EQ (longer.getSample (ch, i), steady.getSample (ch, i)) << requestChannels << ": " << ch << ", " << i;

        // Allocation counts are asserted only where counting is supported.
        if (AllocationCounter::isAvailable())
        {
            EXPECT_EQ (allocations, 0) << requestChannels;
        }
    }
}

TEST (SpeexResamplingSource, ARequestWithFewerChannelsGetsTheFirstOnes)
{
    const auto both = convert (5000, { 700 });
    // Channel 0 of a one-channel request must equal channel 0 of the stereo run.
    const auto first = convert (5000, { 700 }, 1);

    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (first.getSample (0, i), both.getSample (0, i)) << i;
}

TEST (SpeexResamplingSource, PreparedAgainAfterReleaseItStartsAfresh)
{
    SpeexResamplingSource source (new ToneSource (48000.0, 2), true, 2, 48000.0, 44100.0);
    // Three channels against a two-channel source, so channel 2 checks what happens to a channel
    // the source lacks.
    juce::AudioBuffer<float> out (3, 4000);

    for (int round = 0; round < 2; ++round)
    {
        source.prepareToPlay (4000, 44100.0);
        // Writing 9 into channel 2 before each render shows the render overwrites that channel
        // with silence.
        out.setSample (2, 10, 9.0f);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 4000));
        source.releaseResources();

        // Both rounds must match a brand-new converter, so release must clear any state left from
        // the first round.
        const auto fresh = convert (4000, { 4000 });
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (out.getSample (1, i), fresh.getSample (1, i)) << round << ", " << i;

        EXPECT_EQ (out.getMagnitude (2, 0, 4000), 0.0f); // a channel the source does not have is silent
    }
}
