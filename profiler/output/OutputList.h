#ifndef PROFILER_OUTPUT_OUTPUT_LIST_H
#define PROFILER_OUTPUT_OUTPUT_LIST_H

// Internal to the profiler: the files a run is written to beside the log
// once turned on, in the order they are written. Shutdown and the
// code-profiler command both walk this one list: a new output is one entry
// of it and its writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"
#include "profiler/output/RunReadings.h"

namespace profiler::detail {

struct OutputEntry {
    const char* name;      // as the command and the profiler's setters name it
    const char* file;      // its file in the working folder (the summary's CSV goes beside it)
    const char* subject;   // what a failure tells of: "the summary"
    bool keepsStarts;      // while it is on, per-call records keep each call's start
    bool fromCapture;      // the command makes it from a capture
    bool csvBeside;        // a CSV of the same name goes beside its file
    ReadingsWanted needs;  // what it reads beside the run, made once for every output
    // Writes the run to path, with the readings it needs made.
    void (*write)(const CRun& run, const RunReadings& readings, CFailureTeller& teller, const char* path);
};

extern const OutputEntry kOutputs[];
extern const std::size_t kOutputCount;

// The index of the output of that name in kOutputs, or kOutputCount.
std::size_t OutputIndex(std::string_view name);

// What the outputs whose bit is set in on (bit i for kOutputs[i]) read
// beside the run, with the trace's plan too where the trace is on, for the
// hot records told beside it: each made once. Where there is no memory for
// one, each output on that needs it is told, with its file (at path, or its
// own where null), and left out of `on`.
RunReadings ReadForOutputs(const CRun& run, std::uint32_t& on, CFailureTeller& teller, const char* path = nullptr);

// Each output whose bit is set in on, to its file, in the list's order, from
// the readings made for them. An output that memory runs out for is told,
// and the next one written.
void WriteOutputs(const CRun& run, const RunReadings& readings, std::uint32_t on, CFailureTeller& teller);

// A file an output writes: what a message calls it, and its path.
struct WrittenFile {
    std::string what;   // "summary", "summary's CSV"
    std::string path;
};

// The CSV beside a file: "x.txt" and "x.csv".
std::string CsvBeside(const std::string& path);

// Every file the output writes to path (its own file where null).
std::vector<WrittenFile> FilesWritten(const OutputEntry& output, const char* path);

// Each file of the output at path (its own file where null), or of each
// output whose bit is set in on, told as not written for want of memory;
// with no heap at all.
void TellOutputLost(const OutputEntry& output, const char* path, CFailureTeller& teller);
void TellOutputsLost(std::uint32_t on, CFailureTeller& teller);

// One output, to path (its own file where null).
void WriteOutput(const OutputEntry& output, const CRun& run, CFailureTeller& teller, const char* path);

}  // namespace profiler::detail

#endif
