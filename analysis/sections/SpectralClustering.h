#pragma once

#include "analysis/Block2d.h"
#include "analysis/sections/KMeans.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <numeric>
#include <vector>

/** The eigen decomposition of the symmetric normalised Laplacian L = I - S A S of an affinity matrix A
    (S: one over the square root of each node's degree; 1 for a node without affinity), keeping the
    eigenvectors of the smallest eigenvalues. Only the row-major float instance is used. Worker thread. */
template <typename MatrixType, typename VectorType>
class SpectralClustering
{
public:
    explicit SpectralClustering (int clusters) : numClusters (clusters) {}
    virtual ~SpectralClustering() = default;

    /** Keeps the min(count, n) smallest eigenvalues in ascending order (a stable sort) and their unit
        eigenvectors as columns. On failure (the solver gives up, or the matrix holds values that are not
        numbers) prints "Failed to decompose the Laplacian", leaves the results untouched and returns false. */
    bool ComputeEigenvectors (const MatrixType& affinity, int count)
    {
        const auto n = affinity.rows();
        VectorType scales (n);
        for (Eigen::Index i = 0; i < n; ++i)
        {
            const float degree = affinity.row (i).sum();
            scales (i) = (double) degree >= 1e-10 ? 1.0f / std::sqrt (degree) : 1.0f;
        }

        Eigen::MatrixXf laplacian = -(scales.asDiagonal() * affinity * scales.asDiagonal());
        laplacian.diagonal().array() += 1.0f;

        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver (laplacian, Eigen::ComputeEigenvectors);
        if (solver.info() != Eigen::Success || ! solver.eigenvalues().allFinite() || ! solver.eigenvectors().allFinite())
        {
            std::cout << "Failed to decompose the Laplacian" << std::endl;
            return false;
        }

        std::vector<Eigen::Index> order ((size_t) n);
        std::iota (order.begin(), order.end(), Eigen::Index (0));
        std::stable_sort (order.begin(), order.end(), [&] (auto a, auto b)
                          { return solver.eigenvalues() (a) < solver.eigenvalues() (b); });

        const auto m = std::min<Eigen::Index> (std::max (count, 0), n);
        eigenvalues.resize (m);
        eigenvectors.resize (n, m);
        for (Eigen::Index j = 0; j < m; ++j)
        {
            eigenvalues (j) = solver.eigenvalues() (order[(size_t) j]);
            eigenvectors.col (j) = solver.eigenvectors().col (order[(size_t) j]);
        }
        return true;
    }

    int numClusters;
    VectorType eigenvalues;
    MatrixType eigenvectors;
};

using SectionSpectralClustering = SpectralClustering<RowMajorMatrixXf, Eigen::VectorXf>;

/** Divides every row by its Euclidean length; a row of zeros (or one whose length is not a number)
    stays as it is instead of becoming NaN. */
void NormalizeRows (RowMajorMatrixXf& matrix);

/** The spectral clustering stage: one label row per cluster count kmin .. kmax, one column per node of
    the affinity matrix; each eigenvector is smoothed along time with a running median of the window
    first. Null when the decomposition failed. kmin is raised to 1 and kmax to kmin. */
std::shared_ptr<Block2d<int>> ClusterAffinity (const Block2d<float>& affinity, int kmin, int kmax, int smoothWindow);
