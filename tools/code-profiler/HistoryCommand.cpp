/*
 * Turns a folder of commits, each a folder of captures, into one report and an exit status. The
 * arguments are read first; then the folders are listed and checked, each commit's captures are
 * read into a table, the commits are put in order and the table's records are judged. From the
 * reordering on, one index means the same commit in the table, the heading and the judgement,
 * which the output relies on. A bad folder or capture is thrown as BadInput by the helpers and
 * becomes one line of the errors; BadUsage and BadOutput pass through to the caller.
 */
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
#include "tools/code-profiler/ErrorsTeller.h"
#include "tools/code-profiler/HistoryOutput.h"
#include "tools/code-profiler/OutputClash.h"
#include "tools/code-profiler/Quoted.h"

namespace code_profiler {

namespace {

struct HistoryArguments {
    std::string folder;
    std::string since;
    // Kept apart from the text, so that an empty value given to --since would still count as
    // given.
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
            read.output = OutputOption(arguments, i);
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
            // A lone "-" does not come here, being one character long: it is taken as the folder's
            // name.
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
    // Relies on C++17, where u8string() gives a std::string; from C++20 on it gives a
    // std::u8string, which does not convert.
    return path.u8string();
}

// Every entry of a folder of the kind asked for, in natural order of their
// names.
std::vector<Path> Entries(const Path& folder, bool folders, const std::string& extension)
{
    // An error while listing ends the loop and is told after it, so a folder that fails halfway
    // gives a BadInput and not a short list. The overloads with an error_code matter: the others
    // throw filesystem_error, which History does not catch.
    std::vector<Path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind;
        // An entry whose kind cannot be read counts as no folder, since is_directory then returns
        // false. The extension is compared letter for letter, so "a.CPCAP" is not taken for a
        // capture.
        const bool isFolder = entry->is_directory(kind);
        if (isFolder == folders && (folders || entry->path().extension() == extension))
            found.push_back(entry->path());
    }
    if (error)
        throw BadInput{Utf8Name(folder), "cannot be read as a folder: " + error.message()};
    // A directory_iterator promises no order. Without the sort, a commit's index and the capture
    // whose label comes first in ReadCommits could differ from one machine to the next.
    std::sort(found.begin(), found.end(), [](const Path& a, const Path& b) {
        return profiler::detail::NaturallyBefore(Utf8Name(a.filename()), Utf8Name(b.filename()));
    });
    return found;
}

// Two vectors in step: captures[c] holds the paths of the commit names[c]. FindCommits leaves at
// least one commit, and at least one capture in each.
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
    // Each subfolder counts as a commit, so one kept there for another purpose ends the command if
    // it has no capture. Captures are looked for directly in it, not in folders further down.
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

// A commit's label: the one its captures carry (SetRunLabel), empty where
// one carries none; mixed where they differ.
struct CommitLabel {
    std::string text;
    bool mixed = false;
};

// Each commit's runs read, one commit at a time, and only their figures kept.
std::vector<CommitLabel> ReadCommits(const CommitFolders& commits, profiler::detail::CHistoryTable& table)
{
    std::vector<CommitLabel> labels(commits.names.size());
    for (std::size_t c = 0; c < commits.names.size(); ++c) {
        std::vector<std::unique_ptr<profiler::detail::CCapturedRun>> runs;
        std::vector<const profiler::detail::CRun*> set;
        for (const std::string& capture : commits.captures[c]) {
            // Held by pointer, so that the addresses in set stay good while runs grows. Both
            // vectors end with the loop's turn, so the captures of two commits are not in memory
            // together.
            runs.push_back(std::make_unique<profiler::detail::CCapturedRun>());
            std::string problem;
            // A file that reads well may still be unfit for a comparison. Either way the reason
            // ends up in problem, and the first bad capture ends the command.
            if (profiler::detail::ReadCaptureFile(capture, *runs.back(), problem))
                problem = profiler::detail::ComparisonInputProblem(*runs.back());
            if (!problem.empty())
                throw BadInput{capture, problem};
            const std::string& label = runs.back()->facts.runLabel;
            // The first capture sets the commit's label and the later ones are held against it:
            // "v1", "v1", "v2" gives the text "v1" and mixed.
            if (set.empty())
                labels[c].text = label;
            else if (label != labels[c].text)
                labels[c].mixed = true;
            set.push_back(runs.back().get());
        }
        table.AddCommit(c, profiler::detail::ReadRunSet(set));
    }
    return labels;
}

// The commits' order: by their runs' labels where every commit's captures
// carry one label, a different one for each commit; else by the folders'
// names, saying why not by the labels where some carry one.
std::vector<std::size_t> OrderOfCommits(const CommitFolders& commits, const std::vector<CommitLabel>& labels,
                                        std::string& order)
{
    // FindCommits has sorted the folders already, so the order by name is simply 0, 1, 2 and so
    // on.
    std::vector<std::size_t> byName(commits.names.size());
    for (std::size_t c = 0; c < byName.size(); ++c)
        byName[c] = c;
    order = "natural order of the folders' names";
    std::string against;
    bool any = false;
    for (std::size_t c = 0; c < labels.size(); ++c) {
        any = any || !labels[c].text.empty();
        if (against.empty() && labels[c].mixed)
            against = Quoted(commits.names[c]) + "'s captures carry different labels";
        else if (against.empty() && labels[c].text.empty())
            against = Quoted(commits.names[c]) + "'s captures carry no label";
    }
    // With no label as any commit's text there is nothing to explain, and the reason gathered in
    // against is dropped.
    if (!any)
        return byName;
    std::vector<std::size_t> byLabel = byName;
    std::stable_sort(byLabel.begin(), byLabel.end(), [&labels](std::size_t a, std::size_t b) {
        return profiler::detail::NaturallyBefore(labels[a].text, labels[b].text);
    });
    // Two commits with one label would have no order between them. The sorted neighbours are
    // compared: "v1", "v2", "v2" is found at k = 2. The first reason found is enough, so a known
    // one skips the loop.
    for (std::size_t k = 1; against.empty() && k < byLabel.size(); ++k)
        if (labels[byLabel[k]].text == labels[byLabel[k - 1]].text)
            against = Quoted(commits.names[byLabel[k - 1]]) + " and " + Quoted(commits.names[byLabel[k]]) +
                      " carry one label";
    if (!against.empty()) {
        order += " (not the runs' labels: " + against + ")";
        return byName;
    }
    order = "natural order of the runs' labels (SetRunLabel), over the folders' names";
    return byLabel;
}

// Refuses an output that clashes with one of the captures. It runs before the captures are read,
// so a clash is told without that work and before anything is written.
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
    profiler::detail::HistoryJudgement history;
    try {
        const CommitFolders commits = FindCommits(read.folder);
        // The name is that of a folder, not a run's label. Checked before the captures are read,
        // and needed by the search further down, which takes the name as found.
        if (read.hasSince &&
            std::find(commits.names.begin(), commits.names.end(), read.since) == commits.names.end())
            throw BadInput{read.folder, "holds no commit folder named " + Quoted(read.since) + " for --since"};
        CheckOutput(read.output, commits);
        profiler::detail::CHistoryTable table(commits.names.size());
        const std::vector<CommitLabel> labels = ReadCommits(commits, table);
        const std::vector<std::size_t> order = OrderOfCommits(commits, labels, heading.order);
        // Has to come before JudgeHistory: change points are found between neighbouring commits,
        // and their indexes are later used on heading.commits, filled in the same order.
        table.Reorder(order);
        for (std::size_t c : order) {
            heading.commits.push_back(commits.names[c]);
            heading.labels.push_back(labels[c].text);
            heading.runs.push_back(commits.captures[c].size());
        }
        // The newest commit alone, unless --since is given. There is at least one commit, so the
        // subtraction cannot wrap.
        heading.gateFrom = heading.commits.size() - 1;
        if (read.hasSince) {
            const auto found = std::find(heading.commits.begin(), heading.commits.end(), read.since);
            // The commit named is itself left out: with a, b, c, d and --since b the gate starts
            // at 2, which is c. With --since d it is 4, past the end, and no change can fail it.
            heading.gateFrom = static_cast<std::size_t>(found - heading.commits.begin()) + 1;
            heading.since = true;
        }
        history = profiler::detail::JudgeHistory(table.Records(), table.CommitCount(), read.options);
    } catch (const BadInput& bad) {
        errors += "code-profiler: " + Quoted(bad.path) + " " + bad.what + "\n";
        return kBadInput;
    }
    const std::string text = HistoryText(history, heading, read.format);
    if (read.output.empty()) {
        out += text;
    } else {
        CErrorsTeller teller(errors);
        auto write = [&text](profiler::detail::COutputFile& file) { file.Text(text); };
        // A report that cannot be written returns here, before the gate is asked, so a slowdown
        // does not hide the failure.
        if (!profiler::detail::WriteOutputFile(read.output.c_str(), "the history",
                                               profiler::detail::COutputFile::LineEnds::asWritten, teller, write))
            return kBadInput;
    }
    return GateFails(history, heading.gateFrom) ? kSomeSlower : kNoneSlower;
}

}  // namespace code_profiler
