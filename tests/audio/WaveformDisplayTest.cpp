#include "audio/WaveformDisplay.h"

#include <gtest/gtest.h>

namespace
{
juce::Range<float> cellOf (const WaveformDisplay& display, int channel, int bin)
{
    const auto cell = display.getData().channels[(size_t) channel][bin];
    return { WaveformDisplayData::cellMinimum (cell), WaveformDisplayData::cellMaximum (cell) };
}

juce::Range<float> quantised (float low, float high)
{
    const auto cell = WaveformDisplayData::makeCell (low, high);
    return { WaveformDisplayData::cellMinimum (cell), WaveformDisplayData::cellMaximum (cell) };
}
} // namespace

TEST (WaveformDisplay, SizesFollowTheSongAndTheChannelLimit)
{
    struct Case { int perBin, total, channels; bool mono; int bins, lanes; };
    for (auto c : { Case { 1024, 3000, 2, false, 3, 2 }, Case { 1, 1000, 2, true, 1000, 1 },
                    Case { 1024, 0, 2, false, 1, 2 }, Case { 1024, 2048, 48, false, 2, 40 } })
    {
        WaveformDisplay display (c.perBin, c.total, 44100, c.channels, c.mono);
        EXPECT_EQ (display.getData().getNumBins(), c.bins) << c.total;
        EXPECT_EQ (display.getData().numChannels, c.lanes) << c.total;
        EXPECT_EQ (display.getData().cells.size(), (size_t) (c.bins * c.lanes));
        EXPECT_EQ (display.getData().numSamplesProcessed, 0);
    }
}

TEST (WaveformDisplay, BinsSplitAcrossCallsKeepTheirPeaksAndMonoMixesTheChannels)
{
    juce::AudioBuffer<float> audio (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        audio.setSample (0, i, i == 10 ? 0.9f : (i == 150 ? -0.6f : 0.1f));
        audio.setSample (1, i, -0.3f);
    }

    WaveformDisplay stereo (100, 300, 44100, 2, false);
    WaveformDisplay mono (100, 300, 44100, 2, true);

    // The first bin is filled in two pieces; a piece reaching past the song is cut at its end.
    for (auto* display : { &stereo, &mono })
    {
        WaveformDisplay::addAudio (*display, audio, 0, 50);
        WaveformDisplay::addAudio (*display, audio, 50, 100);
        WaveformDisplay::addAudio (*display, audio, 150, 500);
        EXPECT_EQ (display->getData().numSamplesProcessed, 300);
    }

    EXPECT_EQ (cellOf (stereo, 0, 0), quantised (0.1f, 0.9f));
    EXPECT_EQ (cellOf (stereo, 0, 1), quantised (-0.6f, 0.1f));
    EXPECT_EQ (cellOf (stereo, 1, 2), quantised (-0.3f, -0.3f));
    EXPECT_EQ (cellOf (mono, 0, 0), quantised (-0.1f, 0.3f));
    EXPECT_EQ (cellOf (mono, 0, 1), quantised (-0.45f, -0.1f));
}
