#ifndef PROFILER_SERVE_SOCKETS_H
#define PROFILER_SERVE_SOCKETS_H

// Internal to the profiler: the few socket calls the live view makes, as a
// seam resolved at link time like the clock's. The profiler links the
// Winsock side (WinsockSockets.cpp, which loads ws2_32.dll only when a view
// is served, so programs link nothing more), the native build a POSIX one
// (PosixSockets.cpp), so that the server is tested there too. Every socket
// is non-blocking; nothing here names a system type.

#include <cstddef>
#include <cstdint>
#include <string>

namespace profiler::detail {

using SocketHandle = std::uintptr_t;
constexpr SocketHandle kNoSocket = ~SocketHandle{0};

// Ready for the calls below; false with the system's reason.
bool StartSockets(std::string& failure);
// TCP, listening on 127.0.0.1 alone at port (0: a free one, told in
// boundPort), where no other socket may take the same port.
SocketHandle ListenOnLoopback(std::uint16_t port, std::uint16_t& boundPort, std::string& failure);
// A UDP socket on 127.0.0.1 that wakes the server's wait when WakeSocket
// sends it a byte, from any thread.
SocketHandle MakeWakeSocket(std::uint16_t& wakePort, std::string& failure);
void WakeSocket(SocketHandle wake, std::uint16_t wakePort);
void DrainWakeSocket(SocketHandle wake);

// A connection waiting on the listener, or kNoSocket.
SocketHandle AcceptConnection(SocketHandle listener);
// Bytes read (> 0), 0 when the other side closed, -1 when nothing is there
// yet, -2 on an error.
long ReceiveSome(SocketHandle socket, char* bytes, std::size_t size);
// Bytes sent (0 when the socket takes none now), -1 on an error.
long SendSome(SocketHandle socket, const char* bytes, std::size_t size);
// No more bytes go out; the other side reads the end.
void EndSending(SocketHandle socket);
void CloseSocket(SocketHandle socket);

struct PollEntry {
    SocketHandle socket = kNoSocket;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;   // or closed, or failed: a read says which
    bool writable = false;
};
// Waits up to timeoutMs (-1: no limit) for one of the entries; the number
// ready, 0 when the time ran out, -1 on an error.
int PollSockets(PollEntry* entries, std::size_t count, int timeoutMs);

}  // namespace profiler::detail

#endif
