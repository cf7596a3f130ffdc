#include "audio/LoadAudioJob.h"

#include "audio/CheckedReaderSource.h"
#include "audio/PagePrefaulter.h"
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
    // Never fewer output samples than at the song's own rate: each progress report stands for at least
    // as much sound, whatever rate the file claims.
    if (fileSampleRate <= targetRate)
        return AudioFileLoader::blockSize;

    return (int) juce::jmin (2.0 * AudioFileLoader::blockSize, fileSampleRate * AudioFileLoader::blockSize / targetRate);
}

namespace
{
/** The channels of a new buffer. Its fresh pages would otherwise each cost the decoding thread a page
    fault, about a tenth of an MP3's load; they are mapped in on another core while it decodes. */
std::vector<std::span<std::byte>> pagesOf (juce::AudioBuffer<float>& audio)
{
    std::vector<std::span<std::byte>> regions;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        regions.emplace_back (reinterpret_cast<std::byte*> (audio.getWritePointer (ch)), sizeof (float) * (size_t) audio.getNumSamples());
    return regions;
}
} // namespace

juce::ThreadPoolJob::JobStatus LoadAudioJob::runJob()
{
    jassert (reader != nullptr);

    const auto fileSampleRate = reader->sampleRate;
    const auto numChannels = (int) reader->numChannels;
    const auto total = (int) AudioFileLoader::convertedLength (*reader, targetSampleRate);
    const auto blockSize = blockSizeFor (fileSampleRate, targetSampleRate);

    ReferenceCountedBuffer::Ptr buffer;
    CheckedReaderSource* fileSource = nullptr;
    std::unique_ptr<juce::AudioSource> top;
    std::unique_ptr<PagePrefaulter> prefaulter;

    // Everything that sizes itself by the file's header is made here, where running out of memory is
    // a failed load and not a job that dies without a word.
    try
    {
        auto checked = std::make_unique<CheckedReaderSource> (std::move (reader));
        fileSource = checked.get();

        if (fileSampleRate != targetSampleRate)
        {
            // Ownership passes only once the resampler exists.
            top = std::make_unique<SpeexResamplingSource> (checked.get(), true, numChannels, fileSampleRate,
                                                           targetSampleRate);
            checked.release();
        }
        else
        {
            top = std::move (checked);
        }

        buffer = new ReferenceCountedBuffer ("allAudio", targetSampleRate, numChannels, total);
        prefaulter = std::make_unique<PagePrefaulter> (pagesOf (buffer->audio));
        top->prepareToPlay (blockSize, targetSampleRate);
    }
    catch (const std::bad_alloc&)
    {
        juce::Logger::writeToLog ("Cannot load audio: not enough memory for " + juce::String (numChannels)
                                  + " channels of " + juce::String (total) + " samples");
        finishTask();
        report (nullptr, AudioFileLoader::ReaderFailed, 0);
        return jobHasFinished;
    }

    report (buffer, AudioFileLoader::Allocated, 0);

    int loaded = 0;
    bool stopped = false;
    auto* channels = buffer->audio.getArrayOfWritePointers();
    juce::AudioBuffer<float> target (channels, numChannels, total);

    while (loaded < total && ! fileSource->hasFailed())
    {
        const auto n = juce::jmin (blockSize, total - loaded);
        top->getNextAudioBlock (juce::AudioSourceChannelInfo (&target, loaded, n));
        loaded += n;
        buffer->numSamplesLoaded.store (loaded, std::memory_order_release);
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

    prefaulter.reset();
    const auto failed = fileSource->hasFailed();
    top->releaseResources();
    finishTask();

    if (failed)
    {
        // A file cut short or damaged after its header: its tail would play as silence.
        juce::Logger::writeToLog ("Cannot load audio: the file ends or fails to decode after "
                                  + juce::String ((double) loaded / targetSampleRate, 1) + " s of "
                                  + juce::String ((double) total / targetSampleRate, 1) + " s");
        report (nullptr, AudioFileLoader::ReaderFailed, 0);
        return jobHasFinished;
    }

    const auto status = ! stopped && loaded == total ? AudioFileLoader::Finished : AudioFileLoader::Cancelled;
    report (buffer, status, loaded);
    return jobHasFinished;
}

void LoadAudioJob::report (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status, int numLoaded) const
{
    if (callback)
        postResult (callback, std::move (buffer), status, numLoaded, tag);
}
