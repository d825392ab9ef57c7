// The request head, parsed strictly: a line ends in CR LF (or a bare LF),
// the request line is METHOD SP TARGET SP HTTP/1.x, each field a token name,
// a colon and a value of visible characters; anything else is malformed.

#include "profiler/serve/HttpRequest.h"

namespace profiler::detail {

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters of a token (RFC 9110): field names and methods.
bool IsTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    for (const char allowed : std::string_view("!#$%&'*+-.^_`|~")) {
        if (c == allowed)
            return true;
    }
    return false;
}

bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!IsTokenChar(c))
            return false;
    }
    return true;
}

// Visible ASCII and tabs; no control characters, no bytes above ASCII.
bool IsFieldValue(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte >= 0x7F))
            return false;
    }
    return true;
}

// A target in origin form: "/" then visible ASCII.
bool IsOriginTarget(std::string_view text)
{
    if (text.empty() || text.front() != '/')
        return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Where the head ends (just past its empty line), or npos.
std::size_t HeadEnd(std::string_view bytes)
{
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        const std::size_t next = at + 1;
        if (next < bytes.size() && bytes[next] == '\n')
            return next + 1;
        if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n')
            return next + 2;
    }
    return std::string_view::npos;
}

// The next line without its end, advancing past it.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

const std::string* HttpRequest::Field(std::string_view name, bool& duplicates) const
{
    const std::string* found = nullptr;
    duplicates = false;
    for (const auto& field : fields) {
        if (!EqualsIgnoringCase(field.first, name))
            continue;
        if (found != nullptr)
            duplicates = true;
        else
            found = &field.second;
    }
    return found;
}

RequestState CRequestReader::Feed(const char* bytes, std::size_t size)
{
    if (state != RequestState::incomplete)
        return state;
    // What is past the most a head may take is never kept.
    const std::size_t room = kMostRequestBytes - received.size();
    received.append(bytes, size < room ? size : room);
    const std::size_t end = HeadEnd(received);
    if (end != std::string::npos)
        state = Parse(std::string_view(received).substr(0, end));
    else if (received.size() >= kMostRequestBytes)
        state = RequestState::tooLarge;
    return state;
}

RequestState CRequestReader::Parse(std::string_view head)
{
    std::string_view rest = head;
    const std::string_view requestLine = NextLine(rest);
    const std::size_t methodEnd = requestLine.find(' ');
    const std::size_t targetEnd = methodEnd == std::string_view::npos ? methodEnd : requestLine.find(' ', methodEnd + 1);
    if (targetEnd == std::string_view::npos)
        return RequestState::malformed;
    const std::string_view method = requestLine.substr(0, methodEnd);
    const std::string_view target = requestLine.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    const std::string_view version = requestLine.substr(targetEnd + 1);
    if (!IsToken(method) || !IsOriginTarget(target) || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return RequestState::malformed;
    request.method.assign(method);
    request.target.assign(target);
    request.version.assign(version);
    for (std::string_view line = NextLine(rest); !line.empty(); line = NextLine(rest)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return RequestState::malformed;
        // A name followed by white space, or a line folded onto the last
        // (it starts with white space), is refused as the standard asks.
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (!IsToken(name) || !IsFieldValue(value))
            return RequestState::malformed;
        request.fields.emplace_back(std::string(name), std::string(value));
    }
    bool duplicates = false;
    if (request.Field("content-length", duplicates) != nullptr || request.Field("transfer-encoding", duplicates) != nullptr) {
        const std::string* length = request.Field("content-length", duplicates);
        if (length == nullptr || *length != "0" || duplicates)
            return RequestState::malformed;
        if (request.Field("transfer-encoding", duplicates) != nullptr)
            return RequestState::malformed;
    }
    return RequestState::complete;
}

}  // namespace profiler::detail
