/*
 * Runs an encyclopedia lookup on its own thread. run tries the combined term and then the plain
 * term through fetchFirstUrl, which sends one search request, reads at most maxAnswerBytes of the
 * answer and takes the first Url from the suggestion XML. That address is kept only when it is
 * https on the base URL's host. The stream in use is shared under m_streamLock with
 * exitSignalSent, which cancels it on a stop request, so a stop does not wait out the connection
 * timeout. Results land in m_pageUrl and m_message.
 */
#include "net/WebSearchApi.h"

#include "net/BrevantSoundServer.h"

#include <regex>

WebSearchApi::WebSearchApi() : juce::Thread ("web-search")
{
    // Listening to its own thread makes exitSignalSent run when a stop is signalled.
    addListener (this);
}

WebSearchApi::~WebSearchApi()
{
    // The stop request cancels the request under way, so the wait is short.
    stopThread (1000);
    removeListener (this);

    // Released under the lock so the release cannot overlap an exitSignalSent that still holds the
    // stream.
    const juce::ScopedLock lock (m_streamLock);
    m_stream.reset();
}

void WebSearchApi::useSettings (const juce::PropertySet& settings)
{
    // A blank setting falls back to the default; the value is not checked here, but fetchFirstUrl
    // sends nothing for a base that isAcceptedBaseUrl rejects.
    m_baseUrl = settings.getValue (settingsKey).trim();
    if (m_baseUrl.isEmpty())
        m_baseUrl = defaultBaseUrl;
}

juce::String WebSearchApi::buildRequestPath (const juce::String& term)
{
    const auto encode = [] (const juce::String& text) { return juce::URL::addEscapeChars (text, true); };
    // Parameter escaping turns "&" and "=" in a term into percent codes, so a term cannot add
    // query fields; limit=1 asks for a single suggestion.
    return "/w/api.php?action=opensearch&search=" + encode (term) + "&limit=1&namespace=0&format=xml";
}

bool WebSearchApi::isAcceptedPageUrl (const juce::String& pageUrl, const juce::String& baseUrl)
{
    if (! pageUrl.startsWithIgnoreCase ("https://") || pageUrl.containsAnyOf (" \t\r\n\\"))
        return false;

    const auto host = [] (const juce::String& address)
    { return juce::URL (address).getDomain().upToFirstOccurrenceOf (":", false, false).toLowerCase(); };

    // The port is cut off and case ignored, so the same host with an explicit port or in other
    // letter case still matches; an empty page host never matches, even an empty base host.
    const auto pageHost = host (pageUrl);
    return pageHost.isNotEmpty() && pageHost == host (baseUrl);
}

juce::String WebSearchApi::readAnswer (const juce::MemoryBlock& answer)
{
    const auto* bytes = static_cast<const char*> (answer.getData());
    const auto size = std::min<size_t> (answer.getSize(), (size_t) maxAnswerBytes);
    if (size == 0 || bytes[0] == 0)
        return {};

    // The text ends at the first NUL inside the capped span, or at the span's end when there is
    // none.
    const auto length = std::find (bytes, bytes + size, '\0') - bytes;
    juce::XmlDocument document (juce::String::fromUTF8 (bytes, (int) length));
    document.setEmptyTextElementsIgnored (true);

    const auto root = document.getDocumentElement();
    // Tag names are compared without case here and below.
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("SearchSuggestion"))
        return {};

    const auto children = [] (const juce::XmlElement& parent, const char* name)
    {
        juce::Array<const juce::XmlElement*> found;
        for (const auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                found.add (child);
        return found;
    };

    // Returns from inside the loops at the first Url under any Item of any Section, in document
    // order; an Item without one moves the search on to the next Item.
    for (const auto* section : children (*root, "Section"))
        for (const auto* item : children (*section, "Item"))
            for (const auto* url : children (*item, "Url"))
                return url->getAllSubText();

    return {};
}

