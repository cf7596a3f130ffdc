/*
 * Turns an affinity matrix into one k-means label row per cluster count. The rows are built from
 * Laplacian eigenvectors smoothed along time, row-normalised before clustering.
 */
#include "analysis/sections/SpectralClustering.h"

#include "analysis/sections/MedianFilter.h"

void NormalizeRows (RowMajorMatrixXf& matrix)
{
    for (Eigen::Index i = 0; i < matrix.rows(); ++i)
    {
        const auto norm = matrix.row (i).norm();
        // A zero or non-finite length leaves the row unchanged rather than filling it with NaN.
        if (norm > 0.0f && std::isfinite (norm))
            matrix.row (i) /= norm;
    }
}

std::shared_ptr<Block2d<int>> ClusterAffinity (const Block2d<float>& affinity, int kmin, int kmax, int smoothWindow)
{
    kmin = std::max (kmin, 1);
    kmax = std::max (kmax, kmin);
    const auto n = affinity.rows;

    SectionSpectralClustering clustering (kmax);
    const RowMajorMatrixXf a = Eigen::Map<const RowMajorMatrixXf> (affinity.data.data(), n, affinity.cols);
    if (! clustering.ComputeEigenvectors (a, kmax))
        return {};

    auto& vectors = clustering.eigenvectors;
    const auto m = (int) vectors.cols();
    std::vector<float> scratch ((size_t) n);
    for (int j = 0; j < m; ++j)
    {
        for (int i = 0; i < n; ++i)
            scratch[(size_t) i] = vectors (i, j);
        // Each eigenvector column is median-filtered in place along the node (time) axis.
        MedianFilter (scratch.data(), n, smoothWindow, scratch.data());
        for (int i = 0; i < n; ++i)
            vectors (i, j) = scratch[(size_t) i];
    }

    auto labels = std::make_shared<Block2d<int>> (kmax - kmin + 1, n);
    std::vector<int> rowLabels;
    for (int r = 0; r <= kmax - kmin; ++r)
    {
        // k is capped at the number of eigenvectors. With 10 nodes and kmax 13 only 10 vectors
        // exist, so every row from k = 10 on clusters all of them. That case normalises the stored
        // vectors in place, and normalising them again on later rows leaves them as they are.
        const auto k = std::min (kmin + r, m);
        if (k == m)
        {
            NormalizeRows (vectors);
            KMeans (rowLabels, vectors, k);
        }
        else
        {
            RowMajorMatrixXf leading = vectors.leftCols (k);
            NormalizeRows (leading);
            KMeans (rowLabels, leading, k);
        }
        // Row r of the label matrix receives the labels for cluster count kmin + r.
        std::copy (rowLabels.begin(), rowLabels.end(), labels->data.begin() + (long) r * n);
    }
    return labels;
}
