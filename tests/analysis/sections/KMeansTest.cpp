/*
 * Checks KMeans labelling on small point sets: which point seeds cluster 0, that repeated runs
 * agree and overwrite the output vector, how ties fall, and that two well-separated groups get two
 * different labels. Each test builds a row-major matrix with one point per row and reads back one
 * label per row.
 */
#include "analysis/sections/KMeans.h"

#include <gtest/gtest.h>

namespace
{
// Puts n points on a line in a single column, with point i at coordinate i.
RowMajorMatrixXf lineOfPoints (int n)
{
    RowMajorMatrixXf points (n, 1);
    for (int i = 0; i < n; ++i)
        points (i, 0) = (float) i;
    return points;
}
} // namespace

TEST (KMeans, TheFirstCentreIsPointSixtyFourOrTheLastOfFewerPoints)
{
    // An outlier is chosen first only when it sits where the first centre is taken from; it then forms
    // cluster 0 alone.
    for (auto [n, firstCentre] : { std::pair { 10, 9 }, std::pair { 100, 64 } })
    {
        auto points = lineOfPoints (n);
        // Moves the expected first centre far out, so it alone should end up in cluster 0 and
        // every other point in cluster 1.
        points (firstCentre, 0) = 1.0e4f;
        std::vector<int> labels;
        KMeans (labels, points, 2);
        ASSERT_EQ (labels.size(), (size_t) n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (labels[(size_t) i], i == firstCentre ? 0 : 1) << n << " points, point " << i;
    }
}

TEST (KMeans, IsReproducibleAndBreaksTiesTowardsTheLowerCluster)
{
    RowMajorMatrixXf points (40, 3);
    for (int i = 0; i < 40; ++i)
        points.row (i) << (float) (i % 4), (float) ((i * 7) % 5), (float) (i / 10);

    // second starts with a stale entry, so the equality also shows that KMeans replaces whatever
    // the vector held.
    std::vector<int> first, second { 99 };
    KMeans (first, points, 4);
    KMeans (second, points, 4);
    EXPECT_EQ (first, second);

    // Identical points: every distance ties, so everything goes to cluster 0.
    const RowMajorMatrixXf same = RowMajorMatrixXf::Constant (12, 2, 3.5f);
    KMeans (first, same, 3);
    EXPECT_EQ (first, std::vector<int> (12, 0));

    // With a single cluster, every label is 0.
    KMeans (first, lineOfPoints (7), 1);
    EXPECT_EQ (first, std::vector<int> (7, 0));
}

TEST (KMeans, SeparatesTwoGroups)
{
    RowMajorMatrixXf points (30, 2);
    for (int i = 0; i < 30; ++i)
        points.row (i) << (i < 18 ? 0.0f : 5.0f) + 0.01f * (float) (i % 3), 1.0f;

    std::vector<int> labels;
    KMeans (labels, points, 2);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (labels[(size_t) i], labels[i < 18 ? 0 : 29]) << i;
    EXPECT_NE (labels[0], labels[29]);
}
