/*
 * Checks MonoAnalysisCopy, which renders a source into doubles at 11025 values per second of
 * audio; lengthFor gives 11025 both for 44100 samples at 44100 Hz and for 48000 at 48000 Hz.
 * ClickSource places one full-scale sample at a known position so that the copy's alignment can be
 * measured.
 */
#include "audio/MonoAnalysisCopy.h"

#include "audio/ToneSource.h"

#include <gtest/gtest.h>

namespace
{
/** Silence with one full-scale click, on both channels. */
struct ClickSource : juce::AudioSource
{
    explicit ClickSource (int at) : clickAt (at) {}
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        info.clearActiveBufferRegion();
        // The click falls in this block when its position is within [position, position +
        // numSamples), and it is written at startSample plus its offset.
        if (clickAt >= position && clickAt < position + info.numSamples)
            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                info.buffer->setSample (ch, info.startSample + clickAt - position, 1.0f);
        position += info.numSamples;
    }
    int clickAt, position = 0;
};
} // namespace

TEST (MonoAnalysisCopy, OneSecondGives11029ValuesPeakingAt099)
{
    ToneSource tone (44100);
    const auto copy = MonoAnalysisCopy::make (tone, 44100, 44100.0);
    // lengthFor gives 11025 for one second; the copy holds four more values, which are checked
    // below to be zero.
    ASSERT_EQ (copy->size(), 11029u);

    double peak = 0.0;
    for (auto v : *copy)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 0.99, 1e-12);
    for (size_t i = 11025; i < copy->size(); ++i)
        EXPECT_EQ ((*copy)[i], 0.0);
}

TEST (MonoAnalysisCopy, LinesUpWithTheSongAcrossBlocks)
{
    // A click far into the song (after several 32768-sample blocks) lands at its own time.
    const int at = 5 * 32768 + 1000;
    ClickSource click (at);
    const auto copy = MonoAnalysisCopy::make (click, 8 * 32768, 44100.0);

    const auto peakAt = std::max_element (copy->begin(), copy->end(),
                                          [] (double a, double b) { return std::abs (a) < std::abs (b); })
                        - copy->begin();
    // 5 × 32768 + 1000 = 164840 input samples, a quarter of which is 41210.
    EXPECT_NEAR ((double) peakAt, at / 4.0, 1.0);
}

TEST (MonoAnalysisCopy, LengthsRoundToTheNearestValue)
{
    struct Case { juce::int64 samples; double rate; juce::int64 length; };
    // 2 samples give 0.5, which rounds up to 1; 1 sample gives 0.25, which rounds to 0; a rate of
    // 0 gives 0.
    for (auto c : { Case { 44100, 44100.0, 11025 }, Case { 2, 44100.0, 1 }, Case { 1, 44100.0, 0 },
                    Case { 48000, 48000.0, 11025 }, Case { 100, 0.0, 0 } })
        EXPECT_EQ (MonoAnalysisCopy::lengthFor (c.samples, c.rate), c.length) << c.samples;
}
