// The profiler's live view under Wine, with the real counter: its URL, its
// snapshot of a running program (many records, many threads), its end at
// Shutdown with viewers connected, a taken port and the C call. Each case
// runs in a process of its own, as the view is served once a process.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "profiler/ProfilerC.h"
#include "support/DebugCapture.h"
#include "support/InFolderOfItsOwn.h"
#include "support/LoopbackClient.h"
#include "support/TestFiles.h"

using nlohmann::json;

namespace {

// Drives the process-wide CProfiler through its public calls and looks at the result from outside,
// as a viewer would. The URL from ServeLiveView is split by AddressOf into a ViewAddress, from
// which Host and Get build requests that the server accepts; Records turns the snapshot's compact
// rows back into named fields. What the profiler tells a debugger is checked by running the
// fixture program under one and reading its texts. The view has to be served before any request,
// and Shutdown ends it.
struct ViewAddress {
    std::uint16_t port = 0;
    std::string token;
};

// The whole string must match, with nothing before or after, and the token must be 64 lower-case
// hex digits. Any other text gives port 0 and no token, so callers check the port to learn whether
// they got a URL.
ViewAddress AddressOf(const std::string& url)
{
    static const std::regex form("http://127\\.0\\.0\\.1:([0-9]+)/\\?token=([0-9a-f]{64})");
    std::smatch match;
    ViewAddress address;
    if (std::regex_match(url, match, form)) {
        address.port = static_cast<std::uint16_t>(std::stoi(match[1]));
        address.token = match[2];
    }
    return address;
}

std::string Host(const ViewAddress& view)
{
    return "127.0.0.1:" + std::to_string(view.port);
}

// Adds the query itself, so the path must not bring one of its own.
HttpAnswer Get(const ViewAddress& view, const std::string& path)
{
    return Ask(view.port, GetRequest(path + "?token=" + view.token, Host(view)));
}

// The snapshot's records, each by its field names.
std::vector<json> Records(const json& run)
{
    std::vector<json> records;
    // The names are written once for the whole run, and each record is a bare row of values in the
    // same order.
    const json& fields = run.at("compact").at("recordFields");
    for (const json& values : run.at("records")) {
        json record;
        // Pairs by position: names ["function","calls"] with the row ["Region 0",3] give
        // {"function":"Region 0","calls":3}. Each row needs a value for every name.
        for (std::size_t i = 0; i < fields.size(); ++i)
            record[fields[i].get<std::string>()] = values[i];
        records.push_back(record);
    }
    return records;
}

class LiveViewTest : public CInFolderOfItsOwn {};

}  // namespace

