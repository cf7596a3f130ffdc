/*
 * Checks that ChromaParameters::fromBytes reads a 192-byte record field by field at fixed offsets.
 * The put helper copies each value's raw bytes into place with memcpy, so the record uses the
 * machine's own byte order and needs no alignment. Fields left zero, such as localNormalise and
 * printParameters, must read back as zero.
 */
#include "analysis/chords/ChromaParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
template <typename T>
void put (std::array<uint8_t, 192>& bytes, size_t offset, T value)
{
    std::memcpy (bytes.data() + offset, &value, sizeof (T));
}
} // namespace

TEST (ChromaParameters, ReadsTheStoredRecordAtItsOffsets)
{
    std::array<uint8_t, 192> bytes {};
    put<uint8_t> (bytes, 0, 1);
    put<int32_t> (bytes, 4, 11025);
    put<double> (bytes, 24, 1600.0);
    put<int32_t> (bytes, 40, 1024);
    put<float> (bytes, 44, 32.703197f);
    put<float> (bytes, 48, 4186.0093f);
    put<int32_t> (bytes, 52, 60);
    put<int32_t> (bytes, 56, 1000);
    put<uint8_t> (bytes, 65, 1);
    put<float> (bytes, 72, 0.0001f);
    put<int32_t> (bytes, 76, 2);
    put<int32_t> (bytes, 80, 5);
    put<double> (bytes, 88, 0.8);
    // Band weights are eight-byte doubles from offset 88, so weight 9 sits at 88 + 72 = 160.
    put<double> (bytes, 88 + 8 * 9, 0.5);
    put<uint8_t> (bytes, 170, 1);
    put<uint8_t> (bytes, 171, 1);
    put<int32_t> (bytes, 172, 90);
    put<float> (bytes, 176, 0.6f);
    put<uint8_t> (bytes, 182, 1);

    const auto p = ChromaParameters::fromBytes (bytes.data());
    EXPECT_EQ (p.useGivenTuning, 1);
    EXPECT_EQ (p.analysisSampleRate, 11025);
    EXPECT_EQ (p.highFrequencyHz, 1600.0);
    EXPECT_EQ (p.hop, 1024);
    EXPECT_EQ (p.minFrequency, 32.703197f);
    EXPECT_EQ (p.maxFrequency, 4186.0093f);
    EXPECT_EQ (p.binsPerOctave, 60);
    EXPECT_EQ (p.gamma, 1000);
    EXPECT_EQ (p.localNormalise, 0);
    EXPECT_EQ (p.peakKernel, 1);
    EXPECT_EQ (p.peakThreshold, 0.0001f);
    EXPECT_EQ (p.normalisation, 2);
    EXPECT_EQ (p.bandCount, 5);
    EXPECT_EQ (p.bandWeights[0], 0.8);
    EXPECT_EQ (p.bandWeights[9], 0.5);
    EXPECT_EQ (p.beatSynchronous, 1);
    EXPECT_EQ (p.beatMean, 1);
    EXPECT_EQ (p.minBeatTempo, 90);
    EXPECT_EQ (p.beatKeepFraction, 0.6f);
    EXPECT_EQ (p.printParameters, 0);
    EXPECT_EQ (p.writeDiagnostics, 1);
}
