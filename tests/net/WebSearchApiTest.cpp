/*
 * Tests the encyclopedia lookup and the link button that uses it. Pure checks cover title tidying,
 * the reading of OpenSearch suggestion answers and the page addresses allowed. Other tests run
 * lookups against a loopback HTTP server that replays set replies and records the raw requests. A
 * lookup asks for the combined term first and then the plain term, and accepts only an https page
 * on the configured host. The link tests run the lookup in the background, then check the disabled
 * state, the tooltip and the page-opening hook.
 */
#include "net/HyperlinkSearchButton.h"
#include "net/WebSearchApi.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Server = testsupport::LoopbackHttpServer;

// Builds a minimal OpenSearch suggestion answer with one item whose Url is the given address.
std::string suggestion (const std::string& url)
{
    return R"(<?xml version="1.0"?><SearchSuggestion version="2.0" xmlns="http://opensearch.org/searchsuggest2">)"
           "<Query>q</Query><Section><Item><Text>T</Text><Url>" + url + "</Url></Item></Section></SearchSuggestion>";
}

// Wraps a string's bytes, including any embedded NUL, as a MemoryBlock for readAnswer.
juce::MemoryBlock bytes (const std::string& text) { return { text.data(), text.size() }; }

// The request line is everything before the first CRLF, for example "GET /w/api.php?... HTTP/1.1".
juce::String requestLine (const juce::String& request) { return request.upToFirstOccurrenceOf ("\r\n", false, false); }
} // namespace

TEST (WebSearchApi, TitlesAreTidiedIntoSearchTerms)
{
    struct Case { const char* title; const char* tidy; };
    // The cases show that dashes and underscores become spaces, and that everything from the first
    // opening bracket to the last closing one goes. They also show that each pair of spaces in a
    // run shrinks to one, so five spaces become three and four become two.
    for (auto c : { Case { "01_Night_Drive - Live [Bonus] (Remix), Part 2", "01 Night Drive  Live  Part 2" },
                    Case { "A [x] B [y] C", "A C" },
                    Case { "(Intro)", "" },
                    Case { "Song (A) and (B)", "Song" },
                    Case { "  a    b  ", "a  b" },
                    Case { "a     b", "a   b" },
                    Case { "My_Song (Live)", "My Song" },
                    Case { "\tCaf\xc3\xa9-Noir\n", "Caf\xc3\xa9 Noir" },
                    Case { "", "" } })
        EXPECT_EQ (WebSearchApi::tidySongTitle (c.title), c.tidy) << c.title;
}

TEST (WebSearchApi, OnlyTheFirstUrlOfASuggestionAnswerIsAnAddress)
{
    // Markup nested inside Url is read as its text, and a lower-case root element is still
    // accepted.
    const std::string nested = "<searchsuggestion><Section><Item><Url>https://e.org/wiki/<b>A</b>_B</Url></Item></Section></searchsuggestion>";
    const std::string twoItems = "<SearchSuggestion><Section><Item><Text>x</Text></Item><Item><Url>https://e.org/1</Url></Item>"
                                 "<Item><Url>https://e.org/2</Url></Item></Section></SearchSuggestion>";
    struct Case { std::string answer; const char* url; };
    // A NUL before the XML leaves nothing, while a NUL after it ends the text and keeps the
    // address. An Url outside a SearchSuggestion root does not count.
    for (const auto& c : { Case { suggestion ("https://e.org/wiki/Song"), "https://e.org/wiki/Song" },
                           Case { nested, "https://e.org/wiki/A_B" },
                           Case { twoItems, "https://e.org/1" },
                           Case { "<html><body><Url>https://e.org/x</Url></body></html>", "" },
                           Case { "<SearchSuggestion><Section><Item><Text>x</Text></Item></Section></SearchSuggestion>", "" },
                           Case { "not xml at all", "" },
                           Case { "", "" },
                           Case { std::string ("\0", 1) + suggestion ("https://e.org/a"), "" },
                           Case { suggestion ("https://e.org/a") + std::string ("\0garbage", 8), "https://e.org/a" } })
        EXPECT_EQ (WebSearchApi::readAnswer (bytes (c.answer)), c.url) << c.answer;

    // Only the first 32,768 bytes count: a document whose end lies beyond them is not one.
    const auto padded = suggestion ("https://e.org/a").insert (40, std::string (40000, ' '));
    // 40,000 spaces inserted near the start push the closing tag past the 32,768-byte limit, so
    // the answer is read as no document.
    EXPECT_EQ (WebSearchApi::readAnswer (bytes (padded)), "");
}

