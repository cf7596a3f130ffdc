/*
 * Smoke-tests the audio libraries the app links, Rubber Band, Speex DSP, TagLib and mpg123, in the
 * way they are called here. Input signals are 0.5-amplitude sines, and results are judged by a
 * frequency estimated from zero crossings. The mp3 inputs come from running the lame command-line
 * encoder on a stereo sine WAV with title and artist tags, so the TagLib and mpg123 tests depend
 * on that program being runnable.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <mpg123.h>
#include <rubberband/RubberBandStretcher.h>
#include <speex/speex_resampler.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cmath>

namespace
{
std::vector<float> sine (double frequency, double sampleRate, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return out;
}

/** Frequency from upward zero crossings over the middle of the signal, away from edge effects. */
double estimateFrequency (const std::vector<float>& x, double sampleRate)
{
    // Only the middle half is counted, away from start-up and tail effects: for 88200 samples that
    // is indices 22050 to 66150, one second at 44100 Hz, so a 440 Hz tone gives about 440 upward
    // crossings.
    const auto begin = x.size() / 4, end = 3 * x.size() / 4;
    int crossings = 0;
    for (auto i = begin + 1; i < end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            ++crossings;
    // Each upward crossing is one period, so crossings per second of span is the frequency; with
    // whole crossings the resolution is sampleRate / span, here 1 Hz.
    return crossings * sampleRate / (double) (end - begin);
}

juce::File makeMp3 (const juce::String& name)
{
    const auto folder = testsupport::freshOutputFolder (name);
    // A stereo 2-second 440 Hz WAV at 44100 Hz, which lame encodes at 128 kbit/s with the title
    // and artist that the TagLib test expects.
    const auto wav = testsupport::writeSineWav (folder.getChildFile ("sine.wav"), 440.0, 2.0, 44100.0, 2);
    const auto mp3 = folder.getChildFile ("sine.mp3");
    const auto code = testsupport::runProgram ({ "lame", "--quiet", "-b", "128", "--tt", "Quavero Test Tone",
                                                 "--ta", "BrevantSound", wav.getFullPathName(),
                                                 mp3.getFullPathName() });
    // A failed encode only records a failure here; the path is still returned, and the caller's
    // own checks then fail on the missing file.
    EXPECT_EQ (code, 0);
    return mp3;
}
} // namespace

TEST (RubberBand, RealTimeStretchAtOnePointFiveKeepsThePitch)
{
    using RB = RubberBand::RubberBandStretcher;
    constexpr double rate = 44100.0;
    // Real-time mode with a time ratio of 1.5 and a pitch scale of 1.0: the output should be half
    // again as long at the same pitch.
    RB stretcher ((size_t) rate, 1, RB::OptionProcessRealTime | RB::OptionPitchHighQuality, 1.5, 1.0);

    const auto input = sine (440.0, rate, (int) rate * 2);
    std::vector<float> output;
    constexpr int block = 512;
    std::vector<float> scratch (4096);
    for (size_t pos = 0; pos < input.size(); pos += block)
    {
        const float* in = input.data() + pos;
        const auto n = std::min<size_t> (block, input.size() - pos);
        // The last block is flagged as final so the stretcher hands out what it still holds.
        stretcher.process (&in, n, pos + n >= input.size());
        // After each block the output is drained in pieces no larger than the scratch buffer,
        // since available() may exceed it.
        while (stretcher.available() > 0)
        {
            float* out = scratch.data();
            const auto got = stretcher.retrieve (&out, std::min<size_t> ((size_t) stretcher.available(), scratch.size()));
            output.insert (output.end(), scratch.begin(), scratch.begin() + (long) got);
        }
    }
    // 88200 input samples should give about 132300 output samples, within 5%.
    EXPECT_NEAR ((double) output.size() / (double) input.size(), 1.5, 0.05);
    EXPECT_NEAR (estimateFrequency (output, rate), 440.0, 5.0);
}

