// libFuzzer's entry for the live view's request reader: whatever the bytes,
// and however the network splits them, the reader decides once and the
// answer is one the view defines. The first byte picks the pieces' size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profiler/serve/HttpRequest.h"
#include "profiler/serve/LiveAccess.h"
#include "profiler/serve/LiveAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace profiler::detail;
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    CRequestReader reader;
    RequestState state = RequestState::incomplete;
    for (std::size_t at = 0; at < length; at += piece) {
        const std::size_t count = length - at < piece ? length - at : piece;
        const RequestState now = reader.Feed(bytes + at, count);
        if (state != RequestState::incomplete && now != state)
            std::abort();   // decided once
        state = now;
    }
    if (state == RequestState::complete) {
        const HttpRequest& request = reader.Request();
        if (request.target.empty() || request.target[0] != '/')
            std::abort();
        const LiveVerdict verdict = JudgeRequest(request, std::string(64, 'a'), 8080, true);
        if (verdict.status != 200 && verdict.status != 403 && verdict.status != 404 && verdict.status != 405)
            std::abort();
        bool found = false;
        const std::string_view token = QueryParameter(request.target, "token", found);
        if (verdict.status == 200 && !TokensMatch(std::string(64, 'a'), token))
            std::abort();
    } else if (state != RequestState::incomplete) {
        const std::string answer = RefusalResponse(JudgeUnreadable(state));
        if (answer.find("Access-Control") != std::string::npos)
            std::abort();
    }
    EventFrame("snapshot", 1, std::string(bytes, length));
    return 0;
}