TEST (WebSearchApi, OnlyHttpsPagesOnTheEncyclopediasHostAreAccepted)
{
    struct Case { const char* url; bool accepted; };
    // The scheme and host match regardless of case. A longer host with the accepted one as its
    // prefix, or the accepted host used as user info, is rejected, and so is an address with a raw
    // space.
    for (auto c : { Case { "https://en.example.org/wiki/Song", true },
                    Case { "HTTPS://EN.example.org/wiki/Song", true },
                    Case { "http://en.example.org/wiki/Song", false },
                    Case { "javascript:alert(1)", false },
                    Case { "file:///etc/passwd", false },
                    Case { "https://evil.example.com/wiki/Song", false },
                    Case { "https://en.example.org.evil.com/x", false },
                    Case { "https://en.example.org@evil.com/x", false },
                    Case { "https://en.example.org/a b", false },
                    Case { "", false } })
        EXPECT_EQ (WebSearchApi::isAcceptedPageUrl (c.url, "https://en.example.org"), c.accepted) << c.url;
}

TEST (WebSearchApi, CombinedTermFirstThenThePlainTerm)
{
    // The first reply answers the combined term with an empty section, so the lookup must make a
    // second request with the plain term.
    Server server ({ Server::answer ("200 OK", "<SearchSuggestion><Section/></SearchSuggestion>"),
                     Server::answer ("200 OK", suggestion ("https://127.0.0.1/wiki/My_Song")) });
    WebSearchApi lookup;
    lookup.m_baseUrl = server.baseUrl();
    lookup.m_plainTerm = "My Song";
    // fromUTF8 makes the escaped bytes one non-ASCII character, which then shows up as two
    // percent-encoded bytes in the request.
    lookup.m_combinedTerm = juce::String::fromUTF8 ("My Song Caf\xc3\xa9 & Co song");
    // run() works synchronously here and leaves its result in m_pageUrl and m_message.
    lookup.run();

    EXPECT_EQ (lookup.m_pageUrl, "https://127.0.0.1/wiki/My_Song");
    EXPECT_EQ (lookup.m_message, "");
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2);
    // Spaces become %20 and the ampersand %26, so the term cannot break the query string.
    EXPECT_EQ (requestLine (requests[0]),
               "GET /w/api.php?action=opensearch&search=My%20Song%20Caf%C3%A9%20%26%20Co%20song&limit=1&namespace=0&format=xml HTTP/1.1");
    EXPECT_EQ (requestLine (requests[1]), "GET /w/api.php?action=opensearch&search=My%20Song&limit=1&namespace=0&format=xml HTTP/1.1");
    // The lookup sends no credentials with its requests.
    EXPECT_FALSE (requests[0].containsIgnoreCase ("\r\nAuthorization:")) << requests[0];

    // An empty term is still asked for.
    Server empty ({ Server::answer ("200 OK", ""), Server::answer ("200 OK", "") });
    // The same lookup object is reused against a second server whose replies are both empty.
    lookup.m_baseUrl = empty.baseUrl();
    lookup.m_plainTerm = "";
    lookup.m_combinedTerm = " band";
    lookup.run();
    // The failure message names the plain term, which is empty here.
    EXPECT_EQ (lookup.m_message, "No search results found for ");
    ASSERT_EQ (empty.requests().size(), 2);
    // The empty plain term still produces a request, with an empty search parameter.
    EXPECT_TRUE (requestLine (empty.requests()[1]).startsWith ("GET /w/api.php?action=opensearch&search=&limit=1&"));
}

TEST (WebSearchApi, HostileAnswersFindNothing)
{
    // The same padding trick as above: past the byte limit, even a well-formed answer yields
    // nothing.
    std::string longAnswer = suggestion ("https://127.0.0.1/wiki/Long");
    longAnswer.insert (40, std::string (40000, ' '));

    struct Case { const char* name; Server::Reply reply; };
    const Case cases[] = {
        { "html page", Server::answer ("200 OK", "<!DOCTYPE html><html><body>Error</body></html>") },
        { "redirect", Server::answer ("301 Moved Permanently", "<html><body>Moved</body></html>", "Location: https://127.0.0.2:9/x\r\n") },
        { "server error", Server::answer ("500 Internal Server Error", "oops") },
        { "too long, announced", Server::answer ("200 OK", longAnswer) },
        { "too long, unannounced", Server::answer ("200 OK", longAnswer, {}, false) },
        { "plain http page", Server::answer ("200 OK", suggestion ("http://127.0.0.1/wiki/Song")) },
        { "script", Server::answer ("200 OK", suggestion ("javascript:alert(1)")) },
        { "other host", Server::answer ("200 OK", suggestion ("https://evil.example.com/wiki/Song")) },
        { "silence", Server::silence() },
    };

    for (const auto& c : cases)
    {
        // Each case replies twice because both terms are asked for before the lookup gives up.
        Server server ({ c.reply, c.reply });
        WebSearchApi lookup;
        lookup.m_baseUrl = server.baseUrl();
        // Only the silent server needs a short connection timeout; the others reply at once.
        lookup.m_connectTimeoutMs = c.reply.silent ? 300 : 10000; // short only where nothing will come
        lookup.m_plainTerm = "Song";
        lookup.m_combinedTerm = "Song Band song";
        lookup.run();

        EXPECT_EQ (lookup.m_pageUrl, "") << c.name;
        EXPECT_EQ (lookup.m_message, "No search results found for Song") << c.name;
        // A 301 answer counts as a failed request for that term, so exactly two requests arrive
        // and the Location target is never contacted.
        EXPECT_EQ (server.requests().size(), 2) << c.name << ": both terms are asked, redirects are not followed";
    }

    // An address it does not send to: nothing leaves the machine.
    WebSearchApi lookup;
    // A plain-http base address is refused before any request is made, so the lookup finds
    // nothing.
    lookup.m_baseUrl = "http://example.org";
    lookup.m_plainTerm = "Song";
    lookup.run();
    EXPECT_EQ (lookup.m_pageUrl, "");
}

