#include "profiler/serve/LiveAccess.h"

#include "profiler/serve/HttpRequest.h"

namespace profiler::detail {

std::string TokenText(const unsigned char* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

bool TokensMatch(std::string_view expected, std::string_view given)
{
    // Every byte of the expected token is compared, whatever the given one's
    // length: a short or long guess takes as long as a near miss.
    unsigned difference = expected.size() == given.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
        difference |= static_cast<unsigned char>(expected[i]) ^ other;
    }
    return expected.size() != 0 && difference == 0;
}

std::string_view TargetPath(std::string_view target)
{
    return target.substr(0, target.find('?'));
}

std::string_view QueryParameter(std::string_view target, std::string_view name, bool& found)
{
    found = false;
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    std::string_view query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) != name)
            continue;
        found = true;
        return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    }
    return {};
}

bool IsViewHost(std::string_view host, unsigned short port)
{
    const std::string suffix = ":" + std::to_string(port);
    if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix)
        return false;
    const std::string_view name = host.substr(0, host.size() - suffix.size());
    return name == "127.0.0.1" || EqualsIgnoringCase(name, "localhost");
}

}  // namespace profiler::detail
