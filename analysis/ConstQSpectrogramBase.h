#pragma once

#include <vector>

/**
    A magnitude spectrogram on a logarithmic frequency axis: a fixed number of bands per octave from a
    lowest frequency up to the Nyquist frequency of the 11,025 Hz analysis rate, tied to a tuning
    reference, one column every GetHop() samples.
*/
class ConstQSpectrogramBase
{
public:
    virtual ~ConstQSpectrogramBase() = default;

    /** Fills the magnitudes from the signal; a semitone shift moves the content up (positive) or
        down (negative) by whole bands. */
    virtual void Compute (const std::vector<double>& signal, float semitoneShift) = 0;

    virtual bool IsValid() const = 0;
    virtual double GetSampleRate() const = 0;
    virtual int GetBinsPerOctave() const = 0;
    virtual int GetOctaveCount() const = 0;
    virtual int GetBandCount() const = 0;
    virtual int GetHop() const = 0;
    virtual int GetOffset() const = 0;
    virtual double GetMaxFrequency() const = 0;
    virtual double GetMinFrequency() const = 0;
    virtual double GetFrequencyOffset() const = 0;
};
