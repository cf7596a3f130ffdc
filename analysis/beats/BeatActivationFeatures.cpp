/*
 * Turns mono 11,025 Hz samples into the beat model's input. A constant-Q Gabor analysis gives band
 * magnitudes every 128 samples; the lowest 81 bands are reordered lowest first and log-compressed,
 * and each frame becomes one row.
 */
#include "analysis/beats/BeatActivationFeatures.h"

#include "analysis/GaborAnalyzer.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<Block2d<float>> BeatActivationFeatures::compute (const std::vector<float>& samples)
{
    // 12 bands per octave from 30 Hz, one band on 440 Hz: 91 bands from about 5274 Hz down to
    // about 29.14 Hz; the 81 lowest become the columns.
    const GaborAnalyzer analyzer ({ 12.0, 30.0 / sampleRate, 440.0 / sampleRate });
    const auto bands = analyzer.getBandCount();
    const auto columns = std::min (bands, bandCount);
    // The shift by 7 is integer division by 128: 1,000 samples give 7 frames, and 127 samples give
    // none.
    const auto frames = (int32_t) (samples.size() >> hopExponent);
    // With no frames, an empty block with the usual column count is returned, and the analysis
    // never runs.
    if (frames == 0)
        return std::make_shared<Block2d<float>> (0, columns);

    const auto coefficients = analyzer.analyze (samples.data(), samples.size());
    // The spectrogram is band-major, with one row of frames values per band.
    Block2d<float> spectrogram (bands, frames);
    analyzer.renderMagnitudes (coefficients, hopExponent, frames, 0, bands, spectrogram.data.data(), (size_t) frames);

    auto features = std::make_shared<Block2d<float>> (frames, columns);
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        auto* row = features->data.data() + (size_t) frame * (size_t) columns;
        for (int column = 0; column < columns; ++column)
            row[column] = compress (spectrogram.data[(size_t) (bands - 1 - column) * (size_t) frames + (size_t) frame]);
    }
    return features;
}

float BeatActivationFeatures::compress (float magnitude) noexcept
{
    const float scaled = magnitude * 100.0f;
    // A magnitude of 0 gives 0, and a magnitude of about 0.99 gives about 2.
    return (float) std::log10 ((double) scaled + 1.0);
}
