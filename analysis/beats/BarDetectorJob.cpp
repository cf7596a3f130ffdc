/*
 * Runs one beat detection as a pool job. runJob copies the shared mono audio to floats, hands it
 * to detectBeats with the program's beat model, and posts the resulting times and a status to the
 * requester's callback. detectBeats computes the activation features, asks the loaded model for
 * one activation per frame and lets the model's tracker decode those activations into beat times.
 */
#include "analysis/beats/BarDetectorJob.h"

#include "analysis/beats/BeatActivationFeatures.h"
#include "models/Identifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <iostream>

BarDetectorJob::BarDetectorJob (const juce::String& name,
                                std::shared_ptr<const std::vector<double>> mono,
                                std::shared_ptr<juce::PositionableAudioSource> source,
                                juce::Range<double> rangeToKeep,
                                int optionToKeep,
                                BarDetectorTask::Callback callbackToCall)
    : JobWithTaskMonitoring (name),
      monoAudio (std::move (mono)),
      sourceAudio (std::move (source)),
      range (rangeToKeep),
      option (optionToKeep),
      callback (std::move (callbackToCall))
{
}

juce::ThreadPoolJob::JobStatus BarDetectorJob::runJob()
{
    auto beats = std::make_shared<std::vector<double>>();
    bool succeeded = false;

    if (monoAudio != nullptr)
    {
        // The float copy stays in the public samples member after the run, so anyone holding the
        // job can still read the audio it analysed.
        samples = std::make_shared<std::vector<float>> (monoAudio->begin(), monoAudio->end());
        succeeded = detectBeats (*samples, BeatModel::getInstance(), *beats);
    }
    else
    {
        std::cerr << "ERROR: There is no audio to detect beats in." << std::endl;
    }

    using Status = BarDetectorTask::CallbackStatus;
    const auto aborted = finishTask();
    // Failure outranks abort: a run that failed is reported as failed even if its task was also
    // aborted, while an aborted run that succeeded still delivers its beats.
    const auto status = ! succeeded ? Status::failed : aborted ? Status::aborted : Status::finished;
    // The tree carries no data and the progress value is always 0.0. The beats vector is the one
    // detectBeats filled.
    postResult (callback, juce::ValueTree (IDs::BeatTimings), beats, 0.0f, status);
    return jobHasFinished;
}

bool BarDetectorJob::detectBeats (const std::vector<float>& samples, BeatModel& model, std::vector<double>& beats)
{
    // Cleared first, so an early false return from model loading or from the features leaves no
    // stale times behind.
    beats.clear();

    // LoadModel builds the model at most once across threads. A null result means loading failed
    // and the reason is already on the error stream.
    const auto loaded = model.LoadModel();
    if (loaded == nullptr)
    {
        std::cerr << "ERROR: Must call LoadModel() first!" << std::endl;
        return false;
    }

    std::shared_ptr<Block2d<float>> features;
    try
    {
        features = BeatActivationFeatures::compute (samples);
    }
    catch (const std::exception& e)
    {
        std::cerr << "ERROR: " << e.what() << std::endl;
        return false;
    }

    // A song shorter than one frame has nothing for the model to look at.
    if (features->rows == 0)
        return true;

    try
    {
        auto activations = loaded->computeActivations (*features);
        // Released only after the model run, because the session reads the features' storage in
        // place. This keeps the features from being held while the tracker decodes.
        features.reset();
        if (! loaded->getTracker().Process (activations, beats))
        {
            std::cerr << "ERROR: Beat detection failed: no beat sequence fits the activations" << std::endl;
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        std::cerr << "ERROR: Beat detection failed: " << e.what() << std::endl;
        // Drops any times the tracker may have written before it threw.
        beats.clear();
        return false;
    }
}
