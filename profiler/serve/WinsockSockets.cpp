// The socket seam on Windows: Winsock 2, loaded from ws2_32.dll the first
// time a view is served, so that a program that never serves one links and
// loads nothing of it.

#include "profiler/serve/Sockets.h"

#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <vector>

namespace profiler::detail {

namespace {

// The types come from the header's declarations through decltype, which does not evaluate its
// operand. So each pointer has the right signature and calling convention while the program gains
// no link to the library.
struct Winsock {
    decltype(&::WSAStartup) startup = nullptr;
    decltype(&::WSAGetLastError) lastError = nullptr;
    decltype(&::socket) socket = nullptr;
    decltype(&::bind) bind = nullptr;
    decltype(&::listen) listen = nullptr;
    decltype(&::getsockname) getsockname = nullptr;
    decltype(&::setsockopt) setsockopt = nullptr;
    decltype(&::ioctlsocket) ioctlsocket = nullptr;
    decltype(&::accept) accept = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::sendto) sendto = nullptr;
    decltype(&::shutdown) shutdown = nullptr;
    decltype(&::closesocket) closesocket = nullptr;
    decltype(&::WSAPoll) poll = nullptr;
};

// Filled in by LoadWinsock under the lock in StartSockets. The socket calls below use these
// pointers without checking them for null, so StartSockets must have returned true before any of
// them is made.
Winsock winsock;

// Function is deduced from the pointer to be filled, so the cast always matches its type. A name
// the library does not export gives null and false.
template <typename Function>
bool Find(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// The system's messages usually end in a line break, which is trimmed so that the words can stand
// inside a longer sentence. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no
// arguments are passed for them. A code without text becomes, for instance, "error 10061".
std::string ErrorWords(DWORD code)
{
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        --length;
    if (length == 0)
        return "error " + std::to_string(code);
    return std::string(text, length);
}

std::string LastSocketError()
{
    // Taken before anything else is called, as FormatMessageA in ErrorWords may change the
    // thread's error value.
    const int code = winsock.lastError();
    return ErrorWords(static_cast<DWORD>(code)) + " (" + std::to_string(code) + ")";
}

// Loads the library, finds every call and starts Winsock, in that order, since WSAStartup itself
// is one of the calls found. The module is not freed, so the pointers stay valid.
bool LoadWinsock(std::string& failure)
{
    HMODULE module = LoadLibraryA("ws2_32.dll");
    if (module == nullptr) {
        failure = "ws2_32.dll could not be loaded: " + ErrorWords(GetLastError());
        return false;
    }
    // The chain stops at the first name that is missing, leaving the later pointers null.
    const bool found = Find(module, "WSAStartup", winsock.startup) && Find(module, "WSAGetLastError", winsock.lastError) &&
                       Find(module, "socket", winsock.socket) && Find(module, "bind", winsock.bind) &&
                       Find(module, "listen", winsock.listen) && Find(module, "getsockname", winsock.getsockname) &&
                       Find(module, "setsockopt", winsock.setsockopt) &&
                       Find(module, "ioctlsocket", winsock.ioctlsocket) && Find(module, "accept", winsock.accept) &&
                       Find(module, "recv", winsock.recv) && Find(module, "send", winsock.send) &&
                       Find(module, "sendto", winsock.sendto) && Find(module, "shutdown", winsock.shutdown) &&
                       Find(module, "closesocket", winsock.closesocket) && Find(module, "WSAPoll", winsock.poll);
    if (!found) {
        failure = "ws2_32.dll lacks a call the live view needs (WSAPoll needs Windows Vista or later)";
        return false;
    }
    WSADATA data;
    // WSAStartup returns its error code directly; WSAGetLastError cannot be asked before Winsock
    // has started.
    const int started = winsock.startup(MAKEWORD(2, 2), &data);
    if (started != 0) {
        failure = "Winsock could not start: " + ErrorWords(static_cast<DWORD>(started));
        return false;
    }
    return true;
}

SOCKET Raw(SocketHandle socket)
{
    return static_cast<SOCKET>(socket);
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The two bytes are swapped by hand, so htons need not be loaded as well. Port 8080 is 0x1F90
    // and is stored as 0x901F.
    address.sin_port = static_cast<u_short>((port >> 8) | ((port & 0xFF) << 8));
    address.sin_addr.s_addr = 0x0100007Fu;   // 127.0.0.1 in network order, on this little-endian machine
    return address;
}

// Undoes the swap in Loopback: 0x901F gives 0x1F90, which is 8080.
std::uint16_t PortOf(const sockaddr_in& address)
{
    return static_cast<std::uint16_t>((address.sin_port >> 8) | ((address.sin_port & 0xFF) << 8));
}

SocketHandle BoundSocket(int type, std::uint16_t port, std::uint16_t& boundPort, std::string& failure)
{
    const SOCKET raw = winsock.socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
    if (raw == INVALID_SOCKET) {
        failure = LastSocketError();
        return kNoSocket;
    }
    // No other socket, of this process or another, may bind the same port
    // while the view holds it.
    const BOOL exclusive = TRUE;
    // Has to be set before bind, which is where the system applies it.
    winsock.setsockopt(raw, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                       sizeof exclusive);
    sockaddr_in address = Loopback(port);
    int size = sizeof address;
    u_long nonBlocking = 1;
    // The steps stop at the first failure. getsockname comes last and overwrites address with the
    // port really bound, which matters when port was 0 and the system chose one.
    if (winsock.bind(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (type == SOCK_STREAM && winsock.listen(raw, 16) != 0) ||
        winsock.ioctlsocket(raw, FIONBIO, &nonBlocking) != 0 ||
        winsock.getsockname(raw, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Read before closesocket, which may replace the thread's last error.
        failure = LastSocketError();
        winsock.closesocket(raw);
        return kNoSocket;
    }
    boundPort = PortOf(address);
    return static_cast<SocketHandle>(raw);
}

}  // namespace

bool StartSockets(std::string& failure)
{
    // The lock lets several threads ask at once while only one loads the library. The outcome is
    // kept for the life of the process: after a failure, later calls return false with the same
    // reason and do not try again.
    static std::mutex lock;
    static bool tried = false;
    static bool started = false;
    static std::string why;
    std::lock_guard<std::mutex> hold(lock);
    if (!tried) {
        tried = true;
        started = LoadWinsock(why);
    }
    // Empty after a success, so the caller's earlier text is cleared.
    failure = why;
    return started;
}

SocketHandle ListenOnLoopback(std::uint16_t port, std::uint16_t& boundPort, std::string& failure)
{
    return BoundSocket(SOCK_STREAM, port, boundPort, failure);
}

SocketHandle MakeWakeSocket(std::uint16_t& wakePort, std::string& failure)
{
    return BoundSocket(SOCK_DGRAM, 0, wakePort, failure);
}

// The socket sends to its own port, so one handle serves both the waking thread and the waiting
// one.
void WakeSocket(SocketHandle wake, std::uint16_t wakePort)
{
    const sockaddr_in address = Loopback(wakePort);
    const char byte = 1;
    winsock.sendto(Raw(wake), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

void DrainWakeSocket(SocketHandle wake)
{
    char bytes[64];
    // Takes every queued wake, so that many become a single pass of the server. Once the queue is
    // empty the non-blocking recv returns an error and the loop ends.
    while (winsock.recv(Raw(wake), bytes, sizeof bytes, 0) > 0) {
    }
}

// Returns kNoSocket both when no connection is waiting and when accepting fails, so a caller
// cannot tell the two apart.
SocketHandle AcceptConnection(SocketHandle listener)
{
    const SOCKET raw = winsock.accept(Raw(listener), nullptr, nullptr);
    if (raw == INVALID_SOCKET)
        return kNoSocket;
    u_long nonBlocking = 1;
    // A connection that cannot be made non-blocking is closed instead of handed out, because one
    // blocking call on it would hold up every other viewer.
    if (winsock.ioctlsocket(raw, FIONBIO, &nonBlocking) != 0) {
        winsock.closesocket(raw);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(raw);
}

long ReceiveSome(SocketHandle socket, char* bytes, std::size_t size)
{
    const int got = winsock.recv(Raw(socket), bytes, static_cast<int>(size), 0);
    if (got >= 0)
        return got;
    // Only WSAEWOULDBLOCK means to try again later; any other code, such as a reset by the other
    // side, is -2.
    return winsock.lastError() == WSAEWOULDBLOCK ? -1 : -2;
}

long SendSome(SocketHandle socket, const char* bytes, std::size_t size)
{
    const int sent = winsock.send(Raw(socket), bytes, static_cast<int>(size), 0);
    if (sent >= 0)
        return sent;
    // A full send buffer is told as 0 bytes sent, so the caller keeps its place and sends the same
    // bytes again when the socket is writable.
    return winsock.lastError() == WSAEWOULDBLOCK ? 0 : -1;
}

// Bytes already accepted by send still go out before the end is signalled, and the socket can
// still receive. It must still be closed with CloseSocket.
void EndSending(SocketHandle socket)
{
    winsock.shutdown(Raw(socket), SD_SEND);
}

void CloseSocket(SocketHandle socket)
{
    winsock.closesocket(Raw(socket));
}

int PollSockets(PollEntry* entries, std::size_t count, int timeoutMs)
{
    std::vector<WSAPOLLFD> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = Raw(entries[i].socket);
        // An entry that wants neither has no events set, but the system can still report a hang-up
        // or an error on it.
        fds[i].events = static_cast<SHORT>((entries[i].wantRead ? POLLRDNORM : 0) | (entries[i].wantWrite ? POLLWRNORM : 0));
        fds[i].revents = 0;
    }
    const int ready = winsock.poll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
    // The entries' results are left unfilled on an error.
    if (ready == SOCKET_ERROR)
        return -1;
    for (std::size_t i = 0; i < count; ++i) {
        // Hang-ups and errors count as readable and writable alike, so the next receive or send is
        // tried and returns the failure.
        entries[i].readable = (fds[i].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
        entries[i].writable = (fds[i].revents & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
    }
    return ready;
}

}  // namespace profiler::detail
