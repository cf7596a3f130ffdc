/*
 * Tests a playback source that reads a shared buffer only up to its loading front,
 * numSamplesLoaded, through the juce PositionableAudioSource interface. Every buffer sample
 * encodes its channel and index, so each output sample can be checked against a formula. Outputs
 * are pre-filled with a marker, and blocks are read at a chosen output offset. The cases cover
 * silence before and past the front, resuming when the front moves, matching channels, clamping
 * positions, the min/max view and the reported length and rate.
 */
#include "audio/ProgressableMemoryAudioSource.h"

#include <gtest/gtest.h>

namespace
{
/** Sample i of channel ch is ch + i / 1000, so every sample tells where it came from. */
ReferenceCountedBuffer::Ptr makeBuffer (int channels, int length, int loaded, double rate = 48000.0)
{
    // All length samples are written, but only the first loaded count as available, so a read past
    // the front shows up as missing values.
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("allAudio", rate, channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer->audio.setSample (ch, i, (float) ch + (float) i / 1000.0f);
    buffer->numSamplesLoaded = loaded;
    return buffer;
}

// The same formula as makeBuffer: channel 1, sample 60 gives 1.06.
float expected (int ch, int i) { return (float) ch + (float) i / 1000.0f; }

// Pre-filling with a marker tells a sample the source never touched apart from one it wrote
// silence into.
juce::AudioBuffer<float> filled (int channels, int length, float value = 9.0f)
{
    juce::AudioBuffer<float> out (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), value, length);
    return out;
}

// n of -1 means the rest of the output from start. The source writes n samples beginning at output
// sample start.
void read (juce::PositionableAudioSource& source, juce::AudioBuffer<float>& out, int start = 0, int n = -1)
{
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, start, n < 0 ? out.getNumSamples() - start : n));
}
} // namespace

TEST (ProgressableMemoryAudioSource, BlockBeforeAnySampleIsSilentAndKeepsThePosition)
{
    // With nothing loaded, the block is silent and the read position does not advance.
    ProgressableMemoryAudioSource source (makeBuffer (2, 1000, 0), 0.0);
    auto out = filled (2, 64);

    read (source, out);

    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (source.getNextReadPosition(), 0);
}

TEST (ProgressableMemoryAudioSource, BlockAcrossTheLoadingFrontHoldsLoadedSamplesThenSilence)
{
    // With 100 loaded and a read from 60, only 40 samples exist. Output samples 6 to 45 get 60 to
    // 99, samples 46 to 69 get silence, and the position stops at 100 rather than 124.
    auto buffer = makeBuffer (2, 1000, 100);
    ProgressableMemoryAudioSource source (buffer, 0.0);
    source.setNextReadPosition (60);
    auto out = filled (2, 70);

    // Written from sample 6 of the output on; the samples before it stay untouched.
    read (source, out, 6, 64);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (out.getSample (ch, 5), 9.0f);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ (out.getSample (ch, 6 + i), expected (ch, 60 + i)) << ch << ", " << i;
        EXPECT_EQ (out.getMagnitude (ch, 46, 24), 0.0f);
    }
    EXPECT_EQ (source.getNextReadPosition(), 100);

    // More arrives: the next block goes on exactly at the front.
    buffer->numSamplesLoaded = 500;
    // After the front moves to 500, reading resumes at 100, and 32 samples take the position to
    // 132.
    auto next = filled (2, 32);
    read (source, next);
    EXPECT_EQ (next.getSample (0, 0), expected (0, 100));
    EXPECT_EQ (next.getSample (1, 31), expected (1, 131));
    EXPECT_EQ (source.getNextReadPosition(), 132);
}

TEST (ProgressableMemoryAudioSource, ChannelsAreMatchedToTheOutput)
{
    // sourceOfChannel names the buffer channel expected on each output. A mono buffer is copied to
    // the first two outputs, outputs beyond those are silent, and surplus buffer channels are
    // dropped.
    struct Case { int bufferChannels, outputChannels; std::vector<int> sourceOfChannel; }; // -1: silent
    for (auto c : { Case { 1, 2, { 0, 0 } },
                    Case { 1, 3, { 0, 0, -1 } },
                    Case { 2, 3, { 0, 1, -1 } },
                    Case { 4, 2, { 0, 1 } },
                    Case { 2, 1, { 0 } } })
    {
        ProgressableMemoryAudioSource source (makeBuffer (c.bufferChannels, 200, 200), 0.0);
        // Starting at 10 shows that reads begin at the position and not at sample 0.
        source.setNextReadPosition (10);
        auto out = filled (c.outputChannels, 50);
        read (source, out);

        for (int ch = 0; ch < c.outputChannels; ++ch)
            for (int i = 0; i < 50; ++i)
                ASSERT_EQ (out.getSample (ch, i), c.sourceOfChannel[(size_t) ch] < 0 ? 0.0f
                                                      : expected (c.sourceOfChannel[(size_t) ch], 10 + i))
                    << c.bufferChannels << " into " << c.outputChannels << ", channel " << ch << ", sample " << i;
    }
}

