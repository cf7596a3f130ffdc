#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** Fetches a song's lyrics from the LRCLIB lyrics service: one GET of "/api/get", retried once
    when the service has nothing, within the service's rate limit. Runs on the caller's thread. */
class LrcLibDownloader
{
public:
    enum LyricType
    {
        Failed = -2,
        NotFound = 0,
        Synced = 1,
        Plain = 2
    };

    /** "/api/get?" with "track_name", "album_name", "artist_name" (each when not empty) and "duration"
        (when above 0, six significant digits), names and values percent-encoded from UTF-8. */
    static juce::String buildRequestPath (const juce::String& trackName, const juce::String& albumName,
                                          const juce::String& artistName, float durationSeconds);

    /** Letters, digits and _ - . ~ ( ) stay; every other UTF-8 byte becomes %XX (upper-case hex). */
    static juce::String percentEncode (const juce::String& text);

    /** The two request headers, each ended by CR LF. */
    static juce::String makeRequestHeaders (const juce::String& makerWebAddress);

    struct Answer
    {
        LyricType type = NotFound;
        juce::String lyrics;
    };

    static std::atomic<juce::int64> nextAllowedRequestTime; // ms since the epoch; only ever grows

    /** The public service, used while the "LyricServiceBaseUrl" setting is empty. */
    static constexpr const char* defaultBaseUrl = "https://lrclib.net";

    /** Takes the service's address from "LyricServiceBaseUrl" and the maker's web address for the
        User-Agent from "WebSiteBaseUrl". */
    void useSettings (const juce::PropertySet& settings);

    /** The service's scheme and host; only https, or plain http to 127.0.0.1. */
    juce::String m_baseUrl { defaultBaseUrl }, m_makerWebAddress;
    juce::String m_trackName, m_artistName, m_albumName;
    float m_duration = 0.0f;
    int m_connectTimeoutMs = 10000;
    int m_notFoundRetryWaitMs = 3000;

    /** Requests the lyrics (once more after a wait when the service has nothing) and calls the result
        callback with (kind, lyrics, message) on this thread. */
    void run();
    std::function<void (LyricType, const juce::String&, const juce::String&)> m_resultCallback;

    /** One request: the result, with the lyrics, the message and the status code left in the members. */
    LyricType requestLyrics();

    juce::String m_message, m_lyrics;
    int m_statusCode = 0;

    static constexpr int maxBodyBytes = 2097152;

    /** The lyrics in the service's JSON answer: an object with "trackName" and "syncedLyrics" or
        "plainLyrics", or the first such object of an array. Throws std::exception on text that is not
        JSON or on values of the wrong type. */
    static Answer readAnswer (const juce::String& json);

    /** The user-facing text for a status other than 200, 404 and 429. */
    static juce::String messageForStatus (int statusCode);

    /** "... Please try again in N second." / "seconds." */
    static juce::String rateLimitMessage (juce::int64 waitSeconds);

    /** The wait a 429 asks for: a trimmed "Retry-After" of digits only and at least 1, else 60 s. */
    static juce::int64 retryAfterSeconds (const juce::String& retryAfter);

    /** Raises the process-wide time before which no request is sent (never lowers it). */
    static void holdRequestsUntil (juce::int64 nowMs, juce::int64 waitSeconds);

    /** Whole seconds until a request may be sent again (rounded up), 0 when it may now. */
    static juce::int64 secondsUntilAllowed (juce::int64 nowMs);

    static constexpr const char* invalidResponseMessage = "The lyric service returned an invalid response. Please try again later.";
};
