#pragma once

#include "audio/MultiMixer.h"
#include "jobs/ProgressMonitorTask.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** Loads a set of stem files (one file per stem) into memory in the background and assembles them into
    a stem mixer, one track per file, named after the file without its extension.

    The mixer is handed over as soon as every buffer exists, so that playback and waveforms can start
    while the audio still arrives; a second report ends the load. Each file is read by its own loading
    job on the pool; all the bookkeeping happens on the message thread.
*/
class AudioStemFilesLoader
{
public:
    /** The reports to the caller; the numbers match those of AudioFileLoader. */
    enum CallbackStatus
    {
        Allocated = 0,    // the mixer exists and every track's buffer is allocated; audio still loading
        Finished = 2,     // every file was read
        Cancelled = 3,    // the load or one of its files was cancelled
        ReaderFailed = 4, // a file could not be read (also when none of the files could be opened)
        FileMissing = 5   // a file's loading job reported its file missing
    };

    /** (mixer or empty, status, 0, 0), always on the message thread. */
    using Callback = std::function<void (std::shared_ptr<MultiMixer>, CallbackStatus, int, int)>;

    /** Starts loading and returns at once with the task of the whole load ("Loading Stems"); requesting
        its abort cancels the load. The callback then hears Allocated once when the mixer exists, and
        exactly one final status: Finished only when every file finished, otherwise the worst of the
        files' reports. A file whose flag is false is not read (its track stays empty, keeping the file's
        channel count); files beyond the flags are read. With useStemModelFlags and no flags given, the
        flags come from the stems model's "StemIgnore" when its tracks match the files. A sample rate of
        0 means 44,100. Message thread. */
    static std::shared_ptr<ProgressMonitorTask> OpenStemAudioFiles (std::vector<juce::File> files, Callback callback,
                                                                    double sampleRate, std::vector<bool> loadFlags = {},
                                                                    bool useStemModelFlags = false);

    static constexpr const char* taskName = "Loading Stems";
    static constexpr const char* jobNamePrefix = "Loading Stem ";

private:
    class stemAudioFileLoader;
};
