/*
 * Builds a log-frequency magnitude spectrogram with the Gabor analyzer and keeps its harmonic
 * part. Each band is median-filtered along time and each frame along frequency, and the original
 * is weighted by the harmonic soft mask. The result is then converted to decibels relative to its
 * loudest cell. Progress is checked after analysis, after rendering and after masking, and a stop
 * returns an empty pointer.
 */
#include "analysis/sections/HarmonicSpectrogram.h"

#include "analysis/GaborAnalyzer.h"
#include "analysis/sections/MedianFilter.h"
#include "analysis/sections/ProgressCheckpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int timeWindow = 9;        // harmonic: median along time
constexpr int frequencyWindow = 41;  // percussive: median along frequency
} // namespace

std::pair<float, float> HarmonicPercussiveMasks (float h, float p)
{
    // When both values are near zero both masks are 0, so silent cells stay 0 before the dB step.
    if ((double) std::max (h, p) < 1e-10)
        return { 0.0f, 0.0f };

    const float h2 = h * h;
    const float p2 = p * p;
    const auto margin = (double) 1e-9f;
    // Percussive power is weighted by 64, the square of margin 8, so a cell counts as harmonic
    // only when its time median clearly dominates; h = p gives about 1/65.
    const auto harmonic = (double) (h2 + 5e-10f) / ((double) h2 + margin + 64.0 * (double) p2);
    const auto percussive = (double) (p2 + 5e-10f) / ((double) p2 + margin + (double) h2);
    return { (float) harmonic, (float) percussive };
}

std::shared_ptr<Block2d<float>> ComputeHarmonicSpectrogram (const std::vector<float>& audio,
                                                            const std::function<bool (int)>& progress, int& percent)
{
    using namespace HarmonicSpectrogram;

    const LogFrequencyScale scale (bandsPerOctave, (double) lowestFrequency / sampleRate, 440.0 / sampleRate);
    const GaborAnalyzer analyzer (scale, 1.0e-5);
    const auto coefficients = analyzer.analyze (audio.data(), audio.size());
    if (progressCheckpoint (progress, percent, 10))
        return {};

    const auto bands = analyzer.getBandCount();
    // Only whole hops count: 1000 samples give 3 frames.
    const auto frames = (int) (audio.size() / (size_t) hop);
    const auto k = std::min (bands, columns);
    std::vector<float> rendered ((size_t) bands * (size_t) frames);
    if (frames > 0)
        analyzer.renderMagnitudes (coefficients, 8, frames, 0, bands, rendered.data(), (size_t) frames);

    auto s = std::make_shared<Block2d<float>> (frames, k);
    for (int t = 0; t < frames; ++t)
        for (int c = 0; c < k; ++c)
            s->data[(size_t) t * (size_t) k + (size_t) c] = rendered[(size_t) (bands - 1 - c) * (size_t) frames + (size_t) t];
    rendered = {};
    if (progressCheckpoint (progress, percent, 10))
        return {};

    auto harmonic = *s;
    std::vector<float> scratch ((size_t) frames);
    for (int c = 0; c < k; ++c)
    {
        for (int t = 0; t < frames; ++t)
            scratch[(size_t) t] = harmonic.data[(size_t) t * (size_t) k + (size_t) c];
        // Each column is copied, filtered in place and written back. Fewer than 4 frames leave it
        // unfiltered.
        MedianFilter (scratch.data(), frames, timeWindow, scratch.data());
        for (int t = 0; t < frames; ++t)
            harmonic.data[(size_t) t * (size_t) k + (size_t) c] = scratch[(size_t) t];
    }

    auto percussive = *s;
    for (int t = 0; t < frames; ++t)
    {
        auto* row = percussive.data.data() + (size_t) t * (size_t) k;
        // A row with fewer than 20 bands would be left as it is.
        MedianFilter (row, k, frequencyWindow, row);
    }

    for (size_t i = 0; i < harmonic.data.size(); ++i)
        harmonic.data[i] = HarmonicPercussiveMasks (harmonic.data[i], percussive.data[i]).first * s->data[i];
    percussive = {};
    if (progressCheckpoint (progress, percent, 20))
        return {};

    float loudest = -std::numeric_limits<float>::infinity();
    for (auto& x : harmonic.data)
    {
        // Power in dB with a 1e-10 floor, so a zero cell becomes -100 dB before the shift.
        x = (float) (10.0 * std::log10 ((double) (x * x) + 1e-10));
        loudest = std::max (loudest, x);
    }
    // After the shift the loudest cell is 0 dB and every other cell is below it.
    for (auto& x : harmonic.data)
        x -= loudest;

    *s = std::move (harmonic);
    return s;
}
