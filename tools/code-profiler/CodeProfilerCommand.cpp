#include "tools/code-profiler/CodeProfilerCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/OutputList.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/compare/CompareInput.h"
#include "profiler/compare/NormalQuantile.h"
#include "profiler/compare/RunComparison.h"
#include "tools/code-profiler/CompareOutput.h"
#include "tools/code-profiler/OutputClash.h"
#include "tools/code-profiler/Quoted.h"

namespace code_profiler {

namespace {

std::string Usage()
{
    return
    "usage: code-profiler compare BASE NEW [--threshold PERCENT] [--confidence LEVEL]\n"
    "                             [--format text|csv|json|markdown]\n"
    "       (BASE and NEW: a capture, or a folder of captures, one a run; five runs a side for a gate)\n"
    "       code-profiler summary CAPTURE [-o FILE]\n"
    "       code-profiler frames CAPTURE [-o FILE]\n"
    "       code-profiler trace CAPTURE [--all] [-o FILE]\n"
    "       code-profiler report CAPTURE [-o FILE]\n"
    "compare: exit status 0 when no region or frame set is slower, 1 when one is, 2 for bad input\n"
    "(unsure is not slower).\n"
    "summary, frames, trace, report: the captured run's files, as Shutdown wrote them; the\n"
    "summary's CSV goes beside its text, named as it with .csv. The trace keeps to the run's budget\n"
    "(" + std::to_string(profiler::detail::kDefaultTraceBudget) +
           " bytes unless the run set another), every call of the regions that fit and the longest\n"
           "of the others; with --all it holds every kept call.\n";
}

struct BadUsage {
    std::string what;
};

// Arguments of the right form that name files the command must not write.
struct BadOutput {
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

// A side of a comparison: one capture, or every capture (*.cpcap) of a
// folder, one a run, in the order of their names.
std::vector<std::string> CapturesOf(const std::string& path, std::string& problem)
{
    // Names are UTF-8 here, as the files' seam takes them, on every system.
    const std::filesystem::path folder = std::filesystem::u8path(path);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {path};
    std::vector<std::string> captures;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".cpcap" && !entry->is_directory(error))
            captures.push_back(entry->path().u8string());
    }
    if (error)
        problem = "cannot be read as a folder: " + error.message();
    else if (captures.empty())
        problem = "is a folder without a capture (*.cpcap) in it";
    std::sort(captures.begin(), captures.end());
    return captures;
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
            if (!ParseNumber(value, options.thresholdPercent) || !(options.thresholdPercent >= 0) ||
                !std::isfinite(options.thresholdPercent))
                throw BadUsage{"--threshold takes a finite percentage of 0 or more, not " + Quoted(value)};
        } else if (argument == "--confidence") {
            const std::string value = OptionValue(arguments, i);
            double level = 0;
            // 95 or 0.95 alike.
            if (!ParseNumber(value, level) || !(level > 0) || !(level < 100) || level == 1)
                throw BadUsage{"--confidence takes a level between 0 and 100 %, such as 95 or 0.95, not " +
                               Quoted(value)};
            options.confidence = level > 1 ? level / 100 : level;
            // So close to 1 that 1 - (1 - c) / 2 rounds to 1: an interval
            // of endless width, and no number of calls would be enough.
            if (!std::isfinite(profiler::detail::NormalQuantile(1 - (1 - options.confidence) / 2)))
                throw BadUsage{"--confidence " + Quoted(value) +
                               " is too close to 100 % for an interval of finite width"};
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
                throw BadUsage{"--format takes text, csv, json or markdown, not " + Quoted(value)};
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw BadUsage{"unknown option " + Quoted(argument)};
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
        throw BadUsage{"compare takes two captures, BASE and NEW"};

    std::vector<std::unique_ptr<profiler::detail::CCapturedRun>> runs[2];
    std::vector<const profiler::detail::CRun*> sets[2];
    for (int i = 0; i < 2; ++i) {
        std::string problem;
        const std::vector<std::string> captures = CapturesOf(files[i], problem);
        if (!problem.empty()) {
            errors += "code-profiler: " + Quoted(files[i]) + " " + problem + "\n";
            return kBadInput;
        }
        for (const std::string& capture : captures) {
            runs[i].push_back(std::make_unique<profiler::detail::CCapturedRun>());
            if (profiler::detail::ReadCaptureFile(capture, *runs[i].back(), problem))
                problem = profiler::detail::ComparisonInputProblem(*runs[i].back());
            if (!problem.empty()) {
                errors += "code-profiler: " + Quoted(capture) + " " + problem + "\n";
                return kBadInput;
            }
            sets[i].push_back(runs[i].back().get());
        }
    }
    const profiler::detail::Comparison comparison = profiler::detail::CompareRunSets(sets[0], sets[1], options);
    out += CompareText(comparison, CompareHeading{files[0], files[1], options}, format);
    return comparison.anySlower ? kSomeSlower : kNoneSlower;
}

// Failures of the writers, as the profiler tells them.
class CErrorsTeller final : public profiler::detail::CFailureTeller {
public:
    explicit CErrorsTeller(std::string& errors) : errors(errors) {}
    void Tell(std::string_view failure) override
    {
        // One line each: a line break or a control character in it came
        // with a file's name.
        errors += "code-profiler: " + profiler::detail::EscapedLabelText(failure) + "\n";
        told = true;
    }
    bool told = false;

private:
    std::string& errors;
};

// Every file the command would write, told before anything is written when
// one would overwrite the capture or another of them.
void CheckOutputs(const std::string& capture, const std::vector<profiler::detail::WrittenFile>& files)
{
    std::vector<NamedOutput> outputs;
    for (const profiler::detail::WrittenFile& file : files)
        outputs.push_back({file.what.c_str(), file.path});
    const std::string clash = OutputClash(capture, outputs);
    if (!clash.empty())
        throw BadOutput{clash};
}

// summary, trace and report: one capture in, files out.
int WriteFiles(const profiler::detail::OutputEntry& written, const std::vector<std::string>& arguments,
               std::string& errors)
{
    const std::string& command = arguments[0];
    std::string capture;
    std::string output;
    bool all = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-o") {
            output = OptionValue(arguments, i);
            if (output.empty())
                throw BadUsage{"-o takes a file's name, not \"\""};
        } else if (arguments[i] == "--all" && command == "trace")
            all = true;
        else if (arguments[i].size() > 1 && arguments[i][0] == '-')
            throw BadUsage{"unknown option " + Quoted(arguments[i])};
        else if (capture.empty())
            capture = arguments[i];
        else
            throw BadUsage{command + " takes one capture"};
    }
    if (capture.empty())
        throw BadUsage{command + " takes a capture"};

    profiler::detail::CCapturedRun run;
    std::string problem;
    if (!profiler::detail::ReadCaptureFile(capture, run, problem) ||
        !(problem = profiler::detail::DurationProblem(run)).empty()) {
        errors += "code-profiler: " + Quoted(capture) + " " + problem + "\n";
        return kBadInput;
    }
    if (all)
        run.facts.traceBudget = 0;
    CErrorsTeller teller(errors);
    const char* path = output.empty() ? nullptr : output.c_str();
    CheckOutputs(capture, profiler::detail::FilesWritten(written, path));
    profiler::detail::WriteOutput(written, run, teller, path);
    return teller.told ? kBadInput : kNoneSlower;
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments, std::string& out, std::string& errors)
{
    try {
        if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
            (arguments.empty() ? errors : out) += Usage();
            return arguments.empty() ? kBadInput : kNoneSlower;
        }
        if (arguments[0] == "compare")
            return Compare(arguments, out, errors);
        const std::size_t output = profiler::detail::OutputIndex(arguments[0]);
        if (output < profiler::detail::kOutputCount && profiler::detail::kOutputs[output].fromCapture)
            return WriteFiles(profiler::detail::kOutputs[output], arguments, errors);
        throw BadUsage{"unknown command " + Quoted(arguments[0])};
    } catch (const BadUsage& bad) {
        errors += "code-profiler: " + bad.what + "\n" + Usage();
    } catch (const BadOutput& bad) {
        errors += "code-profiler: " + bad.what + "; nothing was written\n";
    } catch (const std::bad_alloc&) {
        errors += "code-profiler: out of memory\n";
    }
    return kBadInput;
}

}  // namespace code_profiler
