/*
 * Wraps GaborAnalyzer as a ConstQSpectrogramBase at 11,025 Hz. The constructor turns the Hz
 * settings into a LogFrequencyScale and sizes a band-by-frame matrix for one fixed signal length.
 * Compute analyses the signal once and renders every band at the power-of-two hop into that
 * matrix, offset by whole bands for a semitone shift.
 */
#include "analysis/GaborConstQSpectrogram.h"

#include <cmath>
#include <stdexcept>

namespace
{
LogFrequencyScale makeScale (int binsPerOctave, float minFrequencyHz, double referenceHz)
{
    // Fractions of 11,025 Hz; the lowest frequency in single precision, as the chord models expect.
    const float minFraction = minFrequencyHz * 9.0702946e-5f;
    const double referenceFraction = referenceHz * 9.070294784580499e-5;
    return { (double) binsPerOctave, (double) minFraction, referenceFraction };
}

int wholeExponentOf (int requestedHop)
{
    if (requestedHop < 1)
        throw std::invalid_argument ("GaborConstQSpectrogram: the hop must be positive");
    // Truncation rounds down: a hop of 1102 has a log2 of about 10.1, giving exponent 10; a hop of
    // 1 gives 0.
    return (int) std::log2 ((double) requestedHop);
}
} // namespace

GaborConstQSpectrogram::GaborConstQSpectrogram (int binsPerOctave, float minFrequencyHz, double referenceHz,
                                                int requestedHop, size_t sampleCount)
    : m_analyzer (makeScale (binsPerOctave, minFrequencyHz, referenceHz)),
      m_sampleCount (sampleCount),
      m_hopExponent (wholeExponentOf (requestedHop)),
      m_hop (1 << m_hopExponent)
{
    // Frames are the whole hops in the signal, rounded down: 100,000 samples at hop 1024 give 97
    // columns, so every column starts inside the signal.
    m_magnitudes = Block2d<float> (m_analyzer.getBandCount(), (int32_t) (sampleCount >> m_hopExponent));
}

int GaborConstQSpectrogram::GetBinsPerOctave() const
{
    return (int) m_analyzer.getScale().getBandsPerOctave();
}

double GaborConstQSpectrogram::GetMinFrequency() const
{
    return m_analyzer.getScale().getMinFrequency();
}

void GaborConstQSpectrogram::Compute (const std::vector<double>& signal, float semitoneShift)
{
    if (signal.size() != m_sampleCount)
        throw std::invalid_argument ("GaborConstQSpectrogram: the signal is not the one set up");

    // Zeroing first matters: an early return leaves an all-zero matrix, and a negative shift never
    // writes its first shift rows.
    std::fill (m_magnitudes.data.begin(), m_magnitudes.data.end(), 0.0f);
    const auto bands = GetBandCount();
    const auto frames = GetFrameCount();
    // Example: 36 bands per octave and a shift of 1.5 semitones give 4.5, rounded to 5 bands; the
    // sign picks the branch below.
    const auto shiftInBands = std::round (GetBinsPerOctave() / 12.0 * std::abs ((double) semitoneShift));
    if (frames == 0 || ! (shiftInBands < bands))
        return;  // no columns, or every band shifted out

    const auto shift = (int) shiftInBands;

    // The analyser takes single precision, so each sample is rounded to float here.
    const std::vector<float> samples (signal.begin(), signal.end());
    const auto coefficients = m_analyzer.analyze (samples.data(), samples.size());
    auto* out = m_magnitudes.data.data();

    if (semitoneShift > 0.0f)
        m_analyzer.renderMagnitudes (coefficients, m_hopExponent, frames, shift, bands, out, (size_t) frames);
    else if (semitoneShift < 0.0f)
        m_analyzer.renderMagnitudes (coefficients, m_hopExponent, frames, 0, bands - shift,
                                     out + (size_t) shift * (size_t) frames, (size_t) frames);
    else
        m_analyzer.renderMagnitudes (coefficients, m_hopExponent, frames, 0, bands, out, (size_t) frames);
}
