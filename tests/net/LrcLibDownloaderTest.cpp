#include "net/LrcLibDownloader.h"

#include <gtest/gtest.h>

TEST (LrcLibDownloader, RequestCarriesOnlyTheSetParametersInOrderAndEncoded)
{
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

    for (const char* bad : { "<html>", R"({"trackName":5,"syncedLyrics":"x"})", R"({"trackName":"t","syncedLyrics":7})", "{", "" })
        EXPECT_THROW (L::readAnswer (bad), std::exception) << bad;
}

TEST (LrcLibDownloader, ARateLimitHoldsLaterRequestsAndNeverShrinks)
{
    using L = LrcLibDownloader;
    const struct { const char* header; juce::int64 seconds; } waits[] = {
        { " 120 ", 120 }, { "0", 60 }, { "", 60 }, { "1.5", 60 }, { "-5", 60 }, { "Wed, 21 Oct 2026 07:28:00 GMT", 60 }, { "99999999999999999999", 60 },
    };
    for (const auto& w : waits)
        EXPECT_EQ (L::retryAfterSeconds (w.header), w.seconds) << w.header;

    const juce::int64 now = 4'000'000'000'000;
    L::holdRequestsUntil (now, 120);
    EXPECT_EQ (L::secondsUntilAllowed (now + 10'000), 110);
    EXPECT_EQ (L::rateLimitMessage (L::secondsUntilAllowed (now + 10'000)),
               "The lyric service is temporarily limiting requests. Please try again in 110 seconds.");
    EXPECT_EQ (L::secondsUntilAllowed (now + 119'500), 1) << "rounded up";
    EXPECT_EQ (L::rateLimitMessage (1), "The lyric service is temporarily limiting requests. Please try again in 1 second.");

    L::holdRequestsUntil (now, 60);
    EXPECT_EQ (L::secondsUntilAllowed (now), 120) << "a shorter wait never lowers the limit";
    L::holdRequestsUntil (std::numeric_limits<juce::int64>::max() - 5, std::numeric_limits<juce::int64>::max());
    EXPECT_GT (L::nextAllowedRequestTime.load(), now) << "no overflow";
    L::nextAllowedRequestTime = 0; // other tests send requests

    EXPECT_EQ (L::messageForStatus (503), "The lyric service is temporarily unavailable. Please try again later.");
    EXPECT_EQ (L::messageForStatus (400), "The lyric service could not process the song information.");
    EXPECT_EQ (L::messageForStatus (302), "Unable to download lyrics from the lyric service. Please try again later.");
}
