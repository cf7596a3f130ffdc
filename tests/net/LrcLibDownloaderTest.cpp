/*
 * Exercises the lyric downloader's standalone helpers (request path and headers, answer parsing,
 * Retry-After handling, status messages) and then full runs against a loopback server that replays
 * canned HTTP answers. Each run builds a fresh downloader from a property set, points it at the
 * server, shortens its waits and captures the one result passed to its callback. The rate limit
 * lives in the static nextAllowedRequestTime and is shared by every downloader, so any test that
 * sets it puts it back to zero. Otherwise later requests would be refused before reaching the
 * server.
 */
#include "net/LrcLibDownloader.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

TEST (LrcLibDownloader, RequestCarriesOnlyTheSetParametersInOrderAndEncoded)
{
    // Empty fields are left out, and the rest keep a fixed key order. UTF-8 é becomes %C3%A9,
    // space becomes %20 and & becomes %26, while parentheses and ~ pass through. A duration of
    // 180.0 prints as 180, 1234.5678 as 1234.57, and zero drops the duration key.
    EXPECT_EQ (LrcLibDownloader::buildRequestPath (juce::String::fromUTF8 ("Café (Live)"), "", "A&B ~x", 215.347f),
               "/api/get?track_name=Caf%C3%A9%20(Live)&artist_name=A%26B%20~x&duration=215.347");
    EXPECT_EQ (LrcLibDownloader::buildRequestPath ("", "Al/bum", "", 180.0f), "/api/get?album_name=Al%2Fbum&duration=180");
    EXPECT_EQ (LrcLibDownloader::buildRequestPath ("t", "", "", 1234.5678f), "/api/get?track_name=t&duration=1234.57");
    EXPECT_EQ (LrcLibDownloader::buildRequestPath ("t", "", "", 0.0f), "/api/get?track_name=t");
    EXPECT_EQ (LrcLibDownloader::makeRequestHeaders ("https://maker.example"),
               "Accept: application/json\r\nUser-Agent: Quavero 5 v5.0.03 (https://maker.example)\r\n");
}

TEST (LrcLibDownloader, AnswersPickTheirLyricsAndMalformedOnesThrow)
{
    using L = LrcLibDownloader;
    // Synced lyrics win over plain ones, and null lyrics count as absent. An object without
    // trackName counts as not found even if it has lyrics. In an array, items that are not objects
    // or lack trackName are skipped and the first match is used. A top-level string or null is not
    // found.
    const struct { const char* json; L::LyricType type; const char* lyrics; } cases[] = {
        { R"({"trackName":"t","syncedLyrics":"[00:01.00]a","plainLyrics":"a"})", L::Synced, "[00:01.00]a" },
        { R"({"trackName":"t","syncedLyrics":null,"plainLyrics":"a"})", L::Plain, "a" },
        { R"({"trackName":"t","syncedLyrics":null,"plainLyrics":null})", L::NotFound, "" },
        { R"({"syncedLyrics":"x"})", L::NotFound, "" },
        { R"([1,{"x":1},{"trackName":"t","plainLyrics":"p"},{"trackName":"u","syncedLyrics":"s"}])", L::Plain, "p" },
        { R"("text")", L::NotFound, "" },
        { "null", L::NotFound, "" },
    };
    for (const auto& c : cases)
    {
        const auto answer = L::readAnswer (c.json);
        EXPECT_EQ (answer.type, c.type) << c.json;
        EXPECT_EQ (answer.lyrics, c.lyrics) << c.json;
    }

    // Text that is not JSON, fields of the wrong type, truncated JSON and empty text all throw, so
    // they never pass as not found.
    for (const char* bad : { "<html>", R"({"trackName":5,"syncedLyrics":"x"})", R"({"trackName":"t","syncedLyrics":7})", "{", "" })
        EXPECT_THROW (L::readAnswer (bad), std::exception) << bad;
}

