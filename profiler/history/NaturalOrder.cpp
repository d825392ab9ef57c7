#include "profiler/history/NaturalOrder.h"

namespace profiler::detail {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -1, 0 or 1 as a's number (digits from i) is below, at or above b's (from
// j); i and j move past them. Numbers of any length: their digits without
// the leading zeros, the longer the greater.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j)
{
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1]))
        ++i;
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1]))
        ++j;
    std::size_t endA = i, endB = j;
    while (endA < a.size() && IsDigit(a[endA]))
        ++endA;
    while (endB < b.size() && IsDigit(b[endB]))
        ++endB;
    int order = 0;
    if (endA - i != endB - j)
        order = endA - i < endB - j ? -1 : 1;
    else
        order = a.substr(i, endA - i).compare(b.substr(j, endB - j));
    i = endA;
    j = endB;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

bool NaturallyBefore(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int order = CompareNumbers(a, i, b, j);
            if (order != 0)
                return order < 0;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    return a < b;
}

}  // namespace profiler::detail
