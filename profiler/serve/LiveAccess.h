#ifndef PROFILER_SERVE_LIVE_ACCESS_H
#define PROFILER_SERVE_LIVE_ACCESS_H

// Internal to the profiler: who may read the live view. A request must
// carry the view's token in its query and name the view's own address in
// its Host field, so that neither another user of the machine nor a web
// page whose name was rebound to 127.0.0.1 reaches it.

#include <cstddef>
#include <string>
#include <string_view>

namespace profiler::detail {

// Random bytes in a token: 256 bits, written as 64 hex digits.
constexpr std::size_t kTokenBytes = 32;

// The token's text from its random bytes.
std::string TokenText(const unsigned char* bytes, std::size_t count);

// Whether the two are equal, in a time that depends on the expected text's
// length alone, never on where the first difference is.
bool TokensMatch(std::string_view expected, std::string_view given);

// The path of a target ("/events?token=..." gives "/events").
std::string_view TargetPath(std::string_view target);
// The value of the query's parameter of that name, as sent; found false
// when there is none.
std::string_view QueryParameter(std::string_view target, std::string_view name, bool& found);

// "127.0.0.1:PORT" or "localhost:PORT" (the name in any case), nothing else.
bool IsViewHost(std::string_view host, unsigned short port);

}  // namespace profiler::detail

#endif
