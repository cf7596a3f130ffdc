#include "support/LoopbackHttpServer.h"

#include <cerrno>
#include <sys/socket.h>

namespace testsupport
{
LoopbackHttpServer::Reply LoopbackHttpServer::answer (const std::string& status, const std::string& body,
                                                      const std::string& headers, bool announceLength)
{
    // The framework's reader drops the first header line after the status line, so a harmless one leads.
    return { "HTTP/1.1 " + status + "\r\nServer: loopback\r\n" + headers
                 + (announceLength ? "Content-Length: " + std::to_string (body.size()) + "\r\n" : "")
                 + "Connection: close\r\n\r\n" + body };
}

LoopbackHttpServer::Reply LoopbackHttpServer::silence()
{
    Reply reply;
    reply.silent = true;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer (std::vector<Reply> replies)
    : juce::Thread ("loopback http"), m_replies (std::move (replies))
{
    m_listener.createListener (0, "127.0.0.1");
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    signalThreadShouldExit();
    m_listener.close();
    stopThread (5000);
}

juce::String LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (m_listener.getBoundPort());
}

juce::StringArray LoopbackHttpServer::requests() const
{
    const juce::ScopedLock lock (m_lock);
    return m_requests;
}

void LoopbackHttpServer::run()
{
    for (size_t next = 0; ! threadShouldExit(); ++next)
    {
        std::unique_ptr<juce::StreamingSocket> client (m_listener.waitForNextConnection());
        if (client == nullptr || threadShouldExit())
            return;

        if (next < m_replies.size())
            serve (*client, m_replies[next]);
        else
            serve (*client, Reply {});
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& client, const Reply& reply)
{
    // The whole request: headers, then as many body bytes as its Content-Length announces.
    std::string request;
    char buffer[4096];
    size_t wanted = std::string::npos;
    while (request.size() < wanted && ! threadShouldExit())
    {
        // The request may not have arrived yet when the connection is taken.
        if (client.waitUntilReady (true, 5000) != 1)
            break;
        const auto got = client.read (buffer, sizeof (buffer), false);
        if (got <= 0)
            break;
        request.append (buffer, (size_t) got);

        if (const auto end = request.find ("\r\n\r\n"); end != std::string::npos && wanted == std::string::npos)
        {
            const auto head = juce::String (request.substr (0, end));
            const auto lengthLine = head.fromFirstOccurrenceOf ("\r\ncontent-length:", false, true);
            wanted = end + 4 + (size_t) lengthLine.upToFirstOccurrenceOf ("\r\n", false, false).trim().getLargeIntValue();
        }
    }

    {
        const juce::ScopedLock lock (m_lock);
        m_requests.add (juce::String::fromUTF8 (request.data(), (int) request.size()));
    }

    if (reply.silent)
    {
        // Hold the connection until the client gives up on it or the server stops.
        while (! threadShouldExit())
        {
            const auto ready = client.waitUntilReady (true, 20);
            if (ready < 0 || (ready == 1 && client.read (buffer, sizeof (buffer), false) <= 0))
                return;
        }
        return;
    }

    while (reply.held && ! m_released.wait (20))
        if (threadShouldExit())
            return;

    for (int waited = 0; waited < reply.delayMs && ! threadShouldExit(); waited += 10)
        juce::Thread::sleep (10);

    // Sent without SIGPIPE: a client that stopped reading early must not end the test program.
    for (size_t sent = 0; sent < reply.raw.size();)
    {
        const auto n = ::send (client.getRawSocketHandle(), reply.raw.data() + sent,
                               std::min<size_t> (65536, reply.raw.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ! threadShouldExit())
        {
            client.waitUntilReady (false, 100); // the client reads more slowly than this writes
            continue;
        }
        if (n <= 0)
            break;
        sent += (size_t) n;
    }
}
} // namespace testsupport
