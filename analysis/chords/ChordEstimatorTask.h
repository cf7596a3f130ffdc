#pragma once

#include "jobs/ProgressMonitorTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/** Starts chord analyses: a `ChordEstimatorJob` on the application's job pool. */
struct ChordEstimatorTask
{
    /** How a chord analysis ended. */
    enum class CallbackStatus
    {
        finished = 1,  // the "Chords" tree holds the segments (none for a song shorter than one frame)
        cancelled = 2, // its task was aborted or the pool stopped it; the tree is empty
        failed = 3     // it could not run (no usable chord models, unusable audio); the tree is empty
    };

    /** Receives, on the message thread, a "Chords" tree of "Marker" children and the status. */
    using Callback = std::function<void (const juce::ValueTree&, CallbackStatus)>;

    static constexpr const char* defaultJobName = "Chord 1";

    /** Queues a chord analysis of the song's mono 11,025 Hz analysis audio. A tuning reference of 0
        makes the job estimate the tuning. The range, the option and the model name are kept for the
        requester. An empty job name becomes "Chord 1". Returns the job's task. Message thread;
        throws std::invalid_argument without a callback. */
    static std::shared_ptr<ProgressMonitorTask> Start (std::shared_ptr<const std::vector<double>> audio,
                                                       std::pair<int64_t, int64_t> range,
                                                       int option,
                                                       std::string modelName,
                                                       std::shared_ptr<const std::vector<double>> beatTimes,
                                                       std::string jobName,
                                                       float tuningReference,
                                                       float tuningDeviation,
                                                       Callback callback);

    ChordEstimatorTask() = delete;
};
