#include "audio/LoadAudioJob.h"

#include "audio/SpeexResamplingSource.h"

#include <new>

LoadAudioJob::LoadAudioJob (const juce::String& name, std::unique_ptr<juce::AudioFormatReader> fileReader,
                            AudioFileLoader::Callback loadCallback, double targetRate, int loadTag)
    : JobWithTaskMonitoring (name),
      reader (std::move (fileReader)),
      callback (std::move (loadCallback)),
      targetSampleRate (targetRate),
      tag (loadTag)
{
}

LoadAudioJob::~LoadAudioJob() = default;

int LoadAudioJob::blockSizeFor (double fileSampleRate, double targetRate) noexcept
{
    if (fileSampleRate == targetRate)
        return AudioFileLoader::blockSize;

    return juce::jmax (1, (int) (fileSampleRate * AudioFileLoader::blockSize / targetRate));
}

juce::ThreadPoolJob::JobStatus LoadAudioJob::runJob()
{
    jassert (reader != nullptr);

    const auto fileSampleRate = reader->sampleRate;
    const auto numChannels = (int) reader->numChannels;
    const auto total = (int) AudioFileLoader::convertedLength (*reader, targetSampleRate);
    const auto blockSize = blockSizeFor (fileSampleRate, targetSampleRate);

    // The read chain owns the reader, and with it the file.
    auto readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    readerSource->setLooping (false);
    std::unique_ptr<juce::AudioSource> top;

    if (fileSampleRate != targetSampleRate)
        top = std::make_unique<SpeexResamplingSource> (readerSource.release(), true, numChannels,
                                                       fileSampleRate, targetSampleRate);
    else
        top = std::move (readerSource);

    ReferenceCountedBuffer::Ptr buffer;

    try
    {
        buffer = new ReferenceCountedBuffer ("allAudio", targetSampleRate, numChannels, total);
    }
    catch (const std::bad_alloc&)
    {
        finishTask();
        report (nullptr, AudioFileLoader::ReaderFailed, 0);
        return jobHasFinished;
    }

    top->prepareToPlay (blockSize, targetSampleRate);
    report (buffer, AudioFileLoader::Allocated, 0);

    int loaded = 0;
    bool stopped = false;

    while (loaded < total)
    {
        const auto n = juce::jmin (blockSize, total - loaded);
        top->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer->audio, loaded, n));
        loaded += n;
        buffer->numSamplesLoaded.store (loaded);
        report (buffer, AudioFileLoader::Progress, loaded);

        if (taskProgressMonitor != nullptr)
        {
            taskProgressMonitor->setProgress (juce::jmin ((double) loaded / total, 1.0));

            if (shouldStop())
            {
                stopped = true;
                break;
            }
        }
    }

    top->releaseResources();
    finishTask();

    const auto status = ! stopped && loaded == total ? AudioFileLoader::Finished : AudioFileLoader::Cancelled;
    report (buffer, status, loaded);
    return jobHasFinished;
}

void LoadAudioJob::report (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status, int numLoaded) const
{
    if (callback)
        postResult (callback, std::move (buffer), status, numLoaded, tag);
}
