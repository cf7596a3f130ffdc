/*
 * Tests the client that obtains a token from the web service and then asks for product
 * information. It runs against a loopback HTTP server that replays scripted replies and records
 * each raw request. Every test goes through exchange, which configures one client, runs it to
 * completion and gathers its outcome fields along with the requests the server saw. The checks
 * cover where the credentials and token travel, which token answers stop the run, how product
 * answers of any status are handed back, the answer size limit, which base addresses are allowed,
 * and a server that never answers.
 */
#include "net/BrevantSoundServer.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using Server = testsupport::LoopbackHttpServer;

// The password holds '&' and a space, so the tests can see it form-encoded in the body.
const juce::String password = "pa&ss word", token = "tok-123.XYZ";

struct Exchange
{
    int statusCode = -1;
    juce::String answerText, authToken, errorText, refusal;
    juce::StringArray requests;
};

// Replies are served in order, one per request. An empty baseUrl means the server's own address; a
// non-empty one replaces it and leaves the server unused. The results are read right after run, so
// the server can be destroyed at return.
Exchange exchange (std::vector<Server::Reply> replies, juce::String baseUrl = {})
{
    Server server (std::move (replies));
    BrevantSoundServer client;
    client.service = { baseUrl.isNotEmpty() ? baseUrl : server.baseUrl(), "maker one", password };
    client.productCode = "QV";
    client.platformTag = "mi";
    client.connectTimeoutMs = 500;
    client.run();
    return { client.statusCode, client.answerText, client.authToken, client.errorText, client.refusal, server.requests() };
}

Server::Reply tokenReply() { return Server::answer ("200 OK", R"({"auth_token":")" + token.toStdString() + R"("})"); }

/** Neither secret may appear in a request line (path or query). */
void expectNoSecretInRequestLines (const juce::StringArray& requests)
{
    // Only the first line of each request is checked. Testing for the two halves 'pa' and 'ss'
    // catches the password whether it appears raw or percent-encoded.
    for (const auto& request : requests)
    {
        const auto line = request.upToFirstOccurrenceOf ("\r\n", false, false);
        EXPECT_FALSE (line.contains ("pa") && line.contains ("ss")) << line;
        EXPECT_FALSE (line.contains (token)) << line;
    }
}
} // namespace

TEST (BrevantSoundServer, SendsTheCredentialsInTheBodyAndTheTokenInAHeader)
{
    // A token reply and then a product reply, so exactly two requests are expected.
    const auto result = exchange ({ tokenReply(), Server::answer ("200 OK", R"({"version":"5.1.0"})") });

    ASSERT_EQ (result.requests.size(), 2);
    const auto& tokenRequest = result.requests[0];
    EXPECT_TRUE (tokenRequest.startsWith ("POST /apitoken HTTP/1.1\r\n")) << tokenRequest;
    EXPECT_TRUE (tokenRequest.containsIgnoreCase ("\r\nContent-Type: application/x-www-form-urlencoded\r\n")) << tokenRequest;
    EXPECT_TRUE (tokenRequest.contains ("\r\nAccept: application/json\r\n")) << tokenRequest;
    // In the body, spaces become %20 and '&' becomes %26, so the password's own '&' cannot split
    // the form fields.
    EXPECT_TRUE (tokenRequest.endsWith ("\r\n\r\nusername=maker%20one&password=pa%26ss%20word")) << tokenRequest;

    const auto& productRequest = result.requests[1];
    // The product code and platform tag set in exchange make up the path and query. The token goes
    // only into the Authorization header.
    EXPECT_TRUE (productRequest.startsWith ("GET /api/v1/product/QV?platform_tag=mi HTTP/1.1\r\n")) << productRequest;
    EXPECT_TRUE (productRequest.contains ("\r\nAuthorization: Bearer " + token + "\r\n")) << productRequest;
    EXPECT_TRUE (productRequest.contains ("\r\nAccept: application/json\r\n")) << productRequest;
    EXPECT_FALSE (productRequest.contains ("pa%26ss")) << "the password went to the token request only";
    expectNoSecretInRequestLines (result.requests);

    EXPECT_EQ (result.statusCode, 200);
    EXPECT_EQ (result.answerText, R"({"version":"5.1.0"})");
    EXPECT_EQ (result.authToken, token);
    EXPECT_TRUE (result.errorText.isEmpty());
    EXPECT_TRUE (result.refusal.isEmpty());
}

TEST (BrevantSoundServer, AnUnusableTokenAnswerEndsTheRunBeforeTheProductRequest)
{
    // Each row must stop the run after the token request. The rows are answers that are not a JSON
    // object with a non-empty string auth_token, tokens holding CR LF or a space, a refusal
    // status, and a redirect that is not followed. The token answer's status is still reported.
    const struct { const char* status; const char* body; int statusCode; } cases[] = {
        { "200 OK", "", 200 },
        { "200 OK", "<html>busy</html>", 200 },
        { "200 OK", "[]", 200 },
        { "200 OK", R"({"token":"x"})", 200 },
        { "200 OK", R"({"auth_token":""})", 200 },
        { "200 OK", R"({"auth_token":5})", 200 },
        { "200 OK", R"({"auth_token":null})", 200 },
        { "200 OK", R"({"auth_token":"a\r\nX-Injected: 1"})", 200 },
        { "200 OK", R"({"auth_token":"two words"})", 200 },
        { "401 Unauthorized", R"({"error":"denied"})", 401 },
        { "303 See Other", "", 303 },
    };
    for (const auto& c : cases)
    {
        auto reply = Server::answer (c.status, c.body);
        // The redirect row gets a Location header pointing at port 1 of the loopback address.
        if (std::string (c.status).starts_with ("303"))
            reply = Server::answer (c.status, "", "Location: http://127.0.0.1:1/elsewhere\r\n");

        const auto result = exchange ({ reply, Server::answer ("200 OK", "{}") });
        EXPECT_EQ (result.requests.size(), 1) << c.body;
        EXPECT_EQ (result.statusCode, c.statusCode) << c.body;
        EXPECT_EQ (result.errorText, BrevantSoundServer::contactFailedMessage) << c.body;
        EXPECT_TRUE (result.answerText.isEmpty()) << c.body;
        EXPECT_TRUE (result.authToken.isEmpty()) << c.body;
    }
}

