#include "analysis/GaborAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace
{
// The transform length is a multiple of 2^12, so that any time step up to 4096 samples is read
// with one inverse FFT of length / step; finer folds serve the rare coarser steps.
constexpr int maxFoldExponent = 12;
constexpr int64_t foldBlock = int64_t { 1 } << maxFoldExponent;

// Estimated plans with scalar code only: the algorithm FFTW picks then depends on the transform
// size alone, not on timing or the processor's vector units, so a feature dump made on one machine
// has the same bits as the features the program computes on another.
constexpr unsigned planFlags = FFTW_ESTIMATE | FFTW_NO_SIMD;

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

struct PlanDeleter
{
    void operator() (fftwf_plan_s* plan) const
    {
        const std::scoped_lock lock (plannerLock());
        fftwf_destroy_plan (plan);
    }
};

using Plan = std::unique_ptr<fftwf_plan_s, PlanDeleter>;

template <typename MakePlan>
Plan makePlan (MakePlan&& make)
{
    const std::scoped_lock lock (plannerLock());
    Plan plan (make());
    if (plan == nullptr)
        throw std::runtime_error ("GaborAnalyzer: the FFT could not be set up");
    return plan;
}

fftwf_complex* asFftw (std::complex<float>* data) noexcept
{
    return reinterpret_cast<fftwf_complex*> (data);  // FFTW guarantees the same layout
}

bool hasOnlyFactors2357 (int64_t n) noexcept
{
    for (const int64_t factor : { 2, 3, 5, 7 })
        while (n % factor == 0)
            n /= factor;
    return n == 1;
}
} // namespace

GaborAnalyzer::GaborAnalyzer (const LogFrequencyScale& scale, double maxError)
    : m_scale (scale)
{
    if (! (maxError > 0.0 && maxError < 1.0))
        throw std::invalid_argument ("GaborAnalyzer: the maximum error must lie between 0 and 1");

    m_cutoffInWidths = std::sqrt (2.0 * std::log (1.0 / maxError));

    const auto widthPerCentre = std::numbers::ln2 / m_scale.getBandsPerOctave();
    for (int band = 0; band < m_scale.getBandCount(); ++band)
    {
        const auto centre = m_scale.getBandFrequency (band);
        m_bands.push_back ({ centre, centre * widthPerCentre });
    }

    // The lowest band is the narrowest in frequency, so its filter lasts longest in time.
    m_padding = 0;
    if (! m_bands.empty())
    {
        const auto timeWidth = 1.0 / (2.0 * std::numbers::pi * m_bands.back().width);
        m_padding = (int64_t) std::ceil (timeWidth * m_cutoffInWidths) + 1;
    }
}

int64_t GaborAnalyzer::chooseTransformLength (size_t sampleCount) const
{
    const auto needed = (int64_t) sampleCount + m_padding;
    auto blocks = std::max<int64_t> (1, (needed + foldBlock - 1) / foldBlock);
    while (! hasOnlyFactors2357 (blocks))
        ++blocks;

    const auto length = blocks * foldBlock;
    if (sampleCount > (size_t) INT_MAX || length > INT_MAX)
        throw std::runtime_error ("GaborAnalyzer: the signal is too long to analyse");
    return length;
}

GaborAnalyzer::Coefficients GaborAnalyzer::analyze (const float* samples, size_t count) const
{
    Coefficients result;
    result.m_sampleCount = (int64_t) count;
    result.m_transformLength = chooseTransformLength (count);
    result.m_spectrum.resize ((size_t) result.m_transformLength / 2 + 1);

    std::vector<float> padded ((size_t) result.m_transformLength, 0.0f);
    const auto plan = makePlan ([&] {
        return fftwf_plan_dft_r2c_1d ((int) result.m_transformLength, padded.data(),
                                      asFftw (result.m_spectrum.data()), planFlags);
    });

    std::copy (samples, samples + count, padded.begin());
    fftwf_execute (plan.get());
    return result;
}

