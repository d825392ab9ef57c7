/*
 * Turns the words of a command line into a comparison of captured runs, a history, or the files
 * made from one capture, and gives back the exit status. RunCommand chooses by the first argument;
 * Compare and WriteFiles then parse the rest, read their captures and stop at the first bad one.
 * What is printed goes into two strings of the caller, out and errors, to which text is only
 * appended. Wrong arguments and clashing outputs travel as exceptions up to RunCommand, while a
 * capture that cannot be used is told on the spot and returned as kBadInput.
 */
#include "tools/code-profiler/CodeProfilerCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/OutputList.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/compare/CompareInput.h"
#include "profiler/compare/RepeatedRuns.h"
#include "profiler/system/OutputSystem.h"
#include "profiler/compare/RunComparison.h"
#include "tools/code-profiler/CommandOptions.h"
#include "tools/code-profiler/CompareOutput.h"
#include "tools/code-profiler/ErrorsTeller.h"
#include "tools/code-profiler/HistoryCommand.h"
#include "tools/code-profiler/OutputClash.h"
#include "tools/code-profiler/Quoted.h"

namespace code_profiler {

namespace {

// Put together at each call because the default trace budget in it comes from kDefaultTraceBudget,
// so the text follows that constant.
std::string Usage()
{
    return
    "usage: code-profiler compare BASE NEW [--threshold PERCENT] [--confidence LEVEL]\n"
    "                             [--format text|csv|json|markdown]\n"
    "       (BASE and NEW: a capture, or a folder of captures, one a run; five runs a side for a gate)\n"
    "       code-profiler history DIR [--since NAME] [--threshold PERCENT] [--confidence LEVEL]\n"
    "                             [--format text|markdown|json|html] [-o FILE]\n"
    "       (DIR: a folder a commit, in natural order of their names, each of one or more captures)\n"
    "       code-profiler summary CAPTURE [-o FILE]\n"
    "       code-profiler frames CAPTURE [-o FILE]\n"
    "       code-profiler trace CAPTURE [--all] [-o FILE]\n"
    "       code-profiler report CAPTURE [-o FILE]\n"
    "compare: exit status 0 when no region or frame set is slower, 1 when one is, 2 for bad input\n"
    "(unsure is not slower).\n"
    "history: exit status 1 when a change point at the newest commit (or, with --since, at any commit\n"
    "after NAME) is slower, 0 when none is, 2 for bad input.\n"
    "summary, frames, trace, report: the captured run's files, as Shutdown wrote them; the\n"
    "summary's CSV goes beside its text, named as it with .csv. The trace keeps to the run's budget\n"
    "(" + std::to_string(profiler::detail::kDefaultTraceBudget) +
           " bytes unless the run set another), every call of the regions that fit and the longest\n"
           "of the others; with --all it holds every kept call.\n";
}

// A side of a comparison: one capture, or every capture (*.cpcap) of a
// folder, one a run, in the order of their names.
std::vector<std::string> CapturesOf(const std::string& path, std::string& problem)
{
    // Names are UTF-8 here, as the files' seam takes them, on every system.
    const std::filesystem::path folder = std::filesystem::u8path(path);
    std::error_code error;
    // With an error code the test does not throw: a path that does not exist is simply no folder,
    // is handed back as one capture, and gets its message when it is read.
    if (!std::filesystem::is_directory(folder, error))
        return {path};
    std::vector<std::string> captures;
    // A default-made iterator is the end mark. A failed open or step sets error and ends the loop,
    // so the list may be partial; the problem set below is what tells the caller not to use it.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The extension is compared exactly, so "run.CPCAP" is passed over, and so is a folder
        // whose name ends in .cpcap.
        if (entry->path().extension() == ".cpcap" && !entry->is_directory(error))
            captures.push_back(entry->path().u8string());
    }
    // Both texts lack a subject: Compare puts the quoted path in front of them.
    if (error)
        problem = "cannot be read as a folder: " + error.message();
    else if (captures.empty())
        problem = "is a folder without a capture (*.cpcap) in it";
    // A folder is listed in no promised order. Sorting by bytes makes the result repeatable,
    // though "10.cpcap" comes before "2.cpcap".
    std::sort(captures.begin(), captures.end());
    return captures;
}

// What tells a capture's run: its bytes (read again through the files'
// seam, as the reader read them) and the run identity it keeps. A file
// that cannot be read again is known by its identity alone.
profiler::detail::CaptureIdentity IdentityOf(const std::string& capture, const profiler::detail::CRun& run)
{
    profiler::detail::CaptureIdentity identity;
    identity.runId = run.Facts().runId;
    std::uint32_t error = 0;
    bool missing = false;
    void* const file = profiler::detail::OpenInputFile(capture.c_str(), error, missing);
    if (file == nullptr)
        return identity;
    // The digest is chained: each block's result is the start value for the next, so the file is
    // never held whole in memory.
    identity.digest = profiler::detail::kDigestStart;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // Zero bytes end the loop both at the file's end and on a failed read; error, looked at
        // after the close, tells the two apart.
        const std::size_t got = profiler::detail::ReadInputFile(file, buffer.data(), buffer.size(), error);
        if (got == 0)
            break;
        identity.digest = profiler::detail::DigestOf(reinterpret_cast<const unsigned char*>(buffer.data()), got,
                                                     identity.digest);
        identity.size += got;
    }
    profiler::detail::CloseInputFile(file);
    // After a failed read the digest covers only a part of the file, so the size counted so far
    // must not pass for the file's.
    if (error != 0)
        identity.size = 0;
    return identity;
}

