/*
 * Loads a set of stem files in parallel into memory buffers and assembles them into one
 * MultiMixer. OpenStemAudioFiles creates a shared stemAudioFileLoader, links the whole load's task
 * abort to its cancel through a weak pointer, and posts start. start opens one reader per file,
 * then launches one AudioFileLoader job per readable, wanted file. Each job's reports come back
 * through onFileReport, which wraps buffers into track sources and counts end reports. When every
 * reader's buffer exists the mixer is built and announced; when every job has ended, finish posts
 * the one final report, guarded by the finished flag.
 */
#include "audio/AudioStemFilesLoader.h"

#include "app/TheApp.h"
#include "audio/AudioFileLoader.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "models/Identifiers.h"
#include "stems/StemsDataModel.h"

#include <algorithm>

/** The state of one load, shared by its posted steps and by the file jobs' callbacks, which keep it
    alive; the whole load's task only points at it weakly. Message thread only. */
class AudioStemFilesLoader::stemAudioFileLoader : public std::enable_shared_from_this<stemAudioFileLoader>
{
public:
    // A non-positive rate falls back to 44,100. The task is created here so that the caller holds
    // it before start runs.
    stemAudioFileLoader (std::vector<juce::File> stemFiles, Callback loadCallback, double rate,
                         std::vector<bool> flags, bool useModelFlags)
        : files (std::move (stemFiles)),
          loadFlags (std::move (flags)),
          useStemModelFlags (useModelFlags),
          callback (std::move (loadCallback)),
          task (std::make_shared<ProgressMonitorTask> (taskName)),
          sampleRate (rate > 0.0 ? rate : 44100.0)
    {
    }

    void start()
    {
        // A cancel that arrived before the posted start ran ends the load here, before any file is
        // opened.
        if (finished || isCancelled())
            return finish (Cancelled);

        // Model flags are consulted only when the caller gave none and there are at least two
        // files.
        if (useStemModelFlags && loadFlags.empty() && files.size() >= 2)
            takeFlagsFromStemsModel();

        openReaders();

        if (isCancelled())
            return finish (Cancelled);

        filesCompleted = 0;
        buffersAllocated = 0;

        if (readers.empty())
        {
            // filesToLoad counts wanted files whether or not they opened. For example, 3 wanted
            // files that are all unreadable give filesToLoad 3 with readers empty, so the load
            // ends as ReaderFailed.
            if (filesToLoad > 0)
                return finish (ReaderFailed);

            // Every stem is ignored: an empty mix, but a complete one.
            buildMixer();
            // Allocated is posted before finish posts Finished, so the caller sees the empty mixer
            // first.
            announceMixer();
            return finish (Finished);
        }

        // From here the load ends only when onFileReport has counted every job's end, or through
        // cancel.
        startJobs();
    }

    void onFileReport (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status, int fileIndex)
    {
        // Reports that arrive after the load has ended, or that carry an index outside the file
        // list, are dropped.
        if (finished || ! juce::isPositiveAndBelow (fileIndex, (int) files.size()))
            return;

        switch (status)
        {
            case AudioFileLoader::Allocated:
                // After a cancel no buffer is wrapped, so no mixer is built.
                if (isCancelled() || buffer == nullptr || trackSources[(size_t) fileIndex] != nullptr)
                    return;

                trackSources[(size_t) fileIndex] = std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0);

                // This compares with readers.size(), not files.size(), because ignored or
                // unreadable files never allocate. With 4 files, 1 of them ignored, the mixer is
                // built on the third buffer.
                if (++buffersAllocated == (int) readers.size())
                {
                    buildMixer();
                    announceMixer();
                }
                return;

            case AudioFileLoader::Finished:
            case AudioFileLoader::Cancelled:
            case AudioFileLoader::ReaderFailed:
            case AudioFileLoader::FileMissing:
                if (status == AudioFileLoader::Cancelled)
                    juce::Logger::writeToLog ("File load CANCELED for '" + files[(size_t) fileIndex].getFileName() + "'");

                // One cancelled or failed stem decides the outcome, whenever its report arrives.
                worstStatus = std::max (worstStatus, (int) status);

                // A cancel of the whole load overrides whatever the files reported.
                if (++filesCompleted == (int) readers.size())
                    finish (isCancelled() ? Cancelled : (CallbackStatus) worstStatus);
                return;

            // Progress is not passed on; the caller hears only Allocated and the final status.
            case AudioFileLoader::Progress:
            case AudioFileLoader::Cleared:
            default:
                return;
        }
    }

    /** The whole load's abort: stops every file job and ends the load at once. */
    void cancel()
    {
        // Each job is asked to abort and is marked finished. Their later reports are dropped by
        // the finished check, since finish sets it right away.
        for (auto& fileTask : fileTasks)
            cancelFileTask (*fileTask);

        finish (Cancelled);
    }

    const std::shared_ptr<ProgressMonitorTask>& getTask() const noexcept { return task; }

