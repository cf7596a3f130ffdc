#include "audio/TimeStretcher_RubberBand.h"

#include <gtest/gtest.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <vector>

namespace
{
// 44.1 kHz, blocks of at most 512 samples, two channels; shared by every test.
const juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
}

// Tests for the Rubber Band time-stretch wrapper, mostly driven through prepare, setSpeed,
// process, available and retrieve with one shared spec. They check that the time ratio is the
// inverse of the speed and that prepare resets it to 1, and that only parameters 4 and 5 are
// stored. At half speed the output grows at about twice the input rate. Output must be
// bit-identical to a RubberBandStretcher configured directly with formant preservation, while the
// pitch starts at 1, moves and returns. The context form of process must do nothing before prepare
// or while bypassed.
TEST (TimeStretcher_RubberBand, SpeedIsTheInverseOfTheTimeRatioAndPrepareStartsAtOne)
{
    TimeStretcher_RubberBand stretcher;
    stretcher.prepare (spec);
    EXPECT_DOUBLE_EQ (stretcher.getTimeRatio(), 1.0);

    stretcher.setSpeed (2.0f);
    EXPECT_DOUBLE_EQ (stretcher.getTimeRatio(), 0.5);
    EXPECT_DOUBLE_EQ (stretcher.getSpeed(), 2.0);

    // A second prepare resets the speed set just before, so speed is not kept across prepare.
    stretcher.prepare (spec);
    EXPECT_DOUBLE_EQ (stretcher.getTimeRatio(), 1.0);
    EXPECT_DOUBLE_EQ (stretcher.getSpeed(), 1.0);
}

TEST (TimeStretcher_RubberBand, ParametersFourAndFiveAreStoredOthersReadOne)
{
    TimeStretcher_RubberBand stretcher;
    stretcher.prepare (spec);

    // An index never set reads 1.
    EXPECT_EQ (stretcher.getParameter (7), 1.0f);
    stretcher.setParameter (4, 0.5f);
    EXPECT_EQ (stretcher.getParameter (4), 0.5f);
    stretcher.setParameter (5, 1.25f);
    EXPECT_EQ (stretcher.getParameter (5), 1.25f);
    // Setting an index other than 4 or 5 is not kept: it still reads 1 afterwards.
    stretcher.setParameter (7, 3.0f);
    EXPECT_EQ (stretcher.getParameter (7), 1.0f);
}

TEST (TimeStretcher_RubberBand, DoublesTheLengthAtHalfSpeed)
{
    TimeStretcher_RubberBand stretcher;
    stretcher.prepare (spec);
    stretcher.setSpeed (0.5f);

    // Outputs of 4096 leave room for well over one block's worth of stretched audio.
    std::vector<float> left (512), right (512), outLeft (4096), outRight (4096);
    for (int i = 0; i < 512; ++i)
        left[(size_t) i] = right[(size_t) i] = std::sin (0.06f * (float) i);
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outLeft.data(), outRight.data() };

    int fed = 0, produced = 0;
    // 200 blocks of 512 feed 102400 samples; at half speed about 204800 are expected, and the
    // ratio must land within 0.1 of 2.
    for (int block = 0; block < 200; ++block)
    {
        stretcher.process (in, 512);
        fed += 512;
        // Everything available is drained after each block, in pieces of at most 4096, so the
        // output vectors never overflow.
        while (stretcher.available() > 0)
            produced += stretcher.retrieve (out, juce::jmin (4096, stretcher.available()));
    }
    // Output lags by the stretcher's latency, so compare the growth rather than the totals.
    EXPECT_NEAR ((double) produced / fed, 2.0, 0.1);
}

