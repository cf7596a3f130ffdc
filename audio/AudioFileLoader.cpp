#include "audio/AudioFileLoader.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/LoadAudioJob.h"
#include "audio/MP3ReaderFast.h"
#include "audio/TruncationWatchingStream.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{
constexpr double maxTargetSampleRate = 4.0e6;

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

/** The extension of the format that the file's first bytes name, or an empty string when they name none.
    MPEG audio has no reliable mark of its own beyond an ID3 tag: a file without one goes by its extension. */
juce::String extensionForContent (const juce::File& file)
{
    juce::FileInputStream in (file);
    char head[12] = {};

    if (! in.openedOk() || in.read (head, (int) sizeof (head)) < (int) sizeof (head))
        return {};

    const auto is = [&head] (const char* magic, size_t at = 0) { return std::memcmp (head + at, magic, std::strlen (magic)) == 0; };

    if ((is ("RIFF") && is ("WAVE", 8)) || is ("RF64") || is ("BW64"))
        return ".wav";
    if (is ("FORM") && (is ("AIFF", 8) || is ("AIFC", 8)))
        return ".aiff";
    if (is ("fLaC"))
        return ".flac";
    if (is ("OggS"))
        return ".ogg";
    if (is ("ID3"))
        return ".mp3";

    return {};
}

/** True when every chunk of a RIFF file declares no more bytes than the file has left. The framework's
    WAV reader sizes its metadata buffers and loops by the declared sizes: a few bytes claiming a 1 GB
    cue list take a gigabyte and minutes. (An RF64 data chunk's size lives elsewhere; the walk ends there.) */
bool riffChunksFitTheFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    char riff[4] = {};
    in.read (riff, 4);
    const auto isRf64 = std::memcmp (riff, "RIFF", 4) != 0;
    const auto total = in.getTotalLength();
    in.setPosition (12);

    while (in.getPosition() + 8 <= total)
    {
        char id[4] = {};
        in.read (id, 4);
        const auto size = (juce::int64) (juce::uint32) in.readInt();

        if (isRf64 && std::memcmp (id, "data", 4) == 0)
            return true;

        // A data chunk longer than the file is a file cut short, which the length check refuses apart.
        if (size > total - in.getPosition() && std::memcmp (id, "data", 4) != 0)
            return false;

        in.setPosition (in.getPosition() + size + (size & 1));
    }

    return true;
}

