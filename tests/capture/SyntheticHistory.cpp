/*
 * Writes a made-up history to disk: a folder for each commit, and in it a capture file for each
 * run, built in memory first. One generator, seeded from the shape, feeds every draw in loop
 * order. Changing the loops or the draws therefore changes the ticks of all that follows.
 */
#include "SyntheticHistory.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "SyntheticRuns.h"

namespace synthetic {

std::string RegionName(std::size_t record)
{
    return "Region" + std::to_string(record);
}

std::vector<std::string> WriteHistory(const std::string& root, const HistoryShape& shape)
{
    std::mt19937_64 random(shape.seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::string> names;
    for (std::size_t c = 0; c < shape.commits; ++c) {
        const std::string name = shape.folder ? shape.folder(c) : "c" + std::to_string(c + 1);
        names.push_back(name);
        const std::filesystem::path folder = std::filesystem::path(root) / name;
        std::filesystem::create_directories(folder);
        for (std::size_t r = 0; r < shape.runs; ++r) {
            CCapturedRun run = EmptyRun();
            if (shape.label)
                run.facts.runLabel = shape.label(c);
            AddThread(run, "Main", 1);
            for (std::size_t record = 0; record < shape.records; ++record) {
                const double median = shape.median ? shape.median(record, c) : 10000;
                // A record left out draws nothing, so the records after it get other random
                // values.
                if (median <= 0)
                    continue;   // not in this commit's runs
                // The exponential keeps the factor above 0: with noise 0.02 a draw of 1 gives
                // about 1.0202, moving a median of 10000 to 10202.
                const double factor = std::exp(shape.runNoise * normal(random));
                AddPerCall(run, RegionName(record), "history.cpp(" + std::to_string(record) + ")",
                           LogNormalTicks(random, shape.calls, median * factor, shape.callSpread));
            }
            std::ofstream(folder / ("run" + std::to_string(r + 1) + ".cpcap"), std::ios::binary) << CaptureBytes(run);
        }
    }
    return names;
}

}  // namespace synthetic
