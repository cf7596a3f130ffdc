#pragma once

#include "analysis/chords/ChordClassifier.h"
#include "analysis/chords/ChordEstimatorTask.h"
#include "jobs/JobWithTaskMonitoring.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ChordRecognizer;

/** Finds a song's chords on the job pool: the tuning when none is given, the chord model container,
    chroma bands, the chord classifier, and the labelled segments of its label path.

    The result always arrives once on the message thread, as a "Chords" tree and a status; a
    finished run's recognizer travels with it and is kept in the song's chords model there.
*/
class ChordEstimatorJob : public JobWithTaskMonitoring
{
public:
    ChordEstimatorJob (const juce::String& name,
                       std::shared_ptr<const std::vector<double>> audio,
                       std::pair<int64_t, int64_t> range,
                       int option,
                       std::string modelName,
                       std::shared_ptr<const std::vector<double>> beatTimes,
                       float tuningReference,
                       float tuningDeviation,
                       std::string diagnosticsFolder,
                       ChordEstimatorTask::Callback callback);

    JobStatus runJob() override;

    /** The analysis after the tuning: fills the segments and returns how it ended. */
    ChordEstimatorTask::CallbackStatus computeChords (std::vector<ChordClassifier::LabeledSegment>& segments,
                                                      float tuningReference, float tuningDeviation);

    /** The result tree: "Chords" with one "Marker" per segment (start, text, end). */
    static juce::ValueTree makeChordsTree (const std::vector<ChordClassifier::LabeledSegment>& segments);

    /** The semitone shift handed to the chroma: deviations within 0.05 semitones count as in tune. */
    static float chromaShiftFor (float deviation) noexcept;

    float getTuningReference() const noexcept { return m_tuningReference; }
    float getTuningDeviation() const noexcept { return m_tuningDeviation; }
    bool isBeatSynchronous() const noexcept   { return m_beatSynchronous; }

    /** The recognizer of a finished run, until it is handed to the message thread. */
    const std::shared_ptr<ChordRecognizer>& getRecognizer() const noexcept { return m_recognizer; }

private:
    void estimateTuning();

    std::shared_ptr<const std::vector<double>> m_audio;
    std::pair<int64_t, int64_t> m_range;
    float m_tuningReference;
    float m_tuningDeviation;
    std::shared_ptr<const std::vector<double>> m_beatTimes;
    int m_option;
    std::string m_modelName;
    bool m_beatSynchronous = false;
    std::string m_diagnosticsFolder;
    ChordEstimatorTask::Callback m_callback;
    std::shared_ptr<ChordRecognizer> m_recognizer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordEstimatorJob)
};