// Goes through the arguments, then both sides' captures, then the comparison. out is touched only
// at the end, so bad input on either side leaves no half-made result in it.
int Compare(const std::vector<std::string>& arguments, std::string& out, std::string& errors)
{
    std::vector<std::string> files;
    profiler::detail::CompareOptions options;
    CompareFormat format = CompareFormat::text;
    // Starts at 1, after the command's own name. OptionValue moves i onto the value it returns:
    // with "--threshold" at 3 it leaves i at 4, and the loop goes on at 5. An option given twice
    // keeps its last value.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--threshold") {
            options.thresholdPercent = ThresholdOption(OptionValue(arguments, i));
        } else if (argument == "--confidence") {
            options.confidence = ConfidenceOption(OptionValue(arguments, i));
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
            // A lone "-" also lands here, as the test for options asks for more than one
            // character.
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
        throw BadUsage{"compare takes two captures, BASE and NEW"};

    // runs owns the captures and sets only points into them, so runs must live until the
    // comparison is made. Each run has its own allocation, so the pointers stay good while the
    // vector grows.
    std::vector<std::unique_ptr<profiler::detail::CCapturedRun>> runs[2];
    std::vector<const profiler::detail::CRun*> sets[2];
    std::vector<RepeatedCapture> repeated[2];
    for (int i = 0; i < 2; ++i) {
        std::string problem;
        const std::vector<std::string> captures = CapturesOf(files[i], problem);
        if (!problem.empty()) {
            errors += "code-profiler: " + Quoted(files[i]) + " " + problem + "\n";
            return kBadInput;
        }
        std::vector<profiler::detail::CaptureIdentity> identities;
        for (const std::string& capture : captures) {
            runs[i].push_back(std::make_unique<profiler::detail::CCapturedRun>());
            // problem serves both steps: a failed read fills it, and only a capture that was read
            // is asked whether it can be compared.
            if (profiler::detail::ReadCaptureFile(capture, *runs[i].back(), problem))
                problem = profiler::detail::ComparisonInputProblem(*runs[i].back());
            if (!problem.empty()) {
                errors += "code-profiler: " + Quoted(capture) + " " + problem + "\n";
                return kBadInput;
            }
            // One identity for each capture, in the same order, so that the indexes RepeatedRuns
            // gives back also fit captures and runs.
            identities.push_back(IdentityOf(capture, *runs[i].back()));
        }
        // A capture that is an earlier one's run again counts once.
        std::vector<bool> repeats(captures.size(), false);
        // With 3.cpcap a copy of 1.cpcap, a repeat of index 2 and of 0 leaves the first two
        // captures in the set and puts the third in the heading's list. Repeats are sought within
        // one side only, so the same capture may be given as both BASE and NEW.
        for (const profiler::detail::RepeatedRun& repeat : profiler::detail::RepeatedRuns(identities)) {
            repeats[repeat.index] = true;
            repeated[i].push_back(RepeatedCapture{captures[repeat.index], captures[repeat.of], repeat.sameBytes});
        }
        for (std::size_t c = 0; c < captures.size(); ++c) {
            if (!repeats[c])
                sets[i].push_back(runs[i][c].get());
        }
    }
    const profiler::detail::Comparison comparison = profiler::detail::CompareRunSets(sets[0], sets[1], options);
    out += CompareText(comparison, CompareHeading{files[0], files[1], options, repeated[0], repeated[1]}, format);
    return comparison.anySlower ? kSomeSlower : kNoneSlower;
}

