/*
 * Clusters points deterministically. Seeding is k-means++ driven by a fixed-seed minstd_rand, with
 * each point weighted by its distance to the nearest chosen centre. Lloyd iterations of
 * nearest-centre assignment and centroid update follow, until centres and the total squared
 * distance settle or 100 rounds pass.
 */
#include "analysis/sections/KMeans.h"

#include <algorithm>
#include <cmath>
#include <random>

void KMeans (std::vector<int>& labels, const RowMajorMatrixXf& points, int k)
{
    labels.clear();
    const auto n = (Eigen::Index) points.rows();
    const auto d = (Eigen::Index) points.cols();
    if (n < 1 || k < 1)
        return;

    std::minstd_rand generator (42);
    RowMajorMatrixXf centres = RowMajorMatrixXf::Zero (k, d);
    // The first centre is row 64, or the last row when there are fewer than 65.
    centres.row (0) = points.row (std::min<Eigen::Index> (n, 65) - 1);

    std::vector<float> sums ((size_t) n);
    for (int c = 1; c < k; ++c)
    {
        float running = 0.0f;
        for (Eigen::Index i = 0; i < n; ++i)
        {
            auto nearest = (points.row (i) - centres.row (0)).norm();
            for (int j = 1; j < c; ++j)
                nearest = std::min (nearest, (points.row (i) - centres.row (j)).norm());
            // sums[i] is the running total of nearest-centre distances up to point i, so each
            // point owns a slice as wide as its distance.
            running = (float) ((double) running + (double) nearest);
            sums[(size_t) i] = running;
        }

        // A uniform draw over [0, total), spelled out so that every standard library gives the same centres.
        const auto u = sums.back() * ((float) (generator() - 1) * 0x1p-31f);
        // lower_bound picks the first point whose running sum reaches the draw.
        const auto chosen = std::lower_bound (sums.begin(), sums.end(), u);
        // Rounding can put the draw just above the last sum; the last point is then the nearest choice.
        const auto index = std::min<Eigen::Index> (chosen - sums.begin(), n - 1);
        centres.row (c) = points.row (index);
    }

    std::vector<int> assignment ((size_t) n, 0);
    std::vector<float> smallest ((size_t) n);
    double previousTotal = 0.0;

    for (int iteration = 0; iteration < 100; ++iteration)
    {
        const RowMajorMatrixXf before = centres;

        for (Eigen::Index i = 0; i < n; ++i)
        {
            int best = 0;
            float bestDistance = (points.row (i) - centres.row (0)).squaredNorm();
            for (int c = 1; c < k; ++c)
            {
                const auto distance = (points.row (i) - centres.row (c)).squaredNorm();
                if (distance < bestDistance)
                {
                    best = c;
                    bestDistance = distance;
                }
            }
            assignment[(size_t) i] = best;
            smallest[(size_t) i] = bestDistance;
        }

        // A cluster that loses all its members keeps its previous centre.
        std::vector<float> counts ((size_t) k, 0.0f);
        RowMajorMatrixXf sumsOfMembers = RowMajorMatrixXf::Zero (k, d);
        for (Eigen::Index i = 0; i < n; ++i)
        {
            counts[(size_t) assignment[(size_t) i]] += 1.0f;
            sumsOfMembers.row (assignment[(size_t) i]) += points.row (i);
        }
        for (int c = 0; c < k; ++c)
            if (counts[(size_t) c] > 0.0f)
                centres.row (c) = sumsOfMembers.row (c) * (1.0f / counts[(size_t) c]);

        float total = 0.0f;
        for (auto s : smallest)
            total += s;
        // The shift is the largest coordinate change of any centre; zero-dimensional points count
        // as not moving.
        const auto shift = d == 0 ? 0.0f : (centres - before).cwiseAbs().maxCoeff();

        // From the third iteration on, the loop stops when both changes are under 1e-10. The
        // labels kept were assigned against the centres from before the last update.
        if (iteration >= 2 && (double) shift < 1e-10 && std::abs ((double) total - previousTotal) < 1e-10)
            break;
        previousTotal = total;
    }

    labels = std::move (assignment);
}
