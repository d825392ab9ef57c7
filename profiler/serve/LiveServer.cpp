// The live view's loop: one wait on every socket at once, then whatever is
// ready is read or written as far as it goes without blocking.

#include "profiler/serve/LiveServer.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "profiler/serve/LiveAnswers.h"

namespace profiler::detail {

namespace {

// A whole answer is closed if it has not gone out by then: a reader that
// never reads holds a socket no longer.
constexpr int kAnswerMs = 10000;
// After an answer's last byte, what the other side still sends is read for
// this long, so that closing does not reset the connection before the answer is read.
constexpr int kDrainMs = 1000;
constexpr std::size_t kReadBytes = 2048;

}  // namespace

struct CLiveServer::Connection {
    enum class Phase { reading, answering, streaming, draining, closed };

    SocketHandle socket = kNoSocket;
    Phase phase = Phase::reading;
    CRequestReader reader;
    Clock::time_point deadline;
    std::shared_ptr<const std::string> out;   // being sent
    std::size_t sent = 0;
    std::uint64_t eventId = 0;                // the newest event it was given
    bool endSent = false;                     // the run's end is what it is being sent
    bool peerClosed = false;                  // the other side sends no more: nothing to wait for
};

CLiveServer::CLiveServer() = default;

CLiveServer::~CLiveServer()
{
    Stop(false);
}

bool CLiveServer::Start(LiveServerSetup given, std::string& failure)
{
    if (thread.joinable()) {
        failure = "the live view is served already";
        return false;
    }
    setup = std::move(given);
    if (!StartSockets(failure))
        return false;
    listener = ListenOnLoopback(setup.port, port, failure);
    if (listener == kNoSocket)
        return false;
    wake = MakeWakeSocket(wakePort, failure);
    if (wake == kNoSocket) {
        CloseSocket(listener);
        listener = kNoSocket;
        return false;
    }
    try {
        thread = std::thread(&CLiveServer::Run, this);
    } catch (const std::system_error& error) {
        failure = std::string("its thread could not start: ") + error.what();
    } catch (const std::bad_alloc&) {
        failure = "its thread could not start: out of memory";
    }
    if (!thread.joinable()) {
        CloseSocket(listener);
        CloseSocket(wake);
        listener = wake = kNoSocket;
        return false;
    }
    return true;
}

void CLiveServer::Stop(bool withSnapshot)
{
    if (!thread.joinable())
        return;
    finalSnapshot = withSnapshot;
    stopping.store(true);
    WakeSocket(wake, wakePort);
    thread.join();
}

LiveServerFigures CLiveServer::Figures() const
{
    return LiveServerFigures{updates.load(), updateBytes.load(), snapshotMicroseconds.load()};
}

std::size_t CLiveServer::Viewers() const
{
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [](const auto& connection) {
        return connection->phase == Connection::Phase::streaming;
    }));
}

std::string CLiveServer::SnapshotJson(const char* state, bool withRun)
{
    std::string json = "{\"update\":" + std::to_string(newestId + 1) + ",\"state\":\"" + state + "\",\"run\":";
    std::string run;
    if (withRun && setup.snapshot) {
        try {
            run = setup.snapshot();
        } catch (const std::bad_alloc&) {
            run.clear();
        }
    }
    json += run.empty() ? "null" : run;
    json += '}';
    return json;
}