// Every file the command would write, told before anything is written when
// one would overwrite the capture or another of them.
void CheckOutputs(const std::string& capture, const std::vector<profiler::detail::WrittenFile>& files)
{
    std::vector<NamedOutput> outputs;
    for (const profiler::detail::WrittenFile& file : files)
        outputs.push_back({file.what.c_str(), file.path});
    // An empty text means no clash. This runs before WriteOutput, which is what makes "nothing was
    // written" true when the exception is told.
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
        // For a command other than trace, "--all" fails the second test and ends as an unknown
        // option, because it begins with '-'.
        if (arguments[i] == "-o") {
            output = OutputOption(arguments, i);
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
    // The order matters: the durations are judged only in a run that was read, and the assignment
    // would otherwise wipe out the reader's message.
    if (!profiler::detail::ReadCaptureFile(capture, run, problem) ||
        !(problem = profiler::detail::DurationProblem(run)).empty()) {
        errors += "code-profiler: " + Quoted(capture) + " " + problem + "\n";
        return kBadInput;
    }
    // A budget of 0 stands for no limit, which is how every kept call gets into the trace.
    if (all)
        run.facts.traceBudget = 0;
    // WriteOutput's failures come back through the teller: it adds their texts to errors, and told
    // turns the status into kBadInput.
    CErrorsTeller teller(errors);
    // Null when no -o was given. The check and the writing get the same path, so that they speak
    // of the same files.
    const char* path = output.empty() ? nullptr : output.c_str();
    CheckOutputs(capture, profiler::detail::FilesWritten(written, path));
    profiler::detail::WriteOutput(written, run, teller, path);
    return teller.told ? kBadInput : kNoneSlower;
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments, std::string& out, std::string& errors)
{
    try {
        // Usage that was asked for is a result, in out with status 0; a call without arguments is
        // a mistake, so the same text goes to errors with status 2.
        if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
            (arguments.empty() ? errors : out) += Usage();
            return arguments.empty() ? kBadInput : kNoneSlower;
        }
        if (arguments[0] == "compare")
            return Compare(arguments, out, errors);
        if (arguments[0] == "history")
            return History(arguments, out, errors);
        const std::size_t output = profiler::detail::OutputIndex(arguments[0]);
        // The bound is tested first, since an unknown name gives an index that must not be used in
        // kOutputs. An output that is not made from a capture is refused as an unknown command
        // too.
        if (output < profiler::detail::kOutputCount && profiler::detail::kOutputs[output].fromCapture)
            return WriteFiles(profiler::detail::kOutputs[output], arguments, errors);
        throw BadUsage{"unknown command " + Quoted(arguments[0])};
    } catch (const BadUsage& bad) {
        // Only arguments of the wrong form bring the usage with them. Each handler falls through
        // to the kBadInput at the end.
        errors += "code-profiler: " + bad.what + "\n" + Usage();
    } catch (const BadOutput& bad) {
        errors += "code-profiler: " + bad.what + "; nothing was written\n";
    } catch (const std::bad_alloc&) {
        errors += "code-profiler: out of memory\n";
    }
    return kBadInput;
}

}  // namespace code_profiler
