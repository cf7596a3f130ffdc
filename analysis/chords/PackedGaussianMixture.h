#pragma once

#include "analysis/chords/GaussianMixtureDiagonal.h"

#include <cstdint>
#include <vector>

/**
    A chord-quality model laid out for scoring many chroma vectors fast: per component the log of
    its coefficient and, per dimension, -1/(2 variance) and mean/variance, stored dimension by
    dimension so that one pass over the components is a run of vectorisable multiply-adds.

    The density is summed in the log domain around its largest term, with a branch-free exponential
    that vectorises; blocks of eight components that all lie more than 40 nats below the largest term
    (under 1e-15 of the sum together) are skipped. The result is the
    density of `GaussianMixtureDiagonal::Likelihood` to about 1e-10 relative, also where that one
    underflows term by term.
*/
class PackedGaussianMixture
{
public:
    /** Packs the model; `usable` is false (score with the model itself) when its components differ
        in dimension, have none, or a coefficient is negative or not finite. */
    explicit PackedGaussianMixture (const GaussianMixtureDiagonal& model);

    bool usable() const noexcept { return m_usable; }
    int32_t dimension() const noexcept { return m_dimension; }

    /** The mixture density at each of `count` points (rows of `dimension()` values, `stride`
        apart) into `out`. */
    void Likelihoods (const double* points, int count, int stride, double* out) const noexcept;

private:
    bool m_usable = false;
    int32_t m_dimension = 0;
    int32_t m_components = 0;
    int32_t m_stride = 0;                 // components rounded up to a multiple of 8
    std::vector<double> m_constant;       // log coefficient - sum of mean^2 / (2 variance)
    std::vector<double> m_squareWeight;   // [dimension][stride]: -1 / (2 variance)
    std::vector<double> m_linearWeight;   // [dimension][stride]: mean / variance
};
