/*
 * Tests for the waveform overview: WaveformDisplay turns audio into bins of peak bytes per channel
 * or as a mono mix, PeakColumnCache reduces those bins to pixel columns, and JuceWaveformRenderer
 * draws them. Each cell is a 16-bit value holding a minimum and a maximum byte, read through
 * minimumByte and maximumByte. When the zoom is finer than a bin, the cache asks an
 * AudioMinMaxSupplier for exact peaks instead of using bins. The cache keeps its columns for the
 * same range until needsRefill is set.
 */
#include "audio/AudioMinMaxSupplier.h"
#include "audio/JuceWaveformRenderer.h"
#include "audio/PeakColumnCache.h"
#include "audio/WaveformDisplay.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::pair<int, int>;

// Reads the cell for one channel and bin and splits it into its minimum and maximum bytes.
Bytes bytesOf (const WaveformDisplay& display, int channel, int bin)
{
    const auto cell = display.getData().channels[(size_t) channel][bin];
    return { WaveformDisplayData::minimumByte (cell), WaveformDisplayData::maximumByte (cell) };
}

// The same split for a raw cell, such as one column taken from the cache.
Bytes bytesOf (std::uint16_t cell) { return { WaveformDisplayData::minimumByte (cell), WaveformDisplayData::maximumByte (cell) }; }

// A buffer with every sample of every channel set to one value.
juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> audio (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), value, samples);
    return audio;
}

/** Peaks of a ramp, so that every sample range has a known extreme; counts the questions. */
struct RampSupplier : AudioMinMaxSupplier<float>
{
    explicit RampSupplier (int samples) : length (samples) {}
    juce::int64 getNumSamples() const override { return length; }
    // For a range the extremes are its first and last ramp values: start 950, count 10, length
    // 1000 gives 0.95 and 0.959 on channel 0, and their negatives on channel 1. Each call is
    // logged in asked.
    juce::Range<float> getMinMax (int channel, int start, int count) const override
    {
        asked.push_back ({ start, count });
        const auto sign = channel == 0 ? 1.0f : -1.0f;
        const auto a = sign * (float) start / (float) length, b = sign * (float) (start + count - 1) / (float) length;
        return { juce::jmin (a, b), juce::jmax (a, b) };
    }
    int length;
    // Mutable because getMinMax is const but still records what it was asked.
    mutable std::vector<std::pair<int, int>> asked;
};
} // namespace

TEST (WaveformDisplay, SizesFollowTheSongAndTheChannelLimit)
{
    struct Case { int perBin, total, channels; bool mono; int bins, lanes; };
    // Bins round the sample count up with at least one: 3000 / 1024 gives 3, 0 and 1000 give 1.
    // Mono gives one lane, and 48 channels are capped at 40 lanes.
    for (auto c : { Case { 1024, 3000, 2, false, 3, 2 }, Case { 1, 1000, 2, true, 1000, 1 },
                    Case { 1024, 0, 2, false, 1, 2 }, Case { 1024, 1000, 2, false, 1, 2 },
                    Case { 1024, 2048, 48, false, 2, 40 },
                    // Past 2^24 samples a float quotient would drop the last bin.
                    Case { 1024, 1024 * 20000 + 1, 1, false, 20001, 1 } })
    {
        WaveformDisplay display (c.perBin, c.total, 44100, c.channels, c.mono);
        EXPECT_EQ (display.getData().getNumBins(), c.bins) << c.total;
        EXPECT_EQ (display.getData().numChannels, c.lanes) << c.total;
        // Cells are one flat array of bins × lanes.
        EXPECT_EQ (display.getData().cells.size(), (size_t) (c.bins * c.lanes));
        EXPECT_EQ (display.getData().numSamplesProcessed, 0);
    }
}

