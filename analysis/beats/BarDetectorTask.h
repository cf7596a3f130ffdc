#pragma once

#include "jobs/ProgressMonitorTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce { class PositionableAudioSource; }

/** Starts beat detections: a `BarDetectorJob` on the application's job pool. */
struct BarDetectorTask
{
    /** How a beat detection ended. */
    enum class CallbackStatus
    {
        finished = 1, // ran to its end; the times may be empty when the song has no beats
        aborted = 2,  // its task was aborted; the beats found are still delivered
        failed = 3    // the analysis could not run (no model, no audio, a runtime error); no times
    };

    /** Receives, on the message thread, an empty "BeatTimings" tree, the beat times in seconds
        (ascending), 0.0 and the status. */
    using Callback = std::function<void (juce::ValueTree, std::shared_ptr<std::vector<double>>, float, CallbackStatus)>;

    static constexpr const char* defaultJobName = "Bars 1";

    /** Queues a beat detection of the song's mono 11,025 Hz analysis audio. The source audio, the
        range and the option are kept with the job for its requester. An empty job name becomes
        "Bars 1". Returns the job's task. Message thread; throws std::invalid_argument without a
        callback. */
    static std::shared_ptr<ProgressMonitorTask> Start (std::shared_ptr<const std::vector<double>> monoAudio,
                                                       std::shared_ptr<juce::PositionableAudioSource> sourceAudio,
                                                       juce::Range<double> range,
                                                       int option,
                                                       std::string jobName,
                                                       Callback callback);

    BarDetectorTask() = delete;
};
