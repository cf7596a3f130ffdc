/*
 * Sends one GET to the lyric service on the calling thread, reads the JSON reply and reports
 * through m_resultCallback. run calls requestLyrics and, on NotFound, waits m_notFoundRetryWaitMs
 * and tries once more. It turns any exception into Failed with a message. requestLyrics first
 * checks nextAllowedRequestTime, a process-wide time shared by every instance that a 429 raises
 * through holdRequestsUntil. It then checks the base address, reads at most maxBodyBytes of body
 * and lets readAnswer pick out the lyrics.
 */
#include "net/LrcLibDownloader.h"

#include "app/TheApp.h"
#include "net/BrevantSoundServer.h"

#include <nlohmann/json.hpp>

#include <limits>

// Works on the UTF-8 bytes. A byte of 0x80 or above is always escaped, so "é" becomes "%C3%A9" and
// a space becomes "%20".
juce::String LrcLibDownloader::percentEncode (const juce::String& text)
{
    juce::String encoded;
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
            encoded << (char) byte;
        else if (juce::String ("_-.~()").containsChar ((juce::juce_wchar) byte))
            encoded << (char) byte;
        else
            encoded << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    return encoded;
}

// For example, a track "A B" with a duration of 215.5 gives
// "/api/get?track_name=A%20B&duration=215.5". With nothing set, the result is plain "/api/get".
juce::String LrcLibDownloader::buildRequestPath (const juce::String& trackName, const juce::String& albumName,
                                                 const juce::String& artistName, float durationSeconds)
{
    juce::StringArray parameters;
    const auto add = [&parameters] (const char* name, const juce::String& value)
    { parameters.add (percentEncode (name) + "=" + percentEncode (value)); };

    if (trackName.isNotEmpty())
        add ("track_name", trackName);
    if (albumName.isNotEmpty())
        add ("album_name", albumName);
    if (artistName.isNotEmpty())
        add ("artist_name", artistName);
    if (durationSeconds > 0.0f)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%g", (double) durationSeconds);
        add ("duration", text);
    }

    return "/api/get" + (parameters.isEmpty() ? juce::String() : "?" + parameters.joinIntoString ("&"));
}

juce::String LrcLibDownloader::makeRequestHeaders (const juce::String& makerWebAddress)
{
    return "Accept: application/json\r\nUser-Agent: " + juce::String (TheApp::applicationName) + " v"
         + TheApp::applicationVersion + " (" + makerWebAddress + ")\r\n";
}

namespace
{
// With no "trackName", the result is NotFound. A non-string trackName or lyric value throws.
// Synced lyrics are preferred; a null value is skipped, and then the plain lyrics are tried.
LrcLibDownloader::Answer readObject (const nlohmann::json& object)
{
    if (! object.contains ("trackName"))
        return {};

    (void) object.at ("trackName").get<std::string>(); // must be text, else the answer is invalid

    for (const auto& [key, type] : { std::pair { "syncedLyrics", LrcLibDownloader::Synced },
                                     std::pair { "plainLyrics", LrcLibDownloader::Plain } })
        if (object.contains (key) && ! object.at (key).is_null())
            return { type, juce::String::fromUTF8 (object.at (key).get<std::string>().c_str()) };

    return {};
}
} // namespace

// The parse throws on text that is not JSON. A value that is neither an object nor an array yields
// NotFound. In an array, the first object with lyrics wins.
LrcLibDownloader::Answer LrcLibDownloader::readAnswer (const juce::String& json)
{
    const auto value = nlohmann::json::parse (json.toStdString());

    if (value.is_object())
        return readObject (value);

    if (value.is_array())
        for (const auto& element : value)
            if (element.is_object())
                if (auto answer = readObject (element); answer.type != NotFound)
                    return answer;

    return {};
}

std::atomic<juce::int64> LrcLibDownloader::nextAllowedRequestTime { 0 };

void LrcLibDownloader::useSettings (const juce::PropertySet& settings)
{
    // A blank setting, once trimmed, falls back to the public service.
    m_baseUrl = settings.getValue ("LyricServiceBaseUrl").trim();
    if (m_baseUrl.isEmpty())
        m_baseUrl = defaultBaseUrl;
    m_makerWebAddress = settings.getValue ("WebSiteBaseUrl").trim();
}

juce::String LrcLibDownloader::messageForStatus (int statusCode)
{
    if (statusCode >= 500 && statusCode <= 599)
        return "The lyric service is temporarily unavailable. Please try again later.";
    if (statusCode == 400)
        return "The lyric service could not process the song information.";
    return "Unable to download lyrics from the lyric service. Please try again later.";
}

juce::String LrcLibDownloader::rateLimitMessage (juce::int64 waitSeconds)
{
    return "The lyric service is temporarily limiting requests. Please try again in " + juce::String (waitSeconds)
         + (waitSeconds == 1 ? " second." : " seconds.");
}

// At most 18 digits always fit a 64-bit value. "120" gives 120. "0", an empty value or a value in
// date form gives 60.
juce::int64 LrcLibDownloader::retryAfterSeconds (const juce::String& retryAfter)
{
    const auto text = retryAfter.trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 18)
        return 60;

    const auto seconds = text.getLargeIntValue();
    return seconds >= 1 ? seconds : 60;
}

