#pragma once

#include "analysis/Block2d.h"

/*  Self-similarity of a sequence of feature frames (one frame per row). Both section analyses use it
    on their beat summaries; plain functions, any thread. */

/** Distance that marks "no distance" (the diagonal and cells the embedding cannot reach), so that a
    nearest-neighbour search never picks a frame itself. */
inline constexpr float missingDistance = 1e11f;

/** Resizes out to N x N and fills it with the distances between delay-embedded frames: frame i is the
    window of frames i - m + 1 .. i. Euclidean mode gives the sum of squared differences; cosine mode
    2 - cosine similarity, clamped to 0 .. 2 (a window of zeros gives 0). The first m - 1 frames, which
    have no whole window, copy row m and its mirror. A sequence of m or fewer frames has no pair to
    compare and gives missingDistance everywhere. */
void ComputeSelfDistance (const Block2d<float>& frames, int m, bool cosine, Block2d<float>& out);

/** Rewrites a square matrix in its time-lag form: new[i][j] = old[(i + j) mod n][j], so row i is lag i
    across time and row 0 the former diagonal. Non-square blocks are left alone. */
void RecurrenceToLag (Block2d<float>& matrix);

/** The inverse of RecurrenceToLag: rotates column j down by j places. */
void LagToRecurrence (Block2d<float>& matrix);