void logRefusal (const juce::File& file, const juce::String& reason)
{
    juce::Logger::writeToLog ("Cannot load '" + file.getFileName() + "': " + reason);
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

bool AudioFileLoader::isReadableRegularFile (const juce::File& file)
{
    std::error_code error;

    if (file == juce::File() || ! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return false;

    return juce::FileInputStream (file).openedOk();
}

std::unique_ptr<juce::AudioFormatReader> AudioFileLoader::CreateReaderFor (const juce::File& file, double targetSampleRate)
{
    // A folder, device or pipe would hang or confuse a decoder.
    if (! isReadableRegularFile (file))
    {
        logRefusal (file, "it is not a regular, readable file");
        return {};
    }

    const auto contentExtension = extensionForContent (file);

    if (contentExtension == ".wav" && ! riffChunksFitTheFile (file))
    {
        logRefusal (file, "a part of it claims more bytes than the file has");
        return {};
    }
    const auto mpeg = contentExtension == ".mp3"
                      || (contentExtension.isEmpty() && file.getFileExtension().equalsIgnoreCase (".mp3"));

    // The framework's own MP3 decoder is never used: it turns any bytes into loud noise.
    auto reader = mpeg ? createFastMP3Reader (file) : createFormatReader (file, contentExtension, targetSampleRate);

    if (reader == nullptr)
    {
        logRefusal (file, mpeg ? "no run of valid MPEG audio frames was found" : "no audio format can read it");
        return {};
    }

    if (const auto why = whyNotLoadable (*reader, targetSampleRate); why.isNotEmpty())
    {
        logRefusal (file, why);
        return {};
    }

    if (! holdsAnnouncedSamples (*reader, file))
    {
        logRefusal (file, "the file is shorter than its header says");
        return {};
    }

    if (auto* mp3 = dynamic_cast<MP3ReaderFast*> (reader.get()); mp3 != nullptr && mp3->endsAtDamage)
        juce::Logger::writeToLog ("'" + file.getFileName() + "' is damaged: only its first "
                                  + juce::String ((double) mp3->lengthInSamples / mp3->sampleRate, 1)
                                  + " s can be decoded");

    return reader;
}

std::shared_ptr<ProgressMonitorTask> AudioFileLoader::readAudioFile (std::unique_ptr<juce::AudioFormatReader>& reader,
                                                                     Callback callback, double targetSampleRate, int tag,
                                                                     const std::string& jobName)
{
    auto* app = TheApp::getApp();

    if (reader != nullptr)
        if (const auto why = whyNotLoadable (*reader, targetSampleRate); why.isNotEmpty())
        {
            juce::Logger::writeToLog ("Cannot load audio: " + why);
            reader.reset();
        }

    if (reader == nullptr || app == nullptr)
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
    return whyNotLoadable (reader, targetSampleRate).isEmpty();
}

juce::String AudioFileLoader::whyNotLoadable (const juce::AudioFormatReader& reader, double targetSampleRate)
{
    if (! (targetSampleRate > 0.0 && targetSampleRate <= maxTargetSampleRate))
        return "the song's sample rate " + juce::String (targetSampleRate) + " Hz is not usable";

    if (! (reader.sampleRate >= minFileSampleRate && reader.sampleRate <= maxFileSampleRate))
        return "its sample rate of " + juce::String (reader.sampleRate) + " Hz is outside 8,000 to 768,000 Hz";

    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) maxChannels)
        return "it has " + juce::String (reader.numChannels) + " channels; 1 to " + juce::String (maxChannels)
               + " can be loaded";

    if (reader.lengthInSamples < 0)
        return "its header gives a negative length";

    // Computed in double first: an absurd length must not overflow on its way to the check.
    const auto total = targetSampleRate * (double) reader.lengthInSamples / reader.sampleRate;

    if (total > (double) std::numeric_limits<int>::max())
        return "it is longer than the longest song that can be loaded ("
               + juce::String ((double) std::numeric_limits<int>::max() / targetSampleRate / 3600.0, 1) + " hours)";

    const auto bytes = total * reader.numChannels * sizeof (float);
    const auto available = (double) availableMemoryBytes();

    if (bytes > available)
        return "it needs " + juce::String (bytes / 1.0e9, 2) + " GB of memory and only "
               + juce::String (available / 1.0e9, 2) + " GB are available";

    return {};
}

juce::int64 AudioFileLoader::availableMemoryBytes()
{
    // Total memory counts what other programs use and what would be swapped out: a load that size
    // brings the computer to a crawl long before it fails.
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/meminfo").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith ("MemAvailable:"))
            if (const auto kB = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue(); kB > 0)
                return kB * 1024;

    return (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() * 1024 * 1024;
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

std::unique_ptr<juce::AudioFormatReader> AudioFileLoader::createFormatReader (const juce::File& file,
                                                                              const juce::String& contentExtension,
                                                                              double targetSampleRate)
{
    auto* app = TheApp::getApp();
    const auto byName = contentExtension.isNotEmpty() ? file.withFileExtension (contentExtension) : file;
    juce::AudioFormat* format = nullptr;

    if (app != nullptr && app->m_audioEngine != nullptr)
    {
        format = app->m_audioEngine->findFormatForFile (byName);
    }
    else
    {
        // Tools that run without the app (the evaluation runner) read through the same checks.
        static const auto basicFormats = []
        {
            auto formats = std::make_unique<juce::AudioFormatManager>();
            formats->registerBasicFormats();
            return formats;
        }();
        format = basicFormats->findFormatForFileExtension (byName.getFileExtension());
    }

    if (format == nullptr || format->getFormatName() == "MP3 file")
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    // FLAC announces its sample count but the framework's reader pads a cut file with silence; the
    // other formats are checked against the file's size (WAV, AIFF) or count what is there (Ogg).
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (format->getFormatName() == "FLAC file")
        reader.reset (format->createReaderFor (new TruncationWatchingStream (stream.release()), true));
    else
        reader.reset (format->createReaderFor (stream.release(), true));

    if (reader == nullptr || ! hasLoadableHeader (*reader, targetSampleRate) || ! holdsAnnouncedSamples (*reader, file))
        return reader;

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
