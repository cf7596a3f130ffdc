#pragma once

#include <cstdint>
#include <string>

/** How a chord classifier and each of its GMM classifiers work; every GMM classifier gets a copy. */
struct ChordClassifierSettings
{
    int32_t normalisationMode = 1;          // per-frame score normalisation, see GmmClassifier
    uint8_t enabled = 1;                    // carried
    std::string transitionMatrixPath;       // "blok" file of transition probabilities; empty: uniform
    double selfTransitionProbability = 0.96;
    uint8_t reservedFlag = 0;               // carried
    uint8_t writeLabFile = 0;
    uint8_t writeScoreMatrices = 0;
    std::string reservedText;               // carried
    std::string scoreMatrixFolder;
    std::string labFileFolder;
    std::string modelFilePath;              // binary container (with extension) or text model prefix
    uint8_t finalFlag = 0;                  // carried
};
