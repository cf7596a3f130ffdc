/*
 * Computes MFCCs frame by frame. The signal is reflect-padded by nfft / 2 at each end, framed
 * every hop samples under a periodic Hann window and turned into a power spectrum. That spectrum
 * is projected onto an area-normalised mel filter bank, converted to dB with a floor 80 dB below
 * the peak, and passed through an orthonormal DCT. out gets one vector of nMfcc coefficients per
 * frame.
 */
#include "analysis/sections/Mfcc.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace
{
float hzToMel (float hz)
{
    // Linear below 1 kHz, reaching 15 mel there, and logarithmic above. melToHz inverts it,
    // switching at the same 15 mel.
    return hz < 1000.0f ? hz * 0.015000001f : 15.000001f + std::log (hz * 0.001f) * 14.545079f;
}

float melToHz (float mel)
{
    return mel <= 15.000001f ? mel * 66.666664f : 1000.0f * std::exp (mel * 0.068751775f - 1.0312767f);
}

/** Row i: the triangle of mel band i over the bins 0 .. nfft / 2, scaled to unit area. */
Eigen::MatrixXf melFilterBank (int sampleRate, int nfft, int nMels, int fmax)
{
    const auto bins = nfft / 2 + 1;
    std::vector<float> hz ((size_t) nMels + 2);
    const auto top = hzToMel ((float) fmax);
    for (int i = 0; i < nMels + 2; ++i)
    {
        // nMels + 2 edges lie equally spaced in mel from 0 to fmax; the last edge is top itself.
        const auto mel = i == nMels + 1 ? top : top * (float) i / (float) (nMels + 1);
        hz[(size_t) i] = melToHz (mel);
    }

    Eigen::MatrixXf bank (nMels, bins);
    for (int i = 0; i < nMels; ++i)
    {
        const auto lowerWidth = hz[(size_t) i + 1] - hz[(size_t) i];
        const auto upperWidth = hz[(size_t) i + 2] - hz[(size_t) i + 1];
        // A triangle of height 1 over base W has area W / 2, so scaling by 2 / W gives unit area
        // in Hz.
        const auto area = 2.0f / (hz[(size_t) i + 2] - hz[(size_t) i]);
        for (int k = 0; k < bins; ++k)
        {
            const auto f = (float) k * (float) sampleRate / (float) nfft;
            const auto rising = -(hz[(size_t) i] - f) / lowerWidth;
            const auto falling = (hz[(size_t) i + 2] - f) / upperWidth;
            // The smaller of the rising and falling slopes, clipped at 0, forms the triangle,
            // which peaks at 1 on the middle edge.
            bank (i, k) = std::max (0.0f, std::min (rising, falling)) * area;
        }
    }
    return bank;
}

/** Rows 0 .. nMfcc - 1 of the orthonormal type-II DCT of length nMels. */
Eigen::MatrixXf dctMatrix (int nMfcc, int nMels)
{
    Eigen::MatrixXf dct (nMfcc, nMels);
    for (int k = 0; k < nMfcc; ++k)
    {
        // Scales of sqrt(1 / (4N)) for k = 0 and sqrt(1 / (2N)) otherwise, doubled, make the rows
        // orthonormal.
        const auto scale = (float) std::sqrt ((k == 0 ? 0.25 : 0.5) / nMels);
        for (int m = 0; m < nMels; ++m)
            dct (k, m) = scale * 2.0f * (float) std::cos (std::numbers::pi * k * (m + 0.5) / nMels);
    }
    return dct;
}

} // namespace

std::vector<float> ReflectPadded (const float* x, int64_t n, int p)
{
    std::vector<float> padded ((size_t) (n + 2 * p));
    // Reflection without repeating the edge has period 2(n - 1): with n = 4 and p = 2 the indices
    // are 2,1,0,1,2,3,2,1. A single sample gets period 1 and is simply repeated.
    const auto period = std::max<int64_t> (1, 2 * (n - 1));
    for (int64_t i = 0; i < (int64_t) padded.size(); ++i)
    {
        auto j = std::abs (i - p) % period;
        if (j >= n)
            j = period - j;
        padded[(size_t) i] = x[j];
    }
    return padded;
}

void ComputeMfcc (std::vector<std::vector<float>>& out, const float* begin, const float* end, int sampleRate, int nfft,
                  int hop, const std::string& padMode, int nMels, int fmax, int nMfcc)
{
    if (padMode != "reflect")
        throw std::invalid_argument ("ComputeMfcc: the only padding mode is \"reflect\"");
    // nMfcc above nMels is rejected because the DCT keeps only its first nMfcc rows.
    if (sampleRate <= 0 || nfft <= 0 || hop <= 0 || nMels <= 0 || fmax <= 0 || nMfcc <= 0 || nMfcc > nMels)
        throw std::invalid_argument ("ComputeMfcc: sizes must be positive and nMfcc at most nMels");

    out.clear();
    const auto n = (int64_t) (end - begin);
    if (n <= 0)
        return;

    const auto p = nfft / 2;
    const auto padded = ReflectPadded (begin, n, p);
    // The padded length is n + 2p; n = 1000, nfft = 512 and hop = 256 give 1 + (1512 - 512) / 256
    // = 4 frames.
    const auto frames = (int64_t) (1 + ((int64_t) padded.size() - nfft) / hop);
    const auto bins = p + 1;

    std::vector<float> window ((size_t) nfft);
    for (int i = 0; i < nfft; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f * (1.0f / (float) nfft));

    Eigen::FFT<float> fft;
    std::vector<float> frame ((size_t) nfft);
    std::vector<std::complex<float>> spectrum;
    Eigen::MatrixXf power (bins, frames);
    for (int64_t t = 0; t < frames; ++t)
    {
        for (int i = 0; i < nfft; ++i)
            frame[(size_t) i] = padded[(size_t) (t * hop + i)] * window[(size_t) i];
        fft.fwd (spectrum, frame);
        for (int k = 0; k < bins; ++k)
        {
            const auto magnitude = std::hypot (spectrum[(size_t) k].real(), spectrum[(size_t) k].imag());
            power (k, t) = magnitude * magnitude;
        }
    }

    Eigen::MatrixXf decibels = melFilterBank (sampleRate, nfft, nMels, fmax) * power; // nMels x frames
    decibels = decibels.unaryExpr ([] (float s) { return 10.0f * std::log10 (std::max (s, 1e-10f)); });
    // Values more than 80 dB below the loudest mel cell of the whole signal are raised to that
    // floor.
    const auto floor = decibels.maxCoeff() - 80.0f;
    decibels = decibels.cwiseMax (floor);

    const Eigen::MatrixXf cepstrum = dctMatrix (nMfcc, nMels) * decibels; // nMfcc x frames
    out.resize ((size_t) frames);
    for (int64_t t = 0; t < frames; ++t)
        out[(size_t) t].assign (cepstrum.col (t).data(), cepstrum.col (t).data() + nMfcc);
}
