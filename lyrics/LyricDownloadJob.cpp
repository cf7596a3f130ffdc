/*
 * Runs one lyric lookup on a worker thread and posts its outcome to the message thread.
 * fromSettings reads the service address from the application settings, and the constructor stores
 * the song fields, that service and the callback. runJob copies all of them into a fresh
 * LrcLibDownloader, runs it, and trims the result to what its kind allows. It then reports whether
 * the task was cancelled.
 */
#include "lyrics/LyricDownloadJob.h"

LyricServiceSettings LyricServiceSettings::fromSettings (const juce::PropertySet& settings)
{
    // A downloader is built here only to parse the settings; the timeouts keep their default
    // values.
    LrcLibDownloader reader;
    reader.useSettings (settings);

    LyricServiceSettings service;
    service.baseUrl = reader.m_baseUrl;
    service.makerWebAddress = reader.m_makerWebAddress;
    return service;
}

LyricDownloadJob::LyricDownloadJob (const juce::String& name, const juce::String& title, const juce::String& album,
                                    const juce::String& artist, float durationSeconds, ResultCallback callback,
                                    Service service)
    : JobWithTaskMonitoring (name),
      m_title (title),
      m_album (album),
      m_artist (artist),
      m_duration (durationSeconds),
      m_callback (std::move (callback)),
      m_service (std::move (service))
{
    jassert (m_callback != nullptr);
}

juce::ThreadPoolJob::JobStatus LyricDownloadJob::runJob()
{
    juce::Logger::writeToLog ("Downloading Lyrics...");

    auto kind = LrcLibDownloader::Failed;
    juce::String lyrics, message;

    {
        LrcLibDownloader downloader;
        downloader.m_baseUrl = m_service.baseUrl;
        downloader.m_makerWebAddress = m_service.makerWebAddress;
        downloader.m_connectTimeoutMs = m_service.connectTimeoutMs;
        downloader.m_notFoundRetryWaitMs = m_service.notFoundRetryWaitMs;
        downloader.m_trackName = m_title;
        downloader.m_albumName = m_album;
        downloader.m_artistName = m_artist;
        downloader.m_duration = m_duration;
        // The callback captures locals by reference, so it is only valid while run() is executing;
        // the block ends the downloader before the values are used.
        downloader.m_resultCallback = [&] (LrcLibDownloader::LyricType k, const juce::String& l, const juce::String& m)
        {
            kind = k;
            lyrics = l;
            message = m;
        };
        downloader.run();
    }

    // Lyrics survive only for Synced or Plain, and a message only for Failed. A failed lookup
    // therefore posts empty lyrics and its error text.
    if (kind != LrcLibDownloader::Synced && kind != LrcLibDownloader::Plain)
        lyrics.clear();
    if (kind != LrcLibDownloader::Failed)
        message.clear();

    // finishTask returns true for a cancelled task. The result is still posted, but marked
    // Cancelled, so the requester can ignore it.
    const auto status = finishTask() ? LyricDownloadTask::Cancelled : LyricDownloadTask::Finished;
    if (m_callback != nullptr)
        postResult (m_callback, kind, lyrics, message, status);

    return jobHasFinished;
}
