#ifndef PROFILER_SERVE_LIVE_ANSWERS_H
#define PROFILER_SERVE_LIVE_ANSWERS_H

// Internal to the profiler: what the live view answers to a request, and the
// bytes of each answer. Every answer says Cache-Control: no-store and
// X-Content-Type-Options: nosniff, names no origin that may read it (no CORS
// field at all) and closes its connection, but the event stream, which
// stays open; the page carries its Content-Security-Policy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "profiler/serve/HttpRequest.h"

namespace profiler::detail {

// Viewers of the event stream at once; one more is told 503.
constexpr std::size_t kMostViewers = 8;

// What the page may do: its own inline script and style, and reading the
// view's own address; nothing loaded from elsewhere, never framed.
constexpr const char* kLivePagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; connect-src 'self'; "
    "img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

enum class LiveResource { none, page, snapshot, events };

struct LiveVerdict {
    int status = 0;                        // 200, or the refusal's code
    LiveResource resource = LiveResource::none;
    const char* reason = "";               // the refusal's text, for its body
};

// The answer to a request read whole: 405 for a method other than GET, 403
// for a Host other than the view's or a token other than its own, 404 for a
// path it does not serve, 503 for the event stream with viewerRoom false.
LiveVerdict JudgeRequest(const HttpRequest& request, std::string_view token, unsigned short port, bool viewerRoom);
// The answer to a request that could not be read: 400 or 431.
LiveVerdict JudgeUnreadable(RequestState state);

std::string StatusLine(int status);
// A refusal, with its reason as plain text.
std::string RefusalResponse(const LiveVerdict& verdict);
// 200 with the whole body.
std::string PageResponse(std::string_view html);
std::string SnapshotResponse(std::string_view json);
// The head of the event stream; its events follow as they come.
std::string EventStreamHead();
// One Server-Sent Event: its name and the data, each of the data's lines
// on a "data:" line of its own, ended by an empty line.
std::string EventFrame(std::string_view event, std::uint64_t id, std::string_view data);

}  // namespace profiler::detail

#endif
