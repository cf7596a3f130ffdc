#pragma once

#include "audio/ProgressableMemoryAudioSource.h"
#include "jobs/JobWithTaskMonitoring.h"
#include "stems/SourceSeparationProcessor.h"

#include <atomic>
#include <functional>
#include <memory>

/** Separates the song's decoded audio into stems on the job pool and hands the stems and a status to
    a callback on the message thread.

    The back end reports its own progress into the task; the job guards the run against exceptions
    and cancellation. Cancelling the task stops the back end's running inference at once.
*/
class SourceSeparationJob : public JobWithTaskMonitoring
{
public:
    /** Status values handed to the callback. */
    static constexpr int statusStems = 0;
    static constexpr int statusCancelled = 1;
    static constexpr int statusNoStems = 3;
    static constexpr int statusNoSource = 99;

    using Callback = std::function<void (SourceSeparationProcessor*, StemMap&, int status)>;

    /** Message thread. The source may be null (no song audio); the processor outlives the job. */
    SourceSeparationJob (const juce::String& name, std::shared_ptr<ProgressableMemoryAudioSource> source,
                         SourceSeparationProcessor* processor, Callback callback);

    /** Also installs the task's abort hook, which stops the back end. */
    void setTaskProgressMonitor (std::shared_ptr<ProgressMonitorTask> task) override;

    JobStatus runJob() override;

    /** One guarded call of the back end on a stereo (or mono, passed twice) buffer: 0 stems,
        1 cancelled, 3 failed. */
    static int runSeparator (SourceSeparationProcessor* processor, const juce::AudioBuffer<float>& audio,
                             double sampleRate, StemMap& stems, std::shared_ptr<ProgressMonitorTask> task);

private:
    std::shared_ptr<ProgressableMemoryAudioSource> source;
    SourceSeparationProcessor* processor;
    Callback callback;
    // Shared with the task's abort hook, which may run after the job is gone.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>> (false);
};
