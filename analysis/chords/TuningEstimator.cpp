#include "analysis/chords/TuningEstimator.h"

#include "analysis/chords/IfgramAnalyzer.h"
#include "models/ChordNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iostream>
#include <string>

namespace
{
/** One write per message, so that lines of analyses on other threads do not cut into it. */
void writeError (const std::string& text)
{
    std::cerr << text;
}

/** The fractional semitone of a frequency on the equal-tempered scale of A = 440 Hz, in [-0.5, 0.5). */
double semitoneDeviation (double frequencyHz)
{
    const auto semitonesAboveA0 = std::log (frequencyHz * (1.0 / 27.5)) * 17.31234049066756; // 12 / ln 2
    return semitonesAboveA0 - std::floor (semitonesAboveA0 + 0.5);
}

constexpr int numIntervalCounters = 100;
constexpr int upperEdgeCounter = numIntervalCounters + 1;
} // namespace

std::optional<std::vector<TuningEstimator::PitchCandidate>> TuningEstimator::ifptrack (const double* samples, int32_t sampleCount,
                                                                                       int32_t sampleRate,
                                                                                       const TuningParameters& parameters)
{
    if (samples == nullptr || sampleCount <= 0)
    {
        writeError ("Error in ifptrack: the signal size is 0.\n");
        return std::nullopt;
    }

    if (parameters.fftLength <= 0 || sampleRate <= 0)
    {
        writeError ("Error in ifptrack: the parameters are not correct.\n");
        return std::nullopt;
    }

    const auto fftLength = parameters.fftLength;
    const auto windowLength = IfgramAnalyzer::windowLengthFor (fftLength);
    const auto hop = fftLength / 4;
    const auto bins = std::floor (parameters.highRampEndHz * fftLength / sampleRate + 0.5);

    if (hop < 1 || ! (bins >= 1.0))
    {
        writeError ("Error in ifgram: the parameters are not correct.\nError in function ifptrack.");
        return std::nullopt;
    }

    std::vector<PitchCandidate> candidates;
    if (sampleCount < windowLength)
        return candidates;

    try
    {
        // Bins above the transform's own never exist; a band reaching past Nyquist stops there.
        IfgramAnalyzer analyzer (fftLength, sampleRate, (int) std::min (bins, (double) (fftLength / 2 + 1)));
        std::vector<double> frequencyHz ((size_t) analyzer.getBinCount()), magnitude ((size_t) analyzer.getBinCount());
        const auto agreementHz = 0.75 * sampleRate / fftLength;
        const auto frames = (sampleCount - windowLength) / hop + 1;

        // Frame by frame: only the candidates of the whole signal are kept, never its spectrogram.
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            analyzer.analyseFrame (samples + (size_t) frame * (size_t) hop, frequencyHz, magnitude);
            findFrameCandidates (frequencyHz, magnitude, agreementHz, parameters, candidates);
        }
    }
    catch (const std::exception& e)
    {
        writeError (std::string ("Error in ifptrack: ") + e.what() + "\n");
        return std::nullopt;
    }

    return candidates;
}

void TuningEstimator::findFrameCandidates (std::span<const double> frequencyHz, std::span<const double> magnitude,
                                           double agreementHz, const TuningParameters& parameters,
                                           std::vector<PitchCandidate>& candidates)
{
    const auto bins = std::min (frequencyHz.size(), magnitude.size());
    if (bins < 2)
        return; // a lone bin has no neighbour to agree with

    // A bin is steady when its neighbours report nearly the same frequency.
    std::vector<char> good (bins);
    for (size_t j = 0; j < bins; ++j)
    {
        const auto below = frequencyHz[j == 0 ? 0 : j - 1];
        const auto above = frequencyHz[j == bins - 1 ? j : j + 1];
        good[j] = std::abs (above - below) < agreementHz;
    }

    // Lone steady bins are noise; ascending and in place, as a cleared bin no longer supports the next.
    for (size_t j = 1; j + 1 < bins; ++j)
        good[j] = good[j] && (good[j + 1] || good[j - 1]);

    for (size_t start = 0; start < bins; ++start)
    {
        if (! good[start])
            continue;

        auto end = start;
        while (end + 1 < bins && good[end + 1])
            ++end;

        double weight = 0.0, weightedFrequency = 0.0;
        for (auto j = start; j <= end; ++j)
        {
            weight += magnitude[j];
            weightedFrequency += magnitude[j] * frequencyHz[j];
        }
        start = end;

        const auto pitch = weightedFrequency / (weight == 0.0 ? 1.0 : weight);

        if (! std::isfinite (pitch) || ! std::isfinite (weight) || pitch > parameters.highRampEndHz)
            continue;
        if (pitch > parameters.highRampStartHz)
            weight *= std::max (0.0, (parameters.highRampEndHz - pitch) / (parameters.highRampEndHz - parameters.highRampStartHz));
        if (pitch < parameters.lowRampStartHz || pitch == 0.0)
            continue;
        if (pitch < parameters.lowRampEndHz)
            weight *= (pitch - parameters.lowRampStartHz) / (parameters.lowRampEndHz - parameters.lowRampStartHz);

        candidates.push_back ({ pitch, weight });
    }
}

double TuningEstimator::deviationFromCandidates (const std::vector<PitchCandidate>& candidates)
{
    if (candidates.empty())
    {
        writeError ("Estimate tuning didn't find any pitches!\n");
        return 0.0;
    }

    std::vector<double> weights;
    weights.reserve (candidates.size());
    for (const auto& c : candidates)
        weights.push_back (c.weight);
    const auto count = static_cast<int> (weights.size());
    const auto threshold = median (weights.data(), count - 1, count);

    // Counter 0 never counts: it wins only when nothing was counted at all.
    std::array<int, upperEdgeCounter + 1> counts {};
    for (const auto& c : candidates)
        if (c.weight > threshold)
            if (const auto counter = histogramCounter (semitoneDeviation (c.frequencyHz)); counter > 0)
                ++counts[(size_t) counter];

    const auto best = (int) std::distance (counts.begin(), std::max_element (counts.begin(), counts.end()));

    if (best == 0)
        return noStrongCandidate;
    if (best == upperEdgeCounter)
        return 0.501;
    return -0.5 + 0.01 * (best - 1);
}

int TuningEstimator::histogramCounter (double deviation) noexcept
{
    // Scanned upwards with the edges as written, so that a value on a shared edge lands in the
    // lower counter however the edges round.
    for (int v = 1; v <= numIntervalCounters; ++v)
        if (deviation >= -0.505 + 0.01 * (v - 1) && deviation <= -0.495 + 0.01 * (v - 1))
            return v;

    return deviation >= 0.495 ? upperEdgeCounter : 0;
}

TuningEstimator::Reference TuningEstimator::referenceFor (double deviation)
{
    // Anything the estimator cannot return (its failure value above all) means "no estimate".
    if (! (std::abs (deviation) <= 0.501))
    {
        writeError ("ERROR: Estimate tuning failed; tuning to 440 Hz.\n");
        return {};
    }

    if (deviation == noStrongCandidate)
        return {};

    return { 440.0 * std::exp2 (deviation * 0.08333333333333333), deviation };
}

double estimate_tuning (const double* samples, int32_t sampleCount, int32_t sampleRate, const TuningParameters& parameters)
{
    const auto candidates = TuningEstimator::ifptrack (samples, sampleCount, sampleRate, parameters);
    if (! candidates)
    {
        writeError ("Error in estimate_tuning finding pitches.\n");
        return TuningEstimator::failedEstimate;
    }

    return TuningEstimator::deviationFromCandidates (*candidates);
}
