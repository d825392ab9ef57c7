// The live view's server over real sockets on 127.0.0.1, tried as a browser
// and as an intruder would: natively (POSIX sockets, with the sanitizers
// too) and under Wine (Winsock). Its snapshot is a stand-in that counts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "profiler/serve/LiveAnswers.h"
#include "profiler/serve/LiveServer.h"
#include "support/LoopbackClient.h"

using profiler::detail::CLiveServer;
using profiler::detail::LiveServerSetup;

namespace {

// Runs a real CLiveServer for each test and talks to it through loopback clients. The fixture
// starts the server with one token, a tiny page and a snapshot callback that counts its calls, so
// a body shows which call made it. Plain requests go through Ask and come back parsed; event
// streams go through OpenViewer, which leaves the connection open in the caller's client. The last
// test starts servers of its own, since it needs two that want the same port.
const std::string kToken(64, '7');

class LiveServerTest : public ::testing::Test {
protected:
    // The setup names no port; the one in use is read back from the server and kept, so tests
    // still know it after Stop. A fatal failure here makes GoogleTest skip the test's body.
    void SetUp() override
    {
        LiveServerSetup setup;
        setup.token = kToken;
        setup.page = "<!DOCTYPE html><title>live</title>";
        // The callback holds the fixture's address and raises its counter before printing it, so
        // the first snapshot reads {"taken":1}.
        setup.snapshot = [this] { return "{\"taken\":" + std::to_string(++snapshots) + "}"; };
        std::string failure;
        ASSERT_TRUE(server.Start(setup, failure)) << failure;
        port = server.Port();
        ASSERT_NE(port, 0);
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string WithToken(const std::string& path) const { return path + "?token=" + kToken; }
    HttpAnswer Get(const std::string& target) const { return Ask(port, GetRequest(target, Host())); }

    // Declared before the server, so it is destroyed after it and the callback's counter outlives
    // the server object.
    std::atomic<int> snapshots{0};
    CLiveServer server;
    std::uint16_t port = 0;
};

// Opens the event stream and reads up to its first event.
bool OpenViewer(CLoopbackClient& viewer, std::uint16_t port, const std::string& request, std::string& received)
{
    // The steps stop at the first failure. CRLF CRLF holds no "\n\n", so a head ended that way
    // does not satisfy the first wait; the blank line that closes an event does.
    return viewer.Connect(port) && viewer.Send(request) && viewer.ReadUntil("\n\n", 3000, received) &&
           viewer.ReadUntil("event: snapshot", 3000, received);
}

std::size_t Count(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    // Resumes one character past each match, so overlapping matches would count too; the event
    // lines searched for here cannot overlap themselves.
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST_F(LiveServerTest, EachRequestIsAnsweredAsTheViewDefines)
{
    const std::string good = "?token=" + kToken;
    const std::string other = "localhost:" + std::to_string(port);
    struct Case {
        std::string name;
        std::string request;
        int status;
    };
    std::string nearMiss = kToken;
    // Same length and first 63 characters as the token, with only the last one changed.
    nearMiss.back() = '8';
    // Most cases break one thing and keep the rest right, so the status shows which check refused.
    // The 404 and 405 cases carry the right token and Host, leaving only the path or method at
    // fault. The token used as a path gets 403 and not 404: a caller without a valid token learns
    // nothing about which paths exist.
    const std::vector<Case> cases = {
        {"the page", GetRequest("/" + good, Host()), 200},
        {"the snapshot", GetRequest("/snapshot.json" + good, Host()), 200},
        {"localhost", GetRequest("/" + good, other), 200},
        {"a lower-case host field", "GET /" + good + " HTTP/1.1\r\nhost: " + Host() + "\r\n\r\n", 200},
        {"no token", GetRequest("/", Host()), 403},
        {"an empty token", GetRequest("/?token=", Host()), 403},
        {"a near miss", GetRequest("/?token=" + nearMiss, Host()), 403},
        {"a prefix", GetRequest("/?token=" + kToken.substr(0, 32), Host()), 403},
        {"the token and more", GetRequest("/?token=" + kToken + "0", Host()), 403},
        {"the token upper-cased", GetRequest("/?token=" + std::string(64, '7') + "A", Host()), 403},
        {"the token elsewhere", GetRequest("/" + kToken, Host()), 403},
        {"the snapshot without it", GetRequest("/snapshot.json", Host()), 403},
        {"the events without it", GetRequest("/events?token=x", Host()), 403},
        {"a rebound name", GetRequest("/" + good, "evil.example:" + std::to_string(port)), 403},
        {"another port", GetRequest("/" + good, "127.0.0.1:1"), 403},
        {"no port", GetRequest("/" + good, "127.0.0.1"), 403},
        {"no host", "GET /" + good + " HTTP/1.1\r\n\r\n", 403},
        {"two hosts", "GET /" + good + " HTTP/1.1\r\nHost: " + Host() + "\r\nHost: " + Host() + "\r\n\r\n", 403},
        {"a path it does not serve", GetRequest("/etc/passwd" + good, Host()), 404},
        {"a climb", GetRequest("/../snapshot.json" + good, Host()), 404},
        {"a post", "POST /" + good + " HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Length: 0\r\n\r\n", 405},
        {"options, as a preflight", "OPTIONS /" + good + " HTTP/1.1\r\nHost: " + Host() + "\r\nOrigin: http://evil.example\r\n\r\n", 405},
        {"a body", "POST / HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Length: 4\r\n\r\nrm -rf", 400},
        {"not HTTP", "\x16\x03\x01\x02\x01\x01\xfc\x03\x03\r\n\r\n", 400},
        {"a head too large", GetRequest("/" + good, Host()).substr(0, 40) + "X-Pad: " + std::string(5000, 'p') + "\r\n\r\n", 431},
    };
    for (const Case& each : cases) {
        const HttpAnswer answer = Ask(port, each.request);
        EXPECT_EQ(answer.status, each.status) << each.name;
        // Every answer here, good or refused, must end its connection, so no second request can
        // follow on it.
        EXPECT_TRUE(answer.closed) << each.name;
        EXPECT_EQ(AnswerField(answer, "Cache-Control"), "no-store") << each.name;
        EXPECT_EQ(AnswerField(answer, "X-Content-Type-Options"), "nosniff") << each.name;
        // Without these fields a browser does not let a page of another origin read the answer.
        EXPECT_EQ(answer.head.find("Access-Control-"), std::string::npos) << each.name;
    }
}

TEST_F(LiveServerTest, ThePageCarriesItsPolicyAndTheSnapshotIsTakenFresh)
{
    const HttpAnswer page = Get(WithToken("/"));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!DOCTYPE html><title>live</title>");
    EXPECT_EQ(AnswerField(page, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(AnswerField(page, "Content-Security-Policy").substr(0, 19), "default-src 'none';");
    const HttpAnswer first = Get(WithToken("/snapshot.json"));
    const HttpAnswer second = Get(WithToken("/snapshot.json"));
    EXPECT_EQ(AnswerField(first, "Content-Type"), "application/json");
    // The page request before this took no snapshot, or the count would not be 1 here. Two plain
    // requests raise "taken" from 1 to 2 but leave "update" at 1. The callback's text is set in
    // unquoted, as the value of "run".
    EXPECT_EQ(first.body, "{\"update\":1,\"state\":\"running\",\"run\":{\"taken\":1}}");
    EXPECT_EQ(second.body, "{\"update\":1,\"state\":\"running\",\"run\":{\"taken\":2}}");
}

TEST_F(LiveServerTest, AnIdleIncompleteRequestIsClosedAfterAFewSeconds)
{
    CLoopbackClient slow;
    ASSERT_TRUE(slow.Connect(port));
    // Ends inside the Host value, with no line end, so the head can be neither answered nor
    // refused as malformed.
    ASSERT_TRUE(slow.Send("GET /?token=" + kToken + " HTTP/1.1\r\nHost: "));
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    // The read is given longer than the 5 seconds allowed below, so a late close is measured and
    // not cut off. An empty result means the server closes without sending an answer.
    const std::string received = slow.ReadToEnd(8000, closed);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(closed);
    EXPECT_EQ(received, "");
    EXPECT_GT(seconds, 2.0);
    EXPECT_LT(seconds, 5.0);
    // Meanwhile, and after, others are served.
    EXPECT_EQ(Get(WithToken("/")).status, 200);
}

TEST_F(LiveServerTest, EightViewersAreFedAtOnceAndANinthIsTold503)
{
    // Held by pointer, so a growing vector moves the pointers and leaves the open clients where
    // they are.
    std::vector<std::unique_ptr<CLoopbackClient>> viewers;
    std::vector<std::string> received(profiler::detail::kMostViewers);
    for (std::size_t i = 0; i < profiler::detail::kMostViewers; ++i) {
        viewers.push_back(std::make_unique<CLoopbackClient>());
        ASSERT_TRUE(OpenViewer(*viewers.back(), port, GetRequest(WithToken("/events"), Host()), received[i])) << i;
        EXPECT_EQ(received[i].substr(0, 17), "HTTP/1.1 200 OK\r\n");
        EXPECT_NE(received[i].find("Content-Type: text/event-stream\r\n"), std::string::npos);
    }
    // Token and Host are right, so the number of viewers is the only ground for refusal.
    const HttpAnswer ninth = Get(WithToken("/events"));
    EXPECT_EQ(ninth.status, 503);
    EXPECT_TRUE(ninth.closed);
    // Each of the eight gets updates, several a second.
    for (int round = 0; round < 10; ++round) {
        // Each round drains every viewer in turn and then pauses 100 ms, about a second in all.
        // The texts still hold what OpenViewer read, so the first event is among the three
        // expected below.
        for (std::size_t i = 0; i < viewers.size(); ++i)
            viewers[i]->ReadSome(0, received[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        viewers[i]->ReadSome(100, received[i]);
        EXPECT_GE(Count(received[i], "event: snapshot\n"), 3u) << i;
    }
    // One gone makes room for another.
    viewers.front()->Close();
    // Gives the server time to notice the closed connection; a new viewer sent at once could still
    // find all the places taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CLoopbackClient again;
    std::string more;
    EXPECT_TRUE(OpenViewer(again, port, GetRequest(WithToken("/events"), Host()), more));
}

TEST_F(LiveServerTest, AStalledViewerHoldsUpNothingAndGrowsNothing)
{
    // Connected before the reader, so the server has this one to deal with while it feeds the
    // other.
    CLoopbackClient stalled;
    ASSERT_TRUE(stalled.Connect(port));
    ASSERT_TRUE(stalled.Send(GetRequest(WithToken("/events"), Host())));
    // It never reads again; its socket's buffers fill. Another viewer
    // reads on, at the usual pace.
    CLoopbackClient reader;
    std::string received;
    ASSERT_TRUE(OpenViewer(reader, port, GetRequest(WithToken("/events"), Host()), received));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until)
        reader.ReadSome(50, received);
    // The count covers 1.5 seconds and the event read on opening, and is set low enough to pass on
    // a slow machine.
    EXPECT_GE(Count(received, "event: snapshot\n"), 5u);
    EXPECT_EQ(Get(WithToken("/")).status, 200);
    // Stop is not held up by it.
    const auto start = std::chrono::steady_clock::now();
    // Both clients are still connected here, and the stalled one has read nothing.
    server.Stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.6);
}

TEST_F(LiveServerTest, StopTellsEachViewerTheRunEndedAndClosesIt)
{
    std::vector<std::unique_ptr<CLoopbackClient>> viewers;
    std::vector<std::string> received(3);
    for (std::size_t i = 0; i < received.size(); ++i) {
        viewers.push_back(std::make_unique<CLoopbackClient>());
        ASSERT_TRUE(OpenViewer(*viewers.back(), port, GetRequest(WithToken("/events"), Host()), received[i]));
    }
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.6);
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        bool closed = false;
        // Adds what was still unread to what OpenViewer took, so the search below sees the whole
        // stream from its head.
        received[i] += viewers[i]->ReadToEnd(2000, closed);
        EXPECT_TRUE(closed) << i;
        const std::size_t ended = received[i].find("event: ended\n");
        ASSERT_NE(ended, std::string::npos) << i;
        // Searches from the ended event on, so that the final state must come with or after it.
        // The snapshot's number is left out, as it depends on how many updates were sent before
        // Stop.
        EXPECT_NE(received[i].find("\"state\":\"ended\",\"run\":{\"taken\":", ended), std::string::npos) << i;
    }
    // Nobody is served after.
    CLoopbackClient late;
    // The connection may be refused or may open and bring nothing; both pass. Only an answer with
    // a status fails.
    if (late.Connect(port) && late.Send(GetRequest(WithToken("/"), Host()))) {
        bool closed = false;
        EXPECT_EQ(ParseAnswer(late.ReadToEnd(1000, closed), closed).status, 0);
    }
}

TEST(LiveServer, ATakenPortIsRefusedWithTheReason)
{
    CLiveServer first;
    LiveServerSetup setup;
    setup.token = kToken;
    std::string failure;
    ASSERT_TRUE(first.Start(setup, failure)) << failure;
    CLiveServer second;
    // Asks for the very port the first server was given and still holds, as it stays in scope to
    // the end of the test.
    setup.port = first.Port();
    EXPECT_FALSE(second.Start(setup, failure));
    EXPECT_FALSE(failure.empty());
    // A failed start leaves the port at 0, which tells it from a running server.
    EXPECT_EQ(second.Port(), 0);
}