TEST (ProgressableMemoryAudioSource, PositionsAreClampedToTheBuffer)
{
    ProgressableMemoryAudioSource source (makeBuffer (2, 1000, 1000), 0.0);

    // A negative position clamps to 0, and one past the length clamps to 1000.
    source.setNextReadPosition (-5);
    EXPECT_EQ (source.getNextReadPosition(), 0);

    source.setNextReadPosition (5000);
    EXPECT_EQ (source.getNextReadPosition(), 1000);

    // At the end, a read yields silence and the position stays at 1000.
    auto out = filled (2, 64);
    read (source, out);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (source.getNextReadPosition(), 1000);

    // The last samples, then silence.
    source.setNextReadPosition (990);
    // From 990 only 10 samples remain: outputs 0 to 9 hold 990 to 999, and the other 54 are
    // silent.
    read (source, out);
    EXPECT_EQ (out.getSample (1, 9), expected (1, 999));
    EXPECT_EQ (out.getMagnitude (0, 10, 54), 0.0f);
    EXPECT_EQ (source.getNextReadPosition(), 1000);
}

TEST (ProgressableMemoryAudioSource, MinMaxIsTrimmedToTheLoadedSamples)
{
    auto buffer = makeBuffer (2, 1000, 1000);
    ProgressableMemoryAudioSource source (buffer, 0.0);
    // The source also serves min/max queries; here it is reached through that base class.
    const AudioMinMaxSupplier<float>& supplier = source;

    EXPECT_EQ (supplier.getNumSamples(), 1000);
    // Values rise with the index, so the range of samples 100 to 109 runs from the first of them
    // to the last.
    EXPECT_EQ (supplier.getMinMax (1, 100, 10), juce::Range<float> (expected (1, 100), expected (1, 109)));
    EXPECT_EQ (supplier.getMinMax (0, 990, 100), juce::Range<float> (expected (0, 990), expected (0, 999)));
    // A zero count, a start at the end, a channel past the last, a negative channel and a negative
    // start each give an empty range, even where part of the request would fit.
    EXPECT_EQ (supplier.getMinMax (0, 10, 0), juce::Range<float>());
    EXPECT_EQ (supplier.getMinMax (0, 1000, 10), juce::Range<float>());
    EXPECT_EQ (supplier.getMinMax (2, 0, 10), juce::Range<float>());
    EXPECT_EQ (supplier.getMinMax (-1, 0, 10), juce::Range<float>());
    EXPECT_EQ (supplier.getMinMax (0, -10, 20), juce::Range<float>());

    // Samples past the loading front are not written yet, so they are never read.
    buffer->numSamplesLoaded = 50;
    // With 50 loaded, the request for 40 to 139 is trimmed to 40 to 49. A start right at the front
    // gives an empty range.
    EXPECT_EQ (supplier.getMinMax (0, 40, 100), juce::Range<float> (expected (0, 40), expected (0, 49)));
    EXPECT_EQ (supplier.getMinMax (0, 50, 100), juce::Range<float>());

    // clear() zeroes the samples, so the range of 0 to 9 becomes 0 to 0, which equals the default
    // range.
    buffer->audio.clear();
    EXPECT_EQ (supplier.getMinMax (0, 0, 10), juce::Range<float>());
}

TEST (ProgressableMemoryAudioSource, DescribesItsBuffer)
{
    // 24000 samples at 48 kHz last 0.5 s. The total and full lengths count the whole buffer,
    // though only 10 samples are loaded.
    ProgressableMemoryAudioSource own (makeBuffer (3, 24000, 10, 48000.0), 0.0);
    EXPECT_EQ (own.getSampleRate(), 48000.0);
    EXPECT_EQ (own.getNumChannels(), 3);
    EXPECT_EQ (own.getTotalLength(), 24000);
    EXPECT_EQ (own.getFullLength(), 24000);
    EXPECT_TRUE (own.isFullLength());
    EXPECT_FLOAT_EQ (own.getLengthInSeconds(), 0.5f);

    // A nonzero rate passed in is reported instead of the buffer's own rate.
    ProgressableMemoryAudioSource given (makeBuffer (1, 24000, 10, 48000.0), 44100.0);
    EXPECT_EQ (given.getSampleRate(), 44100.0);

    // The source does not loop: setLooping(true) leaves isLooping false.
    own.setLooping (true);
    EXPECT_FALSE (own.isLooping());
}