void GaborAnalyzer::foldBand (const Coefficients& coefficients, const Band& band,
                              std::complex<float>* folded, int64_t foldLength) const
{
    const auto length = (double) coefficients.m_transformLength;
    const auto centre = band.centre * length, width = band.width * length;  // in bins
    const auto reach = width * m_cutoffInWidths;
    const auto first = std::max<int64_t> (1, (int64_t) std::ceil (centre - reach));
    const auto last = std::min<int64_t> (coefficients.m_transformLength / 2, (int64_t) std::floor (centre + reach));
    if (first > last)
        return;

    // The Gaussian exp(-a d^2) is stepped bin by bin with two products instead of an exp() per bin.
    const auto a = 0.5 / (width * width);
    const auto d = (double) first - centre;
    auto weight = std::exp (-a * d * d);
    auto ratio = std::exp (-a * (2.0 * d + 1.0));
    const auto ratioStep = std::exp (-2.0 * a);

    // Summing bins that are congruent modulo the fold length samples the band's coefficients
    // exactly at every length / foldLength samples after the inverse FFT.
    const auto* spectrum = coefficients.m_spectrum.data();
    auto slot = first % foldLength;
    for (auto bin = first; bin <= last; ++bin)
    {
        folded[slot] += spectrum[bin] * (float) weight;
        weight *= ratio;
        ratio *= ratioStep;
        if (++slot == foldLength)
            slot = 0;
    }
}

void GaborAnalyzer::renderMagnitudes (const Coefficients& coefficients, int timeStepExponent, int frameCount,
                                      int firstBand, int rowCount, float* destination, size_t rowStride) const
{
    if (timeStepExponent < 0 || timeStepExponent > 30)
        throw std::invalid_argument ("GaborAnalyzer: the time step must be 2^0 to 2^30 samples");
    if (frameCount <= 0 || rowCount <= 0)
        return;

    const auto step = int64_t { 1 } << timeStepExponent;
    const auto framesInSignal = (int) std::min<int64_t> (frameCount, (coefficients.m_sampleCount + step - 1) / step);
    const auto clearRow = [&] (float* row) { std::fill (row, row + frameCount, 0.0f); };

    if (coefficients.m_transformLength == 0)
    {
        for (int row = 0; row < rowCount; ++row)
            clearRow (destination + (size_t) row * rowStride);
        return;
    }

    auto foldStep = step;
    while (coefficients.m_transformLength % foldStep != 0)
        foldStep >>= 1;
    const auto foldLength = coefficients.m_transformLength / foldStep;
    const auto decimation = step / foldStep;

    std::vector<std::complex<float>> folded ((size_t) foldLength);
    const auto plan = makePlan ([&] {
        return fftwf_plan_dft_1d ((int) foldLength, asFftw (folded.data()), asFftw (folded.data()),
                                  FFTW_BACKWARD, planFlags);
    });

    // 2 / length: the inverse FFT is unscaled, and the filters pass only the positive half of a
    // real signal's spectrum.
    const auto scale = 2.0 / (double) coefficients.m_transformLength;

    for (int row = 0; row < rowCount; ++row)
    {
        auto* out = destination + (size_t) row * rowStride;
        const auto band = (int64_t) firstBand + row;
        if (band < 0 || band >= (int64_t) m_bands.size())
        {
            clearRow (out);
            continue;
        }

        std::fill (folded.begin(), folded.end(), std::complex<float>());
        foldBand (coefficients, m_bands[(size_t) band], folded.data(), foldLength);
        fftwf_execute (plan.get());

        for (int frame = 0; frame < framesInSignal; ++frame)
        {
            const auto value = folded[(size_t) (frame * decimation)];
            const auto re = (double) value.real(), im = (double) value.imag();
            out[frame] = (float) (std::sqrt (re * re + im * im) * scale);
        }
        std::fill (out + framesInSignal, out + frameCount, 0.0f);
    }
}