void CLiveServer::Update(const char* event, bool withRun)
{
    const Clock::time_point start = Clock::now();
    try {
        const std::string json = SnapshotJson(event, withRun);
        newest = std::make_shared<const std::string>(EventFrame(event, newestId + 1, json));
        ++newestId;
    } catch (const std::bad_alloc&) {
        return;   // the viewers keep the last update
    }
    updates.fetch_add(1);
    updateBytes.fetch_add(newest->size());
    snapshotMicroseconds.fetch_add(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
}

// Each viewer with nothing on its way gets the newest event it has not had.
void CLiveServer::FeedViewers()
{
    for (const auto& connection : connections) {
        if (connection->phase != Connection::Phase::streaming || connection->out || connection->eventId >= newestId ||
            !newest)
            continue;
        connection->out = newest;
        connection->sent = 0;
        connection->eventId = newestId;
        connection->endSent = stopping.load();
    }
}

int CLiveServer::WaitTime(Clock::time_point now) const
{
    bool any = false;
    Clock::time_point until = Clock::time_point::max();
    const auto consider = [&](Clock::time_point moment) {
        any = true;
        until = std::min(until, moment);
    };
    if (Viewers() > 0 && !stopping.load())
        consider(nextUpdate);
    for (const auto& connection : connections) {
        if (connection->phase != Connection::Phase::streaming)
            consider(connection->deadline);
    }
    if (!any)
        return -1;
    if (until <= now)
        return 0;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    return static_cast<int>(std::min<long long>(wait, 60000));
}

void CLiveServer::AcceptAll(Clock::time_point now)
{
    for (SocketHandle socket = AcceptConnection(listener); socket != kNoSocket; socket = AcceptConnection(listener)) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->deadline = now + std::chrono::milliseconds(kRequestMs);
        if (connections.size() >= kMostConnections) {
            // Told at once, without reading what it sent.
            LiveVerdict busy;
            busy.status = 503;
            busy.reason = "The live view has as many connections open as it keeps at once.";
            connection->out = std::make_shared<const std::string>(RefusalResponse(busy));
            connection->phase = Connection::Phase::answering;
            connection->deadline = now + std::chrono::milliseconds(kDrainMs);
        }
        connections.push_back(std::move(connection));
    }
}

void CLiveServer::Read(Connection& connection, Clock::time_point now)
{
    char bytes[kReadBytes];
    while (connection.phase != Connection::Phase::closed) {
        const long got = ReceiveSome(connection.socket, bytes, sizeof bytes);
        if (got == -1)
            return;
        if (got <= 0) {
            // The other side closed, or the connection failed. An answer on
            // its way still goes: the side may have closed its sending alone.
            connection.peerClosed = true;
            if (connection.phase != Connection::Phase::answering)
                connection.phase = Connection::Phase::closed;
            return;
        }
        if (connection.phase != Connection::Phase::reading)
            continue;   // nothing else is read: what comes is let go
        if (connection.reader.Feed(bytes, static_cast<std::size_t>(got)) != RequestState::incomplete)
            Answer(connection, now);
    }
}

void CLiveServer::Answer(Connection& connection, Clock::time_point now)
{
    const RequestState state = connection.reader.State();
    const LiveVerdict verdict = state == RequestState::complete
                                    ? JudgeRequest(connection.reader.Request(), setup.token, port,
                                                   Viewers() < kMostViewers)
                                    : JudgeUnreadable(state);
    connection.phase = Connection::Phase::answering;
    connection.deadline = now + std::chrono::milliseconds(kAnswerMs);
    connection.sent = 0;
    switch (verdict.resource) {
    case LiveResource::page:
        connection.out = std::make_shared<const std::string>(PageResponse(setup.page));
        break;
    case LiveResource::snapshot:
        connection.out = std::make_shared<const std::string>(SnapshotResponse(SnapshotJson("running", true)));
        break;
    case LiveResource::events:
        connection.out = std::make_shared<const std::string>(EventStreamHead());
        connection.phase = Connection::Phase::streaming;
        // A new viewer has the run's state at once.
        nextUpdate = now;
        break;
    case LiveResource::none:
        connection.out = std::make_shared<const std::string>(RefusalResponse(verdict));
        break;
    }
}

