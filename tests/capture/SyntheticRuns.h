#ifndef TESTS_CAPTURE_SYNTHETIC_RUNS_H
#define TESTS_CAPTURE_SYNTHETIC_RUNS_H

// Runs made in memory for the capture's and the comparison's tests: threads
// and records as a test lays them out, call durations drawn from known
// distributions, and a run's capture bytes.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "profiler/capture/CapturedRun.h"

namespace synthetic {

using profiler::detail::CCapturedRun;

CCapturedRun EmptyRun(std::int64_t frequency = 10000000);
void AddThread(CCapturedRun& run, const std::string& name, std::uint32_t id);
// To the latest thread; its calls kept in one block, starts where given.
void AddPerCall(CCapturedRun& run, const std::string& function, const std::string& location,
                const std::vector<std::int64_t>& ticks, const std::vector<std::int64_t>& starts = {});
// To the latest thread: samples added into the average, as the timing adds them.
void AddAveraged(CCapturedRun& run, const std::string& function, const std::string& location,
                 const std::vector<std::int64_t>& samples);

// Log-normal durations around a median, sigma the spread of their log, and a
// share of spikes that take factor times as long.
std::vector<std::int64_t> LogNormalTicks(std::mt19937_64& random, std::size_t calls, double medianTicks, double sigma,
                                         double spikeShare = 0, double spikeFactor = 1);

std::string CaptureBytes(const profiler::detail::CRun& run);

// A run with a hot region, as an interpreter's table resize: on thread
// "Main" (4242) at 10 MHz, "Run" ("Interpreter()") called 100 times, each
// call holding hotCalls / 100 calls of "ResizeTable" ("table.c(120)") of 0.3
// to 4 µs, and "Load" ("Level()") called 3 times before; every call with its
// start. hotCalls a multiple of 100.
struct HotRunNames {
    static constexpr const char* kHotFunction = "ResizeTable";
    static constexpr const char* kOuterFunction = "Run";
    static constexpr const char* kOtherFunction = "Load";
};
CCapturedRun HotRun(std::uint64_t hotCalls);

}  // namespace synthetic

#endif
