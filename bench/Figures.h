#ifndef BENCH_FIGURES_H
#define BENCH_FIGURES_H

// Collects what the harness measured and prints the benchmark's figures:
// each a ratio of a measurement to a baseline measured alternately with it in
// the same run, so that a noisy machine shifts both alike.

#include <string>
#include <vector>

// The median of some values (0 for none).
double MedianOf(std::vector<double> values);

// Median time of one iteration of the named benchmark's latest run, in ns.
double MedianNanoseconds(const std::string& benchmarkName);

// Records samples (ns per iteration) measured outside the harness under a
// benchmark name, so that the functions below take them like the harness's.
void RecordSamples(const std::string& benchmarkName, const std::vector<double>& samples);

// Prints one row: "FIGURE|figure|ratio|target|detail".
void PrintFigure(const std::string& figure, double value, const std::string& target, const std::string& detail);

// The benchmark name of one side of a round: "<name> baseline r" or
// "<name> subject r", measured one after the other.
std::string RoundName(const std::string& name, const char* side, int round);

// Median over the rounds of subject / baseline, and of subject - baseline (ns).
double MedianRatio(const std::string& name, int rounds);
double MedianDifference(const std::string& name, int rounds);
// Median over the rounds of one side's median (ns).
double MedianOverRounds(const std::string& name, const char* side, int rounds);

#endif
