#pragma once

#include "analysis/Block2d.h"

#include <functional>
#include <memory>
#include <vector>

/*  The harmonic constant-Q spectrogram of section analysis: 36 bands per octave over 7 octaves from C1
    at 11,025 Hz, one frame every 256 samples, with its time-stable (harmonic) part kept by soft
    median-filter masking against its broadband (percussive) part, in decibels below its loudest value.
    Worker thread; touches only its arguments. */

namespace HarmonicSpectrogram
{
inline constexpr int sampleRate = 11025;
inline constexpr int hop = 256;
inline constexpr int bandsPerOctave = 36;
inline constexpr int columns = 252;          // 7 octaves
inline constexpr float lowestFrequency = 32.703197f; // C1
} // namespace HarmonicSpectrogram

/** One row per frame (floor(N / 256) of them), one column per band from C1 upwards; values in dB, at
    most 0. Reports three checkpoints (+10, +10, +20) through progress, advancing percent; a true answer
    ends it with an empty pointer. */
std::shared_ptr<Block2d<float>> ComputeHarmonicSpectrogram (const std::vector<float>& audio,
                                                            const std::function<bool (int)>& progress, int& percent);

/** The soft masks of one element: harmonic (margin 8) and percussive (margin 1), both 0 below 1e-10. */
std::pair<float, float> HarmonicPercussiveMasks (float harmonic, float percussive);
