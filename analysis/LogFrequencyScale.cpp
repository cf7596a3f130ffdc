#include "analysis/LogFrequencyScale.h"

#include <cmath>
#include <stdexcept>

namespace
{
// A lowest frequency this close to a band centre (in bands) counts as lying on it, so that a
// note frequency given in single precision still ends the scale on that note's band.
constexpr double onBandTolerance = 1.0e-3;
} // namespace

LogFrequencyScale::LogFrequencyScale (double bandsPerOctave, double minFrequency, double referenceFrequency)
    : m_bandsPerOctave (bandsPerOctave), m_minFrequency (minFrequency), m_referenceFrequency (referenceFrequency)
{
    if (! (bandsPerOctave > 0.0 && std::isfinite (bandsPerOctave)))
        throw std::invalid_argument ("LogFrequencyScale: bands per octave must be positive");
    if (! (minFrequency > 0.0 && minFrequency < 0.5))
        throw std::invalid_argument ("LogFrequencyScale: lowest frequency must lie between 0 and Nyquist");
    if (! (referenceFrequency > 0.0 && std::isfinite (referenceFrequency)))
        throw std::invalid_argument ("LogFrequencyScale: reference frequency must be positive");

    // Octaves from the Nyquist frequency down to the reference, reduced to less than one band.
    const auto bandWidth = 1.0 / bandsPerOctave;
    const auto referenceOctaves = -1.0 - std::log2 (referenceFrequency);
    m_offsetOctaves = std::fmod (referenceOctaves, bandWidth);
    if (m_offsetOctaves < 0.0)
        m_offsetOctaves += bandWidth;

    const auto lowestBand = (-1.0 - m_offsetOctaves - std::log2 (minFrequency)) * bandsPerOctave;
    m_bandCount = (int) std::ceil (lowestBand - onBandTolerance) + 1;
    m_referenceBand = (int) std::round ((referenceOctaves - m_offsetOctaves) * bandsPerOctave);
}

double LogFrequencyScale::getBandFrequency (int band) const noexcept
{
    return std::exp2 (-1.0 - m_offsetOctaves - band / m_bandsPerOctave);
}