TEST (BrevantSoundServer, TheProductAnswerComesBackWhateverItsStatusAndRedirectsAreNotFollowed)
{
    // Whatever the product answer's status, its status and body are handed back and no error is
    // set. Redirects to other addresses are reported, not followed. The 204 is sent with no
    // length, and a body with a NUL byte is kept only up to it, giving 'ab'.
    const struct { Server::Reply reply; int statusCode; const char* text; } cases[] = {
        { Server::answer ("303 See Other", R"({"version":"6.0.0"})", "Location: http://127.0.0.1:1/evil\r\n"), 303, R"({"version":"6.0.0"})" },
        { Server::answer ("302 Found", "moved", "Location: https://elsewhere.example/x\r\n"), 302, "moved" },
        { Server::answer ("204 No Content", "", {}, false), 204, "" },
        { Server::answer ("500 Oops", "trace\r\nline"), 500, "trace\r\nline" },
        { Server::answer ("200 OK", std::string ("ab\0cd", 5)), 200, "ab" },
    };
    for (const auto& c : cases)
    {
        const auto result = exchange ({ tokenReply(), c.reply });
        EXPECT_EQ (result.requests.size(), 2) << c.text;
        EXPECT_EQ (result.statusCode, c.statusCode) << c.text;
        EXPECT_EQ (result.answerText, c.text);
        EXPECT_TRUE (result.errorText.isEmpty());
    }
}

TEST (BrevantSoundServer, AnswersOverTheLimitAreRefusedWithAndWithoutAnAnnouncedLength)
{
    const std::string huge (BrevantSoundServer::maxAnswerBytes + 1, 'x');
    const std::string atLimit (BrevantSoundServer::maxAnswerBytes, 'y');

    // announce decides whether the reply states its length, so the limit is checked both ways. A
    // product answer that is too large is the error itself. A token answer that is too large stops
    // the run, with the general contact failure as the error and the size refusal kept separately.
    for (const bool announce : { true, false })
    {
        const auto product = exchange ({ tokenReply(), Server::answer ("200 OK", huge, {}, announce) });
        EXPECT_EQ (product.refusal, BrevantSoundServer::answerTooLargeMessage) << announce;
        EXPECT_EQ (product.errorText, BrevantSoundServer::answerTooLargeMessage) << announce;
        EXPECT_TRUE (product.answerText.isEmpty());

        const auto tokenAnswer = exchange ({ Server::answer ("200 OK", R"({"auth_token":")" + huge + "\"}", {}, announce) });
        EXPECT_EQ (tokenAnswer.refusal, BrevantSoundServer::answerTooLargeMessage) << announce;
        EXPECT_EQ (tokenAnswer.errorText, BrevantSoundServer::contactFailedMessage) << announce;
        EXPECT_EQ (tokenAnswer.requests.size(), 1);
    }

    // Exactly maxAnswerBytes, sent without a stated length, is accepted in full.
    const auto full = exchange ({ tokenReply(), Server::answer ("200 OK", atLimit, {}, false) });
    EXPECT_EQ (full.answerText.length(), BrevantSoundServer::maxAnswerBytes) << "the limit itself is allowed";
    EXPECT_TRUE (full.refusal.isEmpty());
}

TEST (BrevantSoundServer, OnlyHttpsOrTheLoopbackAddressIsAsked)
{
    // Accepted are https in any letter case, or plain http only to 127.0.0.1. The name localhost,
    // other schemes and a bare host are refused.
    for (const auto* base : { "https://service.example", "HTTPS://service.example/", "http://127.0.0.1:8080" })
        EXPECT_TRUE (BrevantSoundServer::isAcceptedBaseUrl (base)) << base;
    for (const auto* base : { "", "http://service.example", "http://localhost:8080", "ftp://127.0.0.1", "file:///tmp/x", "service.example" })
        EXPECT_FALSE (BrevantSoundServer::isAcceptedBaseUrl (base)) << base;

    // This server's address is rewritten to localhost and handed to exchange, whose own server
    // goes unused. The refusal must come before any request is sent, so this server records
    // nothing and the status stays 0.
    Server server ({ tokenReply() });
    const auto localhost = server.baseUrl().replace ("127.0.0.1", "localhost");
    const auto result = exchange ({ tokenReply() }, localhost);
    EXPECT_EQ (result.refusal, BrevantSoundServer::addressRefusedMessage);
    EXPECT_EQ (result.errorText, BrevantSoundServer::contactFailedMessage);
    EXPECT_EQ (result.statusCode, 0);
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST (BrevantSoundServer, NoAnswerWithinTheTimeOutGivesStatusZero)
{
    // The server takes the token request but never replies, so after the 500 ms timeout set in
    // exchange the status is 0.
    const auto result = exchange ({ Server::silence() });
    EXPECT_EQ (result.statusCode, 0);
    EXPECT_EQ (result.errorText, BrevantSoundServer::contactFailedMessage);
    EXPECT_TRUE (result.answerText.isEmpty());
    EXPECT_EQ (result.requests.size(), 1);
}
