#pragma once

#include "analysis/chords/ChordClassifierSettings.h"
#include "analysis/chords/ChordRecognitionModelData.h"
#include "analysis/chords/ChromaBand.h"
#include "analysis/chords/PackedGaussianMixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/**
    Scores one chroma band against one model set: every chord quality of the set on each of the
    twelve roots, plus "N" for no chord, gives the vocabulary of chord labels; each frame gets one
    score per label, normalised per frame.

    Label 0 is "N"; then, per quality in set order, the twelve roots C, Db, ... B. A quality "maj/3"
    becomes "C/3", "min7" becomes "C:m7". Used by one thread at a time; the models are shared,
    never copied.
*/
class GmmClassifier
{
public:
    explicit GmmClassifier (const ChordClassifierSettings& settings);

    //==============================================================================
    /** Takes the set and rebuilds the vocabulary. A quality that occurs twice keeps its first model. */
    void SetModels (std::shared_ptr<ModelSet> set);

    /** Loads a text model file (the settings' model file path when `path` is empty) and takes it.
        False, with the vocabulary cleared, when the file cannot be read. */
    bool Load (const std::string& path);

    /** Scores every frame of the band, whose frames are `secondsPerFrame` apart. Returns true. */
    bool Classify (const ChromaBand& band, double secondsPerFrame);

    /** Scores every frame of the band, whose frames start at the given times (seconds). Returns true. */
    bool Classify (const ChromaBand& band, const std::vector<double>& frameTimes);

    //==============================================================================
    const std::vector<std::string>& labels() const noexcept             { return m_labels; }

    /** The label index of a chord label, -1 for one outside the vocabulary. */
    int labelIndex (const std::string& label) const;

    /** The label index of a quality's C chord ("N": 0), -1 for a quality outside the set. */
    int qualityIndex (const std::string& quality) const;

    /** One row per frame, one score per label. */
    const std::vector<std::vector<double>>& scores() const noexcept     { return m_scores; }

    /** The frame duration, or 0 when frame times are used. */
    double secondsPerFrame() const noexcept                             { return m_secondsPerFrame; }
    const std::vector<double>& frameTimes() const noexcept              { return m_frameTimes; }

    const ChordClassifierSettings& settings() const noexcept            { return m_settings; }

    static constexpr double quietScoreForN = 0.99;
    static constexpr double energeticScoreForN = 1e-40;

private:
    void ScoreFrames (const ChromaBand& band);
    void scoreEnergeticFrame (const std::vector<double>& x, std::vector<double>& rotations, size_t width,
                              std::vector<double>& row) const;
    void normaliseRow (std::vector<double>& row) const;

    std::vector<std::string> m_labels;
    std::map<std::string, const GaussianMixtureDiagonal*> m_modelsByQuality; // first model of each quality
    std::shared_ptr<ModelSet> m_modelSet;
    std::vector<PackedGaussianMixture> m_packed;   // one per model of the set, in set order
    ChordClassifierSettings m_settings;
    std::map<std::string, int> m_labelIndex;
    std::map<std::string, int> m_qualityIndex;
    int32_t m_modelDimension = 0;
    double m_secondsPerFrame = 0.0;
    std::vector<double> m_frameTimes;
    std::vector<std::vector<double>> m_scores;
};

/** Reads a text model file: one skipped line, a word and the model count, then per model a word
    "prefix:label", the component count, the weights and, per component, its dimension, one ignored
    integer, the means and the variances. An empty label becomes "N".

    Returns null, with an "ERROR: " line on standard output, when the file cannot be opened, a value
    cannot be read, a component count lies outside 1..200, a dimension is below 1, a variance is not
    positive or two models share a label. */
std::shared_ptr<ModelSet> LoadTextModels (const std::string& path);
