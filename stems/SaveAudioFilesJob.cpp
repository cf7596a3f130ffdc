/*
 * Writes each in-memory stem buffer to its file on a pool thread. runJob walks the sources and
 * paths in step. For each file, writeFile picks a format by extension and writes through a hidden
 * temporary beside the target. It resamples with Speex when the buffer's rate differs from the
 * requested one, adds tags with TagLib, then renames the temporary over the target. Results go out
 * through postResult: a FileDone after each file handled while the job is not stopping, then one
 * closing status. MP3 output depends on a LAME encoder format found on PATH and cached for the
 * whole process.
 */
#include "stems/SaveAudioFilesJob.h"

#include "audio/ProgressableMemoryAudioSource.h"

#include <speex/speex_resampler.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cmath>
#include <mutex>

namespace
{
// Used both as the file stream's buffer size and, divided by the channel count, as the frames per
// resampled block (16384 for stereo).
constexpr int streamBufferSize = 32768;
// Every writer is created at 16 bits, whatever the source holds.
constexpr int bitsPerSample = 16;
// Speex quality on its 0 to 10 scale; higher values cost more CPU.
constexpr int resamplerQuality = 4;

bool isMp3 (const juce::File& file) { return file.getFileExtension().equalsIgnoreCase (".mp3"); }

/** Title, artist and album into a written file; the framework's writers other than the MP3 encoder
    leave them out. */
bool writeTags (const juce::File& file, const juce::StringPairArray& metadata)
{
    // Missing keys read as empty strings, so a job without any of these tags never opens TagLib.
    const auto title = metadata["id3title"], artist = metadata["id3artist"], album = metadata["id3album"];
    if (title.isEmpty() && artist.isEmpty() && album.isEmpty())
        return true;

    TagLib::FileRef ref (file.getFullPathName().toRawUTF8());
    if (ref.isNull() || ref.tag() == nullptr)
        return true; // a format without tags

    const auto text = [] (const juce::String& s) { return TagLib::String (s.toRawUTF8(), TagLib::String::UTF8); };
    // All three fields are set even when only some are given, so an empty value clears that field
    // in the file.
    ref.tag()->setTitle (text (title));
    ref.tag()->setArtist (text (artist));
    ref.tag()->setAlbum (text (album));
    return ref.save();
}

/** Writes every channel of the buffer, converting from its rate to the writer's block by block. */
bool writeResampled (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& audio, int numSamples,
                     double sourceRate, int targetRate)
{
    const auto channels = audio.getNumChannels();
    int error = 0;
    // One resampler keeps separate state for every channel; the source rate is rounded to whole
    // hertz, e.g. 44099.6 becomes 44100.
    auto* resampler = speex_resampler_init ((spx_uint32_t) channels, (spx_uint32_t) std::lround (sourceRate),
                                            (spx_uint32_t) targetRate, resamplerQuality, &error);
    if (resampler == nullptr)
        return false;

    // Drops the filter's initial delay so the output lines up with the input instead of starting
    // with leading zeros.
    speex_resampler_skip_zeros (resampler);

    const auto block = streamBufferSize / juce::jmax (channels, 1);
    juce::AudioBuffer<float> out (channels, block);
    std::vector<float> silence ((size_t) block, 0.0f);
    // The exact output length, e.g. 441000 frames from 44100 Hz to 48000 Hz gives 480000; it caps
    // what is written however many samples the filter yields.
    const auto wanted = (juce::int64) std::llround ((double) numSamples * targetRate / sourceRate);
    juce::int64 written = 0;
    int position = 0;
    bool ok = true;

    while (ok && written < wanted)
    {
        // Input frames expected to fill one output block: for stereo from 44100 to 48000, 44100 ×
        // 16384 / 48000 rounds to 15053.
        const auto inputBlock = (int) std::lround (sourceRate * block / targetRate);
        const auto take = juce::jmin (numSamples - position, inputBlock);
        spx_uint32_t produced = 0, consumed = 0;

        // Every channel gets the same input count, so the produced and consumed counts kept from
        // the last channel hold for all of them.
        for (int ch = 0; ch < channels; ++ch)
        {
            // Past the end, zeros push the resampler's last samples out.
            spx_uint32_t in = (spx_uint32_t) (take > 0 ? take : block);
            spx_uint32_t outLength = (spx_uint32_t) block;
            const auto* input = take > 0 ? audio.getReadPointer (ch, position) : silence.data();
            speex_resampler_process_float (resampler, (spx_uint32_t) ch, input, &in, out.getWritePointer (ch), &outLength);
            produced = outLength;
            consumed = in;
        }

        // Clamped so the tail flushed out with zeros never writes past the expected length.
        const auto count = (int) juce::jmin<juce::int64> (produced, wanted - written);
        // Ends once the input is used up and the flushing zeros yield nothing more to write.
        if (count <= 0 && take <= 0)
            break;

        ok = writer.writeFromAudioSampleBuffer (out, 0, count);
        written += count;
        // Advances by what the resampler actually took, which can be fewer frames than offered;
        // blocks of zeros do not move the position.
        position += take > 0 ? (int) consumed : 0;
    }

    speex_resampler_destroy (resampler);
    return ok;
}
} // namespace

