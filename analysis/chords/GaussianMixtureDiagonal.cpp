/*
 * Caches per-component inverse variances and normalisers so the density needs only multiply-adds
 * and one exponential per component. The density is then the sum over components of coefficient ×
 * exp (-0.5 × variance-weighted squared distance).
 */
#include "analysis/chords/GaussianMixtureDiagonal.h"

#include <algorithm>
#include <cmath>

void GaussianMixtureDiagonal::computeCoefficients()
{
    for (auto& c : components)
    {
        c.inverseVariance.resize (c.variance.size());
        double product = 1.0;

        for (size_t j = 0; j < c.variance.size(); ++j)
        {
            c.inverseVariance[j] = 1.0 / c.variance[j];
            product *= c.variance[j];
        }

        c.normaliser = 1.0 / std::sqrt (product);
    }

    // (2 pi)^(-D/2) written as a power of two: -log2 (2 pi) / 2 = -1.3257480647361595
    const auto dimension = components.empty() ? 0 : components.front().dimension;
    // Every coefficient uses this one scale, taken from the first component's dimension.
    const auto gaussianScale = std::exp2 (dimension * -1.3257480647361595);

    coefficients.resize (components.size());

    for (size_t k = 0; k < components.size(); ++k)
        coefficients[k] = (k < weights.size() ? weights[k] : 0.0) * gaussianScale * components[k].normaliser;
}

double GaussianMixtureDiagonal::Likelihood (const double* x) const noexcept
{
    double sum = 0.0;

    for (size_t k = 0; k < components.size(); ++k)
    {
        const auto& c = components[k];
        const auto* mean = c.mean.data();
        const auto* inverse = c.inverseVariance.data();
        double distance = 0.0;

        for (int32_t j = 0; j < c.dimension; ++j)
        {
            const auto d = x[j] - mean[j];
            distance += d * d * inverse[j];
        }

        // The sum is the plain density. A point far from every mean can underflow it to 0.
        sum += coefficients[k] * std::exp (-0.5 * distance);
    }

    return sum;
}

int32_t GaussianMixtureDiagonal::maxDimension() const noexcept
{
    int32_t largest = 0;

    for (const auto& c : components)
        largest = std::max (largest, c.dimension);

    return largest;
}
