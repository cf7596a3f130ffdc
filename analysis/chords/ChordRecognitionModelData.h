#pragma once

#include "analysis/chords/ChromaParameters.h"
#include "analysis/chords/GaussianMixtureDiagonal.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** One chroma band's chord-quality models; the order numbers the chord labels. */
using ModelSet = std::vector<std::unique_ptr<GaussianMixtureDiagonal>>;

/** The hidden Markov model's transitions between chord labels, kept as natural logarithms. */
struct ChordTransitions
{
    double floor = DBL_MIN;            // added before every logarithm so that 0 stays finite
    std::vector<double> logInitial;    // one per state
    int32_t rows = 0, columns = 0;
    std::vector<double> logTransitions; // rows x columns, row = from-state
    double selfTransition = 0.0;
    int32_t numStates = 0;             // 0 until built
};

/**
    What a chord analysis needs besides the audio: the chroma parameter record, one model set per
    chroma band and the transition model. Created by whoever starts an analysis and shared with its
    chord classifier; filled before the analysis and not changed while it runs.
*/
struct ChordRecognitionModelData
{
    /** The record before any container is read; a container without a record leaves it so. */
    static ChromaParameters recordBeforeLoading() noexcept;

    ChromaParameters parameters = recordBeforeLoading();
    std::string diagnosticsFolder;
    std::vector<std::shared_ptr<ModelSet>> modelSets;
    ChordTransitions transitions;
};
