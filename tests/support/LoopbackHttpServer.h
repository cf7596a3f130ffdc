#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace testsupport
{
/** An HTTP server on 127.0.0.1, on a free port, for testing web-service clients without the internet.
    Each connection gets the next canned reply (or is closed at once when none is left); every request
    is kept whole (request line, headers and body) for the test to read. Stops when destroyed. */
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        std::string raw;         // status line, headers and body, sent as they are
        int delayMs = 0;         // wait before answering
        bool silent = false;     // accept the request, then never answer
        bool held = false;       // answer only once the test calls release()
    };

    /** A reply with the status line "HTTP/1.1 <status>", a Content-Length (unless not announced) and
        "Connection: close". */
    static Reply answer (const std::string& status, const std::string& body, const std::string& headers = {},
                         bool announceLength = true);

    /** A connection that is taken and then left without an answer. */
    static Reply silence();

    explicit LoopbackHttpServer (std::vector<Reply> replies);
    ~LoopbackHttpServer() override;

    /** "http://127.0.0.1:<port>". */
    juce::String baseUrl() const;

    /** Lets the held replies go. */
    void release() { m_released.signal(); }

    /** The requests received so far, in order of arrival. */
    juce::StringArray requests() const;

private:
    void run() override;
    void serve (juce::StreamingSocket& client, const Reply& reply);

    juce::StreamingSocket m_listener;
    std::vector<Reply> m_replies;
    juce::CriticalSection m_lock;
    juce::StringArray m_requests;
    juce::WaitableEvent m_released { true };

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};
} // namespace testsupport
