#ifndef PROFILER_SERVE_HTTP_REQUEST_H
#define PROFILER_SERVE_HTTP_REQUEST_H

// Internal to the profiler: the head of an HTTP/1.x request as the live
// view reads it, fed in the pieces the network hands over. Only what the view
// needs is kept: the method, the target and the header fields; a request
// with a body is refused, as nothing the view serves takes one.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace profiler::detail {

// A request head larger than this is refused: the view's own requests take a
// few hundred bytes.
constexpr std::size_t kMostRequestBytes = 4096;

struct HttpRequest {
    std::string method;
    std::string target;    // as sent: path and query
    std::string version;   // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> fields;   // names as sent, values trimmed

    // The one field of that name (matched case-insensitively); null when
    // there is none, and in duplicates true when there is more than one.
    const std::string* Field(std::string_view name, bool& duplicates) const;
};

enum class RequestState {
    incomplete,   // the head has not ended yet
    complete,     // a whole head, well formed
    malformed,    // not a request the view can read (400)
    tooLarge      // past kMostRequestBytes without an end (431)
};

class CRequestReader {
public:
    // Takes more bytes; once the state is other than incomplete, further
    // bytes change nothing.
    RequestState Feed(const char* bytes, std::size_t size);
    RequestState State() const { return state; }
    const HttpRequest& Request() const { return request; }

private:
    RequestState Parse(std::string_view head);

    std::string received;
    RequestState state = RequestState::incomplete;
    HttpRequest request;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace profiler::detail

#endif
