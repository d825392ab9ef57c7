// Figures timed on threads of their own, each with its own table: the pair
// in a large table against the pair in a table of one record, and four
// threads timing at once against one alone.

#include "PairFigures.h"
#include "PairWorker.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int kPairsPerSample = 20000;
constexpr int kSamplesPerSide = 30;
constexpr int kThreads = 4;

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

}  // namespace

TEST_CASE("growth", "[growth]")
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    CPairWorker small(1);
    CPairWorker large(kTableRecords);
    SampleAlternately(
        "growth", [&] { return small.Time(kPairsPerSample); }, [&] { return large.Time(kPairsPerSample); });
    PrintPairFigure("growth", "growth", "<= 1.03", "pair at 1,000 records", "pair at 1 record");
}

TEST_CASE("threads", "[threads]")
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    std::vector<std::unique_ptr<CPairWorker>> workers;
    for (int i = 0; i < kThreads; ++i)
        workers.push_back(std::make_unique<CPairWorker>(1));
    const auto together = [&] {
        std::atomic<int> gate{0};
        for (auto& worker : workers)
            worker->Begin(kPairsPerSample, gate, kThreads);
        double sum = 0;
        for (auto& worker : workers)
            sum += worker->Wait();
        return sum / kThreads;
    };
    SampleAlternately(
        "threads", [&] { return workers.front()->Time(kPairsPerSample); }, together);
    PrintPairFigure("threads", "threads", "<= 1.10", "pair on each of 4 threads at once", "pair on one thread alone");
}
