#ifndef TESTS_LOOPBACK_CLIENT_H
#define TESTS_LOOPBACK_CLIENT_H

// A client of a server on 127.0.0.1, as a browser or an intruder would be:
// Winsock on Windows (under Wine), POSIX sockets natively. Every wait is
// bounded, so that a test stops by itself whatever the server does.

#include <cstdint>
#include <string>

class CLoopbackClient {
public:
    CLoopbackClient();
    ~CLoopbackClient();
    CLoopbackClient(const CLoopbackClient&) = delete;
    CLoopbackClient& operator=(const CLoopbackClient&) = delete;

    bool Connect(std::uint16_t port);
    bool Send(const std::string& bytes);
    // Reads until the server closes, or the time runs out (closed false).
    std::string ReadToEnd(int timeoutMs, bool& closed);
    // Reads until what came holds needle (appended to received), or the time
    // runs out; true when found.
    bool ReadUntil(const std::string& needle, int timeoutMs, std::string& received);
    // Reads what is there within timeoutMs, at most once; false when closed.
    bool ReadSome(int timeoutMs, std::string& received);
    void Close();

private:
    std::uintptr_t socket;
};

// A request's answer read whole: its status and head, and its body.
struct HttpAnswer {
    int status = 0;
    std::string head;
    std::string body;
    bool closed = false;
};
HttpAnswer Ask(std::uint16_t port, const std::string& request, int timeoutMs = 5000);
// A GET of target with the Host field given.
std::string GetRequest(const std::string& target, const std::string& host);
HttpAnswer ParseAnswer(const std::string& bytes, bool closed);
// The head's field of that name (case-insensitively), empty when none.
std::string AnswerField(const HttpAnswer& answer, const std::string& name);

#endif
