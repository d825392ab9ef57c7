#ifndef PROFILER_SERVE_LIVE_SERVER_H
#define PROFILER_SERVE_LIVE_SERVER_H

// Internal to the profiler: the live view's server, on a thread of its own,
// over the socket seam (Sockets.h). It waits on the network, timed to the
// next update while anyone watches and with no limit while nobody does,
// never in a busy loop. Each update is one snapshot, made on this thread by
// the function it was handed and framed once for every viewer; a viewer that
// reads slowly holds the one event it is being sent, and gets the newest
// when that has gone, never a queue.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "profiler/serve/HttpRequest.h"
#include "profiler/serve/Sockets.h"

namespace profiler::detail {

// Updates a second while anyone watches.
constexpr int kLiveUpdateMs = 200;
// An incomplete request is closed this long after its connection came.
constexpr int kRequestMs = 3000;
// Connections open at once, viewers and requests together; more are told
// 503 and closed, so that no one can take every socket of the process.
constexpr std::size_t kMostConnections = 32;
// How long Stop gives the viewers to read the run's end before it closes them.
constexpr int kStopMs = 250;

struct LiveServerSetup {
    std::uint16_t port = 0;
    std::string token;
    std::string page;                      // the live page's HTML
    std::function<std::string()> snapshot; // the run's JSON as it is now
};

// What the server has done, for the benchmark.
struct LiveServerFigures {
    std::uint64_t updates = 0;
    std::uint64_t updateBytes = 0;   // of every update's event, summed
    std::uint64_t snapshotMicroseconds = 0;   // making and framing them, summed
};

class CLiveServer {
public:
    CLiveServer();
    ~CLiveServer();
    CLiveServer(const CLiveServer&) = delete;
    CLiveServer& operator=(const CLiveServer&) = delete;

    // Listens and starts the thread; false with the reason.
    bool Start(LiveServerSetup setup, std::string& failure);
    std::uint16_t Port() const { return port; }
    // Tells each viewer the run ended (with a last snapshot when
    // finalSnapshot), closes every connection within kStopMs and joins the
    // thread. Later calls do nothing.
    void Stop(bool finalSnapshot = true);
    LiveServerFigures Figures() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;

    void Run();
    int WaitTime(Clock::time_point now) const;
    void AcceptAll(Clock::time_point now);
    void Read(Connection& connection, Clock::time_point now);
    void Answer(Connection& connection, Clock::time_point now);
    void Write(Connection& connection, Clock::time_point now);
    void Update(const char* event, bool withRun);
    void FeedViewers();
    void CloseEnded(Clock::time_point now);
    std::size_t Viewers() const;
    std::string SnapshotJson(const char* state, bool withRun);

    LiveServerSetup setup;
    std::uint16_t port = 0;
    SocketHandle listener = kNoSocket;
    SocketHandle wake = kNoSocket;
    std::uint16_t wakePort = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    bool finalSnapshot = true;
    std::vector<std::unique_ptr<Connection>> connections;
    std::shared_ptr<const std::string> newest;   // the newest event, framed
    std::uint64_t newestId = 0;
    Clock::time_point nextUpdate;
    std::atomic<std::uint64_t> updates{0};
    std::atomic<std::uint64_t> updateBytes{0};
    std::atomic<std::uint64_t> snapshotMicroseconds{0};
};

}  // namespace profiler::detail

#endif
