#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
    One chord quality's model: a mixture of Gaussians with diagonal covariances over a chroma vector
    (pitch class C first), trained for the chord on root C.

    Filled once by a loader, then `computeCoefficients` caches everything the density needs, so that
    `Likelihood` costs only multiply-adds and one exponential per component. Read-only afterwards and
    safe to share between threads.
*/
struct GaussianMixtureDiagonal
{
    /** The likelihood keeps one value per component on a fixed scratch, so loaders reject more. */
    static constexpr int maxComponents = 200;

    struct Component
    {
        int32_t dimension = 0;
        std::vector<double> mean;
        std::vector<double> variance;
        std::vector<double> inverseVariance;   // 1 / variance
        double normaliser = 0.0;               // 1 / sqrt (product of the variances)
    };

    /** Fills the inverse variances and normalisers of every component, then the coefficients
        weight x (2 pi)^(-D/2) x normaliser, D being the first component's dimension. */
    void computeCoefficients();

    /** The mixture density (not its logarithm) at x, which holds at least as many values as the
        largest component dimension. */
    double Likelihood (const double* x) const noexcept;

    /** The largest component dimension; 0 without components. */
    int32_t maxDimension() const noexcept;

    std::string label;                 // chord quality such as "maj/3"; "N" is no chord
    int32_t componentCount = 0;
    std::vector<double> weights;
    std::vector<Component> components;
    std::vector<double> coefficients;
};
