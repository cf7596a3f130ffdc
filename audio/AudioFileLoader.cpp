#include "audio/AudioFileLoader.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/LoadAudioJob.h"
#include "audio/MP3ReaderFast.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <cmath>
#include <limits>

namespace
{
// Above any real recording's rate; keeps the per-block conversion buffers bounded.
constexpr double maxFileSampleRate = 4.0e6;

/** Formats whose length in the header can be checked against the file's size. */
bool storesPlainSamples (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

/** An uncompressed file must hold every sample its header announces; a shorter one is truncated or corrupt. */
bool holdsAnnouncedSamples (const juce::AudioFormatReader& reader, const juce::File& file)
{
    if (! storesPlainSamples (reader))
        return true;

    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
    return reader.lengthInSamples <= file.getSize() / juce::jmax ((juce::int64) 1, bytesPerFrame);
}
} // namespace

//==============================================================================
std::shared_ptr<ProgressMonitorTask> AudioFileLoader::OpenAudioResource (const juce::String& path, Callback callback,
                                                                         double targetSampleRate, int tag,
                                                                         const std::string& jobName)
{
    const auto file = path.isEmpty() ? juce::File() : juce::File (path);

    if (path.isEmpty() || ! file.existsAsFile())
    {
        postFailure (callback, FileMissing, tag);
        return {};
    }

    auto reader = CreateReaderFor (file, targetSampleRate);
    return readAudioFile (reader, std::move (callback), targetSampleRate, tag, jobName);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileLoader::CreateReaderFor (const juce::File& file, double targetSampleRate)
{
    if (file.getFileExtension().equalsIgnoreCase (".mp3"))
        if (auto reader = createFastMP3Reader (file))
            return reader;

    // Also the fallback for ".mp3" files the fast reader rejects.
    return createFormatReader (file, targetSampleRate);
}

std::shared_ptr<ProgressMonitorTask> AudioFileLoader::readAudioFile (std::unique_ptr<juce::AudioFormatReader>& reader,
                                                                     Callback callback, double targetSampleRate, int tag,
                                                                     const std::string& jobName)
{
    auto* app = TheApp::getApp();

    if (reader == nullptr || app == nullptr || ! hasLoadableHeader (*reader, targetSampleRate))
    {
        postFailure (callback, ReaderFailed, tag);
        return {};
    }

    return app->getJobPool().AddJob (std::make_unique<LoadAudioJob> (juce::String (jobName), std::move (reader),
                                                                      std::move (callback), targetSampleRate, tag));
}

//==============================================================================
juce::int64 AudioFileLoader::convertedLength (const juce::AudioFormatReader& reader, double targetSampleRate) noexcept
{
    if (! (reader.sampleRate > 0.0))
        return 0;

    return (juce::int64) (targetSampleRate * (double) reader.lengthInSamples / reader.sampleRate);
}

bool AudioFileLoader::hasLoadableHeader (const juce::AudioFormatReader& reader, double targetSampleRate)
{
    if (! (targetSampleRate > 0.0 && targetSampleRate <= maxFileSampleRate))
        return false;

    if (! (reader.sampleRate >= 1.0 && reader.sampleRate <= maxFileSampleRate))
        return false;

    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) maxChannels || reader.lengthInSamples < 0)
        return false;

    // Computed in double first: an absurd length must not overflow on its way to the check.
    const auto total = targetSampleRate * (double) reader.lengthInSamples / reader.sampleRate;

    if (total > (double) std::numeric_limits<int>::max())
        return false;

    const auto bytes = total * reader.numChannels * sizeof (float);
    return bytes <= (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;
}

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> AudioFileLoader::createFastMP3Reader (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    MP3ReaderFast::Format format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
}

std::unique_ptr<juce::AudioFormatReader> AudioFileLoader::createFormatReader (const juce::File& file, double targetSampleRate)
{
    auto* app = TheApp::getApp();
    auto* format = app != nullptr && app->m_audioEngine != nullptr ? app->m_audioEngine->findFormatForFile (file) : nullptr;

    if (format == nullptr)
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));

    if (reader == nullptr || ! hasLoadableHeader (*reader, targetSampleRate) || ! holdsAnnouncedSamples (*reader, file))
        return {};

    const auto channelSamples = (juce::int64) ((double) reader->numChannels * convertedLength (*reader, targetSampleRate));

    if (channelSamples > (juce::int64) (memoryMappedChannelSeconds * targetSampleRate))
    {
        // A long file is read from a map, but only one that covers every sample: a failed or partial
        // map would read as silence, so the stream reader stays in that case.
        if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped { format->createMemoryMappedReader (file) })
        {
            const juce::Range<juce::int64> wholeFile (0, juce::jmax ((juce::int64) 0, mapped->lengthInSamples));

            if (mapped->mapSectionOfFile (wholeFile) && mapped->getMappedSection() == wholeFile)
                return mapped;
        }
    }

    return reader;
}

void AudioFileLoader::postFailure (const Callback& callback, CallbackStatus status, int tag)
{
    // Discarded, unrun, when there is no message loop or it is quitting.
    juce::MessageManager::callAsync ([callback, status, tag]
    {
        if (callback)
            callback (nullptr, status, 0, tag);
    });
}
