#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <span>
#include <vector>

/** The instantaneous-frequency spectrum (ifgram) of one frame at a time.

    A frame of N / 2 samples is Hann-windowed, centred in an N-point transform and analysed twice: with
    the window, for the bin magnitudes, and with the window's time derivative, which gives each bin's
    instantaneous frequency from the phase change it implies. Bins near a steady partial all report the
    partial's frequency, far more precisely than the bin spacing.

    One object serves one thread at a time; `analyseFrame` allocates nothing.
*/
class IfgramAnalyzer
{
public:
    /** Sets up the tables and the transform. `binCount` is clamped to the N / 2 + 1 bins a real
        transform has. Throws std::runtime_error when the transform cannot be set up. */
    IfgramAnalyzer (int fftLength, int sampleRate, int binCount);
    ~IfgramAnalyzer();

    int getFftLength() const noexcept       { return m_fftLength; }
    int getWindowLength() const noexcept    { return m_windowLength; }
    int getBinCount() const noexcept        { return m_binCount; }

    /** Analyses `getWindowLength()` samples from `frame`. Writes, for the first `getBinCount()` bins,
        the instantaneous frequency in Hz and the magnitude of the spectrum scaled so that a sinusoid
        of amplitude A peaks near A. */
    void analyseFrame (const double* frame, std::span<double> frequencyHz, std::span<double> magnitude);

    /** The window length the analyser uses for a transform length: half of it, rounded down. */
    static int windowLengthFor (int fftLength) noexcept { return fftLength / 2; }

private:
    struct Transform;

    void placeWindowed (const double* frame, const std::vector<double>& window, double* buffer) const noexcept;

    int m_fftLength, m_windowLength, m_binCount;
    std::vector<double> m_window, m_windowDerivative, m_binRadiansPerSecond;
    double m_scale = 0.0;
    std::unique_ptr<Transform> m_transform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IfgramAnalyzer)
};
