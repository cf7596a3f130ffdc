/*
 * Runs the stem separation back end on the song's decoded buffer, then posts the stems and a
 * status code to the callback. Cancellation reaches the back end only through
 * setTaskProgressMonitor, whose abort hook raises the shared cancelled flag and aborts the back
 * end. runJob lets that flag override whatever status runSeparator returned.
 */
#include "stems/SourceSeparationJob.h"

#include <iostream>
#include <stdexcept>

SourceSeparationJob::SourceSeparationJob (const juce::String& name, std::shared_ptr<ProgressableMemoryAudioSource> songSource,
                                          SourceSeparationProcessor* separationProcessor, Callback resultCallback)
    : JobWithTaskMonitoring (name),
      source (std::move (songSource)),
      processor (separationProcessor),
      callback (std::move (resultCallback))
{
}

void SourceSeparationJob::setTaskProgressMonitor (std::shared_ptr<ProgressMonitorTask> task)
{
    if (task != nullptr)
    {
        // Captures copies of the flag pointer and the processor rather than the job, so the hook
        // stays usable after the job is destroyed.
        task->onAbort = [flag = cancelled, separationProcessor = processor] {
            flag->store (true);
            if (separationProcessor != nullptr && separationProcessor->getBackend() != nullptr)
                separationProcessor->getBackend()->abort();
        };
    }
    JobWithTaskMonitoring::setTaskProgressMonitor (std::move (task));
}

int SourceSeparationJob::runSeparator (SourceSeparationProcessor* separationProcessor, const juce::AudioBuffer<float>& audio,
                                       double sampleRate, StemMap& stems, std::shared_ptr<ProgressMonitorTask> task)
{
    if (audio.getNumChannels() < 1)
        return statusNoStems;

    // A mono buffer sends channel 0 as both left and right.
    const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0) };
    const auto stopRequested = [&task] {
        // Without a task, the run ends only by finishing or failing.
        return task != nullptr && (task->isAborted() || juce::Thread::currentThreadShouldExit());
    };

    if (stopRequested())
        return statusCancelled;

    auto* backend = separationProcessor != nullptr ? separationProcessor->getBackend() : nullptr;
    if (backend == nullptr)
        return statusNoStems;

    bool separated = false;
    try
    {
        // Any exception from the back end becomes statusNoStems instead of escaping the pool
        // thread.
        separated = backend->Process (channels, audio.getNumSamples(), stems, task, sampleRate);
    }
    catch (const std::runtime_error& e)
    {
        std::cout << "!!! Exception caught in extracting STEMS: " << e.what() << std::endl;
        return statusNoStems;
    }
    catch (...)
    {
        std::cout << "!!! Unknown exception caught extracting STEMS" << std::endl;
        return statusNoStems;
    }

    // A stop seen after Process returns turns even a success into statusCancelled.
    if (stopRequested())
        return statusCancelled;
    return separated ? statusStems : statusNoStems;
}

juce::ThreadPoolJob::JobStatus SourceSeparationJob::runJob()
{
    // The posted lambda holds its own copy of the callback, so it does not reach into the job when
    // it runs on the message thread.
    auto resultCallback = callback;
    StemMap stems;

    int status = statusNoSource;
    if (source != nullptr && source->getBuffer() != nullptr)
    {
        const ReferenceCountedBuffer::Ptr buffer = source->getBuffer();
        status = runSeparator (processor, buffer->audio, buffer->sampleRate, stems, taskProgressMonitor);
    }

    if (cancelled->load())
        status = statusCancelled;
    else if (status == statusStems && stems.empty())
        status = statusNoStems;

    postResult ([resultCallback] (SourceSeparationProcessor* p, StemMap& map, int s) {
                    juce::Logger::writeToLog ("Stem separation completed...");
                    if (resultCallback)
                        resultCallback (p, map, s);
                },
                processor, stems, status);

    if (taskProgressMonitor != nullptr)
    {
        taskProgressMonitor->setProgress (1.0);
        if (taskProgressMonitor->mode == ProgressMonitorTask::modeRemainingTime)
            taskProgressMonitor->estimatedEndMs = -1;
    }
    return jobHasFinished;
}
