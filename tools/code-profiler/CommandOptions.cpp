#include "tools/code-profiler/CommandOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "profiler/compare/NormalQuantile.h"
#include "tools/code-profiler/Quoted.h"

namespace code_profiler {

namespace {

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace

std::string OptionValue(const std::vector<std::string>& arguments, std::size_t& i)
{
    if (i + 1 >= arguments.size())
        throw BadUsage{arguments[i] + " needs a value"};
    return arguments[++i];
}

std::string OutputOption(const std::vector<std::string>& arguments, std::size_t& i)
{
    std::string output = OptionValue(arguments, i);
    if (output.empty())
        throw BadUsage{"-o takes a file's name, not \"\""};
    return output;
}

double ThresholdOption(const std::string& value)
{
    double threshold = 0;
    if (!ParseNumber(value, threshold) || !(threshold >= 0) || !std::isfinite(threshold))
        throw BadUsage{"--threshold takes a finite percentage of 0 or more, not " + Quoted(value)};
    return threshold;
}

double ConfidenceOption(const std::string& value)
{
    double level = 0;
    // 95 or 0.95 alike.
    if (!ParseNumber(value, level) || !(level > 0) || !(level < 100) || level == 1)
        throw BadUsage{"--confidence takes a level between 0 and 100 %, such as 95 or 0.95, not " + Quoted(value)};
    // Kept as a double before it is judged, as the comparison will use it: a
    // 32-bit build divides in wider registers, where 99.99999999999999 / 100
    // leaves an interval that the double it becomes does not.
    volatile double kept = level > 1 ? level / 100 : level;
    const double confidence = kept;
    // So close to 1 that 1 - (1 - c) / 2 rounds to 1: an interval of
    // endless width, and no number of calls would be enough.
    if (!std::isfinite(profiler::detail::NormalQuantile(1 - (1 - confidence) / 2)))
        throw BadUsage{"--confidence " + Quoted(value) + " is too close to 100 % for an interval of finite width"};
    return confidence;
}

}  // namespace code_profiler
