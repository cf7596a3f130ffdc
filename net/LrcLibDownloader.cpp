#include "net/LrcLibDownloader.h"

#include "app/TheApp.h"

#include <nlohmann/json.hpp>

#include <limits>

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
    const auto limit = (std::numeric_limits<juce::int64>::max() - std::max<juce::int64> (nowMs, 0)) / 1000;
    const auto until = nowMs + std::min (waitSeconds, limit) * 1000;

    auto current = nextAllowedRequestTime.load();
    while (current < until && ! nextAllowedRequestTime.compare_exchange_weak (current, until))
    {
    }
}

juce::int64 LrcLibDownloader::secondsUntilAllowed (juce::int64 nowMs)
{
    const auto next = nextAllowedRequestTime.load();
    return next > nowMs ? (next - nowMs + 999) / 1000 : 0;
}
