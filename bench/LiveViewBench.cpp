// The live view's figures (scripts/bench live): at 100 and at 1,000 records,
// the updates a second one viewer gets, the latency of taking the newest
// state (a /snapshot.json asked and read whole: the snapshot made for it,
// framed and sent), the bytes of an update, the cost of a Start and Stop
// pair with 0, 1 and 8 viewers reading, and the process's processor time
// while the view waits with nobody watching and while one viewer watches an
// idle program. Figures only; nothing is judged.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "support/LoopbackClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pairs a measurement times: few enough that the pair's own record, which
// every snapshot reads whole, stays small beside the others (27 of them).
constexpr int kPairs = 10000;

struct View {
    std::uint16_t port = 0;
    std::string token;
    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string Events() const { return GetRequest("/events?token=" + token, Host()); }
};

View ViewOf(const std::string& url)
{
    std::smatch match;
    View view;
    if (std::regex_match(url, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/\\?token=([0-9a-f]+)"))) {
        view.port = static_cast<std::uint16_t>(std::stoi(match[1]));
        view.token = match[2];
    }
    return view;
}

std::size_t Count(const std::string& text, const char* needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Viewers that read their streams on threads of their own until stopped.
class CViewers {
public:
    CViewers(const View& view, int count)
    {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, view] {
                CLoopbackClient client;
                if (!client.Connect(view.port) || !client.Send(view.Events()))
                    return;
                std::string received;
                while (!stop.load()) {
                    client.ReadSome(50, received);
                    events.fetch_add(Count(received, "event: snapshot\n"));
                    bytes.fetch_add(received.size());
                    received.clear();
                }
            });
        }
    }
    ~CViewers()
    {
        stop.store(true);
        for (std::thread& thread : threads)
            thread.join();
    }
    std::atomic<std::uint64_t> events{0};
    std::atomic<std::uint64_t> bytes{0};

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

std::vector<std::string> Labels(int records)
{
    std::vector<std::string> labels;
    for (int i = 0; i < records; ++i)
        labels.push_back("Region " + std::to_string(i));
    return labels;
}

// Records of ten calls each, and ten frames marked, as a program would have.
void TimeRecords(CProfiler& profiler, const std::vector<std::string>& labels, int callsEach)
{
    for (int call = 0; call < callsEach; ++call) {
        profiler.MarkFrame();
        for (const std::string& label : labels) {
            profiler.Start(label, "Bench()", "", false, 1);
            profiler.Stop(label, "Bench()");
        }
    }
}

double PairNanoseconds(int pairs)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < pairs; ++i) {
        PROFILE_SCOPE("Pair", "Bench()", "");
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / pairs;
}

double Percentile(std::vector<double> values, double rank)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(std::ceil(rank * values.size())) - 1;
    return values[std::min(at, values.size() - 1)];
}

double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        return (static_cast<double>(time.dwHighDateTime) * 4294967296.0 + time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void MeasureAt(const View& view, int records)
{
    // Updates a second, and bytes an update, with one viewer for three seconds.
    {
        CViewers viewer(view, 1);
        Sleep(3000);
        const double events = static_cast<double>(viewer.events.load());
        std::printf("%5d records: %.1f updates a second, %.0f bytes an update\n", records, events / 3.0,
                    events > 0 ? static_cast<double>(viewer.bytes.load()) / events : 0.0);
    }
    // The newest state, asked for and read whole.
    std::vector<double> latencies;
    for (int i = 0; i < 60; ++i) {
        const Clock::time_point start = Clock::now();
        const HttpAnswer answer = Ask(view.port, GetRequest("/snapshot.json?token=" + view.token, view.Host()));
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.status != 200)
            std::printf("  snapshot answered %d\n", answer.status);
    }
    std::printf("%5d records: a snapshot's latency p50 %.2f ms, p99 %.2f ms\n", records, Percentile(latencies, 0.5),
                Percentile(latencies, 0.99));
    // The pair with 0, 1 and 8 viewers, in turns.
    std::vector<double> cost[3];
    const int viewerCounts[3] = {0, 1, 8};
    for (int round = 0; round < 9; ++round) {
        for (int c = 0; c < 3; ++c) {
            std::unique_ptr<CViewers> viewers;
            if (viewerCounts[c] > 0) {
                viewers = std::make_unique<CViewers>(view, viewerCounts[c]);
                Sleep(300);
            }
            cost[c].push_back(PairNanoseconds(kPairs));
        }
    }
    std::printf("%5d records: the pair %.1f ns with 0 viewers, %.1f ns with 1 (%.2fx), %.1f ns with 8 (%.2fx)\n",
                records, Median(cost[0]), Median(cost[1]), Median(cost[1]) / Median(cost[0]), Median(cost[2]),
                Median(cost[2]) / Median(cost[0]));
}

}  // namespace

// One size a process (scripts/bench live runs 100 and 1,000): each
// measurement's calls stay in the run that the later ones read.
int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 100;
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Live view benchmark", PROFILE_OUTPUT_LOG);
    // The same pair before the view is served, for reference.
    std::vector<double> unserved;
    for (int round = 0; round < 9; ++round)
        unserved.push_back(PairNanoseconds(kPairs));
    std::printf("%5d records: the pair %.1f ns before the view is served\n", records, Median(unserved));
    const View view = ViewOf(profiler.ServeLiveView());
    if (view.port == 0 || records < 1) {
        std::printf("the live view could not be served\n");
        return 1;
    }
    // Idle: the view served, nobody watching, the program asleep.
    double cpu = ProcessCpuSeconds();
    Sleep(5000);
    std::printf("%5d records: idle, nobody watching, %.2f ms of processor time a second\n", records,
                (ProcessCpuSeconds() - cpu) * 1000 / 5);
    TimeRecords(profiler, Labels(records), 10);
    {
        CViewers watching(view, 1);
        Sleep(500);
        cpu = ProcessCpuSeconds();
        Sleep(5000);
        std::printf("%5d records: one viewer, the program asleep, %.1f ms of processor time a second\n", records,
                    (ProcessCpuSeconds() - cpu) * 1000 / 5);
    }
    MeasureAt(view, records);
    profiler.Shutdown();
    return 0;
}
