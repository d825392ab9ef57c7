#ifndef TESTS_CAPTURE_SYNTHETIC_HISTORY_H
#define TESTS_CAPTURE_SYNTHETIC_HISTORY_H

// Histories of known shape for the history's tests and its benchmark: a
// folder a commit, each of a capture a run, written through the capture
// writer. Each record's calls at a commit are log-normal about its median
// there times the run's factor (log-normal, the run-to-run noise).

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace synthetic {

struct HistoryShape {
    std::size_t commits = 12;
    std::size_t runs = 5;                // captures a commit
    std::size_t records = 1;             // per-call records "Region<n>" ("history.cpp(<n>)") on thread "Main"
    std::size_t calls = 30;              // a record's calls a run
    double runNoise = 0.02;              // sigma of the log of a run's factor, per record and run
    double callSpread = 0.05;            // sigma of the log of a call about its run's median
    // A record's median ticks at a commit (from 0); 10,000 (1 ms at 10 MHz) by
    // default; 0: the commit's runs do not hold the record.
    std::function<double(std::size_t record, std::size_t commit)> median;
    // The folder of a commit: "c<n>", n from 1, unpadded (natural order).
    std::function<std::string(std::size_t commit)> folder;
    // Each commit's runs' label (SetRunLabel), none by default.
    std::function<std::string(std::size_t commit)> label;
    std::uint64_t seed = 1;
};

// Writes the history's folders under root (which it makes); returns the
// commits' folder names in the history's order.
std::vector<std::string> WriteHistory(const std::string& root, const HistoryShape& shape);

std::string RegionName(std::size_t record);

}  // namespace synthetic

#endif
