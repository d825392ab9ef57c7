#include "support/LoopbackClient.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
using NativeSocket = SOCKET;
constexpr NativeSocket kInvalid = INVALID_SOCKET;
#define CLOSE_SOCKET closesocket
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using NativeSocket = int;
constexpr NativeSocket kInvalid = -1;
#define CLOSE_SOCKET close
#endif

#include <chrono>
#include <cstring>

namespace {

NativeSocket Raw(std::uintptr_t socket)
{
    return static_cast<NativeSocket>(socket);
}

bool Readable(NativeSocket socket, int timeoutMs)
{
#ifdef _WIN32
    WSAPOLLFD entry{};
    entry.fd = socket;
    entry.events = POLLRDNORM;
    return WSAPoll(&entry, 1, timeoutMs) > 0;
#else
    pollfd entry{};
    entry.fd = socket;
    entry.events = POLLIN;
    return poll(&entry, 1, timeoutMs) > 0;
#endif
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string text)
{
    for (char& c : text)
        c = Lower(c);
    return text;
}

}  // namespace

CLoopbackClient::CLoopbackClient() : socket(static_cast<std::uintptr_t>(kInvalid))
{
#ifdef _WIN32
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
#endif
}

CLoopbackClient::~CLoopbackClient()
{
    Close();
}

bool CLoopbackClient::Connect(std::uint16_t port)
{
    Close();
    const NativeSocket raw = ::socket(AF_INET, SOCK_STREAM, 0);
    if (raw == kInvalid)
        return false;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        CLOSE_SOCKET(raw);
        return false;
    }
    socket = static_cast<std::uintptr_t>(raw);
    return true;
}

bool CLoopbackClient::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto part = ::send(Raw(socket), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (part <= 0)
            return false;
        sent += static_cast<std::size_t>(part);
    }
    return true;
}

bool CLoopbackClient::ReadSome(int timeoutMs, std::string& received)
{
    if (!Readable(Raw(socket), timeoutMs))
        return true;
    char bytes[16384];
    const auto got = ::recv(Raw(socket), bytes, sizeof bytes, 0);
    if (got <= 0)
        return false;
    received.append(bytes, static_cast<std::size_t>(got));
    return true;
}

std::string CLoopbackClient::ReadToEnd(int timeoutMs, bool& closed)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    closed = false;
    while (std::chrono::steady_clock::now() < until) {
        if (!ReadSome(20, received)) {
            closed = true;
            break;
        }
    }
    return received;
}

bool CLoopbackClient::ReadUntil(const std::string& needle, int timeoutMs, std::string& received)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received.find(needle) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until || !ReadSome(20, received))
            return received.find(needle) != std::string::npos;
    }
    return true;
}

void CLoopbackClient::Close()
{
    if (Raw(socket) != kInvalid)
        CLOSE_SOCKET(Raw(socket));
    socket = static_cast<std::uintptr_t>(kInvalid);
}

HttpAnswer ParseAnswer(const std::string& bytes, bool closed)
{
    HttpAnswer answer;
    answer.closed = closed;
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    answer.head = bytes.substr(0, headEnd);
    answer.body = headEnd == std::string::npos ? std::string() : bytes.substr(headEnd + 4);
    if (bytes.compare(0, 9, "HTTP/1.1 ") == 0)
        answer.status = std::atoi(bytes.c_str() + 9);
    return answer;
}

HttpAnswer Ask(std::uint16_t port, const std::string& request, int timeoutMs)
{
    CLoopbackClient client;
    if (!client.Connect(port) || !client.Send(request))
        return {};
    bool closed = false;
    const std::string bytes = client.ReadToEnd(timeoutMs, closed);
    return ParseAnswer(bytes, closed);
}

std::string GetRequest(const std::string& target, const std::string& host)
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: test\r\n\r\n";
}

std::string AnswerField(const HttpAnswer& answer, const std::string& name)
{
    const std::string head = LowerText(answer.head);
    const std::string key = "\r\n" + LowerText(name) + ":";
    const std::size_t at = head.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t valueAt = at + key.size();
    const std::size_t end = answer.head.find("\r\n", valueAt);
    std::string value = answer.head.substr(valueAt, end == std::string::npos ? std::string::npos : end - valueAt);
    while (!value.empty() && value.front() == ' ')
        value.erase(0, 1);
    return value;
}
