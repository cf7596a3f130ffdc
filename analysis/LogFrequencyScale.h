#pragma once

/**
    The centre frequencies of a constant-Q filter bank: a fixed number of bands per octave, from
    within one band below the Nyquist frequency down to a lowest frequency, placed so that one band
    falls exactly on a reference frequency. Band 0 is the highest; each further band is 1 / bandsPerOctave
    octave lower, and the last band is the first one at or below the lowest frequency.

    All frequencies are fractions of the sample rate (0.5 is the Nyquist frequency).
*/
class LogFrequencyScale
{
public:
    /** Throws std::invalid_argument unless bandsPerOctave > 0, 0 < minFrequency < 0.5 and
        0 < referenceFrequency. */
    LogFrequencyScale (double bandsPerOctave, double minFrequency, double referenceFrequency);

    double getBandsPerOctave() const noexcept        { return m_bandsPerOctave; }
    double getMinFrequency() const noexcept          { return m_minFrequency; }
    double getReferenceFrequency() const noexcept    { return m_referenceFrequency; }

    /** Number of band-pass bands. */
    int getBandCount() const noexcept                { return m_bandCount; }

    /** Centre of a band as a fraction of the sample rate; any band number is allowed. */
    double getBandFrequency (int band) const noexcept;

    /** The band whose centre is the reference frequency (it may lie outside 0 .. getBandCount() - 1). */
    int getReferenceBand() const noexcept            { return m_referenceBand; }

private:
    double m_bandsPerOctave, m_minFrequency, m_referenceFrequency;
    double m_offsetOctaves;  // of band 0 below the Nyquist frequency, in [0, 1 / bandsPerOctave)
    int m_bandCount, m_referenceBand;
};
