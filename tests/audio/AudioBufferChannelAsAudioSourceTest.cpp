/*
 * Exercises a source that plays channels of a shared reference-counted buffer. rampBuffer fills
 * each channel with its own offset ramp, so any output sample shows which channel and position it
 * came from. The first test checks the played channel against the output ears, extra outputs,
 * min/max lookups and clamping of the read position. The second checks reads past
 * numSamplesLoaded, which should give silence and be counted without writing to the log.
 */
#include "audio/AudioBufferChannelAsAudioSource.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::LogCapture;

// Each sample is (ch + 1) + i / length, so channel 2 of a 1000-sample buffer holds 3.1 at index
// 100; every channel's values stay below the next channel's.
ReferenceCountedBuffer::Ptr rampBuffer (int channels, int length)
{
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("allAudio", 44100.0, channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer->audio.setSample (ch, i, (float) (ch + 1) + (float) i / (float) length);
    buffer->numSamplesLoaded = length;
    return buffer;
}
} // namespace

TEST (AudioBufferChannelAsAudioSource, OneChannelPlaysInBothEarsAndFurtherOutputsAreSilent)
{
    auto buffer = rampBuffer (3, 1000);
    // The arguments are channel 2 and -1 as the second channel; the asserts below expect channel 2
    // in both output ears.
    AudioBufferChannelAsAudioSource source (2, -1, buffer);
    source.prepareToPlay (256, 44100.0);
    source.setNextReadPosition (100);

    juce::AudioBuffer<float> out (3, 256);
    out.clear();
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (out));

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), buffer->audio.getSample (2, 100 + i)) << i;
        ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << i;
        ASSERT_EQ (out.getSample (2, i), 0.0f) << i;
    }
    // The read started at 100 and one block of 256 moved it to 356.
    EXPECT_EQ (source.getNextReadPosition(), 356);

    // Channel 0 of the supplier is the played channel; the stretch is trimmed to the samples.
    EXPECT_EQ (source.getMinMax (0, 990, 50), juce::Range<float> (buffer->audio.getSample (2, 990), buffer->audio.getSample (2, 999)));
    // Channel 1 is past the one channel this source supplies, so it yields an empty range.
    EXPECT_EQ (source.getMinMax (1, 0, 10), juce::Range<float>());
    // The read position is clamped to the buffer: -5 becomes 0 and 5000 becomes the length, 1000.
    source.setNextReadPosition (-5);
    EXPECT_EQ (source.getNextReadPosition(), 0);
    source.setNextReadPosition (5000);
    EXPECT_EQ (source.getNextReadPosition(), 1000);
}

TEST (AudioBufferChannelAsAudioSource, ReadingPastTheLoadingFrontIsSilentAndCountedNotLogged)
{
    auto buffer = rampBuffer (1, 1000);
    // Only the first 300 of the 1000 samples count as loaded.
    buffer->numSamplesLoaded = 300;
    AudioBufferChannelAsAudioSource source (0, -1, buffer);

    LogCapture log;
    juce::AudioBuffer<float> out (2, 256);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (out));

    // The first block reads samples 0 to 255; the second stops at the front, so the position ends
    // at 300 and only 44 samples are real.
    EXPECT_EQ (source.getNextReadPosition(), 300);
    EXPECT_EQ (out.getSample (0, 43), buffer->audio.getSample (0, 299));
    EXPECT_EQ (out.getSample (0, 44), 0.0f);
    EXPECT_EQ (out.getSample (1, 200), 0.0f);
    EXPECT_TRUE (log.getLines().isEmpty()) << "the audio thread must not write to the log";
    // The test expects a count of 2 after these two reads; taking the count resets it to zero.
    EXPECT_EQ (source.takeIncompleteReadCount(), 2);
    EXPECT_EQ (source.takeIncompleteReadCount(), 0);
}
