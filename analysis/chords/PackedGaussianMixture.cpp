#include "analysis/chords/PackedGaussianMixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The clamp keeps 2^n a normal number; such terms add under 1e-300 of the sum.
constexpr double lowestExponent = -700.0;

// Sanitizer builds keep one version: a clone's resolver runs before the sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__) \
    && ! defined(__SANITIZE_ADDRESS__)
#define QUAVERO_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define QUAVERO_CLONES
#endif

/** e^t for t in [-700, 0], to about 2 ulp: t = n ln 2 + r with |r| <= ln 2 / 2, e^r by its
    Taylor series to r^13, 2^n put straight into the exponent bits. Branch-free, so the loops
    that call it vectorise. */
inline double exponential (double t) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
    const auto shifted = t * 1.4426950408889634 + shifter;
    const auto n = shifted - shifter;
    const auto r = (t - n * ln2High) - n * ln2Low;

    auto p = 1.0 / 6227020800.0;
    for (const auto c : { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0,
                          1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 })
        p = p * r + c;

    const auto exponent = std::bit_cast<int64_t> (shifted) - std::bit_cast<int64_t> (shifter);
    return p * std::bit_cast<double> ((exponent + 1023) << 52);
}

// Reductions run in eight lanes, so that they vectorise without reordering being allowed globally;
// component counts are padded to a multiple of the lane count.
constexpr int lanes = 8;
constexpr int maxPoints = 12;

/** The sum over k of e^(a[k] - largest), every a[k] at most largest. */
QUAVERO_CLONES
double sumOfExponentials (const double* a, int count, double largest) noexcept
{
    // a block whose terms all lie 40 nats below the largest adds under 1e-15 of the sum: skipped
    const auto negligible = largest - 40.0;
    double sums[lanes] {};
    for (int k = 0; k < count; k += lanes)
    {
        bool any = false;
        for (int i = 0; i < lanes; ++i)
            any |= a[k + i] > negligible;
        if (! any)
            continue;
        for (int i = 0; i < lanes; ++i)
            sums[i] += exponential (std::max (a[k + i] - largest, lowestExponent));
    }

    double sum = 0.0;
    for (auto s : sums)
        sum += s;
    return sum;
}

/** For each of `count` points (at most maxPoints) and component k: out[p][k] = constant[k] + sum over
    j of y_j^2 square[j][k] + y_j linear[j][k], and largest[p] = the largest of them. Eight components
    at a time stay in registers while every point passes, so each weight is loaded once per block. */
QUAVERO_CLONES
void exponents (const double* points, int count, int pointStride, int dimension, int stride, const double* constant,
                const double* square, const double* linear, double* out, double* largest) noexcept
{
    // eight doubles as one value: one register with AVX-512, two or four on smaller units
    using Lanes = double __attribute__ ((vector_size (lanes * sizeof (double))));
    Lanes squares, linears;

    Lanes lanesLargest[maxPoints];
    for (int p = 0; p < count; ++p)
        lanesLargest[p] = Lanes {} - std::numeric_limits<double>::infinity();

    const auto pass = [&] <int Points> (int block, int first) noexcept
    {
        Lanes sums[Points];
        for (auto& sum : sums)
            std::memcpy (&sum, constant + block, sizeof (sum));
        const auto* y = points + (size_t) first * (size_t) pointStride;

        for (int j = 0; j < dimension; ++j)
        {
            const auto offset = (size_t) j * (size_t) stride + (size_t) block;
            std::memcpy (&squares, square + offset, sizeof (squares));
            std::memcpy (&linears, linear + offset, sizeof (linears));
            for (int q = 0; q < Points; ++q)
            {
                const auto v = y[(size_t) q * (size_t) pointStride + (size_t) j];
                sums[q] += (v * v) * squares + v * linears;
            }
        }

        for (int q = 0; q < Points; ++q)
        {
            const auto p = first + q;
            std::memcpy (out + (size_t) p * (size_t) stride + (size_t) block, &sums[q], sizeof (sums[q]));
            lanesLargest[p] = sums[q] > lanesLargest[p] ? sums[q] : lanesLargest[p];
        }
    };

    // four points at a time: four independent chains of multiply-adds share each weight load
    for (int block = 0; block < stride; block += lanes)
    {
        int first = 0;
        for (; first + 4 <= count; first += 4)
            pass.template operator()<4> (block, first);
        for (; first < count; ++first)
            pass.template operator()<1> (block, first);
    }

    for (int p = 0; p < count; ++p)
    {
        double values[lanes];
        std::memcpy (values, &lanesLargest[p], sizeof (values));
        largest[p] = *std::max_element (values, values + lanes);
    }
}
} // namespace

PackedGaussianMixture::PackedGaussianMixture (const GaussianMixtureDiagonal& model)
{
    const auto count = (int32_t) std::min (model.components.size(), model.coefficients.size());
    if (count == 0 || count > GaussianMixtureDiagonal::maxComponents)
        return;

    m_dimension = model.components.front().dimension;
    for (int32_t k = 0; k < count; ++k)
    {
        const auto& c = model.components[(size_t) k];
        const auto coefficient = model.coefficients[(size_t) k];
        if (c.dimension != m_dimension || c.dimension < 1 || (int32_t) c.mean.size() < c.dimension
            || (int32_t) c.inverseVariance.size() < c.dimension || ! (coefficient >= 0.0) || ! std::isfinite (coefficient))
            return;
    }

    m_components = count;
    m_stride = (count + 7) / 8 * 8;
    // padding components never count: their constant is -infinity
    m_constant.assign ((size_t) m_stride, -std::numeric_limits<double>::infinity());
    m_squareWeight.assign ((size_t) m_stride * (size_t) m_dimension, 0.0);
    m_linearWeight.assign ((size_t) m_stride * (size_t) m_dimension, 0.0);

    for (int32_t k = 0; k < count; ++k)
    {
        const auto& c = model.components[(size_t) k];
        double constant = std::log (model.coefficients[(size_t) k]);

        for (int32_t j = 0; j < m_dimension; ++j)
        {
            const auto index = (size_t) j * (size_t) m_stride + (size_t) k;
            m_squareWeight[index] = -0.5 * c.inverseVariance[(size_t) j];
            m_linearWeight[index] = c.mean[(size_t) j] * c.inverseVariance[(size_t) j];
            constant -= 0.5 * c.mean[(size_t) j] * c.mean[(size_t) j] * c.inverseVariance[(size_t) j];
        }

        m_constant[(size_t) k] = constant;
    }

    m_usable = true;
}

void PackedGaussianMixture::Likelihoods (const double* points, int count, int stride, double* out) const noexcept
{
    alignas (64) double a[maxPoints * (GaussianMixtureDiagonal::maxComponents + lanes)];
    double largest[maxPoints];

    for (int first = 0; first < count; first += maxPoints)
    {
        const auto n = std::min (maxPoints, count - first);
        exponents (points + (size_t) first * (size_t) stride, n, stride, m_dimension, m_stride, m_constant.data(),
                   m_squareWeight.data(), m_linearWeight.data(), a, largest);

        // padding components hold -infinity and add at most 1e-303 relative each
        for (int p = 0; p < n; ++p)
            out[first + p] = ! std::isfinite (largest[p])
                                 ? (largest[p] > 0.0 ? largest[p] : 0.0)
                                 : std::exp (largest[p]) * sumOfExponentials (a + (size_t) p * (size_t) m_stride, m_stride, largest[p]);
    }
}