//==============================================================================
SaveAudioFilesJob::SaveAudioFilesJob (const juce::String& name, std::vector<std::shared_ptr<juce::PositionableAudioSource>> audioSources,
                                      std::vector<std::string> paths, int rate, Callback resultCallback,
                                      juce::AudioFormatManager* formats, juce::StringPairArray tags, int quality)
    : JobWithTaskMonitoring (name),
      mp3Format (getLameEncoderFormat),
      sources (std::move (audioSources)),
      filePaths (std::move (paths)),
      sampleRate (rate),
      callback (std::move (resultCallback)),
      formatManager (formats),
      metadata (std::move (tags)),
      qualityOptionIndex (quality)
{
    // A job given no manager builds its own with the basic formats and keeps it in ownFormats for
    // the job's whole life.
    if (formatManager == nullptr)
    {
        ownFormats = std::make_unique<juce::AudioFormatManager>();
        ownFormats->registerBasicFormats();
        formatManager = ownFormats.get();
    }
}

juce::ThreadPoolJob::JobStatus SaveAudioFilesJob::runJob()
{
    bool failed = false, cancelled = false;
    // Sources or paths beyond the length of the shorter list are ignored.
    const auto count = juce::jmin (sources.size(), filePaths.size());

    for (size_t i = 0; i < count; ++i)
    {
        // A failed file is logged and remembered, but the remaining files are still attempted.
        if (! writeFile (i))
        {
            juce::Logger::writeToLog ("Unable to write stem file '" + juce::String (filePaths[i]) + "'");
            failed = true;
        }

        if (taskProgressMonitor != nullptr)
        {
            // After each file, progress is set to -1 and any remaining-time estimate is cleared.
            taskProgressMonitor->setProgress (-1.0);
            if (taskProgressMonitor->mode == ProgressMonitorTask::modeRemainingTime)
                taskProgressMonitor->estimatedEndMs = -1;
        }

        if (shouldStop())
        {
            // A stop after the last file is not counted as a cancellation; either way the file
            // just handled gets no FileDone.
            cancelled = i + 1 < count;
            break;
        }

        postResult (callback, filePaths[i], (int) FileDone);
    }

    // Failed outranks Cancelled, which outranks AllDone; a job with nothing to write reports
    // AllDone with an empty path.
    postResult (callback, std::string(), (int) (failed ? Failed : cancelled ? Cancelled : AllDone));

    if (taskProgressMonitor != nullptr)
    {
        taskProgressMonitor->setProgress (1.0);
        if (taskProgressMonitor->mode == ProgressMonitorTask::modeRemainingTime)
            taskProgressMonitor->estimatedEndMs = -1;
    }
    return jobHasFinished;
}

