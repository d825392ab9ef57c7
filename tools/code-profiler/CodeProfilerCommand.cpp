#include "tools/code-profiler/CodeProfilerCommand.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/OutputList.h"
#include "profiler/output/capture/CaptureReader.h"
#include "profiler/output/compare/RunComparison.h"
#include "tools/code-profiler/CompareOutput.h"

namespace code_profiler {

namespace {

const char* const kUsage =
    "usage: code-profiler compare BASE NEW [--threshold PERCENT] [--confidence LEVEL]\n"
    "                             [--format text|csv|json|markdown]\n"
    "       code-profiler summary CAPTURE [-o FILE]\n"
    "       code-profiler trace CAPTURE [-o FILE]\n"
    "       code-profiler report CAPTURE [-o FILE]\n"
    "compare: exit status 0 when no region is slower, 1 when one is, 2 for bad input.\n"
    "summary, trace, report: the captured run's files, as Shutdown wrote them; the summary's\n"
    "CSV goes beside its text, named as it with .csv.\n";

struct BadUsage {
    std::string what;
};

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
}

std::string OptionValue(const std::vector<std::string>& arguments, std::size_t& i)
{
    if (i + 1 >= arguments.size())
        throw BadUsage{arguments[i] + " needs a value"};
    return arguments[++i];
}

int Compare(const std::vector<std::string>& arguments, std::string& out, std::string& errors)
{
    std::vector<std::string> files;
    profiler::detail::CompareOptions options;
    CompareFormat format = CompareFormat::text;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--threshold") {
            const std::string value = OptionValue(arguments, i);
            if (!ParseNumber(value, options.thresholdPercent) || !(options.thresholdPercent >= 0))
                throw BadUsage{"--threshold takes a percentage of 0 or more, not \"" + value + "\""};
        } else if (argument == "--confidence") {
            const std::string value = OptionValue(arguments, i);
            double level = 0;
            // 95 or 0.95 alike.
            if (!ParseNumber(value, level) || !(level > 0) || !(level < 100) || level == 1)
                throw BadUsage{"--confidence takes a level between 0 and 100 %, such as 95 or 0.95, not \"" +
                               value + "\""};
            options.confidence = level > 1 ? level / 100 : level;
        } else if (argument == "--format") {
            const std::string value = OptionValue(arguments, i);
            if (value == "text")
                format = CompareFormat::text;
            else if (value == "csv")
                format = CompareFormat::csv;
            else if (value == "json")
                format = CompareFormat::json;
            else if (value == "markdown")
                format = CompareFormat::markdown;
            else
                throw BadUsage{"--format takes text, csv, json or markdown, not \"" + value + "\""};
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw BadUsage{"unknown option " + argument};
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
        throw BadUsage{"compare takes two captures, BASE and NEW"};

    profiler::detail::CCapturedRun runs[2];
    for (int i = 0; i < 2; ++i) {
        std::string problem;
        if (!profiler::detail::ReadCaptureFile(files[i], runs[i], problem)) {
            errors += "code-profiler: \"" + files[i] + "\" " + problem + "\n";
            return kBadInput;
        }
    }
    const profiler::detail::Comparison comparison = profiler::detail::CompareRuns(runs[0], runs[1], options);
    out += CompareText(comparison, CompareHeading{files[0], files[1], options}, format);
    return comparison.anySlower ? kSomeSlower : kNoneSlower;
}

// Failures of the writers, as the profiler tells them.
class CErrorsTeller final : public profiler::detail::CFailureTeller {
public:
    explicit CErrorsTeller(std::string& errors) : errors(errors) {}
    void Tell(const std::string& failure) override
    {
        errors += "code-profiler: " + failure + "\n";
        told = true;
    }
    bool told = false;

private:
    std::string& errors;
};

// summary, trace and report: one capture in, files out.
int WriteFiles(const profiler::detail::OutputEntry& written, const std::vector<std::string>& arguments,
               std::string& errors)
{
    const std::string& command = arguments[0];
    std::string capture;
    std::string output;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-o")
            output = OptionValue(arguments, i);
        else if (arguments[i].size() > 1 && arguments[i][0] == '-')
            throw BadUsage{"unknown option " + arguments[i]};
        else if (capture.empty())
            capture = arguments[i];
        else
            throw BadUsage{command + " takes one capture"};
    }
    if (capture.empty())
        throw BadUsage{command + " takes a capture"};

    profiler::detail::CCapturedRun run;
    std::string problem;
    if (!profiler::detail::ReadCaptureFile(capture, run, problem)) {
        errors += "code-profiler: \"" + capture + "\" " + problem + "\n";
        return kBadInput;
    }
    CErrorsTeller teller(errors);
    profiler::detail::WriteOutput(written, run, teller, output.empty() ? nullptr : output.c_str());
    return teller.told ? kBadInput : kNoneSlower;
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments, std::string& out, std::string& errors)
{
    try {
        if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
            (arguments.empty() ? errors : out) += kUsage;
            return arguments.empty() ? kBadInput : kNoneSlower;
        }
        if (arguments[0] == "compare")
            return Compare(arguments, out, errors);
        const std::size_t output = profiler::detail::OutputIndex(arguments[0]);
        if (output < profiler::detail::kOutputCount && profiler::detail::kOutputs[output].fromCapture)
            return WriteFiles(profiler::detail::kOutputs[output], arguments, errors);
        throw BadUsage{"unknown command \"" + arguments[0] + "\""};
    } catch (const BadUsage& bad) {
        errors += "code-profiler: " + bad.what + "\n" + kUsage;
    } catch (const std::bad_alloc&) {
        errors += "code-profiler: out of memory\n";
    }
    return kBadInput;
}

}  // namespace code_profiler
