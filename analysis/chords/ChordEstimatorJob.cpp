/*
 * Runs one chord analysis on a pool thread and posts the outcome back once. runJob estimates the
 * tuning when the reference is 0. computeChords then reads the model container, builds a
 * ChordRecognizer that owns a ChordClassifier, computes chroma bands, classifies them and turns
 * the label path into segments. An exception or any status other than finished clears the segments
 * and drops the recognizer, so the callback then gets an empty tree. The posted closure stores the
 * recognizer in the chords model before it calls the requester's callback.
 */
#include "analysis/chords/ChordEstimatorJob.h"

#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/ChordRecognizer.h"
#include "analysis/chords/TuningEstimator.h"
#include "analysis/chords/memstream.h"
#include "app/TheApp.h"
#include "models/Identifiers.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace
{
using Status = ChordEstimatorTask::CallbackStatus;

// Writes to the current JUCE logger when one is installed, else to standard error.
void writeToLog (const juce::String& text)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (text);
    else
        std::cerr << text << std::endl;
}

/** Stores a finished run's recognizer in the song's chords model; message thread. */
void keepRecognizer (std::shared_ptr<ChordRecognizer> recognizer)
{
    // Failed and cancelled runs post a null recognizer, so nothing is stored and the chords model
    // keeps whatever recognizer it already holds.
    if (recognizer == nullptr)
        return;

    if (auto* app = TheApp::getApp())
        app->m_models.Get<ChordsDataModel> ("Chords")->SetChordRecognizer (std::move (recognizer));
}
} // namespace

ChordEstimatorJob::ChordEstimatorJob (const juce::String& name,
                                      std::shared_ptr<const std::vector<double>> audio,
                                      std::pair<int64_t, int64_t> range,
                                      int option,
                                      std::string modelName,
                                      std::shared_ptr<const std::vector<double>> beatTimes,
                                      float tuningReference,
                                      float tuningDeviation,
                                      std::string diagnosticsFolder,
                                      ChordEstimatorTask::Callback callback)
    : JobWithTaskMonitoring (name),
      m_audio (std::move (audio)),
      m_range (range),
      m_tuningReference (tuningReference),
      m_tuningDeviation (tuningDeviation),
      m_beatTimes (std::move (beatTimes)),
      m_option (option),
      m_modelName (std::move (modelName)),
      m_diagnosticsFolder (std::move (diagnosticsFolder)),
      m_callback (std::move (callback))
{
    // The range and the option are only stored, never used here; marking them silences
    // unused-member warnings.
    juce::ignoreUnused (m_range, m_option);
}

juce::ThreadPoolJob::JobStatus ChordEstimatorJob::runJob()
{
    writeToLog ("Analyzing Chords...");

    std::vector<ChordClassifier::LabeledSegment> segments;
    auto status = Status::failed;

    try
    {
        // A reference of exactly 0 means none was given; estimateTuning then overwrites both
        // members, so a deviation passed in alongside a 0 reference is discarded.
        if (m_tuningReference == 0.0f)
            estimateTuning();

        status = computeChords (segments, m_tuningReference, m_tuningDeviation);
    }
    catch (const std::exception& e)
    {
        // Any std::exception from tuning, model reading or classification ends as a failed run
        // with no segments, rather than escaping the pool thread.
        std::cerr << "ERROR: Chord analysis failed: " << e.what() << std::endl;
        segments.clear();
        status = Status::failed;
    }

    // Makes sure that for every cancelled or failed outcome the posted segments are empty and no
    // recognizer travels with them.
    if (status != Status::finished)
    {
        segments.clear();
        m_recognizer.reset();
    }

    finishTask();

    // The closure holds a copy of the callback; the segments, the status, the recognizer and the
    // beat times are passed to it as arguments. It stores the recognizer first, so the chords
    // model already has it when the callback sees the tree.
    postResult ([callback = m_callback] (const std::vector<ChordClassifier::LabeledSegment>& found, Status result,
                                         const std::shared_ptr<ChordRecognizer>& recognizer,
                                         const std::shared_ptr<const std::vector<double>>& beatTimes)
                {
                    juce::ignoreUnused (beatTimes); // travels with the result and is released after the callback
                    keepRecognizer (recognizer);
                    callback (makeChordsTree (found), result);
                },
                std::move (segments), status, std::move (m_recognizer), m_beatTimes);

    // The pool sees the job as finished for every outcome, cancellation included; how it ended
    // travels only in the posted status.
    return jobHasFinished;
}

void ChordEstimatorJob::estimateTuning()
{
    const double* samples = nullptr;
    int32_t count = 0;
    if (m_audio != nullptr)
    {
        samples = m_audio->data();
        // A null audio pointer gives a null sample pointer and a count of 0. A vector longer than
        // INT32_MAX samples is clamped, so only its first INT32_MAX samples are examined.
        count = (int32_t) std::min<size_t> (m_audio->size(), (size_t) std::numeric_limits<int32_t>::max());
    }

    // an estimate that found nothing to tune to gives 440 Hz and no deviation, never a 0 Hz reference
    const auto reference = TuningEstimator::referenceFor (estimate_tuning (samples, count, 11025, TuningParameters {}));
    // The estimate runs at 11,025 Hz with default TuningParameters; runJob then passes these
    // members on to computeChords.
    m_tuningReference = (float) reference.referenceHz;
    m_tuningDeviation = (float) reference.deviation;
}

