/*
 * Runs a two-step exchange with a web service on the thread that calls run(). First it POSTs the
 * percent-encoded credentials to "/apitoken" for a token, then it GETs the product record with
 * that token as a bearer header. open makes each request's stream current under m_streamLock, and
 * readAnswer drains it with a size cap. While run works, the object listens to the calling thread,
 * so exitSignalSent can cancel the current stream from the thread asking for the stop. That stream
 * and its lock are the state the two threads share.
 */
#include "net/BrevantSoundServer.h"

#include "net/LrcLibDownloader.h"

#include <nlohmann/json.hpp>

BrevantSoundServer::Service BrevantSoundServer::Service::fromSettings (const juce::PropertySet& settings)
{
    // A missing setting reads as an empty string, and isAcceptedBaseUrl refuses an empty address.
    return { settings.getValue ("WebServiceBaseUrl"), settings.getValue ("WebServiceUser"),
             settings.getValue ("WebServicePassword") };
}

BrevantSoundServer::BrevantSoundServer() : juce::Thread ("BVntServer") {}

BrevantSoundServer::~BrevantSoundServer()
{
    stopThread (1000);

    // Dropped under the lock so that exitSignalSent never cancels a stream being destroyed.
    const juce::ScopedLock lock (m_streamLock);
    m_stream.reset();
}

bool BrevantSoundServer::isAcceptedBaseUrl (const juce::String& baseUrl)
{
    const juce::URL url (baseUrl);
    // An address with no host is refused before its scheme is looked at.
    if (url.getDomain().isEmpty())
        return false;

    return baseUrl.startsWithIgnoreCase ("https://")
        || (baseUrl.startsWithIgnoreCase ("http://") && url.getDomain() == "127.0.0.1");
}

juce::String BrevantSoundServer::readToken (const juce::String& answer)
{
    nlohmann::json value;
    try
    {
        // Malformed JSON makes parse throw. That, or a missing or non-string "auth_token", gives
        // an empty token, which run treats as failure.
        value = nlohmann::json::parse (answer.toStdString());
    }
    catch (...)
    {
        return {};
    }

    if (! value.is_object() || ! value.contains ("auth_token") || ! value["auth_token"].is_string())
        return {};

    // Only printable ASCII without a space passes: "abc def" is refused for its 0x20, and a token
    // with CR or LF for its control bytes.
    const auto token = value["auth_token"].get<std::string>();

    // The token goes into a header line as it stands: anything that could end or bend that line is refused.
    for (const auto c : token)
        if (c < 0x21 || c > 0x7e)
            return {};

    return juce::String (token.c_str());
}

void BrevantSoundServer::open (const juce::URL& url, const juce::String& command, const juce::String& extraHeaders)
{
    // With no redirects followed, a redirect comes back as its own status and the request is not
    // resent elsewhere.
    auto stream = std::make_unique<juce::WebInputStream> (url, false);
    stream->withExtraHeaders ("Accept: application/json\r\n" + extraHeaders)
        .withCustomRequestCommand (command)
        .withConnectionTimeout (connectTimeoutMs)
        .withNumRedirectsToFollow (0);

    // Current before it connects, so that a stop request can cancel the wait for the server.
    {
        const juce::ScopedLock lock (m_streamLock);
        // The previous stream leaves under the lock but is destroyed outside it.
        std::swap (m_stream, stream);
    }
    stream.reset();

    statusCode = 0;
    // A stop request already made skips the connect altogether.
    const bool connected = ! juce::Thread::currentThreadShouldExit() && m_stream->connect (nullptr) && ! m_stream->isError();
    statusCode = m_stream->getStatusCode();

    if (! connected)
    {
        // A failed stream is dropped, and the null m_stream is how run learns of the failure.
        const juce::ScopedLock lock (m_streamLock);
        m_stream.reset();
    }
}

void BrevantSoundServer::exitSignalSent()
{
    const juce::ScopedLock lock (m_streamLock);
    if (m_stream != nullptr)
        m_stream->cancel();
}

bool BrevantSoundServer::readAnswer (juce::String& text)
{
    // A declared length over the limit is refused at once. An unknown length passes, and the
    // running total is checked below.
    if (m_stream->getTotalLength() > maxAnswerBytes)
        return false;

    juce::MemoryBlock body;
    juce::HeapBlock<char> chunk (readChunkBytes);

    // A stop request of the calling thread (the program quitting) ends the read with what has come.
    while (! juce::Thread::currentThreadShouldExit())
    {
        const auto got = m_stream->read (chunk.get(), readChunkBytes);
        if (got <= 0)
            break;

        // Checked before appending, so the body never grows past maxAnswerBytes.
        if (body.getSize() + (size_t) got > (size_t) maxAnswerBytes)
            return false;

        body.append (chunk.get(), (size_t) got);
    }

    // The text ends at the first NUL, as a C string would.
    text = juce::String::fromUTF8 ((const char*) body.getData(), (int) body.getSize());
    return true;
}

void BrevantSoundServer::run()
{
    errorText.clear();
    refusal.clear();
    answerText.clear();
    authToken.clear();
    statusCode = 0;

    // A stop request of the thread this runs on cancels the request in progress.
    auto* caller = juce::Thread::getCurrentThread();
    // Null on a thread JUCE does not know; no stop request can then cancel the exchange.
    if (caller != nullptr)
        caller->addListener (this);
    // Removes the listener on every way out, the early returns included.
    const juce::ScopeGuard leaveCaller { [caller, this] { if (caller != nullptr) caller->removeListener (this); } };

    try
    {
        const auto base = service.baseUrl.trimCharactersAtEnd ("/");
        if (! isAcceptedBaseUrl (base))
        {
            refusal = addressRefusedMessage;
            errorText = contactFailedMessage;
            return;
        }

        // Percent-encoding keeps an "&" or "=" in a password from splitting the form fields.
        const auto credentials = "username=" + LrcLibDownloader::percentEncode (service.user)
                               + "&password=" + LrcLibDownloader::percentEncode (service.password);
        open (juce::URL (base + "/apitoken").withPOSTData (credentials), "POST", {});

        // A null stream means the token request did not connect, and authToken then stays empty.
        if (m_stream != nullptr)
        {
            juce::String tokenAnswer;
            if (readAnswer (tokenAnswer))
                authToken = readToken (tokenAnswer);
            else
                refusal = answerTooLargeMessage;
        }

        if (authToken.isEmpty())
        {
            errorText = contactFailedMessage;
            return;
        }

        errorText.clear();
        open (juce::URL (base + "/api/v1/product/" + LrcLibDownloader::percentEncode (productCode))
                  .withParameter ("platform_tag", platformTag),
              "GET", "Authorization: Bearer " + authToken + "\r\n");

        if (m_stream != nullptr)
        {
            // An oversized product answer sets both refusal and errorText, and its partial text is
            // dropped.
            if (! readAnswer (answerText))
            {
                refusal = errorText = answerTooLargeMessage;
                answerText.clear();
            }

            const juce::ScopedLock lock (m_streamLock);
            m_stream.reset();
        }
    }
    catch (...)
    {
        // Nothing here throws by design; should the framework do so, the run simply failed.
        errorText = contactFailedMessage;
        answerText.clear();
    }
}