private:
    // Only the whole load's task is checked here; a single file's cancel arrives as that file's
    // Cancelled report.
    bool isCancelled() const noexcept { return task->isAborted(); }

    static void cancelFileTask (ProgressMonitorTask& fileTask)
    {
        fileTask.requestAbort();
        fileTask.setFinished();
    }

    bool isToBeLoaded (size_t fileIndex) const
    {
        // Indices beyond the flags are loaded: with flags {false} and three files, files 1 and 2
        // load.
        return fileIndex >= loadFlags.size() || loadFlags[fileIndex];
    }

    void takeFlagsFromStemsModel()
    {
        auto* app = TheApp::getApp();
        if (app == nullptr)
            return;

        const auto* stems = app->m_models.Get<StemsDataModel> ("Stems");
        // Flags are taken only when the model's stem count equals the file count.
        if (stems->m_numStems != (int) files.size())
            return;

        std::vector<bool> flags;

        for (auto& file : files)
        {
            // A file that matches no stem name is loaded. Names are compared case-insensitively
            // against the file name without its extension, and the first match decides.
            bool load = true;

            for (int i = 0; i < stems->m_numStems; ++i)
            {
                const auto track = stems->getStemTrack (i);

                if (track[IDs::StemName].toString().equalsIgnoreCase (file.getFileNameWithoutExtension()))
                {
                    load = ! (bool) track[IDs::StemIgnore];
                    break;
                }
            }

            flags.push_back (load);
        }

        loadFlags = std::move (flags);
    }

    void openReaders()
    {
        // Both vectors cover every file, so that mixer track j is always file j, whether or not it
        // is loaded.
        channelCounts.assign (files.size(), 0);
        trackSources.assign (files.size(), nullptr);
        juce::StringArray failed;

        for (size_t j = 0; j < files.size(); ++j)
        {
            const auto load = isToBeLoaded (j);
            if (load)
                ++filesToLoad;

            // Ignored files are opened too: their slot keeps the stem's channel count.
            if (auto reader = AudioFileLoader::CreateReaderFor (files[j], sampleRate))
            {
                channelCounts[j] = (int) reader->numChannels;

                if (load)
                {
                    readers.push_back (std::move (reader));
                    // readerFileIndices maps reader k back to its file index, because readers
                    // skips ignored and unreadable files.
                    readerFileIndices.push_back ((int) j);
                }
            }
            else if (load)
            {
                failed.add (files[j].getFullPathName());
            }
        }

        if (failed.isEmpty())
            return;

        for (auto& path : failed)
            juce::Logger::writeToLog ("Unable to read stem file '" + path + "'");

        // A single asynchronous warning covers every failure, and the load goes on with the
        // readers that opened.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Audio Stem Loader",
                                                "Unable to read all audio files", "OK");
    }

    void startJobs()
    {
        // Each report lambda holds a strong reference, keeping the loader alive for as long as the
        // jobs keep their callbacks.
        auto self = shared_from_this();

        for (size_t k = 0; k < readers.size(); ++k)
        {
            const auto fileIndex = readerFileIndices[k];
            auto report = [self] (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status, int, int index)
            {
                self->onFileReport (std::move (buffer), status, index);
            };

            // A reader the loader turns down is reported to the callback as failed, so it still completes.
            auto fileTask = AudioFileLoader::readAudioFile (readers[k], std::move (report), sampleRate, fileIndex,
                                                            jobNamePrefix + std::to_string (fileIndex + 1));
            if (fileTask == nullptr)
                continue;

            // The task is kept so that cancel can reach every started job.
            fileTasks.push_back (fileTask);

            // A job started after the whole load was aborted is aborted at once.
            if (isCancelled())
                cancelFileTask (*fileTask);
        }
    }

    void buildMixer()
    {
        // This guards against building twice, since both the empty-mix path and the last Allocated
        // report call it.
        if (mixer != nullptr)
            return;

        mixer = std::make_shared<MultiMixer> (sampleRate);
        // Ignored or unreadable files pass a null source with their channel count.
        mixer->setTracks (trackSources, channelCounts);

        for (size_t j = 0; j < files.size(); ++j)
            mixer->setTrackName ((int) j, files[j].getFileNameWithoutExtension());
    }

    void announceMixer()
    {
        // The report is posted through the message queue, like finish's report, rather than called
        // directly.
        juce::MessageManager::callAsync ([self = shared_from_this()]
        {
            if (self->callback)
                self->callback (self->mixer, Allocated, 0, 0);
        });
    }

    void finish (CallbackStatus status)
    {
        if (finished)
            return;

        finished = true;
        // Any status other than the three failures is reported as Finished.
        const auto reported = status == Cancelled || status == ReaderFailed || status == FileMissing ? status : Finished;

        // Dropped unrun when the message loop is shutting down; then no report arrives.
        juce::MessageManager::callAsync ([self = shared_from_this(), reported]
        {
            // Clearing onAbort makes later abort requests do nothing; the captured pointer keeps
            // the loader alive until this runs.
            self->task->onAbort = nullptr;
            self->task->setFinished();

            if (self->callback)
                self->callback (self->mixer, reported, 0, 0);
        });
    }

    // Empty until buildMixer runs. It is passed with every report, so a load that fails before the
    // mixer exists reports an empty pointer.
    std::shared_ptr<MultiMixer> mixer;
    const std::vector<juce::File> files;
    std::vector<bool> loadFlags;
    const bool useStemModelFlags;
    // One slot per file; null for files that are ignored or not yet allocated.
    std::vector<MultiMixer::TrackSource> trackSources;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    std::vector<int> readerFileIndices;
    std::vector<std::shared_ptr<ProgressMonitorTask>> fileTasks;
    std::vector<int> channelCounts;
    const Callback callback;
    const std::shared_ptr<ProgressMonitorTask> task;
    const double sampleRate;
    int filesCompleted = 0, buffersAllocated = 0, filesToLoad = 0;
    // Starts at the lowest end status, so a load whose files all finished reports Finished.
    int worstStatus = Finished;
    bool finished = false;
};

//==============================================================================
std::shared_ptr<ProgressMonitorTask> AudioStemFilesLoader::OpenStemAudioFiles (std::vector<juce::File> files,
                                                                                 Callback callback, double sampleRate,
                                                                                 std::vector<bool> loadFlags,
                                                                                 bool useStemModelFlags)
{
    auto loader = std::make_shared<stemAudioFileLoader> (std::move (files), std::move (callback), sampleRate,
                                                         std::move (loadFlags), useStemModelFlags);

    // The task holds the loader only weakly, so an abort after the loader is gone does nothing.
    loader->getTask()->onAbort = [weak = std::weak_ptr<stemAudioFileLoader> (loader)]
    {
        if (auto l = weak.lock())
            l->cancel();
    };

    // start is posted rather than run, so the caller gets the task and can abort it before any
    // file is opened.
    juce::MessageManager::callAsync ([loader] { loader->start(); });
    return loader->getTask();
}
