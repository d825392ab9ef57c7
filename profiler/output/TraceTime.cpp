#include "profiler/output/TraceTime.h"

#include <charconv>
#include <limits>

#include "profiler/output/SaturatingTicks.h"

namespace profiler::detail {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

std::int64_t TicksToNanoseconds(std::int64_t ticks, std::int64_t frequency)
{
    if (frequency <= 0)
        return 0;
    const std::int64_t seconds = ticks / frequency;
    const std::int64_t rest = ticks % frequency;   // same sign as ticks
    constexpr std::int64_t kLargestExactFrequency = std::numeric_limits<std::int64_t>::max() / kNanosecondsPerSecond;
    const std::int64_t restNanoseconds =
        frequency <= kLargestExactFrequency
            ? rest * kNanosecondsPerSecond / frequency
            : static_cast<std::int64_t>(static_cast<double>(rest) * 1e9 / static_cast<double>(frequency));
    // Whole seconds past what 64 bits of nanoseconds hold (292 years; a
    // crafted frequency of 1 with many ticks) stop at the range's end.
    constexpr std::int64_t kMostSeconds = std::numeric_limits<std::int64_t>::max() / kNanosecondsPerSecond;
    if (seconds > kMostSeconds)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds < -kMostSeconds)
        return std::numeric_limits<std::int64_t>::min();
    return SaturatingSum(seconds * kNanosecondsPerSecond, restNanoseconds);
}

char* WriteTraceTime(char* out, std::int64_t nanoseconds)
{
    char* const limit = out + kTraceTimeTextCapacity - 4;
    // The magnitude unsigned, so that the most negative value has one too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(nanoseconds);
    if (nanoseconds < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    const std::uint64_t micro = magnitude / 1000;
    const unsigned decimals = static_cast<unsigned>(magnitude - micro * 1000);
    // As the log's ticks: 32-bit conversion while it fits, the quickest on
    // a 32-bit target (71 minutes of microseconds).
    if (micro <= std::numeric_limits<std::uint32_t>::max())
        out = std::to_chars(out, limit, static_cast<std::uint32_t>(micro)).ptr;
    else
        out = std::to_chars(out, limit, micro).ptr;
    out[0] = '.';
    out[1] = static_cast<char>('0' + decimals / 100);
    out[2] = static_cast<char>('0' + decimals / 10 % 10);
    out[3] = static_cast<char>('0' + decimals % 10);
    return out + 4;
}

unsigned TraceTimeDecimals(std::int64_t frequency)
{
    // The fewest decimals whose step is no longer than one tick.
    std::int64_t step = 1000;   // nanoseconds of the last decimal with none
    unsigned decimals = 0;
    while (decimals < 3 && frequency > 0 && frequency > kNanosecondsPerSecond / step) {
        step /= 10;
        ++decimals;
    }
    return frequency > 0 ? decimals : 3;
}

char* WriteShortTraceTime(char* out, std::int64_t nanoseconds, unsigned decimals)
{
    char* const end = WriteTraceTime(out, nanoseconds);
    // The text's last three characters are its decimals: cut to the clock's,
    // then the zeros at the end, then the point if nothing is left after it.
    char* last = end - (3 - (decimals < 3 ? decimals : 3));
    while (last[-1] == '0' && last - 1 > end - 4)
        --last;
    if (last[-1] == '.')
        --last;
    return last;
}

}  // namespace profiler::detail
