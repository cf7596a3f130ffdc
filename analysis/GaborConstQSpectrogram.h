#pragma once

#include "analysis/Block2d.h"
#include "analysis/ConstQSpectrogramBase.h"
#include "analysis/GaborAnalyzer.h"

#include <cstddef>

/**
    The constant-Q spectrogram of the chroma front end, computed with our Gabor analysis at 11,025 Hz.

    Row r of the magnitudes is band r, highest band first; column t is the band's magnitude at sample
    t * GetHop(). Set up for one signal length, computed once on a worker thread, then read.
*/
class GaborConstQSpectrogram : public ConstQSpectrogramBase
{
public:
    /** Sets up the bands and the zero-filled matrix for a signal of sampleCount samples. The hop is
        rounded down to a power of two (1102 gives 1024). */
    GaborConstQSpectrogram (int binsPerOctave, float minFrequencyHz, double referenceHz, int requestedHop,
                            size_t sampleCount);

    //==============================================================================
    /** Analyses the signal named at set-up. With a shift, each row takes the band n rows away, where
        n = the shift in bands rounded half away from zero; rows left without a band are zero.
        Throws std::invalid_argument when the signal's length is not the one set up. */
    void Compute (const std::vector<double>& signal, float semitoneShift) override;

    /** Rows = bands (highest first), columns = frames. */
    const Block2d<float>& GetMagnitudes() const noexcept { return m_magnitudes; }
    int GetFrameCount() const noexcept                   { return m_magnitudes.cols; }

    //==============================================================================
    bool IsValid() const override                        { return true; }
    double GetSampleRate() const override                { return m_sampleRate; }
    int GetBinsPerOctave() const override;
    int GetOctaveCount() const override                  { return GetBandCount() / 12; }
    int GetBandCount() const override                    { return m_analyzer.getBandCount(); }
    int GetHop() const override                          { return m_hop; }
    int GetOffset() const override                       { return 0; }
    double GetMaxFrequency() const override              { return m_sampleRate * 0.5; }
    double GetMinFrequency() const override;
    double GetFrequencyOffset() const override           { return 0.0; }

private:
    Block2d<float> m_magnitudes;
    GaborAnalyzer m_analyzer;
    size_t m_sampleCount;
    double m_sampleRate = 11025.0;
    int m_hopExponent;
    int m_hop;
};
