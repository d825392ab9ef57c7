// Figures timed on threads of their own, each with its own table: the pair
// in a large table against the pair in a table of one record, and four or eight
// threads timing at once against each of them alone. Built into both programs, so
// the figures name the clock that timed.

#include "PairWorker.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "profiler/clock/Counter.h"

namespace {

constexpr int kPairsPerSample = 20000;
constexpr int kSamplesPerSide = 30;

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

// Each thread's pair with all of them timing at once, against the same thread's
// pair alone: a thread keeps its processor between samples, so the ratio is
// the thread's own and the processors' different speeds on this shared
// machine cancel. The figure is the mean of the threads' ratios.
void MeasureThreads(PairKind kind, const char* kindName, int threads)
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    std::vector<std::unique_ptr<CPairWorker>> workers;
    for (int i = 0; i < threads; ++i)
        workers.push_back(std::make_unique<CPairWorker>(kind, 0));
    std::vector<double> meanRatios;
    std::vector<double> largestRatios;
    std::vector<double> alonePairs;
    std::vector<double> togetherPairs;
    for (int round = 0; round < Rounds(); ++round) {
        std::vector<std::vector<double>> alone(threads);
        std::vector<std::vector<double>> together(threads);
        for (int sample = 0; sample < kSamplesPerSide; ++sample) {
            for (int i = 0; i < threads; ++i)
                alone[i].push_back(workers[i]->Time(kPairsPerSample));
            std::atomic<int> gate{0};
            for (auto& worker : workers)
                worker->Begin(kPairsPerSample, gate, threads);
            for (int i = 0; i < threads; ++i)
                together[i].push_back(workers[i]->Wait());
        }
        double sum = 0;
        double largest = 0;
        for (int i = 0; i < threads; ++i) {
            const double ratio = MedianOf(together[i]) / MedianOf(alone[i]);
            sum += ratio;
            largest = ratio > largest ? ratio : largest;
            alonePairs.push_back(MedianOf(alone[i]));
            togetherPairs.push_back(MedianOf(together[i]));
        }
        meanRatios.push_back(sum / threads);
        largestRatios.push_back(largest);
    }
    const std::string name =
        ClockTag() + (threads == 4 ? " threads, " : " " + std::to_string(threads) + " threads, ") + kindName + " pair";
    char largest[64];
    std::snprintf(largest, sizeof largest, "; the largest thread's ratio %.3f", MedianOf(largestRatios));
    PrintFigure(name, MedianOf(meanRatios), "<= 1.10",
                Nanoseconds(("pair on each of " + std::to_string(threads) + " threads at once").c_str(),
                            MedianOf(togetherPairs)) +
                    ", " +
                    Nanoseconds("the same thread alone", MedianOf(alonePairs)) + largest);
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

// Four threads, then eight, at once against each of them alone, averaged
// and per call.
TEST_CASE("threads", "[threads]")
{
    for (const int threads : {4, 8}) {
        MeasureThreads(PairKind::averaged, "averaged", threads);
        MeasureThreads(PairKind::perCall, "per-call", threads);
    }
}