TEST (WaveformDisplay, TheLastBinOfALongSongIsWrittenInsideTheBlock)
{
    const auto total = 1024 * 20000 + 1;
    WaveformDisplay display (1024, total, 44100, 1, false);
    ASSERT_EQ (display.getData().getNumBins(), 20001);
    const auto block = constant (1, 1 << 16, 0.25f);

    // 65536-sample blocks overshoot the total on the last call; the processed count must still
    // stop at exactly the total.
    for (int done = 0; done < total; done += block.getNumSamples())
        display.addAudio (block, 0, block.getNumSamples());

    EXPECT_EQ (display.getData().numSamplesProcessed, total);
    // 0.25 × 127 = 31.75 rounds to 32, and a flat bin spans 32 to 33.
    EXPECT_EQ (bytesOf (display, 0, 20000), Bytes (32, 33)); // the one sample past the last full bin
}

TEST (WaveformDisplay, PeaksBecomeBytesRoundingHalvesToEven)
{
    struct Case { float value; int byte; };
    // Peaks are scaled by 127, rounded half to even and clamped: 1.5/127 gives 1.5 → 2, 0.5 gives
    // 63.5 → 64, 2.0 clamps to 127, -1.01 gives -128.27 → -128, while -1.0 stops at -127.
    for (auto c : { Case { 1.0f, 127 }, Case { 2.0f, 127 }, Case { -1.0f, -127 }, Case { -1.01f, -128 },
                    Case { 0.5f, 64 }, Case { -0.5f, -64 }, Case { 1.5f / 127.0f, 2 }, Case { 0.0f, 0 } })
        EXPECT_EQ (WaveformDisplayData::toByte (c.value), c.byte) << c.value;
}

TEST (WaveformDisplay, FlatBinsSpanOneStepAndSplitBinsKeepBothParts)
{
    // Four bins of 100 samples, one channel.
    WaveformDisplay display (100, 400, 44100, 1, false);
    // Bin 0 is all zero and becomes 0 to 1; bin 1 is all 1.0, already at the top, so it becomes
    // 126 to 127.
    display.addAudio (constant (1, 100, 0.0f), 0, 100);
    display.addAudio (constant (1, 100, 1.0f), 0, 100);

    // Bin 2 arrives in two calls: its extremes are those of both parts.
    auto part = constant (1, 50, 0.1f);
    part.setSample (0, 10, 0.9f);
    // The first half of bin 2 peaks at 0.9, about 114.3, so 114.
    display.addAudio (part, 0, 50);
    auto rest = constant (1, 70, 0.1f);
    rest.setSample (0, 10, -0.6f);
    // The first 50 samples finish bin 2 with a dip of -0.6, about -76.2 → -76; the last 20 at 0.1
    // (12.7 → 13) start bin 3, so 100 + 100 + 50 + 70 = 320 are processed.
    display.addAudio (rest, 0, 70); // reaches 20 samples into bin 3
    EXPECT_EQ (display.getData().numSamplesProcessed, 320);

    EXPECT_EQ (bytesOf (display, 0, 0), Bytes (0, 1));
    EXPECT_EQ (bytesOf (display, 0, 1), Bytes (126, 127));
    EXPECT_EQ (bytesOf (display, 0, 2), Bytes (-76, 114));
    EXPECT_EQ (bytesOf (display, 0, 3), Bytes (13, 14));
}

TEST (WaveformDisplay, MonoMixScalesByTheChannelCount)
{
    struct Case { int channels; int expected; };
    // 0.2 per channel: one channel × 0.35355339, two × 0.5, four × 0.35355339.
    for (auto c : { Case { 1, 9 }, Case { 2, 25 }, Case { 4, 36 } })
    {
        WaveformDisplay mono (100, 100, 44100, c.channels, true);
        // Two channels: 0.4 × 0.5 = 0.2, × 127 = 25.4 → 25; four: 0.8 × 0.35355339 ≈ 0.283 → 35.9
        // → 36.
        mono.addAudio (constant (c.channels, 100, 0.2f), 0, 100);
        EXPECT_EQ (bytesOf (mono, 0, 0).first, c.expected) << c.channels;
    }

    // Blocks longer than the mixing buffer go through it in pieces.
    const auto n = WaveformDisplay::monoBlockSize * 2 + 10;
    // One bin spans the whole block, so peaks from different mixing pieces must merge into it.
    WaveformDisplay mono (n, n, 44100, 2, true);
    auto audio = constant (2, n, 0.0f);
    audio.setSample (0, n - 1, 1.0f);
    audio.setSample (1, n - 1, 1.0f);
    // The last sample mixes to 2 × 0.5 = 1 → 127; sample 5, with only the right channel at -1,
    // mixes to -0.5 → -64, in the first piece while the maximum is in the last.
    audio.setSample (1, 5, -1.0f);
    mono.addAudio (audio, 0, n);
    EXPECT_EQ (bytesOf (mono, 0, 0), Bytes (-64, 127));
}