TEST (TimeStretcher_RubberBand, SoundsExactlyLikeTheEngineThatAlwaysKeepsFormants)
{
    // Formant keeping is off while the pitch is 1: not one sample may change for it, before, while
    // and after the pitch is moved.
    using RubberBand::RubberBandStretcher;
    // The reference uses real-time processing with formants preserved, high-quality pitch,
    // channels processed together and the finer engine.
    RubberBandStretcher reference (44100, 2, RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionFormantPreserved
                                                 | RubberBandStretcher::OptionPitchHighQuality | RubberBandStretcher::OptionChannelsTogether
                                                 | RubberBandStretcher::OptionEngineFiner);
    // 4 × 512 = 2048 leaves room for the 768-sample blocks fed below.
    reference.setMaxProcessSize (4 * 512);
    // Warmed with the same block size, channel count and pitch 1 as prepare uses, so both
    // stretchers start in the same state.
    TimeStretcher_RubberBand::warmUp (reference, (int) spec.maximumBlockSize, (int) spec.numChannels, 1.0f); // as prepare does
    reference.setTimeRatio (1.0f / 1.5f); // as the stretcher computes it
    TimeStretcher_RubberBand stretcher;
    stretcher.prepare (spec);
    stretcher.setSpeed (1.5f);

    std::vector<float> left (768), right (768), ours (2 * 768), theirs (2 * 768);
    // Both channels share one vector, back to back, 768 samples each.
    float* oursOut[] = { ours.data(), ours.data() + 768 };
    float* theirsOut[] = { theirs.data(), theirs.data() + 768 };
    const float* in[] = { left.data(), right.data() };
    int position = 0;

    // Forty blocks at pitch 1, forty at 1.189 and forty back at 1, so the switch into and out of
    // formant keeping is covered.
    for (const auto pitch : { 1.0f, 1.189f, 1.0f })
    {
        stretcher.setPitchScale (pitch);
        reference.setPitchScale (pitch);

        for (int block = 0; block < 40; ++block)
        {
            // The position carries on across pitch changes, so the input stays one continuous
            // signal.
            for (size_t i = 0; i < left.size(); ++i, ++position)
            {
                left[i] = 0.3f * std::sin (0.0314f * (float) position) + 0.1f * std::sin (0.2f * (float) position);
                // The right channel is a scaled copy, so the channels differ and their order
                // matters.
                right[i] = 0.8f * left[i];
            }
            stretcher.process (in, 768);
            reference.process (in, 768, false);

            // Equal counts before retrieving show both report the same latency at every block.
            ASSERT_EQ (stretcher.available(), reference.available());
            // At most 768 are taken per block, the size of each output channel.
            const auto ready = juce::jmin (768, stretcher.available());
            stretcher.retrieve (oursOut, ready);
            reference.retrieve (theirsOut, (size_t) ready);
            for (int i = 0; i < ready; ++i)
                ASSERT_TRUE (oursOut[0][i] == theirsOut[0][i] && oursOut[1][i] == theirsOut[1][i])
                    << "pitch " << pitch << ", block " << block << ", sample " << i;
        }
    }
}

TEST (TimeStretcher_RubberBand, ContextFormIsQuietUntilPreparedAndWhenBypassed)
{
    TimeStretcher_RubberBand stretcher;
    juce::AudioBuffer<float> input (2, 256), output (2, 256);
    for (int i = 0; i < 256; ++i)
        input.setSample (0, i, std::sin (0.06f * (float) i)), input.setSample (1, i, std::sin (0.06f * (float) i));
    output.clear();
    juce::dsp::AudioBlock<float> in (input), out (output);
    juce::dsp::ProcessContextNonReplacing<float> context (in, out);

    // Not yet prepared: the call returns without producing anything.
    stretcher.process (context); // no stretcher yet: nothing happens
    EXPECT_EQ (stretcher.available(), 0);

    stretcher.prepare (spec);
    context.isBypassed = true;
    // Prepared but bypassed: still nothing is queued.
    stretcher.process (context);
    EXPECT_EQ (stretcher.available(), 0);

    context.isBypassed = false;
    // Output is still zero at this point, so any signal seen later comes from the unbypassed
    // calls.
    EXPECT_EQ (output.getMagnitude (0, 256), 0.0f);
    // 40 calls of 256 samples each feed 10240, enough for output past the stretcher's latency to
    // reach the buffer.
    for (int i = 0; i < 40; ++i)
        stretcher.process (context);
    EXPECT_GT (output.getMagnitude (0, 256), 0.1f);
}
