// Writes a history for the command's process tests and the history page's
// browser test: FOLDER/history, twelve commits c1 to c12 of three runs each
// (1 % between runs), seven regions on thread "Main":
//   Region0  15 % slower from c7
//   Region1  20 % slower at c12, the newest: the gate fails
//   Region2  15 % faster from c4
//   Region3  new at c5
//   Region4 to Region6  unchanged
// usage: history_fixture FOLDER

#include <cstdio>
#include <filesystem>

#include "SyntheticHistory.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_fixture FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::u8path(argv[1]) / "history";
    std::filesystem::remove_all(root);
    synthetic::HistoryShape shape;
    shape.commits = 12;
    shape.runs = 3;
    shape.records = 7;
    shape.runNoise = 0.01;
    shape.seed = 37;
    shape.median = [](std::size_t record, std::size_t commit) {
        const double base = 10000.0 * (1 + 0.25 * static_cast<double>(record));
        switch (record) {
        case 0: return commit >= 6 ? base * 1.15 : base;
        case 1: return commit >= 11 ? base * 1.2 : base;
        case 2: return commit >= 3 ? base * 0.85 : base;
        case 3: return commit >= 4 ? base : 0.0;
        default: return base;
        }
    };
    synthetic::WriteHistory(root.u8string(), shape);
    return 0;
}