//==============================================================================
namespace
{
/** A link pointed at a loopback server, recording the pages it would open. */
struct LinkFixture
{
    // The fixture swaps page opening for a hook that records addresses and counts finished
    // lookups, so no browser is opened.
    explicit LinkFixture (const juce::String& baseUrl)
    {
        link.m_baseUrl = baseUrl;
        link.m_openPage = [this] (const juce::URL& page) { opened.add (page.toString (true)); };
        link.m_onLookupEnded = [this] { ++ended; };
        // The arguments are the text colour, the shown text, the primary and extra terms, the font
        // height (24) and the style flags (0, plain).
        link.setSearch (juce::Colours::red, "My_Song (Live)", "My Song", "Band X song", 24, 0);
    }

    HyperlinkSearchButton link;
    juce::StringArray opened;
    int ended = 0;
};
} // namespace

TEST (HyperlinkSearchButton, AClickLooksUpInTheBackgroundAndOpensTheHttpsPage)
{
    // A held answer is sent only when the server is released, which keeps the lookup running while
    // the test checks the link.
    auto found = Server::answer ("200 OK", suggestion ("https://127.0.0.1/wiki/My_Song"));
    found.held = true;
    Server server ({ found, found });
    LinkFixture f (server.baseUrl());

    EXPECT_TRUE (f.link.isVisible());
    EXPECT_EQ (f.link.getButtonText(), "My_Song (Live)");
    EXPECT_EQ (f.link.findColour (juce::HyperlinkButton::textColourId), juce::Colours::red);
    // The link width is the text's width at 24 pixels, rounded up, plus 6.
    EXPECT_EQ (f.link.getWidth(), (int) std::ceil (juce::Font (24.0f).getStringWidthFloat ("My_Song (Live)")) + 6);

    // The server holds its answer: the click has returned all the same, and a second one is ignored.
    f.link.clicked();
    // clicked() returns while the lookup runs on another thread.
    EXPECT_TRUE (f.link.isLookingUp());
    // A second click during the lookup starts no new request; the request count of one below shows
    // this.
    f.link.clicked();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE (f.opened.isEmpty());

    server.release();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.ended == 1; }));
    EXPECT_EQ (f.opened, juce::StringArray ("https://127.0.0.1/wiki/My_Song"));
    // The combined term found the page, so the plain term was never asked.
    EXPECT_EQ (server.requests().size(), 1) << "the combined term found the page";
    EXPECT_TRUE (f.link.isEnabled());
}

TEST (HyperlinkSearchButton, ALookupWithoutAPageDisablesTheLinkUntilTheNextSong)
{
    // The first answer's address is refused and the second is not a suggestion document, so
    // neither term gives a page.
    Server server ({ Server::answer ("200 OK", suggestion ("javascript:alert(1)")), Server::answer ("200 OK", "<html/>") });
    LinkFixture f (server.baseUrl());

    f.link.clicked();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.ended == 1; }));
    EXPECT_TRUE (f.opened.isEmpty());
    // A failed lookup disables the link, drops the pointing cursor and puts the failure message in
    // the tooltip.
    EXPECT_FALSE (f.link.isEnabled());
    EXPECT_EQ (f.link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (f.link.getTooltip(), "No search results found for My Song");

    // A new song through setSearch clears the failed state and enables the link again.
    f.link.setSearch (juce::Colours::blue, "Next", "Next", "Band song", 18, juce::Font::italic);
    EXPECT_TRUE (f.link.isEnabled());
    EXPECT_EQ (f.link.getTooltip(), "");
    EXPECT_EQ (f.link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // An empty text hides the link and keeps its settings.
    f.link.setSearch (juce::Colours::green, "", "x", "y", 18, 0);
    // Hiding on empty text leaves the previous terms in place, so the "x" and "y" passed here are
    // not stored.
    EXPECT_FALSE (f.link.isVisible());
    EXPECT_EQ (f.link.getPrimaryTerm(), "Next");
}

TEST (HyperlinkSearchButton, ALinkDestroyedDuringItsLookupLeavesQuickly)
{
    // Both replies are silent, so the lookup would wait until its timeout.
    Server server ({ Server::silence(), Server::silence() });
    auto f = std::make_unique<LinkFixture> (server.baseUrl());
    f->link.clicked();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return server.requests().size() == 1; }));
    f.reset(); // cancels the request; the late notice finds no link
    // Pumping afterwards delivers any message queued by the cancelled lookup, after the link is
    // gone.
    testsupport::pumpMessagesFor (50);
}
