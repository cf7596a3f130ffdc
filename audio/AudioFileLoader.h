#pragma once

#include "audio/ReferenceCountedBuffer.h"
#include "jobs/ProgressMonitorTask.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <string>

/** Loads an audio file wholly into one shared buffer of float samples at a chosen sample rate, in the
    background on the application's job pool.

    Each load reports to its callback on the message thread, in one of three ways: Allocated, one
    Progress per block, then Finished, Cancelled or (a file cut short) ReaderFailed; or a single ReaderFailed;
    or a single FileMissing.
    The buffer may be played while it fills (see ReferenceCountedBuffer). The loader logs only why it turns
    down a file (its header, its size, a short read); what a failure means to the user is for the receiver
    to say. The format is decided by the file's first bytes where they name one, else by its extension.
*/
class AudioFileLoader
{
public:
    /** The load reports; the numbers are stored and compared elsewhere, so they never change. */
    enum CallbackStatus
    {
        Allocated = 0,    // the buffer for the whole file exists; nothing is read yet
        Progress = 1,     // one more block has been read
        Finished = 2,     // every sample was read
        Cancelled = 3,    // stopped early; the reported count of samples is valid
        ReaderFailed = 4, // the file exists but cannot be read, or its header is not believable
        FileMissing = 5,  // empty path, no such file, or a folder
        Cleared = 6       // never sent here: the audio model's report that it dropped the song's audio
    };

    /** (buffer or null for 4 and 5, status, samples loaded so far, the caller's tag). */
    using Callback = std::function<void (ReferenceCountedBuffer::Ptr, CallbackStatus, int, int)>;

    /** Output samples per block when no rate conversion is needed, and the fewest in any block. */
    static constexpr int blockSize = 32768;

    /** Files longer than this many channel-seconds are read through a memory map where the format has one. */
    static constexpr double memoryMappedChannelSeconds = 9600.0;

    /** Most channels a file may have: as many as the waveform shows. */
    static constexpr int maxChannels = 40;

    /** The file sample rates that are loaded; anything outside is a damaged or hostile header. */
    static constexpr double minFileSampleRate = 8000.0, maxFileSampleRate = 768000.0;

    //==============================================================================
    /** Starts loading the file at the path; returns the job's task, or none when no job was started (a
        missing or unreadable file, reported through the callback). Message thread. */
    static std::shared_ptr<ProgressMonitorTask> OpenAudioResource (const juce::String& path, Callback callback,
                                                                   double targetSampleRate, int tag,
                                                                   const std::string& jobName);

    /** The reader for a regular, readable file: the format its first bytes name (RIFF, FORM, fLaC, OggS),
        else the one for its extension (from the app's audio engine, or the framework's basic formats when
        no app runs); MPEG audio always through the fast MP3 reader, never the framework's;
        memory-mapped for long files. Null (with a log line saying why) when none can read it or its
        header is not believable. */
    static std::unique_ptr<juce::AudioFormatReader> CreateReaderFor (const juce::File& file, double targetSampleRate);

    /** Starts the job that reads the whole of the reader, taking it from the caller; a null or unusable
        reader is reported as ReaderFailed and starts no job. Message thread. */
    static std::shared_ptr<ProgressMonitorTask> readAudioFile (std::unique_ptr<juce::AudioFormatReader>& reader,
                                                               Callback callback, double targetSampleRate, int tag,
                                                               const std::string& jobName);

    //==============================================================================
    /** Samples per channel after conversion to the target rate: trunc(target × length / file rate). */
    static juce::int64 convertedLength (const juce::AudioFormatReader& reader, double targetSampleRate) noexcept;

    /** True when the reader's header can be loaded: a rate from minFileSampleRate to maxFileSampleRate,
        1 to maxChannels channels, a converted length that fits a buffer and a buffer that fits the memory
        available now. */
    static bool hasLoadableHeader (const juce::AudioFormatReader& reader, double targetSampleRate);

    /** Why the reader's header cannot be loaded, in words for the log; empty when it can. */
    static juce::String whyNotLoadable (const juce::AudioFormatReader& reader, double targetSampleRate);

    /** The memory that can be had without swapping: MemAvailable from /proc/meminfo, or the computer's
        whole memory where that cannot be read. */
    static juce::int64 availableMemoryBytes();

    /** True for an existing regular file that can be opened for reading (not a folder, device or pipe). */
    static bool isReadableRegularFile (const juce::File& file);

private:
    static std::unique_ptr<juce::AudioFormatReader> createFastMP3Reader (const juce::File& file);
    static std::unique_ptr<juce::AudioFormatReader> createFormatReader (const juce::File& file,
                                                                        const juce::String& contentExtension,
                                                                        double targetSampleRate);
    static void postFailure (const Callback& callback, CallbackStatus status, int tag);
};