TEST (Speexdsp, ResamplesFrom44100To11025)
{
    int error = 0;
    // Mono, 44100 to 11025 Hz, quality 8; any error code makes the test stop before the resampler
    // is used.
    auto* resampler = speex_resampler_init (1, 44100, 11025, 8, &error);
    ASSERT_EQ (error, RESAMPLER_ERR_SUCCESS);

    const auto input = sine (1000.0, 44100.0, 44100);
    // One second at 44100 Hz maps to 11025 output samples; 100 extra slots keep the output size
    // from cutting the call short.
    std::vector<float> output (11025 + 100);
    // Both lengths are in/out: on return they hold the samples consumed and the samples written.
    spx_uint32_t inLength = (spx_uint32_t) input.size(), outLength = (spx_uint32_t) output.size();
    speex_resampler_process_float (resampler, 0, input.data(), &inLength, output.data(), &outLength);
    speex_resampler_destroy (resampler);

    EXPECT_EQ (inLength, input.size());
    EXPECT_NEAR ((double) outLength, 11025.0, 120.0); // less the filter delay
    output.resize (outLength);
    // 1000 Hz lies below the 5512.5 Hz Nyquist limit of the new rate, so the tone must survive
    // unchanged.
    EXPECT_NEAR (estimateFrequency (output, 11025.0), 1000.0, 10.0);
}

TEST (TagLib, ReadsTheTagsOfAnMp3MadeByLame)
{
    const auto mp3 = makeMp3 ("TagLibSmoke");
    // A null FileRef means TagLib could not open or recognise the file.
    TagLib::FileRef file (mp3.getFullPathName().toRawUTF8());
    ASSERT_FALSE (file.isNull());
    ASSERT_NE (file.tag(), nullptr);
    // to8Bit(true) gives UTF-8; both strings must match the --tt and --ta values passed to lame.
    EXPECT_EQ (file.tag()->title().to8Bit (true), "Quavero Test Tone");
    EXPECT_EQ (file.tag()->artist().to8Bit (true), "BrevantSound");
}

TEST (Mpg123, DecodesAnMp3MadeByLame)
{
    const auto mp3 = makeMp3 ("Mpg123Smoke");
    int error = MPG123_OK;
    auto* handle = mpg123_new (nullptr, &error);
    ASSERT_NE (handle, nullptr);
    // Forces 32-bit float output, which the encoding check below confirms before the bytes are
    // read as floats.
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0.0);
    ASSERT_EQ (mpg123_open (handle, mp3.getFullPathName().toRawUTF8()), MPG123_OK);

    long rate = 0;
    int channels = 0, encoding = 0;
    ASSERT_EQ (mpg123_getformat (handle, &rate, &channels, &encoding), MPG123_OK);
    EXPECT_EQ (rate, 44100);
    EXPECT_EQ (channels, 2);
    ASSERT_EQ (encoding, MPG123_ENC_FLOAT_32);

    std::vector<float> left;
    std::vector<unsigned char> chunk (16384);
    size_t done = 0;
    int result = MPG123_OK;
    // Reads go on while they succeed; a read that ends the stream but still returned bytes is also
    // taken, then the loop stops. The samples are interleaved stereo, so every other float is the
    // left channel.
    while ((result = mpg123_read (handle, chunk.data(), chunk.size(), &done)) == MPG123_OK || done > 0)
    {
        const auto* samples = reinterpret_cast<const float*> (chunk.data());
        for (size_t i = 0; i < done / sizeof (float); i += 2)
            left.push_back (samples[i]);
        if (result != MPG123_OK)
            break;
    }
    mpg123_close (handle);
    mpg123_delete (handle);

    // The loop must have ended at the end of the stream, not on an error.
    EXPECT_EQ (result, MPG123_DONE);
    // 2 seconds at 44100 Hz is 88200 left samples; the margin of 2000 allows for the samples the
    // mp3 round trip adds or drops.
    EXPECT_NEAR ((double) left.size(), 88200.0, 2000.0);
    EXPECT_NEAR (estimateFrequency (left, 44100.0), 440.0, 5.0);
}