float ChordEstimatorJob::chromaShiftFor (float deviation) noexcept
{
    // The comparison is strict: 0.03 and exactly 0.05 both give 0, while -0.2 is passed through
    // unchanged.
    return std::abs (deviation) > 0.05f ? deviation : 0.0f;
}

Status ChordEstimatorJob::computeChords (std::vector<ChordClassifier::LabeledSegment>& segments,
                                         float tuningReference, float tuningDeviation)
{
    const auto container = ChordModelContainer::current();
    // current() yields the given container's bytes or the built-in resource; null data means
    // neither exists.
    if (container.data == nullptr)
    {
        std::cerr << "ERROR: Chord analysis cannot run: this program carries no chord models" << std::endl;
        return Status::failed;
    }

    auto data = std::make_shared<ChordRecognitionModelData>();
    {
        // `container` holds the shared owner of a given container until the function returns, so
        // these bytes stay valid even if useContainerData replaces the container meanwhile.
        memstream stream (container.data, container.size);
        std::vector<std::shared_ptr<ModelSet>> sets;

        // LoadBinaryModels can succeed with no sets (a version of 0 or below), or with null
        // entries for blocks that failed; usableModelSets rejects both cases.
        if (! LoadBinaryModels (stream, *data, sets) || ! ChordModelContainer::usableModelSets (sets))
        {
            std::cerr << "ERROR: Chord analysis cannot run: its chord models could not be read" << std::endl;
            return Status::failed;
        }

        data->modelSets = std::move (sets);
    }

    auto parameters = data->parameters;
    parameters.printParameters = 0;
    parameters.reservedF = 0;
    parameters.writeDiagnostics = 0;
    m_beatSynchronous = parameters.beatSynchronous != 0;

    ChordClassifierSettings settings;
    settings.normalisationMode = 1;
    // Per the header, SetModel builds the uniform transition model only when the model data has no
    // transition model sized to the label count, so this probability matters only in that case.
    settings.selfTransitionProbability = m_beatSynchronous ? 0.045 : 0.96;
    settings.scoreMatrixFolder = m_diagnosticsFolder;
    settings.labFileFolder = m_diagnosticsFolder;

    const auto shift = chromaShiftFor (tuningDeviation);
    auto recognizer = std::make_shared<ChordRecognizer> (parameters, m_diagnosticsFolder, tuningReference, shift);
    auto ownedClassifier = std::make_unique<ChordClassifier> (settings, parameters, m_diagnosticsFolder);
    auto* classifier = ownedClassifier.get();
    // Ownership passes to the recognizer, which lives until the function returns, so the raw
    // `classifier` pointer stays valid for the rest of this function.
    recognizer->SetClassifier (std::move (ownedClassifier));

    if (! classifier->SetModel (data))
    {
        std::cerr << "ERROR: Chord analysis cannot run: its chord models do not fit together" << std::endl;
        return Status::failed;
    }

    const auto progress = makeProgressFunction();
    // Missing audio or beat times are passed as empty vectors; static storage keeps the references
    // valid.
    static const std::vector<double> noSignal, noBeats;

    if (! recognizer->ComputeFeatures (m_audio != nullptr ? *m_audio : noSignal, "RefName",
                                       m_beatTimes != nullptr ? *m_beatTimes : noBeats, progress, tuningReference, shift))
        return Status::cancelled;

    const auto& bands = m_beatSynchronous ? recognizer->beatBands() : recognizer->frameBands();
    // Classify would also refuse mismatched bands, but this check names the two counts in the
    // error.
    if (bands.size() != classifier->gmmClassifiers().size())
    {
        std::cerr << "ERROR: Chord analysis cannot run: " << classifier->gmmClassifiers().size()
                  << " model sets for " << bands.size() << " chroma bands" << std::endl;
        return Status::failed;
    }

    // Classify returning false counts as cancelled only if the job was asked to stop; otherwise it
    // is a failure.
    if (! classifier->Classify (bands, "RefName", progress))
        return shouldStop() ? Status::cancelled : Status::failed;

    // Per the header, a stop during decoding empties the path without making Classify fail; this
    // check reports that case as cancelled, not as a finished run with no segments.
    if (shouldStop())
        return Status::cancelled;

    const auto& gmms = classifier->gmmClassifiers();
    // Frame timing comes from the second classifier when there are several and the labels from the
    // first; for example, three model sets take their timing from index 1.
    const auto& timing = *gmms[gmms.size() > 1 ? 1 : 0];
    segments = ChordClassifier::MakeSegments (classifier->labelPath(), gmms.front()->labels(),
                                              timing.secondsPerFrame(), timing.frameTimes());
    // Only a finished run keeps its recognizer for the posted result.
    m_recognizer = std::move (recognizer);
    return Status::finished;
}

juce::ValueTree ChordEstimatorJob::makeChordsTree (const std::vector<ChordClassifier::LabeledSegment>& segments)
{
    juce::ValueTree chords (IDs::Chords);

    // One marker per segment, in path order; an empty segment list gives a "Chords" tree with no
    // children.
    for (const auto& s : segments)
    {
        juce::ValueTree marker (IDs::Marker);
        marker.setProperty (IDs::startTime, s.start, nullptr);
        marker.setProperty (IDs::markerText, juce::String (s.label), nullptr);
        marker.setProperty (IDs::endTime, s.end, nullptr);
        chords.appendChild (marker, nullptr);
    }

    return chords;
}
