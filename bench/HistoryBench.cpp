// The history's figures, on the build machine (preset host): code-profiler
// history of 200 commits x 5 runs x 1,000 records (and of 50 commits, to
// show its memory does not grow with the captures), its wall-clock time and
// the peak memory of its process; and the change points' false alarms and
// power over simulated histories. Run by scripts/bench-history; prints a
// markdown table.

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SyntheticHistory.h"
#include "profiler/history/ChangePoints.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

namespace fs = std::filesystem;

// Sums the regular files at every depth below the folder. Directory entries are passed over, so
// only file contents count towards the megabytes that LargeHistory prints.
std::uintmax_t FolderBytes(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

// What RunTool measured of one command. The defaults describe a command that has not run, with
// status -1 for anything but a normal exit.
struct ProcessFigures {
    double seconds = 0;
    long peakKilobytes = 0;
    int status = -1;
};

// The command in a process of its own, for its peak memory: the largest
// child's resident set, so each history is run in order of size.
ProcessFigures RunTool(const std::string& tool, const std::string& arguments)
{
    const auto start = std::chrono::steady_clock::now();
    // The tool's standard output goes to /dev/null, so its report cannot mix with the table rows
    // on this program's own output. Standard error still comes through. The quotes keep a tool
    // path with spaces in one piece.
    const int status = std::system(("'" + tool + "' " + arguments + " > /dev/null").c_str());
    ProcessFigures figures;
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // RUSAGE_CHILDREN covers every child waited for so far, not just the last one, and ru_maxrss
    // is a maximum in kilobytes on Linux. It can therefore stay level or rise from call to call
    // but never fall: after a child that peaked at 80 MB, one that needs 30 MB still reads 80 MB.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    figures.peakKilobytes = usage.ru_maxrss;
    // The status from system() is packed. WEXITSTATUS holds a meaning only after WIFEXITED; an end
    // by a signal, or a shell that could not be started, becomes -1.
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

void LargeHistory(const std::string& tool, const fs::path& scratch, std::size_t commits)
{
    const fs::path root = scratch / ("history-" + std::to_string(commits));
    // Captures left by an interrupted run would be read by the tool and counted in the folder's
    // size.
    fs::remove_all(root);
    synthetic::HistoryShape shape;
    shape.commits = commits;
    shape.runs = 5;
    shape.records = 1000;
    shape.calls = 50;
    shape.runNoise = 0.02;
    shape.seed = commits;
    // Region7 10 % slower from commit 120 (or the last quarter) on.
    const std::size_t step = commits * 3 / 5;
    // Medians repeat every 17 records, from 2,000 to 34,000. Record 7 has 2000 * 8 = 16,000 before
    // the step and 17,600 from it on; record 24 shares the 16,000 but keeps it throughout. The
    // step is captured by value because the shape stores the function.
    shape.median = [step](std::size_t record, std::size_t commit) {
        return 2000.0 * (1 + record % 17) * (record == 7 && commit >= step ? 1.1 : 1.0);
    };
    const auto start = std::chrono::steady_clock::now();
    synthetic::WriteHistory(root.string(), shape);
    const double writing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ProcessFigures text = RunTool(tool, "history '" + root.string() + "'");
    const ProcessFigures json = RunTool(tool, "history '" + root.string() + "' --format json");
    // The page lies beside the history folder, not in it, so it adds nothing to FolderBytes below.
    const fs::path page = scratch / "history.html";
    const ProcessFigures html = RunTool(tool, "history '" + root.string() + "' --format html -o '" + page.string() + "'");
    // The runs, records and calls in this text are literals and have to be changed together with
    // the shape above. FolderBytes needs the captures still on disk, so the removal comes last.
    std::printf("| history | %zu commits x 5 runs x 1,000 records of 50 calls (%.0f MB of captures, written in %.1f s): "
                "text | %.2f s, peak %.0f MB, exit %d |\n",
                commits, static_cast<double>(FolderBytes(root)) / 1e6, writing, text.seconds,
                static_cast<double>(text.peakKilobytes) / 1024, text.status);
    std::printf("| history | the same, JSON | %.2f s, peak %.0f MB |\n", json.seconds,
                static_cast<double>(json.peakKilobytes) / 1024);
    std::printf("| history | the same, the HTML page (%.1f MB) | %.2f s, peak %.0f MB |\n",
                static_cast<double>(fs::file_size(page)) / 1e6, html.seconds,
                static_cast<double>(html.peakKilobytes) / 1024);
    fs::remove_all(root);
}

// The segmentation alone at the 5 % level over histories of 20 commits of
// five runs (3 % between runs), the share split at all; and of a step of
// size at commit 10, the share found there (within one commit) alone.
void Calibration()
{
    // One generator with a fixed seed serves all four step sizes in turn, so adding or reordering
    // sizes changes the draws of those after it.
    std::mt19937_64 random(2027);
    std::normal_distribution<double> normal(0.0, 0.03);
    for (double step : {0.0, 0.03, 0.05, 0.10}) {
        std::size_t split = 0, there = 0;
        const std::size_t histories = 10000;
        for (std::size_t h = 0; h < histories; ++h) {
            std::vector<std::vector<double>> groups(20);
            // Values are logarithms, so a step is an added constant: 5 % adds log1p(0.05), about
            // 0.049, to each run from index 10 on, against noise of 0.03.
            for (std::size_t c = 0; c < groups.size(); ++c)
                for (int run = 0; run < 5; ++run)
                    groups[c].push_back((c >= 10 ? std::log1p(step) : 0) + normal(random));
            const auto splits = profiler::detail::SegmentHistory(groups, 0.05);
            split += !splits.empty();
            // Needs exactly one split, at index 9, 10 or 11. With a step of 0 it counts false
            // splits that happen to fall there.
            there += splits.size() == 1 && splits[0].at >= 9 && splits[0].at <= 11;
        }
        std::printf("| segmentation | 10,000 histories of 20 commits x 5 runs at 3 %%, a step of %.0f %% at commit 10: "
                    "split at all / once, within a commit of it | %.2f %% / %.2f %% |\n",
                    100 * step, 100.0 * static_cast<double>(split) / histories,
                    100.0 * static_cast<double>(there) / histories);
    }
}

// The command over histories of known shape, through capture files.
void Verdicts(const fs::path& scratch)
{
    const fs::path root = scratch / "verdicts";
    // An empty median marks a trial without a planted change; it also selects how records are
    // counted and which row is printed.
    struct Trial {
        const char* what;
        std::size_t commits, runs, records;
        double noise;
        std::function<double(std::size_t, std::size_t)> median;
    };
    const Trial trials[] = {
        {"no change, 1,000 records, 12 commits x 5 runs, 3 % between runs: records with a change point", 12, 5, 1000,
         0.03, nullptr},
        {"no change, 1,000 records, 12 commits x 3 runs, 4 % between runs: records with a change point", 12, 3, 1000,
         0.04, nullptr},
        {"Region0 15 % slower from commit 7, 100 records, 12 commits x 3 runs, 4 %: found at 7 / others changed", 12,
         3, 100, 0.04, [](std::size_t r, std::size_t c) { return r == 0 && c >= 6 ? 11500.0 : 10000.0; }},
    };
    for (const Trial& trial : trials) {
        std::size_t changed = 0, found = 0;
        const int repeats = 20;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            // Each repeat starts from an empty folder, or captures of the previous history would
            // join this one.
            fs::remove_all(root);
            synthetic::HistoryShape shape;
            shape.commits = trial.commits;
            shape.runs = trial.runs;
            shape.records = trial.records;
            shape.runNoise = trial.noise;
            shape.calls = 20;
            shape.median = trial.median;
            // Seeds run from 900 to 919 and are the same for each trial.
            shape.seed = 900 + static_cast<std::uint64_t>(repeat);
            synthetic::WriteHistory(root.string(), shape);
            std::string out, errors;
            // Called within this process, so these histories add nothing to the children's peak
            // memory.
            code_profiler::RunCommand({"history", root.string(), "--format", "json"}, out, errors);
            const nlohmann::json history = nlohmann::json::parse(out);
            for (const nlohmann::json& record : history["records"]) {
                const bool first = record["function"] == "Region0" && trial.median;
                // Commit index 6 is the one named c7. Region0 counts as found only with that
                // single change; with a second one, or one elsewhere, it falls to the changed
                // count, and with none it counts in neither.
                if (first && record["changes"].size() == 1 && record["changes"][0]["commit"] == "c7")
                    ++found;
                else if (!record["changes"].empty())
                    ++changed;
            }
        }
        // With a planted change, found is out of the 20 histories, one Region0 in each. Without
        // one, changed is out of all records, 20 * 1,000 = 20,000.
        if (trial.median)
            std::printf("| history | %s, in %d histories | %zu / %zu |\n", trial.what, repeats, found, changed);
        else
            std::printf("| history | %s, in %d histories | %zu of %zu |\n", trial.what, repeats, changed,
                        static_cast<std::size_t>(repeats) * trial.records);
    }
    fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench CODE-PROFILER [SCRATCH-FOLDER]\n");
        return 2;
    }
    const fs::path scratch = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "history-bench";
    fs::create_directories(scratch);
    std::printf("| figure | what is measured | this machine |\n|---|---|---|\n");
    // The smaller history goes first because the peak memory never falls between calls; after the
    // larger one its figures would be hidden.
    LargeHistory(argv[1], scratch, 50);
    LargeHistory(argv[1], scratch, 200);
    Calibration();
    Verdicts(scratch);
    // Removes the whole folder, also one named on the command line, so it must hold nothing worth
    // keeping.
    fs::remove_all(scratch);
    return 0;
}