std::string WebSearchApi::tidySongTitle (const std::string& title)
{
    auto text = title;
    std::replace (text.begin(), text.end(), '_', ' ');
    std::replace (text.begin(), text.end(), '-', ' ');
    // Both patterns are greedy: "A (x) B (y)" loses everything from the first "(" to the last ")",
    // leaving "A ". For "My_Song (Live)" the steps give "My Song (Live)", then "My Song ", then
    // "My Song" after trimming.
    text = std::regex_replace (text, std::regex (R"(\[.*\])"), "");
    text = std::regex_replace (text, std::regex (R"(\(.*\))"), "");
    std::replace (text.begin(), text.end(), ',', ' ');

    for (auto pos = text.find ("  "); pos != std::string::npos; pos = text.find ("  ", pos + 1))
        text.erase (pos, 1);

    // A title of only blanks, or one whose text was all bracketed, gives an empty string.
    const auto first = text.find_first_not_of (" \t\n");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\n") - first + 1);
}

juce::String WebSearchApi::fetchFirstUrl (const juce::String& term)
{
    m_message.clear();

    // Nothing is sent for a rejected base. Trailing slashes of the base are cut below so the
    // path's leading "/" is not doubled.
    if (! BrevantSoundServer::isAcceptedBaseUrl (m_baseUrl))
        return {};

    // Taken as it stands: parsing would drop the "=" of an empty search value.
    const auto url = juce::URL::createWithoutParsing (m_baseUrl.trimCharactersAtEnd ("/") + buildRequestPath (term));
    auto stream = std::make_unique<juce::WebInputStream> (url, false);
    // With no redirects followed, the request goes only to the accepted base.
    stream->withConnectionTimeout (m_connectTimeoutMs).withNumRedirectsToFollow (0);

    // Current before it connects, so that a stop request can cancel the wait for the server.
    {
        const juce::ScopedLock lock (m_streamLock);
        // The swap leaves the previous stream, if any, in the local, which is released outside the
        // lock.
        std::swap (m_stream, stream);
    }
    stream.reset();

    // Both returns below go through finish, so the stream is dropped under the lock.
    const auto finish = [this] (juce::String result)
    {
        const juce::ScopedLock lock (m_streamLock);
        m_stream.reset();
        return result;
    };

    // The stop test runs on both sides of connect, so a stop requested while connecting ends the
    // lookup before any body is read.
    if (threadShouldExit() || ! m_stream->connect (nullptr) || m_stream->isError() || threadShouldExit())
        return finish ({});

    // Reads end at the cap, at the announced length or when the stream ends or fails.
    juce::MemoryBlock body;
    juce::HeapBlock<char> chunk (maxAnswerBytes);
    // A negative length means none was announced, and only the cap applies. An announced 500
    // limits reading to 500 bytes, and an announced 100000 to 32768.
    const auto announced = m_stream->getTotalLength();
    auto limit = (juce::int64) maxAnswerBytes;
    if (announced >= 0)
        limit = std::min (limit, announced);

    while ((juce::int64) body.getSize() < limit && ! threadShouldExit())
    {
        // Each read asks for no more than what is left under the limit, so the body never exceeds
        // it.
        const auto got = m_stream->read (chunk.get(), (int) (limit - (juce::int64) body.getSize()));
        if (got <= 0)
            break;
        body.append (chunk.get(), (size_t) got);
    }

    const auto address = readAnswer (body);
    return finish (isAcceptedPageUrl (address, m_baseUrl) ? address : juce::String());
}

void WebSearchApi::run()
{
    // Cleared first so a failed run never leaves the previous address.
    m_message.clear();
    m_pageUrl.clear();

    try
    {
        m_pageUrl = fetchFirstUrl (m_combinedTerm);
        if (m_pageUrl.isEmpty())
            m_pageUrl = fetchFirstUrl (m_plainTerm);
    }
    catch (...)
    {
        m_pageUrl.clear();
    }

    // The message names the plain term even when both requests ran.
    if (m_pageUrl.isEmpty())
        m_message = "No search results found for " + m_plainTerm;

    // A run ended by a stop request posts nothing.
    if (m_postCompletion && ! threadShouldExit() && m_onCompletion != nullptr)
        juce::MessageManager::callAsync (m_onCompletion);
}

void WebSearchApi::exitSignalSent()
{
    // Runs on the thread that asks for the stop; holding the lock keeps the stream from being
    // freed between the null test and the cancel.
    const juce::ScopedLock lock (m_streamLock);
    if (m_stream != nullptr)
        m_stream->cancel();
}
