#include "profiler/serve/LiveAnswers.h"

#include <cstdint>

#include "profiler/serve/LiveAccess.h"

namespace profiler::detail {

namespace {

const char* StatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// The fields every answer has; no Access-Control-* field, so no other
// origin may read an answer.
std::string CommonFields(std::string_view contentType)
{
    std::string fields;
    fields += "Content-Type: ";
    fields += contentType;
    fields += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
              "X-Frame-Options: DENY\r\n";
    return fields;
}

std::string WholeResponse(int status, std::string_view contentType, std::string_view extraFields,
                          std::string_view body)
{
    std::string response = StatusLine(status);
    response += CommonFields(contentType);
    response += extraFields;
    response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    response += body;
    return response;
}

LiveVerdict Refused(int status, const char* reason)
{
    return LiveVerdict{status, LiveResource::none, reason};
}

}  // namespace

LiveVerdict JudgeRequest(const HttpRequest& request, std::string_view token, unsigned short port, bool viewerRoom)
{
    if (request.method != "GET")
        return Refused(405, "The live view answers GET alone.");
    bool duplicates = false;
    const std::string* host = request.Field("Host", duplicates);
    if (host == nullptr || duplicates || !IsViewHost(*host, port))
        return Refused(403, "The Host field is not the live view's address (127.0.0.1 or localhost, and its port).");
    bool found = false;
    const std::string_view given = QueryParameter(request.target, "token", found);
    if (!TokensMatch(token, found ? given : std::string_view()))
        return Refused(403, "The live view needs its token: open the address the program told, whole.");
    const std::string_view path = TargetPath(request.target);
    if (path == "/")
        return LiveVerdict{200, LiveResource::page, ""};
    if (path == "/snapshot.json")
        return LiveVerdict{200, LiveResource::snapshot, ""};
    if (path == "/events") {
        if (!viewerRoom)
            return Refused(503, "The live view has as many viewers as it serves at once (8); close one and try again.");
        return LiveVerdict{200, LiveResource::events, ""};
    }
    return Refused(404, "The live view serves /, /snapshot.json and /events.");
}

LiveVerdict JudgeUnreadable(RequestState state)
{
    if (state == RequestState::tooLarge)
        return Refused(431, "The request is larger than the live view reads (4096 bytes).");
    return Refused(400, "The request could not be read.");
}

std::string StatusLine(int status)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
}

std::string RefusalResponse(const LiveVerdict& verdict)
{
    return WholeResponse(verdict.status, "text/plain; charset=utf-8", {}, std::string(verdict.reason) + "\n");
}

std::string PageResponse(std::string_view html)
{
    return WholeResponse(200, "text/html; charset=utf-8",
                         std::string("Content-Security-Policy: ") + kLivePagePolicy + "\r\n", html);
}

std::string SnapshotResponse(std::string_view json)
{
    return WholeResponse(200, "application/json", {}, json);
}

std::string EventStreamHead()
{
    return StatusLine(200) + CommonFields("text/event-stream") + "Connection: keep-alive\r\n\r\n";
}

std::string EventFrame(std::string_view event, std::uint64_t id, std::string_view data)
{
    std::string frame = "event: ";
    frame += event;
    frame += "\nid: " + std::to_string(id) + "\n";
    // A line break inside the data (JSON has them only between values)
    // starts a data line of its own; the reader joins them again.
    std::size_t at = 0;
    while (true) {
        const std::size_t end = data.find_first_of("\r\n", at);
        frame += "data: ";
        frame += data.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        frame += '\n';
        if (end == std::string_view::npos)
            break;
        at = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    frame += '\n';
    return frame;
}

}  // namespace profiler::detail
