#ifndef PROFILER_NUMBER_TEXT_H
#define PROFILER_NUMBER_TEXT_H

// Internal to the profiler: the number texts shared by the live reports and
// the log file, so that both always print a value the same way.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace profiler::detail {

// Room for the longest text of any value: a seconds value near the largest
// double has 309 integer digits, a sign, a point and 8 decimals.
constexpr std::size_t kNumberTextCapacity = 328;

// Each writes the text at out (at least kNumberTextCapacity free characters),
// with no terminator, and returns the end of what it wrote.
char* WriteTicks(char* out, std::int64_t ticks);    // signed decimal
char* WriteCount(char* out, std::uint64_t count);   // unsigned decimal
char* WriteSeconds(char* out, double seconds);      // fixed point, 8 decimals; "inf", "-inf", "nan"

// A number text held by value and zero-terminated, for callers that need a
// C string.
class CNumberText {
public:
    static CNumberText Ticks(std::int64_t ticks) { return CNumberText(WriteTicks, ticks); }
    static CNumberText Count(std::uint64_t count) { return CNumberText(WriteCount, count); }
    static CNumberText Seconds(double seconds) { return CNumberText(WriteSeconds, seconds); }

    const char* c_str() const { return text; }
    std::string_view view() const { return std::string_view(text, length); }

private:
    template <typename Writer, typename Value>
    CNumberText(Writer write, Value value)
        : length(static_cast<std::size_t>(write(text, value) - text))
    {
        text[length] = '\0';
    }

    char text[kNumberTextCapacity + 1];
    std::size_t length;
};

}  // namespace profiler::detail

#endif
