/*
 * Turns a pattern with placeholders into a regular expression and matches the whole text against
 * it. The text between placeholders is escaped, so its punctuation stays literal.
 */
#include "support/TextPattern.h"

#include <regex>

namespace {

std::string Escape(const std::string& literal)
{
    static const std::string special = "\\^$.|?*+()[]{}";
    std::string escaped;
    for (char c : literal) {
        if (special.find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

bool MatchesPattern(const std::string& text, const std::string& pattern)
{
    const struct {
        const char* placeholder;
        const char* expression;
    } placeholders[] = {{"{ticks}", "-?[0-9]+"}, {"{secs}", "-?[0-9]+\\.[0-9]{8}"}};

    std::string expression;
    std::size_t position = 0;
    // Each pass takes the nearest placeholder. "took {ticks} ms" gives "took ", the number's
    // expression, then " ms" from position 12.
    while (position < pattern.size()) {
        std::size_t next = std::string::npos;
        std::size_t which = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            const std::size_t found = pattern.find(placeholders[i].placeholder, position);
            // A placeholder that is not found gives npos, which is never below next, so it is
            // never chosen.
            if (found < next) {
                next = found;
                which = i;
            }
        }
        // With next at npos the length runs past the end, and substr stops at the end of the
        // pattern.
        expression += Escape(pattern.substr(position, next - position));
        if (next == std::string::npos)
            break;
        expression += placeholders[which].expression;
        position = next + std::char_traits<char>::length(placeholders[which].placeholder);
    }
    return std::regex_match(text, std::regex(expression));
}
