#include "tools/code-profiler/HistoryCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "profiler/history/HistoryAnalysis.h"
#include "profiler/history/HistoryTable.h"
#include "profiler/history/NaturalOrder.h"
#include "profiler/output/OutputFile.h"
#include "profiler/system/OutputSystem.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/compare/CompareInput.h"
#include "tools/code-profiler/CodeProfilerCommand.h"
#include "tools/code-profiler/CommandOptions.h"
#include "tools/code-profiler/HistoryOutput.h"
#include "tools/code-profiler/OutputClash.h"
#include "tools/code-profiler/Quoted.h"

namespace code_profiler {

namespace {

struct HistoryArguments {
    std::string folder;
    std::string since;
    bool hasSince = false;
    std::string output;
    HistoryFormat format = HistoryFormat::text;
    profiler::detail::HistoryOptions options;
};

HistoryArguments ReadArguments(const std::vector<std::string>& arguments)
{
    HistoryArguments read;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--threshold") {
            read.options.thresholdPercent = ThresholdOption(OptionValue(arguments, i));
        } else if (argument == "--confidence") {
            read.options.confidence = ConfidenceOption(OptionValue(arguments, i));
        } else if (argument == "--since") {
            read.since = OptionValue(arguments, i);
            read.hasSince = true;
        } else if (argument == "-o") {
            read.output = OptionValue(arguments, i);
        } else if (argument == "--format") {
            const std::string value = OptionValue(arguments, i);
            if (value == "text")
                read.format = HistoryFormat::text;
            else if (value == "markdown")
                read.format = HistoryFormat::markdown;
            else if (value == "json")
                read.format = HistoryFormat::json;
            else if (value == "html")
                read.format = HistoryFormat::html;
            else
                throw BadUsage{"--format takes text, markdown, json or html, not " + Quoted(value)};
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw BadUsage{"unknown option " + Quoted(argument)};
        } else if (read.folder.empty()) {
            read.folder = argument;
        } else {
            throw BadUsage{"history takes one folder, DIR"};
        }
    }
    if (read.folder.empty())
        throw BadUsage{"history takes a folder, DIR, of a folder of captures a commit"};
    return read;
}

// A bad input's message, naming the file or folder.
struct BadInput {
    std::string path;
    std::string what;
};

using Path = std::filesystem::path;

std::string Utf8Name(const Path& path)
{
    return path.u8string();
}

// Every entry of a folder of the kind asked for, in natural order of their
// names.
std::vector<Path> Entries(const Path& folder, bool folders, const std::string& extension)
{
    std::vector<Path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind;
        const bool isFolder = entry->is_directory(kind);
        if (isFolder == folders && (folders || entry->path().extension() == extension))
            found.push_back(entry->path());
    }
    if (error)
        throw BadInput{Utf8Name(folder), "cannot be read as a folder: " + error.message()};
    std::sort(found.begin(), found.end(), [](const Path& a, const Path& b) {
        return profiler::detail::NaturallyBefore(Utf8Name(a.filename()), Utf8Name(b.filename()));
    });
    return found;
}

struct CommitFolders {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> captures;
};

CommitFolders FindCommits(const std::string& folder)
{
    const Path root = std::filesystem::u8path(folder);
    std::error_code error;
    if (!std::filesystem::exists(root, error))
        throw BadInput{folder, "does not exist"};
    if (!std::filesystem::is_directory(root, error))
        throw BadInput{folder, "is not a folder: history takes a folder of a folder of captures a commit"};
    const std::vector<Path> stray = Entries(root, false, ".cpcap");
    if (!stray.empty())
        throw BadInput{Utf8Name(stray.front()),
                       "lies outside the commits' folders: each commit's captures go in a folder of its own"};
    CommitFolders commits;
    for (const Path& commit : Entries(root, true, std::string())) {
        std::vector<std::string> captures;
        for (const Path& capture : Entries(commit, false, ".cpcap"))
            captures.push_back(Utf8Name(capture));
        if (captures.empty())
            throw BadInput{Utf8Name(commit), "is a commit's folder without a capture (*.cpcap) in it"};
        commits.names.push_back(Utf8Name(commit.filename()));
        commits.captures.push_back(std::move(captures));
    }
    if (commits.names.empty())
        throw BadInput{folder, "holds no folder of captures: history takes a folder a commit"};
    return commits;
}

// Each commit's runs read, one commit at a time, and only their figures kept.
void ReadCommits(const CommitFolders& commits, profiler::detail::CHistoryTable& table)
{
    for (std::size_t c = 0; c < commits.names.size(); ++c) {
        std::vector<std::unique_ptr<profiler::detail::CCapturedRun>> runs;
        std::vector<const profiler::detail::CRun*> set;
        for (const std::string& capture : commits.captures[c]) {
            runs.push_back(std::make_unique<profiler::detail::CCapturedRun>());
            std::string problem;
            if (profiler::detail::ReadCaptureFile(capture, *runs.back(), problem))
                problem = profiler::detail::ComparisonInputProblem(*runs.back());
            if (!problem.empty())
                throw BadInput{capture, problem};
            set.push_back(runs.back().get());
        }
        table.AddCommit(c, profiler::detail::ReadRunSet(set));
    }
}

void CheckOutput(const std::string& output, const CommitFolders& commits)
{
    if (output.empty())
        return;
    for (const std::vector<std::string>& captures : commits.captures)
        for (const std::string& capture : captures) {
            const std::string clash = OutputClash(capture, {{"history", output}});
            if (!clash.empty())
                throw BadOutput{clash};
        }
}

}  // namespace

int History(const std::vector<std::string>& arguments, std::string& out, std::string& errors)
{
    const HistoryArguments read = ReadArguments(arguments);
    HistoryHeading heading;
    heading.folder = read.folder;
    heading.options = read.options;
    heading.order = "natural order of the folders' names";
    profiler::detail::HistoryJudgement history;
    try {
        const CommitFolders commits = FindCommits(read.folder);
        heading.commits = commits.names;
        for (const std::vector<std::string>& captures : commits.captures)
            heading.runs.push_back(captures.size());
        heading.gateFrom = commits.names.size() - 1;
        if (read.hasSince) {
            const auto found = std::find(commits.names.begin(), commits.names.end(), read.since);
            if (found == commits.names.end())
                throw BadInput{read.folder, "holds no commit folder named " + Quoted(read.since) + " for --since"};
            heading.gateFrom = static_cast<std::size_t>(found - commits.names.begin()) + 1;
            heading.since = true;
        }
        CheckOutput(read.output, commits);
        profiler::detail::CHistoryTable table(commits.names.size());
        ReadCommits(commits, table);
        history = profiler::detail::JudgeHistory(table.Records(), table.CommitCount(), read.options);
    } catch (const BadInput& bad) {
        errors += "code-profiler: " + Quoted(bad.path) + " " + bad.what + "\n";
        return kBadInput;
    }
    const std::string text = HistoryText(history, heading, read.format);
    if (read.output.empty()) {
        out += text;
    } else {
        profiler::detail::COutputFile file(read.output.c_str(), profiler::detail::COutputFile::LineEnds::asWritten);
        file.Text(text);
        const bool opened = file.Opened();
        if (!file.Close()) {
            errors += "code-profiler: the history " + Quoted(read.output) +
                      (opened ? " could not be written whole: " : " could not be opened: ") +
                      profiler::detail::ErrorText(file.Error()) + "\n";
            return kBadInput;
        }
    }
    return GateFails(history, heading.gateFrom) ? kSomeSlower : kNoneSlower;
}

}  // namespace code_profiler