TEST_F(LiveViewTest, ServesOnceAtAUrlWithAToken)
{
    CProfiler& profiler = CProfiler::GetInstance();
    const std::string url = profiler.ServeLiveView();
    const ViewAddress view = AddressOf(url);
    ASSERT_NE(view.port, 0) << url;
    EXPECT_EQ(profiler.ServeLiveView(), url);
    // Asks for a port that is certainly another one, wrapping to 1 as 65536 is no port. The old
    // URL comes back: once the view is served, the argument has no effect.
    EXPECT_EQ(profiler.ServeLiveView(view.port == 65535 ? 1 : view.port + 1), url);
    profiler.Init("Live", PROFILE_OUTPUT_LOG);
    EXPECT_EQ(profiler.ServeLiveView(), url);
    // The page, whole, with its policy.
    const HttpAnswer page = Get(view, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>Code Profiler Live View</title>"), std::string::npos);
    EXPECT_NE(AnswerField(page, "Content-Security-Policy").find("connect-src 'self'"), std::string::npos);
    // The same request as above without its token, so the token alone makes the difference.
    EXPECT_EQ(Ask(view.port, GetRequest("/", Host(view))).status, 403);
    EXPECT_TRUE(profiler.Shutdown());
}

TEST_F(LiveViewTest, TheSnapshotHoldsAThousandRecordsOfSixtyFourThreads)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Live many", PROFILE_OUTPUT_LOG);
    const ViewAddress view = AddressOf(profiler.ServeLiveView());
    ASSERT_NE(view.port, 0);
    constexpr int kThreads = 64;
    std::vector<std::string> labels;
    for (int i = 0; i < 1000; ++i)
        labels.push_back("Region " + std::to_string(i));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            profiler.NameThread("Worker " + std::to_string(t));
            // Deals the regions out in strides of 64: worker 0 times 0, 64, up to 960, and worker
            // 63 times 63, 127, up to 959. Workers 0 to 39 get 16 regions and the others 15, which
            // makes 1000. No region is timed by two threads, so each gives one record with 3
            // calls.
            for (int i = t; i < 1000; i += kThreads) {
                for (int call = 0; call < 3; ++call) {
                    profiler.Start(labels[i], "Many()", "", false, 1);
                    profiler.Stop(labels[i], "Many()");
                }
            }
        });
    }
    // All calls are over before the snapshot is asked for, so the counts are exact. The threads
    // have ended by then, yet their records must still be there.
    for (std::thread& thread : threads)
        thread.join();
    const HttpAnswer answer = Get(view, "/snapshot.json");
    ASSERT_EQ(answer.status, 200);
    const json snapshot = json::parse(answer.body);
    EXPECT_EQ(snapshot.at("state"), "running");
    const json& run = snapshot.at("run");
    EXPECT_EQ(run.at("build"), "Build Info: Live many");
    // The main thread times nothing and is not in the list.
    EXPECT_EQ(run.at("threads").size(), static_cast<std::size_t>(kThreads));
    const std::vector<json> records = Records(run);
    ASSERT_EQ(records.size(), 1000u);
    std::vector<bool> seen(1000, false);
    for (const json& record : records) {
        EXPECT_EQ(record.at("kind"), "per-call");
        EXPECT_EQ(record.at("calls"), 3);
        EXPECT_EQ(record.at("location"), "Many()");
        // Skips the 7 characters of "Region " to get the number.
        const int region = std::stoi(record.at("function").get<std::string>().substr(7));
        seen.at(region) = true;
        // A record names its thread by its place in the run's thread list.
        const std::string thread = run.at("threads").at(record.at("thread").get<std::size_t>()).at("name");
        // A search fixed at position 0 tests how the name starts. The " (" after the number keeps
        // "Worker 1" from matching "Worker 12".
        EXPECT_EQ(thread.rfind("Worker " + std::to_string(region % kThreads) + " (", 0), 0u) << thread;
    }
    // With exactly 1000 records, seeing every number once also rules out duplicates.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1000);
    EXPECT_EQ(run.at("lastCallTicks").size(), 1000u);
    EXPECT_TRUE(profiler.Shutdown());
}

TEST_F(LiveViewTest, ShutdownWithViewersEndsThemPromptlyAndWritesTheLogWhole)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Live end", PROFILE_OUTPUT_LOG);
    const ViewAddress view = AddressOf(profiler.ServeLiveView());
    ASSERT_NE(view.port, 0);
    // One timed region, to be looked for in the log after Shutdown.
    profiler.Start("Frame", "Loop()", "", false, 1);
    profiler.Stop("Frame", "Loop()");
    std::vector<std::unique_ptr<CLoopbackClient>> viewers;
    std::vector<std::string> received(8);
    for (std::size_t i = 0; i < received.size(); ++i) {
        viewers.push_back(std::make_unique<CLoopbackClient>());
        ASSERT_TRUE(viewers.back()->Connect(view.port));
        ASSERT_TRUE(viewers.back()->Send(GetRequest("/events?token=" + view.token, Host(view))));
        // One viewer never reads: the others read their first update.
        if (i != 0) {
            ASSERT_TRUE(viewers.back()->ReadUntil("event: snapshot", 5000, received[i])) << i;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(profiler.Shutdown());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    // Starts at 1: viewer 0 is the one that never reads, and it is there only to show that
    // Shutdown does not wait for it.
    for (std::size_t i = 1; i < viewers.size(); ++i) {
        bool closed = false;
        received[i] += viewers[i]->ReadToEnd(3000, closed);
        EXPECT_TRUE(closed) << i;
        EXPECT_NE(received[i].find("event: ended\n"), std::string::npos) << i;
    }
    const std::string log = Bytes("Code Profiler Log.txt");
    EXPECT_NE(log.find("Function: Frame\r\nLocation: Loop()\r\n"), std::string::npos);
    // The ended view keeps its URL; nothing answers there.
    EXPECT_FALSE(profiler.ServeLiveView().empty());
}

namespace {

// A port of 127.0.0.1 that the test holds, listening.
struct TakenPort {
    // Binds with port 0, so the system picks a free one, and getsockname tells which. If binding
    // or listening fails, port stays 0, so tests check it before they go on.
    TakenPort()
    {
        CLoopbackClient warmUp;   // starts Winsock for the test's own socket
        socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket, 1) != 0)
            return;
        int size = sizeof address;
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
        // The address holds the port in network byte order.
        port = ntohs(address.sin_port);
    }
    ~TakenPort() { closesocket(socket); }
    SOCKET socket;
    unsigned short port = 0;
};

