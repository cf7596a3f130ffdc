#pragma once

#include "analysis/Block2d.h"
#include "analysis/sections/SectionLsdParams.h"

#include <functional>

/*  The graph the section analysis clusters: its nodes are the beat segments. Repetition edges join
    segments whose harmonic summaries are mutual nearest neighbours (smoothed along the diagonals so
    that repeated passages of several beats stand out); sequence edges join each segment to the next,
    weighted by how little the timbre changes there. Any thread; touches only its arguments. */

/** k of the nearest-neighbour recurrence for n segments and a diagonal band of half-width w, from the
    setting (-1: from n, -2: from log2 n, >= 0: itself, else 2); at least 1 and at most n - 1 (when n > 1). */
int RecurrenceNeighbourCount (int n, int neighbourCount, int w);

/** Smooths a recurrence matrix along its diagonals: its time-lag form gets a running median of the
    window along time, then it is turned back. */
void SmoothAlongDiagonals (Block2d<float>& recurrence, int window);

/** The combined affinity (n x n, symmetric, non-negative) of the beat summaries of the harmonic
    constant-Q spectrogram (csync) and of the MFCC (msync), both with one row per beat segment.
    At its first checkpoint (+10) a stop skips the diagonal smoothing; its second (+5) is only reported.
    Steady material whose distances or timbre changes are all zero still gives finite weights. */
Block2d<float> ComputeRecurrenceAffinity (const Block2d<float>& csync, const Block2d<float>& msync,
                                          const SectionLsdParams& params, const std::function<bool (int)>& progress,
                                          int& percent);
