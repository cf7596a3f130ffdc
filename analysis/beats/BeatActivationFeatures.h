#pragma once

#include "analysis/Block2d.h"

#include <memory>
#include <vector>

/**
    The beat model's input: for every 128-sample frame of the mono 11,025 Hz analysis audio, 81
    log-compressed constant-Q magnitudes on a semitone grid tuned to 440 Hz, from about 29.1 Hz to
    about 2960 Hz, lowest first.

    The features are deterministic to the bit, so that the features a model is trained on are the
    features it later sees. Runs on a worker thread; several computations may run at once.
*/
class BeatActivationFeatures
{
public:
    static constexpr double sampleRate = 11025.0;
    static constexpr int hopExponent = 7;
    static constexpr int hop = 1 << hopExponent;
    static constexpr double framesPerSecond = sampleRate / hop;  // 86.1328125
    static constexpr int bandCount = 81;

    /** One row per whole frame (samples.size() / 128 rows, the remainder starts no frame) and
        bandCount columns; row t describes the audio around sample t * 128. Throws
        std::runtime_error when the analysis cannot run. */
    static std::shared_ptr<Block2d<float>> compute (const std::vector<float>& samples);

    /** log10 (100 x + 1), the compression applied to every magnitude. */
    static float compress (float magnitude) noexcept;

    BeatActivationFeatures() = delete;
};