TEST (LrcLibDownloader, ARateLimitHoldsLaterRequestsAndNeverShrinks)
{
    using L = LrcLibDownloader;
    // Only a positive whole number, with optional spaces around it, is taken as given. Zero,
    // empty, fractional, negative, date-form and overlong values all fall back to 60 seconds.
    const struct { const char* header; juce::int64 seconds; } waits[] = {
        { " 120 ", 120 }, { "0", 60 }, { "", 60 }, { "1.5", 60 }, { "-5", 60 }, { "Wed, 21 Oct 2026 07:28:00 GMT", 60 }, { "99999999999999999999", 60 },
    };
    for (const auto& w : waits)
        EXPECT_EQ (L::retryAfterSeconds (w.header), w.seconds) << w.header;

    // Times here are milliseconds. 10,000 ms after a 120 s hold leaves 110 s. At 119,500 ms, 0.5 s
    // is left, which rounds up to 1 and makes the message singular.
    const juce::int64 now = 4'000'000'000'000;
    L::holdRequestsUntil (now, 120);
    EXPECT_EQ (L::secondsUntilAllowed (now + 10'000), 110);
    EXPECT_EQ (L::rateLimitMessage (L::secondsUntilAllowed (now + 10'000)),
               "The lyric service is temporarily limiting requests. Please try again in 110 seconds.");
    EXPECT_EQ (L::secondsUntilAllowed (now + 119'500), 1) << "rounded up";
    EXPECT_EQ (L::rateLimitMessage (1), "The lyric service is temporarily limiting requests. Please try again in 1 second.");

    // A 60 s hold from the same moment would end sooner than the current one, so the 120 s limit
    // stays.
    L::holdRequestsUntil (now, 60);
    EXPECT_EQ (L::secondsUntilAllowed (now), 120) << "a shorter wait never lowers the limit";
    // Adding the hold near the int64 maximum must not wrap to a negative time.
    L::holdRequestsUntil (std::numeric_limits<juce::int64>::max() - 5, std::numeric_limits<juce::int64>::max());
    EXPECT_GT (L::nextAllowedRequestTime.load(), now) << "no overflow";
    L::nextAllowedRequestTime = 0; // other tests send requests

    // A 503 reads as unavailable, a 400 as unprocessable, and a 302 gets the generic download
    // failure.
    EXPECT_EQ (L::messageForStatus (503), "The lyric service is temporarily unavailable. Please try again later.");
    EXPECT_EQ (L::messageForStatus (400), "The lyric service could not process the song information.");
    EXPECT_EQ (L::messageForStatus (302), "Unable to download lyrics from the lyric service. Please try again later.");
}

namespace
{
using Server = testsupport::LoopbackHttpServer;

// announceLength chooses whether the canned answer declares its body length up front.
std::string reply (const std::string& status, const std::string& body, const std::string& headers = "", bool announceLength = true)
{
    return Server::answer (status, body, headers, announceLength).raw;
}

// Defaults to Failed, so a run that never calls back reads as a failure.
struct Outcome
{
    LrcLibDownloader::LyricType type = LrcLibDownloader::Failed;
    juce::String lyrics, message;
};

// The 500 ms connect timeout and 10 ms not-found retry wait keep runs short. run() is called on
// this thread and outcome is read after it returns.
Outcome download (const Server& server)
{
    LrcLibDownloader downloader;
    juce::PropertySet settings;
    settings.setValue ("LyricServiceBaseUrl", server.baseUrl());
    settings.setValue ("WebSiteBaseUrl", "https://maker.example");
    downloader.useSettings (settings);
    downloader.m_trackName = "Song";
    downloader.m_artistName = "Band";
    downloader.m_duration = 180.0f;
    downloader.m_connectTimeoutMs = 500;
    downloader.m_notFoundRetryWaitMs = 10;
    Outcome outcome;
    downloader.m_resultCallback = [&outcome] (auto type, const juce::String& lyrics, const juce::String& message)
    { outcome = { type, lyrics, message }; };
    downloader.run();
    return outcome;
}
} // namespace

TEST (LrcLibDownloader, TalksToTheServiceAndSurvivesHostileAnswers)
{
    using L = LrcLibDownloader;
    {
        Server server ({ Server::answer ("200 OK", R"({"trackName":"Song","syncedLyrics":"[00:01.00]hi"})") });
        const auto outcome = download (server);
        EXPECT_EQ (outcome.type, L::Synced);
        EXPECT_EQ (outcome.lyrics, "[00:01.00]hi");
        const auto request = server.requests()[0];
        // Parameters come out in track, artist, duration order, with the whole-number duration
        // printed without decimals.
        EXPECT_TRUE (request.startsWith ("GET /api/get?track_name=Song&artist_name=Band&duration=180 HTTP/1.1\r\n")) << request;
        EXPECT_TRUE (request.contains ("\r\nAccept: application/json\r\n")) << request;
        EXPECT_TRUE (request.contains ("\r\nUser-Agent: Quavero 5 v5.0.03 (https://maker.example)\r\n")) << request;
    }
    {
        // The first 404 causes one more request after the short retry wait, and the second 404 is
        // final.
        Server server ({ Server::answer ("404 Not Found", ""), Server::answer ("404 Not Found", "") });
        EXPECT_EQ (download (server).type, L::NotFound);
        EXPECT_EQ (server.requests().size(), 2) << "asked once more, then final";
    }

    // The redirect points elsewhere and must not be followed. An HTML body is invalid even with a
    // 200 status, and an empty 200 body has its own message.
    const struct { std::string reply; juce::String message; } hostile[] = {
        { reply ("302 Found", "", "Location: http://127.0.0.1:1/evil\r\n"), "Unable to download lyrics from the lyric service. Please try again later." },
        { reply ("200 OK", "<html><body>busy</body></html>"), L::invalidResponseMessage },
        { reply ("503 Busy", ""), "The lyric service is temporarily unavailable. Please try again later." },
        { reply ("200 OK", ""), "The lyric service returned an empty response. Please try again later." },
    };
    for (const auto& h : hostile)
    {
        // One answer per server, so a count of one shows that no redirect or retry was attempted.
        Server server ({ { h.reply } });
        const auto outcome = download (server);
        EXPECT_EQ (outcome.type, L::Failed) << h.reply.substr (0, 40);
        EXPECT_EQ (outcome.message, h.message) << h.reply.substr (0, 40);
        EXPECT_TRUE (outcome.lyrics.isEmpty());
        EXPECT_EQ (server.requests().size(), 1) << "no redirect followed";
    }

    {
        // The 429 sets the shared limit. The second download is refused locally, and its message
        // begins with "1" because 120 or 119 seconds remain.
        Server server ({ Server::answer ("429 Too Many", "", "Retry-After: 120\r\n") });
        EXPECT_EQ (download (server).message, L::rateLimitMessage (120));
        const auto refused = download (server);
        EXPECT_TRUE (refused.message.startsWith ("The lyric service is temporarily limiting requests. Please try again in 1")) << refused.message;
        EXPECT_EQ (server.requests().size(), 1) << "the second request was refused here";
        L::nextAllowedRequestTime = 0;
    }
}

TEST (LrcLibDownloader, BodiesAreCappedAtTwoMebibytesWithOrWithoutAnAnnouncedLength)
{
    using L = LrcLibDownloader;
    const std::string json = R"({"trackName":"t","syncedLyrics":"[00:01.00]x"})";
    // Pads with trailing spaces, which JSON allows after a value, so a body of exactly the cap
    // still parses.
    const auto padded = [&json] (size_t size) { return json + std::string (size - json.size(), ' '); };
    const juce::String tooLarge ("The lyric service returned an unexpectedly large response.");

    // The cap is inclusive: one byte over fails, whether the length is declared up front or only
    // found while reading.
    const struct { size_t size; bool announced; L::LyricType type; juce::String message; } cases[] = {
        { (size_t) L::maxBodyBytes, true, L::Synced, {} },
        { (size_t) L::maxBodyBytes, false, L::Synced, {} },
        { (size_t) L::maxBodyBytes + 1, true, L::Failed, tooLarge },
        { (size_t) L::maxBodyBytes + 1, false, L::Failed, tooLarge },
        { (size_t) 3 * 1024 * 1024, true, L::Failed, tooLarge },
        { (size_t) 3 * 1024 * 1024, false, L::Failed, tooLarge },
    };
    for (const auto& c : cases)
    {
        Server server ({ Server::answer ("200 OK", padded (c.size), "", c.announced) });
        const auto outcome = download (server);
        EXPECT_EQ (outcome.type, c.type) << c.size << (c.announced ? " announced" : " unannounced");
        EXPECT_EQ (outcome.message, c.message) << c.size << (c.announced ? " announced" : " unannounced");
        EXPECT_EQ (outcome.lyrics, c.type == L::Synced ? "[00:01.00]x" : "");
    }
}

TEST (LrcLibDownloader, AServerThatNeverAnswersEndsInAFailureAfterTheTimeOut)
{
    // The server accepts the connection but never replies, so the failure must come from the
    // downloader's own timeout.
    Server server ({ Server::silence() });
    const auto started = juce::Time::getMillisecondCounter();
    const auto outcome = download (server);

    EXPECT_EQ (outcome.type, LrcLibDownloader::Failed);
    EXPECT_EQ (outcome.message, "Unable to connect to the lyric service. Please check your connection and try again.");
    EXPECT_TRUE (outcome.lyrics.isEmpty());
    EXPECT_EQ (server.requests().size(), 1);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 60000u) << "only a bound against hanging";
}

TEST (LrcLibDownloader, TheServiceAddressIsASettingAndOnlySafeAddressesAreUsed)
{
    // Empty settings fall back to the default https address.
    LrcLibDownloader downloader;
    juce::PropertySet settings;
    downloader.useSettings (settings);
    EXPECT_EQ (downloader.m_baseUrl, LrcLibDownloader::defaultBaseUrl);
    EXPECT_TRUE (downloader.m_baseUrl.startsWith ("https://"));

    Server server ({ Server::answer ("200 OK", R"({"trackName":"t","plainLyrics":"p"})") });
    const auto port = server.baseUrl().fromLastOccurrenceOf (":", false, false);
    // Plain http, ftp and an https address with no host are each refused before any bytes are
    // sent, and report the connect failure.
    for (const auto& refused : { "http://localhost:" + port, "ftp://127.0.0.1:" + port, juce::String ("https://") })
    {
        settings.setValue ("LyricServiceBaseUrl", refused);
        downloader.useSettings (settings);
        downloader.m_trackName = "t";
        EXPECT_EQ (downloader.requestLyrics(), LrcLibDownloader::Failed) << refused;
        EXPECT_EQ (downloader.m_message, "Unable to connect to the lyric service. Please check your connection and try again.");
    }
    EXPECT_TRUE (server.requests().isEmpty()) << "nothing sent to a refused address";

    // The server's own address is accepted, and its trailing slash does not double up in the
    // request path.
    settings.setValue ("LyricServiceBaseUrl", server.baseUrl() + "/");
    downloader.useSettings (settings);
    EXPECT_EQ (downloader.requestLyrics(), LrcLibDownloader::Plain);
    EXPECT_EQ (downloader.m_lyrics, "p");
    EXPECT_TRUE (server.requests()[0].startsWith ("GET /api/get?track_name=t HTTP/1.1\r\n")) << server.requests()[0];
}
