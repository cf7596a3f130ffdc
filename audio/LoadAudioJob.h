#pragma once

#include "audio/AudioFileLoader.h"
#include "jobs/JobWithTaskMonitoring.h"

#include <memory>

/** The pool job that reads a whole file into a new ReferenceCountedBuffer, converting it to the target
    rate, and reports Allocated, Progress after each block, then Finished or Cancelled; or a single
    ReaderFailed when the memory for the buffer or the conversion is not there; or ReaderFailed after
    the progress when the file turns out shorter than its header or fails to decode. It reads strictly
    forwards from the first sample, and stops after the current block when its task is aborted or its
    thread asked to exit. The buffer object itself is not touched once it is shared, only its samples. */
class LoadAudioJob : public JobWithTaskMonitoring
{
public:
    LoadAudioJob (const juce::String& jobName, std::unique_ptr<juce::AudioFormatReader> reader,
                  AudioFileLoader::Callback callback, double targetSampleRate, int tag);
    ~LoadAudioJob() override;

    JobStatus runJob() override;

    /** Output samples per block: 32768, or the same time span of file samples when converting from a
        higher rate (at most twice as many); never fewer than 32768. */
    static int blockSizeFor (double fileSampleRate, double targetSampleRate) noexcept;

private:
    void report (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status, int numLoaded) const;

    std::unique_ptr<juce::AudioFormatReader> reader;
    AudioFileLoader::Callback callback;
    double targetSampleRate;
    int tag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadAudioJob)
};
