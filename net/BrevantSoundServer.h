#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The client of the maker's web service: obtains an access token with the deployment's credentials,
    then fetches this program's product record, keeping the status and the raw answer for the caller.

    Its own thread is never started: the caller fills in the request fields and calls run() on its
    own worker thread, which makes the exchange synchronous for the caller. A stop request of that
    thread ends a read early. The password travels only in the token request's body and the token
    only in the product request's "Authorization" header; neither is ever logged.
*/
class BrevantSoundServer : public juce::Thread,
                           private juce::Thread::Listener
{
public:
    /** Where the service is and how to log in to it: deployment settings, read on the message thread
        by whoever makes the client. */
    struct Service
    {
        juce::String baseUrl; // scheme and host; https, or plain http to 127.0.0.1
        juce::String user;
        juce::String password;

        /** The settings "WebServiceBaseUrl", "WebServiceUser" and "WebServicePassword". */
        static Service fromSettings (const juce::PropertySet& settings);
    };

    BrevantSoundServer();
    ~BrevantSoundServer() override;

    /** Token request, then, with a token, the product request. The outcome is in statusCode,
        answerText, authToken, errorText and refusal. Never throws. */
    void run() override;

    // Request fields, set before run().
    Service service;
    juce::String productCode;
    juce::String platformTag;
    int connectTimeoutMs = 10000;

    // Results of the last run.
    juce::String answerText;   // the whole product answer, whatever its status
    juce::String authToken;
    juce::String errorText;    // empty, or the failure text of the last run
    int statusCode = 0;        // of the last request made; 0 when no answer came

    /** Empty, or why the client gave up before the service's answer could be judged (an address it
        does not send to, an answer over the size limit). */
    juce::String refusal;

    static constexpr int maxAnswerBytes = 1024 * 1024;
    static constexpr int readChunkBytes = 8192;

    static constexpr const char* contactFailedMessage = "Unable to contact Brevant Sound server, please try again later.";
    static constexpr const char* answerTooLargeMessage = "The server's answer is larger than 1 MiB.";
    static constexpr const char* addressRefusedMessage = "The web service address is not an https address.";

    /** True for an https address, or plain http to 127.0.0.1 (the loopback server of the tests). */
    static bool isAcceptedBaseUrl (const juce::String& baseUrl);

    /** The token of a token answer: its "auth_token" string; empty for anything else, also for a token
        that could not travel in a header unchanged (blanks, control or non-ASCII characters). */
    static juce::String readToken (const juce::String& answer);

private:
    /** Opens one request; the stream becomes the current one, and stays it only when it connected. */
    void open (const juce::URL& url, const juce::String& command, const juce::String& extraHeaders);

    /** The calling thread was asked to stop: a request waiting for the server gives up at once. */
    void exitSignalSent() override;

    /** The current stream's answer, read in pieces up to the size limit or a stop request; false
        when the answer is over the limit. */
    bool readAnswer (juce::String& text);

    juce::CriticalSection m_streamLock; // guards the current stream while it is replaced
    std::unique_ptr<juce::WebInputStream> m_stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantSoundServer)
};
