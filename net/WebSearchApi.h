#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>

/** Looks a term up in the online encyclopedia's search interface and keeps the address of the best
    matching page: one request for the combined term, then, when that finds nothing, one for the plain
    term. An address is kept only when it is https on the encyclopedia's own host; nothing else of an
    answer is used.

    run() does the whole lookup on the calling thread; the song panel's links start this object's own
    thread so that the user interface never waits for the network. A stop request cancels a request
    under way.
*/
class WebSearchApi : public juce::Thread,
                     private juce::Thread::Listener
{
public:
    WebSearchApi();
    ~WebSearchApi() override;

    /** Combined term, then plain term; leaves the outcome in m_pageUrl and m_message. Never throws. */
    void run() override;

    /** One request: the address of the first "Url" of the answer, or empty. Clears the message. */
    juce::String fetchFirstUrl (const juce::String& term);

    /** Takes the encyclopedia's address (scheme and host) from "EncyclopediaBaseUrl"; the public
        encyclopedia while that is empty. */
    void useSettings (const juce::PropertySet& settings);

    // Request fields, set before run().
    juce::String m_plainTerm, m_combinedTerm;
    juce::String m_baseUrl { defaultBaseUrl }; // https, or plain http to 127.0.0.1
    int m_connectTimeoutMs = 10000;

    /** When set, a run that ends without a stop request calls this on the message thread. */
    bool m_postCompletion = false;
    std::function<void()> m_onCompletion;

    // Results of the last run.
    juce::String m_pageUrl;
    juce::String m_message;

    static constexpr const char* defaultBaseUrl = "https://en.wikipedia.org";
    static constexpr const char* settingsKey = "EncyclopediaBaseUrl";
    static constexpr int maxAnswerBytes = 32768;

    /** The request's path and query for a term: "/w/api.php?action=opensearch&search=...". */
    static juce::String buildRequestPath (const juce::String& term);

    /** The first "Url" of an OpenSearch suggestion answer (read as the encyclopedia sends it: cut at
        its first NUL, white-space-only text dropped), or empty for anything else. */
    static juce::String readAnswer (const juce::MemoryBlock& answer);

    /** True for an https address whose host is the encyclopedia's own (the base URL's host). */
    static bool isAcceptedPageUrl (const juce::String& pageUrl, const juce::String& baseUrl);

    /** A title made into a search term: "_" and "-" become blanks, bracketed and parenthesised parts
        go, commas become blanks, double blanks are halved, and the ends are trimmed. */
    static std::string tidySongTitle (const std::string& title);

private:
    void exitSignalSent() override;

    juce::CriticalSection m_streamLock; // guards the current stream while it is replaced
    std::unique_ptr<juce::WebInputStream> m_stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebSearchApi)
};