void LrcLibDownloader::holdRequestsUntil (juce::int64 nowMs, juce::int64 waitSeconds)
{
    // The wait is capped so that now + wait × 1000 cannot overflow. For example, a now of
    // 1,000,000 ms and a wait of 30 s give 1,030,000.
    const auto limit = (std::numeric_limits<juce::int64>::max() - std::max<juce::int64> (nowMs, 0)) / 1000;
    const auto until = nowMs + std::min (waitSeconds, limit) * 1000;

    auto current = nextAllowedRequestTime.load();
    // The loop only raises the time: a shorter hold from another thread never overwrites a longer
    // one, and a failed exchange reloads current and tries again.
    while (current < until && ! nextAllowedRequestTime.compare_exchange_weak (current, until))
    {
    }
}

juce::int64 LrcLibDownloader::secondsUntilAllowed (juce::int64 nowMs)
{
    const auto next = nextAllowedRequestTime.load();
    // The wait is rounded up to whole seconds: 1,500 ms left gives 2, so a non-zero wait is never
    // shown as 0.
    return next > nowMs ? (next - nowMs + 999) / 1000 : 0;
}

LrcLibDownloader::LyricType LrcLibDownloader::requestLyrics()
{
    m_lyrics.clear();
    const auto now = juce::Time::currentTimeMillis();

    if (const auto wait = secondsUntilAllowed (now); wait > 0)
    {
        // No request is sent. The 429 is set here so the caller sees the same status as for a real
        // rate limit.
        m_statusCode = 429;
        m_message = rateLimitMessage (wait);
        return Failed;
    }

    if (! BrevantSoundServer::isAcceptedBaseUrl (m_baseUrl))
    {
        m_message = "Unable to connect to the lyric service. Please check your connection and try again.";
        return Failed;
    }

    // Cleared so a status left by the previous request is not read if this one gets none.
    m_statusCode = 0;
    juce::StringPairArray headers (true); // header names compare without regard to case
    const juce::URL url (m_baseUrl.trimCharactersAtEnd ("/")
                         + buildRequestPath (m_trackName, m_albumName, m_artistName, m_duration));
    // Redirects are not followed, so a redirect status reaches messageForStatus. The response
    // headers are collected for Retry-After.
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withExtraHeaders (makeRequestHeaders (m_makerWebAddress))
                                             .withConnectionTimeoutMs (m_connectTimeoutMs)
                                             .withNumRedirectsToFollow (0)
                                             .withStatusCode (&m_statusCode)
                                             .withResponseHeaders (&headers));

    // 404 is checked before the stream, so it means NotFound even when no stream was opened.
    if (m_statusCode == 404)
        return NotFound;

    if (m_statusCode == 429)
    {
        const auto wait = retryAfterSeconds (headers["Retry-After"]);
        holdRequestsUntil (now, wait);
        m_message = rateLimitMessage (wait);
        return Failed;
    }

    // A reply whose status arrived but whose transfer broke while opening is a failed download.
    if (stream == nullptr && m_statusCode == 200)
    {
        m_message = "Failed attempting to download lyric.";
        return Failed;
    }

    if (stream == nullptr)
    {
        m_message = "Unable to connect to the lyric service. Please check your connection and try again.";
        return Failed;
    }

    if (m_statusCode != 200)
    {
        m_message = messageForStatus (m_statusCode);
        return Failed;
    }

    // A length of -1 means unknown. A declared length above the limit is rejected before anything
    // is read.
    const auto total = stream->getTotalLength();
    const juce::String tooLarge ("The lyric service returned an unexpectedly large response.");
    if (total > maxBodyBytes)
    {
        m_message = tooLarge;
        return Failed;
    }

    juce::MemoryBlock body;
    juce::HeapBlock<char> chunk (32768);
    while (! stream->isExhausted())
    {
        auto want = (juce::int64) 32768;
        if (total >= 0)
            want = std::min (want, total - (juce::int64) body.getSize());
        // At most one byte past the limit is requested, so an oversized body shows up without
        // reading much more. At 2,097,152 bytes read, want is 1, and that byte fails the check
        // below.
        want = std::min (want, (juce::int64) maxBodyBytes + 1 - (juce::int64) body.getSize());
        if (want <= 0)
            break;

        const auto got = stream->read (chunk.get(), (int) want);
        if (got <= 0)
            break;

        body.append (chunk.get(), (size_t) got);
        if (body.getSize() > (size_t) maxBodyBytes)
        {
            m_message = tooLarge;
            return Failed;
        }
    }

    // Fewer bytes than the declared length means the transfer broke.
    if (total >= 0 && (juce::int64) body.getSize() < total)
    {
        m_message = "Failed attempting to download lyric.";
        return Failed;
    }
    if (body.isEmpty())
    {
        m_message = "The lyric service returned an empty response. Please try again later.";
        return Failed;
    }

    // readAnswer may throw on a bad body; run catches that.
    auto answer = readAnswer (juce::String::fromUTF8 ((const char*) body.getData(), (int) body.getSize()));
    m_lyrics = answer.lyrics;
    return answer.type;
}

void LrcLibDownloader::run()
{
    m_message.clear();
    auto result = Failed;

    try
    {
        result = requestLyrics();
        if (result == NotFound)
        {
            juce::Thread::sleep (m_notFoundRetryWaitMs);
            result = requestLyrics();
        }
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Exception while downloading lyrics: " + juce::String (e.what()));
        result = Failed;
        m_message = invalidResponseMessage;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Unknown exception while downloading lyrics.");
        result = Failed;
        m_message = "An unexpected lyric download error occurred. Please try again later.";
    }

    // Lyrics are passed on only when the last request got a 200 and did not fail; otherwise the
    // callback gets empty text.
    const auto lyrics = m_statusCode == 200 && result != Failed ? m_lyrics : juce::String();

    // An exception from the callback is logged and goes no further than run.
    try
    {
        if (m_resultCallback != nullptr)
            m_resultCallback (result, lyrics, m_message);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Exception in lyric download callback.");
    }
}