std::string Fixture(const std::string& arguments)
{
    // The quotes keep a folder name with spaces in one piece on the command line.
    return "\"" + ProgramFolder() + "live_view_fixture.exe\" " + arguments;
}

}  // namespace

TEST(LiveViewTold, TheUrlIsToldOnceInTheDebuggerOutput)
{
    const DebugCapture capture = RunUnderDebugger(Fixture("told"), 60000);
    ASSERT_TRUE(capture.finished);
    // The fixture exits with 0 only if both its calls gave the same URL and Shutdown succeeded.
    EXPECT_EQ(capture.exitCode, 0u);
    std::vector<std::string> told;
    for (const std::string& text : capture.texts) {
        if (text.find("live view") != std::string::npos)
            told.push_back(text);
    }
    // The fixture asks for the view twice, so one text shows that the second call tells nothing.
    ASSERT_EQ(told.size(), 1u);
    const std::string prefix = "Code Profiler live view: ";
    ASSERT_EQ(told[0].substr(0, prefix.size()), prefix);
    ASSERT_EQ(told[0].back(), '\n');
    // Cuts off the prefix and the final newline, since AddressOf accepts the bare URL only.
    EXPECT_NE(AddressOf(told[0].substr(prefix.size(), told[0].size() - prefix.size() - 1)).port, 0) << told[0];
}

TEST(LiveViewTold, ATakenPortIsToldWithTheReason)
{
    // Lives to the end of the test, so the port stays held while the other process asks for it.
    const TakenPort taken;
    ASSERT_NE(taken.port, 0);
    const DebugCapture capture = RunUnderDebugger(Fixture("taken " + std::to_string(taken.port)), 60000);
    ASSERT_TRUE(capture.finished);
    // In this mode 0 means that the call gave no URL and Shutdown still succeeded.
    EXPECT_EQ(capture.exitCode, 0u);
    const std::string expected = "Code Profiler: the live view could not be served at 127.0.0.1:" +
                                 std::to_string(taken.port) + ": ";
    std::vector<std::string> told;
    for (const std::string& text : capture.texts) {
        if (text.find("live view") != std::string::npos)
            told.push_back(text);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].substr(0, expected.size()), expected);
    EXPECT_GT(told[0].size(), expected.size() + 5) << told[0];   // the system's reason
}

TEST_F(LiveViewTest, ATakenPortGivesNoUrl)
{
    const TakenPort taken;
    ASSERT_NE(taken.port, 0);
    const unsigned short port = taken.port;
    CProfiler& profiler = CProfiler::GetInstance();
    EXPECT_EQ(profiler.ServeLiveView(port), "");
    // A later call tries again, on a free port.
    EXPECT_NE(AddressOf(profiler.ServeLiveView()).port, 0);
}

TEST_F(LiveViewTest, TheCCallGivesTheUrlWhenItFits)
{
    char small[16] = "unchanged";
    EXPECT_EQ(cprof_serve_live_view(0, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // The longest URL is 94 characters: 17 up to the port, 5 digits, 8 of "/?token=" and 64 of
    // token. With its ending zero it fits well.
    char url[128];
    ASSERT_EQ(cprof_serve_live_view(0, url, sizeof url), 1);
    EXPECT_NE(AddressOf(url).port, 0) << url;
    EXPECT_EQ(std::string(url), CProfiler::GetInstance().ServeLiveView());
    // No buffer at all counts as one that is too small, even with the view already served.
    EXPECT_EQ(cprof_serve_live_view(0, nullptr, 0), 0);
    char off[8] = "x";
    // The off variant also empties the buffer and returns 0, so a caller reads the same result as
    // from a failed call.
    EXPECT_EQ(cprof_live_view_off(off, sizeof off), 0);
    EXPECT_STREQ(off, "");
}
