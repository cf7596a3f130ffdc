/*
 * Validates a beat-detection request and queues it. A missing callback is rejected before any job
 * is built, and an empty name gets the default. The job built from the arguments goes to the
 * application's job pool, which returns the task the caller can follow.
 */
#include "analysis/beats/BarDetectorTask.h"

#include "analysis/beats/BarDetectorJob.h"
#include "app/TheApp.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <stdexcept>

std::shared_ptr<ProgressMonitorTask> BarDetectorTask::Start (std::shared_ptr<const std::vector<double>> monoAudio,
                                                             std::shared_ptr<juce::PositionableAudioSource> sourceAudio,
                                                             juce::Range<double> range,
                                                             int option,
                                                             std::string jobName,
                                                             Callback callback)
{
    // Checked up front, so the caller gets the exception on its own thread and no job is queued.
    if (! callback)
        throw std::invalid_argument ("BarDetectorTask::Start: a callback is required");

    if (jobName.empty())
        jobName = defaultJobName;

    auto job = std::make_unique<BarDetectorJob> (juce::String (jobName), std::move (monoAudio), std::move (sourceAudio),
                                                 range, option, std::move (callback));
    return TheApp::getApp()->getJobPool().AddJob (std::move (job));
}
