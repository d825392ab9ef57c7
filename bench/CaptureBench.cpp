// The capture's and the comparison's figures, on the build machine (preset
// host): compare of two captures of 10 million calls each, reading a capture
// against parsing the trace of the same run, writing the capture against
// writing the log, bytes per kept call, and the gate's verdicts on
// simulated runs. Run by scripts/bench-capture; prints a markdown table.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/LogFile.h"
#include "profiler/output/TraceFile.h"
#include "profiler/capture/CaptureFile.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/compare/RunComparison.h"
#include "SyntheticRuns.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

namespace fs = std::filesystem;

// Failures go to stderr, so that the markdown table on stdout stays whole when a write fails.
class CPrintedFailures final : public profiler::detail::CFailureTeller {
public:
    void Tell(std::string_view failure) override
    {
        // A string_view need not end in a zero byte, so the length goes along as the precision,
        // which printf takes as an int.
        std::fprintf(stderr, "bench: %.*s\n", static_cast<int>(failure.size()), failure.data());
    }
};

// The median of three runs, in seconds.
double Seconds(const std::function<void()>& work)
{
    // All three times are kept and sorted, and the middle one is returned: 0.9, 0.5 and 0.6 s give
    // 0.6 s, so one slow run, such as a first one with cold file caches, does not move the figure.
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

// records x calls per-call calls, log-normal around median ticks, with a tail
// of spikes; starts back to back when asked.
synthetic::CCapturedRun RunOf(std::uint64_t seed, std::size_t records, std::size_t calls, double median,
                              double sigma, double factor, bool starts)
{
    // The seed alone decides the draws: the same arguments give the same run again, and another
    // seed gives other calls of the same distribution.
    std::mt19937_64 random(seed);
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    std::int64_t at = run.facts.initTicks;
    for (std::size_t r = 0; r < records; ++r) {
        // Medians climb by 1 % a record and start over after 50, so that the records are not all
        // alike: with a median of 3,000 and a factor of 1, record 0 has 3,000, record 49 has 4,470
        // and record 50 has 3,000 again.
        std::vector<std::int64_t> ticks =
            synthetic::LogNormalTicks(random, calls, median * factor * (1 + 0.01 * static_cast<double>(r % 50)), sigma,
                                      0.01, 10);
        std::vector<std::int64_t> begins;
        // Without starts, begins stays empty and at does not move.
        if (starts) {
            for (std::int64_t t : ticks) {
                // Each call begins 20 ticks after the end of the one before: from 1,000, a call of
                // 3,000 ticks begins at 1,020 and ends at 4,020, and the next begins at 4,040. As
                // at runs on from record to record, no two calls overlap.
                begins.push_back(at + 20);
                at += 20 + t;
            }
        }
        synthetic::AddPerCall(run, "Region" + std::to_string(r), "Loop()", ticks, begins);
    }
    // The end lies past the last call's end. In a run without starts it is just 1,000 ticks after
    // the beginning, however long its calls are.
    run.facts.endTicks = at + 1000;
    return run;
}

// The target is only text beside the value: nothing compares the two, and the exit code does not
// depend on them.
void Row(const char* figure, const std::string& what, const std::string& value, const char* target)
{
    std::printf("| %s | %s | %s | %s |\n", figure, what.c_str(), value.c_str(), target);
}

// Takes doubles only, so a format must use floating conversions, and counts are printed with
// "%.0f". Arguments beyond those the format names are ignored, and text past 199 characters is cut
// off.
std::string Printed(const char* format, double a, double b = 0, double c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / "code-profiler-capture-bench";
    // Clears what a run that was stopped early may have left behind.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Gives a string by value, so a c_str() taken from it holds only to the end of the full
    // expression, here the call it is passed to.
    auto path = [&folder](const char* name) { return (folder / name).string(); };
    CPrintedFailures teller;

    std::printf("| figure | what is measured | this machine | target |\n|---|---|---|---|\n");

    // Compare: two captures of 10 million calls each, read and compared, as
    // the command does it (its text included).
    struct Shape {
        const char* name;
        std::size_t records;
        std::size_t calls;
    };
    // Both shapes hold 10,000,000 calls a capture, once as a single long record and once as 1,000
    // short ones, so the cost per call and the cost per record show apart.
    for (const Shape& shape : {Shape{"1 record of 10,000,000 calls", 1, 10000000},
                               Shape{"1,000 records of 10,000 calls", 1000, 10000}}) {
        profiler::detail::WriteCaptureFile(RunOf(1, shape.records, shape.calls, 3000, 0.2, 1, false), teller,
                                           path("base.cpcap").c_str());
        // Another seed and a factor of 1.03: the new run has its own draws around medians 3 %
        // higher, so the two captures are not copies of each other.
        profiler::detail::WriteCaptureFile(RunOf(2, shape.records, shape.calls, 3000, 0.2, 1.03, false), teller,
                                           path("new.cpcap").c_str());
        // The files are written before the clock starts. The strings are made anew for each of the
        // three runs, so no run appends to the text of the one before.
        const double seconds = Seconds([&] {
            std::string out, errors;
            code_profiler::RunCommand({"compare", path("base.cpcap"), path("new.cpcap")}, out, errors);
        });
        Row("compare", std::string("`code-profiler compare` of two captures of ") + shape.name, Printed("%.2f s", seconds),
            "<= 5 s");
    }

    // Reading a capture against parsing the trace of the same run.
    {
        const synthetic::CCapturedRun run = RunOf(3, 100, 10000, 3000, 0.2, 1, true);
        profiler::detail::WriteCaptureFile(run, teller, path("run.cpcap").c_str());
        profiler::detail::WriteTraceFile(run, teller, path("run.json").c_str());
        // Reads into a fresh run each time, so that storage kept from an earlier pass cannot
        // shorten a later one.
        const double capture = Seconds([&] {
            profiler::detail::CCapturedRun back;
            std::string problem;
            profiler::detail::ReadCaptureFile(path("run.cpcap"), back, problem);
        });
        // The parse builds the whole document in memory, and opening the file counts in the time,
        // as it does for the capture.
        const double trace = Seconds([&] {
            std::ifstream file(path("run.json"), std::ios::binary);
            const nlohmann::json parsed = nlohmann::json::parse(file);
            (void)parsed;
        });
        // The ratio is trace over capture, so more is better: 0.05 s against 1 s prints 20.0.
        Row("read", "reading the capture of 1,000,000 calls with starts, against parsing their trace (nlohmann::json)",
            Printed("%.1f x faster (%.3f s against %.2f s)", trace / capture, capture, trace), ">= 10 x");
    }

    // Writing the capture against writing the log, for the same run.
    {
        const synthetic::CCapturedRun run = RunOf(4, 100, 30000, 3000, 0.2, 1, true);
        const fs::path previous = fs::current_path();
        // Anything written relative to the working directory while the log is timed lands in the
        // bench folder and is removed with it.
        fs::current_path(folder);
        const double log = Seconds([&] { profiler::detail::WriteLogFile(run, teller, path("run.txt").c_str()); });
        // Put back before the folder is removed, since Windows does not delete a directory that is
        // a process's current one.
        fs::current_path(previous);
        const double capture =
            Seconds([&] { profiler::detail::WriteCaptureFile(run, teller, path("write.cpcap").c_str()); });
        // Here less is better: 0.3 s for the capture against 0.6 s for the log prints 0.50.
        Row("write", "writing the capture of 3,000,000 calls with starts, against writing their log",
            Printed("%.2f (%.3f s against %.3f s)", capture / log, capture, log), "<= 1");
    }

    // Bytes a kept call takes.
    struct Durations {
        const char* name;
        double median;
        double sigma;
    };
    for (const Durations& d : {Durations{"demo-like: about 250,000 ticks (25 ms at 10 MHz), 5 % spread", 250000, 0.05},
                               Durations{"about 3,000 ticks, 20 % spread", 3000, 0.2},
                               Durations{"1 to 3 ticks (the demo's averaged region's calls)", 1.5, 0.3}}) {
        const std::size_t calls = 1000000;
        // The same run with its one record but no calls. Subtracting its size leaves what the
        // calls add: 200 bytes empty and 2,000,200 with 1,000,000 calls make 2.00 a call.
        const double empty = static_cast<double>(synthetic::CaptureBytes(RunOf(5, 1, 0, 1, 0, 1, false)).size());
        const double without =
            static_cast<double>(synthetic::CaptureBytes(RunOf(5, 1, calls, d.median, d.sigma, 1, false)).size());
        // The seed is the same as without starts, so the durations are too, and the two figures
        // differ by the starts alone. The second figure counts duration and start together.
        const double with =
            static_cast<double>(synthetic::CaptureBytes(RunOf(5, 1, calls, d.median, d.sigma, 1, true)).size());
        Row("bytes", std::string("bytes a kept call takes, ") + d.name,
            Printed("%.2f, %.2f with its start", (without - empty) / calls, (with - empty) / calls), "<= 3");
    }

    // Bytes a kept frame takes: a set's frames follow each other, so each
    // start is the frame before's end.
    for (const double sigma : {0.01, 0.1}) {
        std::mt19937_64 random(17);
        const std::size_t count = 1000000;
        synthetic::CCapturedRun run = synthetic::EmptyRun();
        // 166,667 ticks are a sixtieth of a second at 10 MHz.
        profiler::detail::FrameSet frames{"Frame", 166667, {}, synthetic::LogNormalTicks(random, count, 166667, sigma), 0};
        std::int64_t at = run.facts.initTicks;
        for (const std::int64_t ticks : frames.ticks) {
            frames.starts.push_back(at);
            at += ticks;
        }
        run.frameSets.push_back(std::move(frames));
        // The empty run has no frame set at all, so whatever the set stores besides its frames
        // stays in the figure, spread over 1,000,000 of them.
        const double empty = static_cast<double>(synthetic::CaptureBytes(synthetic::EmptyRun()).size());
        Row("bytes", "bytes a kept frame takes, 60 frames a second at 10 MHz, " + Printed("%.0f", 100 * sigma) +
                         " % spread",
            Printed("%.2f", (static_cast<double>(synthetic::CaptureBytes(run).size()) - empty) / count), "<= 4");
    }

    // The gate on simulated runs: log-normal durations with 2 % spikes ten
    // times as long.
    {
        // One generator serves all the trials below in turn, so changing a count or adding a draw
        // changes the runs of everything after it.
        std::mt19937_64 random(20261222);
        int alarms = 0;
        for (int trial = 0; trial < 200; ++trial) {
            synthetic::CCapturedRun base = synthetic::EmptyRun();
            synthetic::CCapturedRun next = synthetic::EmptyRun();
            synthetic::AddThread(base, "", 1);
            synthetic::AddThread(next, "", 1);
            for (int r = 0; r < 1000; ++r) {
                // The remainder is 0 to 39, which gives 10 to 49 calls.
                const std::size_t calls = 10 + random() % 40;
                // Drawn once a record and used for both runs: they differ by chance alone, so
                // every gate that fails here is a false alarm.
                const double median = 500.0 + static_cast<double>(random() % 100000);
                synthetic::AddPerCall(base, "R" + std::to_string(r), "", synthetic::LogNormalTicks(random, calls, median, 0.4, 0.02, 10));
                synthetic::AddPerCall(next, "R" + std::to_string(r), "", synthetic::LogNormalTicks(random, calls, median, 0.4, 0.02, 10));
            }
            // The flag adds 1 or 0, so a trial counts once however many of its 1,000 records are
            // called slower.
            alarms += profiler::detail::CompareRuns(base, next, {}).anySlower;
        }
        Row("false alarms", "gates failed, of 200 trials of two runs of one distribution, 1,000 records of 10 to 49 calls, 40 % spread",
            Printed("%.0f", alarms), "<= 10");
        // A median of 20,000 becomes 21,400 in the first case, which should be called slower, and
        // 20,400 in the second, which should not. The 1.03 below only tells the two cases apart
        // for the row's name and target.
        for (double factor : {1.07, 1.02}) {
            int slower = 0;
            for (int trial = 0; trial < 200; ++trial) {
                synthetic::CCapturedRun base = synthetic::EmptyRun();
                synthetic::CCapturedRun next = synthetic::EmptyRun();
                synthetic::AddThread(base, "", 1);
                synthetic::AddThread(next, "", 1);
                synthetic::AddPerCall(base, "R", "", synthetic::LogNormalTicks(random, 1000, 20000, 0.1, 0.02, 10));
                synthetic::AddPerCall(next, "R", "", synthetic::LogNormalTicks(random, 1000, 20000 * factor, 0.1, 0.02, 10));
                slower += profiler::detail::CompareRuns(base, next, {}).anySlower;
            }
            Row(factor > 1.03 ? "power" : "small change",
                Printed("trials of 200 called `slower`: one region %.0f %% slower, 1,000 calls, 10 %% spread", 100 * (factor - 1)),
                Printed("%.0f", slower), factor > 1.03 ? ">= 190" : "0");
        }
        // Sets of five runs a side, each run moving all of a record's calls
        // by one log-normal factor: the spread between runs.
        auto runSet = [&random](double between, double factor, std::size_t records) {
            std::normal_distribution<double> mood(0.0, between);
            std::vector<synthetic::CCapturedRun> set;
            for (int run = 0; run < 5; ++run) {
                synthetic::CCapturedRun captured = synthetic::EmptyRun();
                synthetic::AddThread(captured, "", 1);
                // The factor is drawn once a record and run and moves all 200 calls together: a
                // draw of 0.05 makes 20,000 into about 21,025. More calls in a run do not average
                // this shift away, only more runs do.
                for (std::size_t r = 0; r < records; ++r)
                    synthetic::AddPerCall(captured, "R" + std::to_string(r), "",
                                          synthetic::LogNormalTicks(random, 200, 20000 * factor * std::exp(mood(random)), 0.2, 0.02, 10));
                set.push_back(std::move(captured));
            }
            return set;
        };
        // The pointers lead into the set's own elements, so the set must outlive them and must not
        // grow meanwhile. That is why the sets are named variables and not temporaries.
        auto pointers = [](const std::vector<synthetic::CCapturedRun>& set) {
            std::vector<const profiler::detail::CRun*> runs;
            for (const auto& run : set)
                runs.push_back(&run);
            return runs;
        };
        int setAlarms = 0, oneAlarms = 0;
        const auto base = runSet(0.05, 1, 1000);
        const auto next = runSet(0.05, 1, 1000);
        // Counts records and not trials: the target of 50 is 5 % of the 1,000.
        for (const auto& row : profiler::detail::CompareRunSets(pointers(base), pointers(next), {}).rows)
            setAlarms += row.verdict == profiler::detail::Verdict::slower;
        // Only the first run of each set, so a record's shift in that run looks just like a change
        // of the code.
        for (const auto& row : profiler::detail::CompareRuns(base[0], next[0], {}).rows)
            oneAlarms += row.verdict == profiler::detail::Verdict::slower;
        Row("sets: false alarms", "records of 1,000 called `slower`, five unchanged runs a side, 5 % spread between runs",
            Printed("%.0f", setAlarms), "<= 50");
        Row("sets: one a side", "the same records, one capture a side (blind to the spread between runs)",
            Printed("%.0f", oneAlarms), "-");
        int setSlower = 0;
        for (int trial = 0; trial < 200; ++trial) {
            const auto before = runSet(0.02, 1, 1);
            // The median goes from 20,000 to 22,000, five times the 2 % spread between runs.
            const auto after = runSet(0.02, 1.10, 1);
            setSlower += profiler::detail::CompareRunSets(pointers(before), pointers(after), {}).anySlower;
        }
        Row("sets: power", "trials of 200 called `slower`: one region 10 % slower, five runs a side, 2 % spread between runs",
            Printed("%.0f", setSlower), ">= 180");
    }
    fs::remove_all(folder);
    return 0;
}