void CLiveServer::Write(Connection& connection, Clock::time_point now)
{
    while (connection.out && connection.phase != Connection::Phase::closed) {
        const std::string& out = *connection.out;
        const long sent = SendSome(connection.socket, out.data() + connection.sent, out.size() - connection.sent);
        if (sent < 0) {
            connection.phase = Connection::Phase::closed;
            return;
        }
        if (sent == 0)
            return;
        connection.sent += static_cast<std::size_t>(sent);
        if (connection.sent < out.size())
            continue;
        connection.out.reset();
        connection.sent = 0;
        const bool ends = connection.phase == Connection::Phase::answering ||
                          (connection.phase == Connection::Phase::streaming && connection.endSent);
        if (ends) {
            EndSending(connection.socket);
            connection.phase = Connection::Phase::draining;
            connection.deadline = now + std::chrono::milliseconds(kDrainMs);
        }
    }
}

void CLiveServer::CloseEnded(Clock::time_point now)
{
    for (const auto& connection : connections) {
        if (connection->phase != Connection::Phase::streaming && now >= connection->deadline)
            connection->phase = Connection::Phase::closed;
    }
    const auto closed = std::remove_if(connections.begin(), connections.end(), [](const auto& connection) {
        if (connection->phase != Connection::Phase::closed)
            return false;
        CloseSocket(connection->socket);
        return true;
    });
    connections.erase(closed, connections.end());
}

void CLiveServer::Run()
{
    std::vector<PollEntry> entries;
    bool ending = false;
    Clock::time_point stopBy;
    nextUpdate = Clock::now();
    while (true) {
        Clock::time_point now = Clock::now();
        if (stopping.load() && !ending) {
            ending = true;
            stopBy = now + std::chrono::milliseconds(kStopMs);
            CloseSocket(listener);
            listener = kNoSocket;
            Update("ended", finalSnapshot);
            for (const auto& connection : connections) {
                if (connection->phase != Connection::Phase::streaming)
                    connection->deadline = std::min(connection->deadline, stopBy);
            }
        }
        if (ending && (connections.empty() || now >= stopBy))
            break;
        if (!ending && Viewers() > 0 && now >= nextUpdate) {
            Update("snapshot", true);
            now = Clock::now();
            nextUpdate = now + std::chrono::milliseconds(kLiveUpdateMs);
        }
        FeedViewers();

        entries.clear();
        PollEntry wakeEntry;
        wakeEntry.socket = wake;
        wakeEntry.wantRead = true;
        entries.push_back(wakeEntry);
        if (listener != kNoSocket) {
            PollEntry listenEntry;
            listenEntry.socket = listener;
            listenEntry.wantRead = true;
            entries.push_back(listenEntry);
        }
        const std::size_t firstConnection = entries.size();
        for (const auto& connection : connections) {
            PollEntry entry;
            entry.socket = connection->socket;
            entry.wantRead = !connection->peerClosed;
            entry.wantWrite = static_cast<bool>(connection->out);
            entries.push_back(entry);
        }
        int timeout = WaitTime(now);
        if (ending)
            timeout = std::max(0, std::min(timeout < 0 ? kStopMs : timeout,
                                           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                stopBy - now).count()) + 1));
        const int ready = PollSockets(entries.data(), entries.size(), timeout);
        now = Clock::now();
        if (ready > 0) {
            if (entries[0].readable)
                DrainWakeSocket(wake);
            if (listener != kNoSocket && entries[1].readable)
                AcceptAll(now);
            for (std::size_t i = firstConnection; i < entries.size(); ++i) {
                Connection& connection = *connections[i - firstConnection];
                if (entries[i].readable)
                    Read(connection, now);
                if (entries[i].writable || connection.out)
                    Write(connection, now);
            }
        }
        CloseEnded(now);
    }
    for (const auto& connection : connections)
        CloseSocket(connection->socket);
    connections.clear();
    if (listener != kNoSocket)
        CloseSocket(listener);
    CloseSocket(wake);
    listener = wake = kNoSocket;
}

}  // namespace profiler::detail
