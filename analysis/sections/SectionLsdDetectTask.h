#pragma once

#include "analysis/sections/SectionLsdParams.h"
#include "jobs/ProgressMonitorTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Starts section analyses: a `SectionLsdJob` on the application's job pool. */
struct SectionLsdDetectTask
{
    /** How a section analysis ended. */
    enum class CallbackStatus
    {
        Finished = 1,  // the hierarchy holds the levels found, or the default level when the song has too few beats
        Cancelled = 2, // stopped (abort or the pool's exit request): the default level only; keep the old sections
        Failed = 3     // no analysis audio, or the analysis could not run: the default level only
    };

    /** Receives, on the message thread, the "Hierarchy" tree and the status. */
    using Callback = std::function<void (juce::ValueTree&, CallbackStatus)>;

    static constexpr const char* defaultJobName = "Section 1";

    /** Queues a section analysis of the song. The mono audio is the song's mono 11,025 Hz analysis copy;
        when null, the job takes it from the "Audio" model. beatTimes are the song's beats in seconds.
        The unnamed int, float, folder, double and float are carried for the requester and not read.
        An empty job name becomes "Section 1" (in the caller's string too). Returns the job's task, which
        the caller may keep to abort the analysis. Message thread; throws std::invalid_argument without a
        callback. */
    static std::shared_ptr<ProgressMonitorTask> Start (std::shared_ptr<const std::vector<double>> monoAudio,
                                                       std::shared_ptr<std::vector<double>> beatTimes,
                                                       int32_t beatsPerBar,
                                                       int32_t carriedInt, float carriedFloat,
                                                       const SectionLsdParams& params,
                                                       std::string folder,
                                                       float tempo,
                                                       double carriedDouble, float carriedFloat2,
                                                       std::string& jobName,
                                                       Callback callback);

    SectionLsdDetectTask() = delete;
};
