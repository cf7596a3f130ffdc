#pragma once

#include <Eigen/Dense>

#include <vector>

/** Row-major single-precision matrix: one point per row. */
using RowMajorMatrixXf = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

/** Clusters the rows of points into k groups and replaces labels with one cluster number per row.

    Seeding is k-means++ from a fixed first point (row min(n, 65) - 1) with a generator reseeded on every
    call, so the same points always get the same labels; clusters are numbered in seeding order. Then at
    most 100 Lloyd iterations, stopping from the third on once neither the centres nor the total
    distance move. Ties go to the lower cluster. No points or k < 1 give no labels. */
void KMeans (std::vector<int>& labels, const RowMajorMatrixXf& points, int k);
