/*
 * Starts the newer section detection for a song. It checks that a callback is present, fills in a
 * default job name and builds a SectionLsdJob from the arguments. The job is handed to the
 * application's job pool, which returns the monitoring task that is passed back to the caller.
 */
#include "analysis/sections/SectionLsdDetectTask.h"

#include "analysis/sections/SectionLsdJob.h"
#include "app/TheApp.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <stdexcept>

std::shared_ptr<ProgressMonitorTask> SectionLsdDetectTask::Start (std::shared_ptr<const std::vector<double>> monoAudio,
                                                                  std::shared_ptr<std::vector<double>> beatTimes,
                                                                  int32_t beatsPerBar,
                                                                  int32_t carriedInt, float carriedFloat,
                                                                  const SectionLsdParams& params,
                                                                  std::string folder,
                                                                  float tempo,
                                                                  double carriedDouble, float carriedFloat2,
                                                                  std::string& jobName,
                                                                  Callback callback)
{
    // The check comes before any job is built, so nothing is queued for a missing callback.
    if (! callback)
        throw std::invalid_argument ("SectionLsdDetectTask::Start: a callback is required");

    // jobName is updated in place, so the caller sees the name the job actually runs under.
    if (jobName.empty())
        jobName = defaultJobName;

    auto job = std::make_unique<SectionLsdJob> (juce::String (jobName), std::move (monoAudio), std::move (beatTimes),
                                                beatsPerBar, carriedInt, carriedFloat, params, std::move (folder), tempo,
                                                carriedDouble, carriedFloat2, std::move (callback));
    // Requires a running app; the task returned is the pool's handle for monitoring the job.
    return TheApp::getApp()->getJobPool().AddJob (std::move (job));
}
