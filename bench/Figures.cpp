/*
 * Keeps one median per benchmark name in a map and derives the figures from it. The map is filled
 * by the listener when a harness benchmark ends and by RecordSamples for samples timed elsewhere;
 * a later result under the same name replaces the earlier. The functions over rounds find their
 * entries through RoundName, so samples must be recorded under exactly those names first.
 */
#define CATCH_CONFIG_ENABLE_BENCHMARKING
#include "catch.hpp"

#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

std::map<std::string, double> medians;

// Takes a copy, as sorting reorders it. An even count averages the middle two: 1, 3, 4 and 10 give
// 3.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class CFigureListener : public Catch::TestEventListenerBase {
public:
    using TestEventListenerBase::TestEventListenerBase;

    void benchmarkEnded(Catch::BenchmarkStats<> const& stats) override
    {
        std::vector<double> samples;
        for (const auto& sample : stats.samples)
            samples.push_back(sample.count());
        medians[stats.info.name] = samples.empty() ? stats.mean.point.count() : Median(samples);
    }
};

}  // namespace

CATCH_REGISTER_LISTENER(CFigureListener)

double MedianOf(std::vector<double> values)
{
    return Median(std::move(values));
}

// A name never measured gives 0, which MedianRatio relies on.
double MedianNanoseconds(const std::string& benchmarkName)
{
    const auto found = medians.find(benchmarkName);
    return found == medians.end() ? 0 : found->second;
}

void RecordSamples(const std::string& benchmarkName, const std::vector<double>& samples)
{
    medians[benchmarkName] = Median(samples);
}

std::string RoundName(const std::string& name, const char* side, int round)
{
    return name + " " + side + " " + std::to_string(round);
}

// Rounds without a baseline are left out, which avoids dividing by 0. Baselines of 100 and 200
// with subjects of 150 and 220 give 1.5 and 1.1, so 1.3.
double MedianRatio(const std::string& name, int rounds)
{
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double baseline = MedianNanoseconds(RoundName(name, "baseline", round));
        if (baseline > 0)
            ratios.push_back(MedianNanoseconds(RoundName(name, "subject", round)) / baseline);
    }
    return Median(ratios);
}

double MedianOverRounds(const std::string& name, const char* side, int rounds)
{
    std::vector<double> values;
    for (int round = 0; round < rounds; ++round)
        values.push_back(MedianNanoseconds(RoundName(name, side, round)));
    return Median(values);
}

// Subtracts within each round before taking the median, so a slow round shifts both sides alike.
double MedianDifference(const std::string& name, int rounds)
{
    std::vector<double> differences;
    for (int round = 0; round < rounds; ++round)
        differences.push_back(MedianNanoseconds(RoundName(name, "subject", round)) -
                              MedianNanoseconds(RoundName(name, "baseline", round)));
    return Median(differences);
}

void PrintFigure(const std::string& figure, double value, const std::string& target, const std::string& detail)
{
    // The leading line break puts the row on a line of its own, whatever was printed before.
    std::printf("\nFIGURE|%s|%.3f|%s|%s\n", figure.c_str(), value, target.c_str(), detail.c_str());
    std::fflush(stdout);
}
