#pragma once

#include "analysis/LogFrequencyScale.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

/**
    A Gabor constant-Q analysis: one Gaussian band-pass filter per band of a LogFrequencyScale.

    Each filter is a Gaussian in frequency, centred on its band with a standard deviation of one band
    spacing at that frequency, and passes positive frequencies only, so a band's coefficients are
    complex and their magnitude is the band's envelope. Filters are zero-phase: the coefficient at a
    sample describes the signal around that sample. A sine of amplitude A at a band's centre gives
    that band a magnitude of A. Filters are cut where they fall below the maximum error, relative to
    their peak.

    analyze() transforms a whole signal once; renderMagnitudes() then reads any rectangle of bands
    and power-of-two time steps from it, exactly (the coefficients are sampled, not interpolated).
    Both are const and may run on several threads at once; neither is for the audio thread. The
    results are deterministic: the same signal gives the same bits on every run and thread.
*/
class GaborAnalyzer
{
public:
    /** What analyze() keeps of one signal: its spectrum, enough to render any band at any step. */
    class Coefficients
    {
    public:
        Coefficients() = default;

        /** Number of samples that were analysed. */
        int64_t getSampleCount() const noexcept { return m_sampleCount; }

    private:
        friend class GaborAnalyzer;

        int64_t m_sampleCount = 0;
        int64_t m_transformLength = 0;                // a multiple of 2^maxFoldExponent
        std::vector<std::complex<float>> m_spectrum;  // bins 0 .. m_transformLength / 2
    };

    explicit GaborAnalyzer (const LogFrequencyScale& scale, double maxError = 1.0e-5);

    const LogFrequencyScale& getScale() const noexcept  { return m_scale; }

    /** Number of band-pass bands; band 0 is the highest. */
    int getBandCount() const noexcept                   { return m_scale.getBandCount(); }

    /** Analyses samples 0 .. count - 1. Throws std::runtime_error when the signal is too long for
        the FFT library or a transform cannot be set up. */
    Coefficients analyze (const float* samples, size_t count) const;

    /** Writes the magnitudes of rowCount bands, starting at firstBand, at the times
        t = j * 2^timeStepExponent samples for j = 0 .. frameCount - 1: destination[row * rowStride + j].
        Rows of bands that do not exist and times at or past the end of the signal are written as zero. */
    void renderMagnitudes (const Coefficients& coefficients, int timeStepExponent, int frameCount,
                           int firstBand, int rowCount, float* destination, size_t rowStride) const;

private:
    struct Band
    {
        double centre;  // fraction of the sample rate
        double width;   // standard deviation, fraction of the sample rate
    };

    int64_t chooseTransformLength (size_t sampleCount) const;
    void foldBand (const Coefficients&, const Band&, std::complex<float>* folded, int64_t foldLength) const;

    LogFrequencyScale m_scale;
    double m_cutoffInWidths;  // a filter is cut this many standard deviations from its centre
    std::vector<Band> m_bands;
    int64_t m_padding;        // zeros after the signal, so that no filter wraps around it
};