bool SaveAudioFilesJob::writeFile (size_t index)
{
    // Only memory sources can be written; any other source type fails this file.
    auto* memory = dynamic_cast<ProgressableMemoryAudioSource*> (sources[index].get());
    if (memory == nullptr || memory->getBuffer() == nullptr)
        return false;

    const ReferenceCountedBuffer::Ptr buffer = memory->getBuffer();
    const auto sourceRate = memory->getSampleRate();
    const auto channels = buffer->audio.getNumChannels();
    // Writes only the loaded part when the buffer is partly filled.
    const auto numSamples = juce::jmin (buffer->getNumSamplesLoaded(), buffer->audio.getNumSamples());
    if (channels < 1 || sourceRate <= 0.0)
        return false;

    auto target = juce::File (filePaths[index]);
    auto* wav = formatManager->findFormatForFileExtension ("wav");
    // MP3 asks mp3Format, which may return null when no encoder is installed; other extensions go
    // through the format manager. E.g. '.flac' with no FLAC format registered falls back to
    // '.wav'.
    auto* format = isMp3 (target) ? (mp3Format ? mp3Format() : nullptr) : formatManager->findFormatForFileExtension (target.getFileExtension());
    if (format == nullptr)
    {
        target = target.withFileExtension (".wav");
        format = wav;
    }
    // Also fails when even WAV is unavailable or the target's folder cannot be created; a folder
    // that already exists passes.
    if (format == nullptr || ! target.getParentDirectory().createDirectory())
        return false;

    // Written beside the target first: an existing file is replaced only by a complete new one.
    auto temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    // The stream is handed to the writer only when one is created, as the writer then owns and
    // deletes it; otherwise the stream is destroyed here, closing the file.
    const auto makeWriter = [&] (juce::AudioFormat& f, const juce::File& file, const juce::StringPairArray& tags, int quality)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferSize);
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (stream->openedOk())
            writer.reset (f.createWriterFor (stream.get(), (double) sampleRate, (unsigned int) channels, bitsPerSample, tags, quality));
        if (writer != nullptr)
            stream.release();
        return writer;
    };

    auto writer = makeWriter (*format, temporary->getFile(), metadata, qualityOptionIndex);
    // MP3 tags are passed to the LAME writer itself, so TagLib runs only for the other formats.
    auto tagged = ! isMp3 (target);
    // A format that exists but creates no writer is retried as WAV, without metadata or quality
    // option, into a fresh temporary.
    if (writer == nullptr && wav != nullptr)
    {
        tagged = false;
        target = target.withFileExtension (".wav");
        // Replacing the TemporaryFile object also deletes the first temporary file.
        temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
        writer = makeWriter (*wav, temporary->getFile(), {}, 0);
    }
    if (writer == nullptr)
        return false;

    // The source rate is truncated before comparing, so a source at 44100.5 Hz counts as 44100 and
    // is written without resampling.
    const auto ok = (int) sourceRate == sampleRate
                        ? writer->writeFromAudioSampleBuffer (buffer->audio, 0, numSamples)
                        : writeResampled (*writer, buffer->audio, numSamples, sourceRate, sampleRate);
    writer.reset(); // flushes and closes the file (and runs the MP3 encoder)

    // Tags go into the closed temporary before the rename, so the target never appears untagged;
    // the tagging result does not decide whether the file counts as written.
    if (ok && tagged)
        writeTags (temporary->getFile(), metadata);

    // An empty output counts as a failure, and the target is replaced only when the rename
    // succeeds.
    return ok && temporary->getFile().getSize() > 0 && temporary->overwriteTargetFileWithTemporary();
}

//==============================================================================
juce::File findLameExecutable (const juce::String& searchPath)
{
    // Only absolute entries: a relative one would run whatever "lame" the working folder holds.
    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto lame = juce::File (folder).getChildFile ("lame");
        // The first absolute PATH entry holding a readable 'lame' file wins; when none does, a
        // default File is returned.
        if (lame.existsAsFile() && lame.hasReadAccess() && juce::File (folder).isDirectory())
            return lame;
    }
    return {};
}

juce::AudioFormat* getLameEncoderFormat()
{
    static std::mutex lock;
    static std::unique_ptr<juce::AudioFormat> format;

    const std::lock_guard guard (lock);
    if (format == nullptr)
    {
        // With no PATH variable set, /usr/bin and /bin are searched.
        const auto lame = findLameExecutable (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
        // Only a found encoder is cached; a miss searches again on the next call, under the same
        // lock.
        if (lame != juce::File())
            format = std::make_unique<juce::LAMEEncoderAudioFormat> (lame);
    }
    return format.get();
}
