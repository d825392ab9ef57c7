// Figures timed on threads of their own, each with its own table: the pair
// in a large table against the pair in a table of one record, and four
// threads timing at once against one alone. Built into both programs, so
// the figures name the clock that timed.

#include "PairWorker.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "profiler/clock/Counter.h"

namespace {

constexpr int kPairsPerSample = 20000;
constexpr int kSamplesPerSide = 30;
constexpr int kThreads = 4;

// "tsc" or "qpc", for what the program's clock reads.
std::string ClockTag()
{
    return std::strcmp(profiler::detail::CounterName(), "time-stamp counter") == 0 ? "tsc" : "qpc";
}

// Samples of baseline and subject taken one after the other, round by round,
// recorded for MedianRatio.
template <typename Baseline, typename Subject>
void SampleAlternately(const std::string& name, Baseline baseline, Subject subject)
{
    for (int round = 0; round < Rounds(); ++round) {
        std::vector<double> baselines;
        std::vector<double> subjects;
        for (int sample = 0; sample < kSamplesPerSide; ++sample) {
            baselines.push_back(baseline());
            subjects.push_back(subject());
        }
        RecordSamples(RoundName(name, "baseline", round), baselines);
        RecordSamples(RoundName(name, "subject", round), subjects);
    }
}

void MeasureThreads(PairKind kind, const char* kindName)
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    std::vector<std::unique_ptr<CPairWorker>> workers;
    for (int i = 0; i < kThreads; ++i)
        workers.push_back(std::make_unique<CPairWorker>(kind, 0));
    const auto together = [&] {
        std::atomic<int> gate{0};
        for (auto& worker : workers)
            worker->Begin(kPairsPerSample, gate, kThreads);
        double sum = 0;
        for (auto& worker : workers)
            sum += worker->Wait();
        return sum / kThreads;
    };
    const std::string name = ClockTag() + " threads, " + kindName + " pair";
    SampleAlternately(
        name, [&] { return workers.front()->Time(kPairsPerSample); }, together);
    PrintPairFigure(name.c_str(), name, "<= 1.10", "pair on each of 4 threads at once", "pair on one thread alone");
}

}  // namespace

TEST_CASE("growth", "[growth]")
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    CPairWorker small(PairKind::averaged, 0);
    CPairWorker large(PairKind::averaged, kTableRecords - 1);
    SampleAlternately(
        "growth", [&] { return small.Time(kPairsPerSample); }, [&] { return large.Time(kPairsPerSample); });
    PrintPairFigure("growth", "growth", "<= 1.03", "pair at 1,000 records", "pair at 1 record");
}

// Four threads at once against one of them alone, averaged and per call.
TEST_CASE("threads", "[threads]")
{
    MeasureThreads(PairKind::averaged, "averaged");
    MeasureThreads(PairKind::perCall, "per-call");
}
