/*
 * Feeds ClusterAffinity and SectionSpectralClustering small affinity matrices made of two groups
 * joined by one weak link. It checks the label rows per cluster count and the repeated rows when
 * the count exceeds the frames. It also checks finite eigen results for a frame with no affinity,
 * row normalisation of a zero row, and the path taken when the decomposition fails.
 */
#include "analysis/sections/SpectralClustering.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** Two groups of frames that only resemble their own group, joined by one weak link. */
Block2d<float> twoBlocks (int first, int second)
{
    // Frames in the same group get 0.5 to 0.52, varying with (i + j) mod 3, while frames across
    // groups and the diagonal stay 0. The last frame of the first group then links to the first
    // frame of the second at 0.01, in both directions.
    const auto n = first + second;
    Block2d<float> a (n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && (i < first) == (j < first))
                a.data[(size_t) (i * n + j)] = 0.5f + 0.01f * (float) ((i + j) % 3);
    a.data[(size_t) (first * n + first - 1)] = a.data[(size_t) ((first - 1) * n + first)] = 0.01f;
    return a;
}

std::vector<int> row (const Block2d<int>& labels, int r)
{
    // Copies label row r, one label per frame.
    return { labels.data.begin() + (long) r * labels.cols, labels.data.begin() + (long) (r + 1) * labels.cols };
}
} // namespace

TEST (SpectralClustering, TwoBlocksSeparateExactlyAtTwoClusters)
{
    // Cluster counts 2 to 4 give three label rows of 40 frames each; row 0 is k 2.
    const auto labels = ClusterAffinity (twoBlocks (20, 20), 2, 4, 13);
    ASSERT_NE (labels, nullptr);
    EXPECT_EQ (labels->rows, 3);
    EXPECT_EQ (labels->cols, 40);

    const auto k2 = row (*labels, 0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (k2[(size_t) i], k2[i < 20 ? 0 : 39]) << i;
    EXPECT_NE (k2[0], k2[39]);
}

TEST (SpectralClustering, LevelsBeyondTheFrameCountRepeatTheLastAndOneCountGivesOneRow)
{
    auto a = twoBlocks (3, 2);
    // Counts 2 to 8 give 7 rows, but with only 5 frames the rows for k 6, 7 and 8 must equal the k
    // 5 row.
    const auto many = ClusterAffinity (a, 2, 8, 1);
    ASSERT_NE (many, nullptr);
    ASSERT_EQ (many->rows, 7);
    for (int r = 4; r < 7; ++r) // k = 6, 7, 8 all cluster the whole embedding into 5
        EXPECT_EQ (row (*many, r), row (*many, 3)) << "k " << r + 2;

    const auto one = ClusterAffinity (a, 3, 3, 1);
    ASSERT_NE (one, nullptr);
    EXPECT_EQ (one->rows, 1);
}

TEST (SpectralClustering, AFrameWithoutAffinityKeepsScaleOneAndZeroRowsStayFinite)
{
    auto a = twoBlocks (10, 10);
    for (int j = 0; j < 20; ++j) // frame 4 has no affinity at all
        a.data[(size_t) (4 * 20 + j)] = a.data[(size_t) (j * 20 + 4)] = 0.0f;

    SectionSpectralClustering clustering (3);
    // Three eigenvector columns come back for the three requested, with the eigenvalues in
    // ascending order.
    ASSERT_TRUE (clustering.ComputeEigenvectors (Eigen::Map<RowMajorMatrixXf> (a.data.data(), 20, 20), 3));
    EXPECT_TRUE (clustering.eigenvalues.allFinite() && clustering.eigenvectors.allFinite());
    EXPECT_EQ (clustering.eigenvectors.cols(), 3);
    EXPECT_TRUE (std::is_sorted (clustering.eigenvalues.begin(), clustering.eigenvalues.end()));

    RowMajorMatrixXf rows (2, 2);
    rows << 0, 0, 3, 4;
    // A zero row stays zero rather than being divided by its zero length, and (3, 4) is divided by
    // 5 to give (0.6, 0.8).
    NormalizeRows (rows);
    EXPECT_EQ (rows (0, 0), 0.0f);
    EXPECT_EQ (rows (0, 1), 0.0f);
    EXPECT_FLOAT_EQ (rows (1, 0), 0.6f);
    EXPECT_FLOAT_EQ (rows (1, 1), 0.8f);
}

TEST (SpectralClustering, AFailedDecompositionSaysSoAndGivesNoLabels)
{
    auto a = twoBlocks (5, 5);
    // Index 70 in a 10 by 10 row-major matrix is row 7, column 0.
    a.data[70] = std::numeric_limits<float>::quiet_NaN(); // (7, 0): the solver reads the lower triangle

    SectionSpectralClustering clustering (2);
    testing::internal::CaptureStdout();
    EXPECT_FALSE (clustering.ComputeEigenvectors (Eigen::Map<RowMajorMatrixXf> (a.data.data(), 10, 10), 2));
    EXPECT_EQ (clustering.eigenvalues.size(), 0);

    EXPECT_EQ (ClusterAffinity (a, 2, 3, 1), nullptr);
    // One message is printed per failed decomposition: the direct call and the one inside
    // ClusterAffinity.
    EXPECT_EQ (testing::internal::GetCapturedStdout(),
               "Failed to decompose the Laplacian\nFailed to decompose the Laplacian\n");

    testing::internal::CaptureStdout();
    EXPECT_NE (ClusterAffinity (twoBlocks (5, 5), 2, 3, 1), nullptr);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}
