#pragma once

#include "analysis/Block2d.h"
#include "analysis/chords/ChordClassifierSettings.h"
#include "analysis/chords/ChordRecognitionModelData.h"
#include "analysis/chords/ChromaBand.h"
#include "analysis/chords/GmmClassifier.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

/**
    Turns a song's chroma bands into one chord label per frame: one GmmClassifier per model set
    scores its band, the band scores are combined as a weighted geometric mean, and a hidden Markov
    model decodes the most probable label sequence (Viterbi).

    Created per analysis, given its model data once (SetModel), classifies once on one worker thread
    and is read afterwards. The transition model lives in the shared model data.
*/
class ChordClassifier
{
public:
    using ProgressFunction = std::function<bool (int percent)>;

    /** A run of one label, seconds. */
    struct LabeledSegment
    {
        double start = 0.0;
        double end = 0.0;
        std::string label;

        bool operator== (const LabeledSegment&) const = default;
    };

    ChordClassifier (const ChordClassifierSettings& settings, const ChromaParameters& parameters,
                     std::string diagnosticsFolder = {});
    ~ChordClassifier();

    //==============================================================================
    /** Takes the model data: one GMM classifier per model set, and the uniform transition model
        unless the data's transition model already has as many states as there are labels. Returns
        true when the data holds at least one model set and none of them is missing. */
    bool SetModel (std::shared_ptr<ChordRecognitionModelData> data);

    /** Computes the label path from one band per model set (same frame counts). `name` only names
        diagnostic files. Returns false, keeping the previous path, when the bands do not match the
        model sets or progress asked to stop before decoding; a stop during decoding empties the path.
        Throws std::out_of_range for an empty band list. */
    bool Classify (const ChromagramBands& bands, const std::string& name, const ProgressFunction& progress);

    /** Loads model data from the settings' files (a binary container, or text models plus an
        optional "blok" transition matrix) and takes it. */
    bool LoadModels();

    //==============================================================================
    const std::vector<int32_t>& labelPath() const noexcept                        { return m_labelPath; }
    const std::vector<std::unique_ptr<GmmClassifier>>& gmmClassifiers() const noexcept { return m_gmmClassifiers; }
    const std::shared_ptr<ChordRecognitionModelData>& modelData() const noexcept  { return m_data; }
    const std::vector<double>& bandWeights() const noexcept                       { return m_bandWeights; }

    /** frames x labels, frame after frame. */
    const std::vector<double>& combinedScores() const noexcept                    { return m_combined; }

    //==============================================================================
    // Stages, usable on their own.

    /** Per frame and label, the product over bands of score^weight; with all weights equal, the
        product raised to the common weight. `scores[m]` is band m's frames x labels matrix. */
    static std::vector<double> CombineScores (const std::vector<const std::vector<std::vector<double>>*>& scores,
                                              const std::vector<double>& weights);

    /** The uniform transition model over n states with self-transition probability p. */
    static void BuildUniformTransitions (ChordTransitions& transitions, int n, double p);

    /** The most probable state path through frames x n log emissions; ties go to the lower state.
        Empty for no frames, or when progress (called every 200 frames) asks to stop. */
    static std::vector<int32_t> Viterbi (const std::vector<double>& logEmissions, int frames, int n,
                                         const ChordTransitions& transitions, const ProgressFunction& progress);

    /** The runs of equal labels in the path as segments: [s p, f p) with a frame duration p, else
        [times[s], times[f]]. The last run ends at the last frame, so a last run of one frame gives
        no segment. */
    static std::vector<LabeledSegment> MakeSegments (const std::vector<int32_t>& path, const std::vector<std::string>& labels,
                                                     double secondsPerFrame, const std::vector<double>& frameTimes);

    /** A label as lab files write it: "C:m7" gives "C:min7", "C:6" gives "C:maj6", "C/3" stays. */
    static std::string LabLabel (const std::string& label);

    /** A "blok" matrix file (float64, row-major); false, with an "ERROR: " line, when it fails. */
    static bool WriteBlokMatrix (const std::string& path, const Block2d<double>& matrix);

    /** One lab line "start end label", with "/interval" of the bass when it is given and differs from the root. */
    static void WriteChordLabLine (std::ostream& out, int labelIndex, const std::vector<std::string>& labels,
                                   int bassPitchClass, double start, double end);

private:
    void writeDiagnostics (const std::string& name) const;

    std::shared_ptr<ChordRecognitionModelData> m_data;
    ChordClassifierSettings m_settings;
    ChromaParameters m_parameters;
    std::string m_diagnosticsFolder;
    std::vector<std::unique_ptr<GmmClassifier>> m_gmmClassifiers;
    std::vector<double> m_bandWeights;
    int32_t m_frames = 0, m_labels = 0;
    std::vector<double> m_combined;
    std::vector<int32_t> m_labelPath;

    ChordClassifier (const ChordClassifier&) = delete;
    ChordClassifier& operator= (const ChordClassifier&) = delete;
};
