/*
 * Checks a chord-analysis request and queues it. A callback is required and an empty job name gets
 * the default. The diagnostics folder is derived from the current song file. The resulting
 * ChordEstimatorJob goes onto the application's job pool, whose AddJob supplies the returned task.
 */
#include "analysis/chords/ChordEstimatorTask.h"

#include "analysis/chords/ChordEstimatorJob.h"
#include "app/TheApp.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <stdexcept>

std::shared_ptr<ProgressMonitorTask> ChordEstimatorTask::Start (std::shared_ptr<const std::vector<double>> audio,
                                                                std::pair<int64_t, int64_t> range,
                                                                int option,
                                                                std::string modelName,
                                                                std::shared_ptr<const std::vector<double>> beatTimes,
                                                                std::string jobName,
                                                                float tuningReference,
                                                                float tuningDeviation,
                                                                Callback callback)
{
    // The check runs before anything is created, so nothing is queued without a callback.
    if (! callback)
        throw std::invalid_argument ("ChordEstimatorTask::Start: a callback is required");

    if (jobName.empty())
        jobName = defaultJobName;

    auto* app = TheApp::getApp();
    jassert (app != nullptr);

    // only the classifier's diagnostics, which stay off, would write there
    const auto songFile = app->getCurrentSongFile();
    std::string diagnosticsFolder;
    // With no song file the folder stays empty; a song in folder D gives D/_testOutput.
    if (songFile != juce::File())
        diagnosticsFolder = songFile.getParentDirectory().getFullPathName().toStdString() + "/_testOutput";

    auto job = std::make_unique<ChordEstimatorJob> (juce::String (jobName), std::move (audio), range, option,
                                                    std::move (modelName), std::move (beatTimes), tuningReference,
                                                    tuningDeviation, std::move (diagnosticsFolder), std::move (callback));
    // The job takes ownership of the audio, the beat times and the callback; the pool then owns
    // the job.
    return app->getJobPool().AddJob (std::move (job));
}