TEST (PeakColumnCache, ColumnsShareTheirBoundaryBinAndEmptyAreasGiveNothing)
{
    // Ten bins a second; bin 2 holds a spike, bins after 7 were never filled.
    WaveformDisplay display (10, 100, 100, 1, false);
    // 80 samples fill bins 0 to 7; bin 2 (samples 20 to 29) holds -0.9 → -114 and the rest 0.1 →
    // 13 to 14.
    auto audio = constant (1, 80, 0.1f);
    for (int i = 20; i < 30; ++i)
        audio.setSample (0, i, -0.9f);
    display.addAudio (audio, 0, 80);

    PeakColumnCache cache;
    // No supplier, five columns across the whole second, two bins a column plus the shared
    // boundary bin.
    ASSERT_TRUE (cache.refill (display.getData(), nullptr, 5, 0.0, 1.0));
    EXPECT_EQ (cache.widthCached, 5);
    EXPECT_EQ (bytesOf (cache.getColumn (0, 0)), Bytes (-114, 14)); // bins 0..2
    EXPECT_EQ (bytesOf (cache.getColumn (0, 1)), Bytes (-114, 14)); // bins 2..4
    EXPECT_EQ (bytesOf (cache.getColumn (0, 2)), Bytes (13, 14));   // bins 4..6
    // An unfilled bin counts as 0 to 0, pulling the column's minimum to 0.
    EXPECT_EQ (bytesOf (cache.getColumn (0, 3)), Bytes (0, 14));    // bins 6..8, the last never filled
    EXPECT_EQ (bytesOf (cache.getColumn (0, 4)), Bytes (0, 0));     // bins 8..9
    // The column storage may hold more than the width drawn.
    EXPECT_GE (cache.columns.size(), (size_t) 5);

    // Past the last bin, and for nothing to draw.
    ASSERT_TRUE (cache.refill (display.getData(), nullptr, 2, 2.0, 3.0));
    EXPECT_EQ (cache.getColumn (0, 0), 0);
    // Zero width, an empty range and a reversed range each make refill return false and leave
    // needsRefill set.
    for (auto [width, start, end] : { std::tuple { 0, 0.0, 1.0 }, std::tuple { 10, 1.0, 1.0 }, std::tuple { 10, 1.0, 0.5 } })
    {
        EXPECT_FALSE (cache.refill (display.getData(), nullptr, width, start, end));
        EXPECT_TRUE (cache.needsRefill);
    }
}

TEST (PeakColumnCache, TheSameRangeIsKeptUntilInvalidated)
{
    WaveformDisplay display (10, 100, 100, 1, false);
    PeakColumnCache cache;
    ASSERT_TRUE (cache.refill (display.getData(), nullptr, 4, 0.0, 1.0));
    display.addAudio (constant (1, 100, 0.5f), 0, 100);

    // Same range as before: the columns from before the audio are kept, so the column still reads
    // 0.
    ASSERT_TRUE (cache.refill (display.getData(), nullptr, 4, 0.0, 1.0));
    EXPECT_EQ (cache.getColumn (0, 0), 0);
    cache.needsRefill = true;
    ASSERT_TRUE (cache.refill (display.getData(), nullptr, 4, 0.0, 1.0));
    // After invalidation, 0.5 → 64 is picked up as a flat bin, 64 to 65.
    EXPECT_EQ (bytesOf (cache.getColumn (0, 0)), Bytes (64, 65));
}

