#pragma once

#include "jobs/JobWithTaskMonitoring.h"
#include "net/LrcLibDownloader.h"

#include <functional>

/** How a lyric download ended for its requester. */
struct LyricDownloadTask
{
    enum CallbackStatus
    {
        Finished = 0,
        Cancelled = 1
    };
};

/** Where and how a lyric download asks, read from the settings on the message thread by whoever
    makes the job. */
struct LyricServiceSettings
{
    juce::String baseUrl { LrcLibDownloader::defaultBaseUrl };
    juce::String makerWebAddress;
    int connectTimeoutMs = 10000;
    int notFoundRetryWaitMs = 3000;

    /** "LyricServiceBaseUrl" and "WebSiteBaseUrl". */
    static LyricServiceSettings fromSettings (const juce::PropertySet& settings);
};

/** One lyric download on the monitored pool: asks the lyrics service for one song and hands the
    result to the message thread. Cancelling does not interrupt a request under way; it only marks the
    result as cancelled. */
class LyricDownloadJob : public JobWithTaskMonitoring
{
public:
    /** (kind, lyrics, message, status); called once, on the message thread. */
    using ResultCallback = std::function<void (LrcLibDownloader::LyricType, const juce::String& lyrics,
                                               const juce::String& message, LyricDownloadTask::CallbackStatus)>;

    using Service = LyricServiceSettings;

    LyricDownloadJob (const juce::String& name, const juce::String& title, const juce::String& album,
                      const juce::String& artist, float durationSeconds, ResultCallback callback,
                      Service service = {});

    JobStatus runJob() override;

private:
    juce::String m_title, m_album, m_artist;
    float m_duration;
    ResultCallback m_callback;
    Service m_service;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricDownloadJob)
};
