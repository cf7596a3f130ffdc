/*
 * Computes one frame's instantaneous-frequency spectrum. The constructor builds a Hann window, a
 * second window scaled by the sample rate, per-bin angular frequencies and one FFT plan that
 * transforms two real signals. analyseFrame places both windowed copies of the frame side by side
 * in the plan's input, runs the plan once, and derives each bin's magnitude and frequency from the
 * pair of spectra. Plan creation and destruction take one process-wide lock; execution takes none.
 */
#include "analysis/chords/IfgramAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace
{
// FFTW's planner is not thread-safe (executing a plan is), and two analyses may start at once.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

/** Both frames (windowed, derivative-windowed) side by side, transformed by one two-fold plan. */
struct IfgramAnalyzer::Transform
{
    explicit Transform (int length)
        : input (2 * (size_t) length, 0.0),
          output (2 * ((size_t) length / 2 + 1))
    {
        int n[] = { length };
        const int spectrumLength = length / 2 + 1;

        const std::scoped_lock lock (plannerLock());
        // Two transforms of length N: input rows start N doubles apart and output rows N / 2 + 1
        // complex values apart, so the second spectrum directly follows the first in `output`.
        plan = fftw_plan_many_dft_r2c (1, n, 2,
                                       input.data(), nullptr, 1, length,
                                       reinterpret_cast<fftw_complex*> (output.data()), nullptr, 1, spectrumLength,
                                       FFTW_ESTIMATE);
        if (plan == nullptr)
            throw std::runtime_error ("IfgramAnalyzer: the FFT could not be set up");
    }

    ~Transform()
    {
        const std::scoped_lock lock (plannerLock());
        fftw_destroy_plan (plan);
    }

    std::vector<double> input;
    std::vector<std::complex<double>> output; // FFTW guarantees the layout of fftw_complex
    fftw_plan plan = nullptr;
};

IfgramAnalyzer::IfgramAnalyzer (int fftLength, int sampleRate, int binCount)
    : m_fftLength (fftLength),
      m_windowLength (windowLengthFor (fftLength)),
      m_binCount (std::clamp (binCount, 0, fftLength / 2 + 1))
{
    if (fftLength < 2 || sampleRate <= 0)
        throw std::runtime_error ("IfgramAnalyzer: the transform length or sample rate is not usable");

    constexpr auto twoPi = 2.0 * std::numbers::pi;
    const auto w = (double) m_windowLength;
    const auto rate = (double) sampleRate;

    m_window.resize ((size_t) m_windowLength);
    m_windowDerivative.resize ((size_t) m_windowLength);
    for (int i = 0; i < m_windowLength; ++i)
    {
        // Periodic Hann: the divisor is w, not w - 1.
        m_window[(size_t) i] = 0.5 - 0.5 * std::cos (twoPi * i / w);
        m_windowDerivative[(size_t) i] = std::sin (twoPi * i / w) * (-std::numbers::pi * rate) / w;
    }

    double windowSum = 0.0;
    for (auto x : m_window)
        windowSum += x;
    // A Hann window of w samples sums to about w / 2, so a sinusoid of amplitude A gives a peak
    // near A; for example w = 1024 gives a sum of 512 and a scale of 1/256.
    m_scale = 2.0 / windowSum;

    m_binRadiansPerSecond.resize ((size_t) m_binCount);
    // Bin centres in radians per second: with N = 4096 at 44100 Hz, bin 10 is 10 × 2π × 44100 /
    // 4096 ≈ 676.5 rad/s (about 107.7 Hz).
    for (int j = 0; j < m_binCount; ++j)
        m_binRadiansPerSecond[(size_t) j] = j * twoPi * rate / (double) fftLength;

    m_transform = std::make_unique<Transform> (fftLength);
}

IfgramAnalyzer::~IfgramAnalyzer() = default;

void IfgramAnalyzer::placeWindowed (const double* frame, const std::vector<double>& window, double* buffer) const noexcept
{
    // Centred in the transform, then rotated by half its length, so that phases refer to the
    // middle of the window.
    const auto n = m_fftLength;
    std::fill (buffer, buffer + n, 0.0);

    // With N = 8 and w = 4 the offset is 2 + 4 = 6, so samples 0 to 3 land at 6, 7, 0 and 1, and
    // the window's middle sample reaches index 0.
    const auto offset = (n - m_windowLength) / 2 + (n - n / 2);
    for (int i = 0; i < m_windowLength; ++i)
        buffer[(offset + i) % n] = window[(size_t) i] * frame[i];
}

void IfgramAnalyzer::analyseFrame (const double* frame, std::span<double> frequencyHz, std::span<double> magnitude)
{
    jassert (frequencyHz.size() >= (size_t) m_binCount && magnitude.size() >= (size_t) m_binCount);

    auto& t = *m_transform;
    placeWindowed (frame, m_window, t.input.data());
    // The second half of the input feeds the plan's second transform.
    placeWindowed (frame, m_windowDerivative, t.input.data() + m_fftLength);
    fftw_execute (t.plan);

    const auto* windowed = t.output.data();
    const auto* derivative = windowed + m_fftLength / 2 + 1;

    for (int j = 0; j < m_binCount; ++j)
    {
        const auto tw = windowed[j];
        // Adds i ω_j times the windowed spectrum to the derivative spectrum. The frequency below
        // is then Im(conj(tw) · td) / (2π |tw|²).
        const auto td = derivative[j] + std::complex<double> (0.0, m_binRadiansPerSecond[(size_t) j]) * tw;
        const auto power = std::norm (tw);
        const auto guard = power == 0.0 ? 1.0 : 0.0; // silence: frequency 0 rather than 0 / 0

        magnitude[(size_t) j] = std::abs (tw * m_scale);
        frequencyHz[(size_t) j] = (tw.real() * td.imag() - tw.imag() * td.real())
                                  / (2.0 * std::numbers::pi * (power + guard));
    }
}
