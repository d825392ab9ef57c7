/*
 * Spells random bytes as hex text to name the run, and keeps the result in a function-local static
 * that later calls copy.
 */
#include "profiler/RunIdentity.h"

#include "profiler/run/RunModel.h"
#include "profiler/system/OutputSystem.h"

namespace profiler::detail {

namespace {

std::string MakeRunIdentity()
{
    unsigned char bytes[kRunIdDigits / 2];
    if (!FillRandomBytes(bytes, sizeof bytes))
        return {};
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace

std::string RunIdentity()
{
    // An empty text from a failed read is kept too: the source is not tried again.
    static const std::string identity = MakeRunIdentity();
    return identity;
}

}  // namespace profiler::detail
