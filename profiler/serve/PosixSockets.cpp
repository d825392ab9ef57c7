// The socket seam on POSIX, for the native build and its tests.

#include "profiler/serve/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace profiler::detail {

namespace {

// Handles here are made from descriptors that were not negative, so narrowing one back loses
// nothing.
int Fd(SocketHandle socket)
{
    return static_cast<int>(socket);
}

bool MakeNonBlocking(int fd)
{
    // The present flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Makes both the TCP listener and the UDP wake socket. Only a stream socket listens.
SocketHandle BoundSocket(int type, std::uint16_t port, std::uint16_t& boundPort, std::string& failure)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) {
        failure = std::strerror(errno);
        return kNoSocket;
    }
    sockaddr_in address = Loopback(port);
    socklen_t size = sizeof address;
    // The steps run in this order and stop at the first that fails. getsockname comes last and
    // overwrites address, which is how a port of 0 becomes the number the system chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !MakeNonBlocking(fd) ||
        (type == SOCK_STREAM && ::listen(fd, 16) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Read before close, which may change errno.
        failure = std::strerror(errno);
        ::close(fd);
        return kNoSocket;
    }
    boundPort = ntohs(address.sin_port);
    return static_cast<SocketHandle>(fd);
}

}  // namespace

// POSIX sockets need no loading, so this succeeds and leaves the reason untouched.
bool StartSockets(std::string&)
{
    return true;
}

SocketHandle ListenOnLoopback(std::uint16_t port, std::uint16_t& boundPort, std::string& failure)
{
    return BoundSocket(SOCK_STREAM, port, boundPort, failure);
}

SocketHandle MakeWakeSocket(std::uint16_t& wakePort, std::string& failure)
{
    return BoundSocket(SOCK_DGRAM, 0, wakePort, failure);
}

// The socket sends the byte to its own port, so a poll that watches it for reading returns.
void WakeSocket(SocketHandle wake, std::uint16_t wakePort)
{
    const sockaddr_in address = Loopback(wakePort);
    const char byte = 1;
    ::sendto(Fd(wake), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

void DrainWakeSocket(SocketHandle wake)
{
    char bytes[64];
    // Several wakes may have queued up, one datagram each. The socket is non-blocking, so recv
    // fails once the queue is empty and the loop ends; on a blocking one it would hang here.
    while (::recv(Fd(wake), bytes, sizeof bytes, 0) > 0) {
    }
}

SocketHandle AcceptConnection(SocketHandle listener)
{
    const int fd = ::accept(Fd(listener), nullptr, nullptr);
    if (fd < 0)
        return kNoSocket;
    // O_NONBLOCK is not reliably inherited from the listener, so it is set on each connection. One
    // that cannot be switched is closed, because a blocking read would hold up the server's
    // thread.
    if (!MakeNonBlocking(fd)) {
        ::close(fd);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(fd);
}

long ReceiveSome(SocketHandle socket, char* bytes, std::size_t size)
{
    const ssize_t got = ::recv(Fd(socket), bytes, size, 0);
    if (got >= 0)
        return static_cast<long>(got);
    // An interrupted call counts as nothing there yet, so the connection is kept and can be read
    // again later.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
}

long SendSome(SocketHandle socket, const char* bytes, std::size_t size)
{
    // Without MSG_NOSIGNAL, sending to a connection the other side has closed would raise SIGPIPE,
    // which ends the process by default. With it the call fails and -1 is returned.
    const ssize_t sent = ::send(Fd(socket), bytes, size, MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<long>(sent);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void EndSending(SocketHandle socket)
{
    ::shutdown(Fd(socket), SHUT_WR);
}

void CloseSocket(SocketHandle socket)
{
    ::close(Fd(socket));
}

int PollSockets(PollEntry* entries, std::size_t count, int timeoutMs)
{
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = Fd(entries[i].socket);
        fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    // A signal that interrupts the wait is told as a timeout, not an error. Both cases return
    // before the entries' results are filled in.
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    for (std::size_t i = 0; i < count; ++i) {
        // poll reports hang-ups and errors even when they were not asked for. They count as both
        // readable and writable, so that the next read or write meets the failure.
        entries[i].readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        entries[i].writable = (fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    }
    return ready;
}

}  // namespace profiler::detail