TEST (PeakColumnCache, CloseZoomAsksTheLevelSourceForExactPeaks)
{
    // 1000 samples at 1000 Hz, 100 samples a bin; 10 columns over 0.95..1.05 s: 10 samples each.
    WaveformDisplay display (100, 1000, 1000, 2, false);
    RampSupplier ramp (1000);
    PeakColumnCache cache;
    // Ten-sample columns are narrower than a 100-sample bin, so the supplier is asked.
    ASSERT_TRUE (cache.refill (display.getData(), &ramp, 10, 0.95, 1.05));

    EXPECT_EQ (ramp.asked.front(), (std::pair<int, int> (950, 10)));
    EXPECT_EQ (ramp.asked.size(), (size_t) 10); // two channels × five columns before the end
    // 0.95 × 127 ≈ 120.65 → 121 and 0.959 × 127 ≈ 121.8 → 122; channel 1 is mirrored.
    EXPECT_EQ (bytesOf (cache.getColumn (0, 0)), Bytes (121, 122));
    EXPECT_EQ (bytesOf (cache.getColumn (1, 0)), Bytes (-122, -121));
    EXPECT_EQ (cache.getColumn (0, 5), 0); // past the source's end

    // Zoomed out beyond a bin a pixel, the bins answer.
    ramp.asked.clear();
    // Five columns over one second are 200 samples each, wider than a bin, so no supplier calls
    // are made.
    ASSERT_TRUE (cache.refill (display.getData(), &ramp, 5, 0.0, 1.0));
    EXPECT_TRUE (ramp.asked.empty());
}

TEST (JuceWaveformRenderer, OutlineRunsThroughMaximaAndBackThroughMinima)
{
    const std::vector<Bytes> columns { { -10, 20 }, { -128, 127 } };
    // Column 0 spans -10 to 20 and column 1 full scale; the outline runs left to right along
    // maxima, then back along minima.
    const auto path = JuceWaveformRenderer::makeOutline (5, 2, 0, 256, 1.0f, [&] (int k) { return columns[(size_t) k]; });

    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            points.push_back ({ it.x1, it.y1 });

    const std::vector<juce::Point<float>> expected { { 5.0f, 107.7f }, { 6.0f, 1.0f - 0.3f }, { 7.0f, 0.7f },
                                                     { 7.0f, 256.0f }, { 6.0f, 256.0f }, { 5.0f, 138.3f } };
    ASSERT_EQ (points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR (points[i].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR (points[i].y, expected[i].y, 1e-4) << i;
    }
}

TEST (JuceWaveformRenderer, DrawsEachChannelInItsRowAndNothingForMissingChannels)
{
    // Left full scale, right silent.
    WaveformDisplay display (10, 1000, 1000, 2, false);
    juce::AudioBuffer<float> audio (2, 1000);
    audio.clear();
    for (int i = 0; i < 1000; ++i)
        audio.setSample (0, i, i % 2 == 0 ? 1.0f : -1.0f);
    display.addAudio (audio, 0, 1000);

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        display.drawChannels (g, image.getBounds(), 0.0, 1.0, 1.0f);
        // Channel 7 does not exist, so this call must add nothing to the image.
        display.drawChannel (g, image.getBounds(), 0.0, 1.0, 7, 1.0f);
    }

    const auto alphaAt = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha(); };
    // Left occupies the top half of the image and right the bottom half, where only the middle
    // line near y 75 is drawn.
    EXPECT_EQ (alphaAt (50, 3), 255);  // the full-scale row is filled almost to its edges
    EXPECT_EQ (alphaAt (50, 46), 255);
    EXPECT_EQ (alphaAt (50, 60), 0);   // the silent row only has its middle line
    EXPECT_GT (alphaAt (50, 75), 0);
    EXPECT_EQ (alphaAt (50, 90), 0);
}
