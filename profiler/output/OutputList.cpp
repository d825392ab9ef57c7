#include "profiler/output/OutputList.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "profiler/output/FramesFile.h"
#include "profiler/output/FramesSummary.h"
#include "profiler/output/OutputFile.h"
#include "profiler/output/OutputNames.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryFile.h"
#include "profiler/output/TraceFile.h"
#include "profiler/output/TracePlan.h"
#include "profiler/capture/CaptureFile.h"

namespace profiler::detail {

namespace {

void WriteSummary(const CRun& run, const SummaryTable& rows, CFailureTeller& teller, const char* path)
{
    std::string framesBlock;
    try {
        framesBlock = FramesSummaryText(run);
    } catch (const std::bad_alloc&) {
        // The summary goes on without its frames, and says so where they go.
        TellOutOfMemory(teller, std::string("the frames block of the summary \"") + path + "\"");
        try {
            framesBlock = "Frames: left out, as memory ran out for them\n\n";
        } catch (const std::bad_alloc&) {
        }
    }
    WriteSummaryFiles(run.Facts(), rows, teller, path, CsvBeside(path).c_str(), framesBlock,
                      LeftOutByBudget(PlanTrace(run), run));
}

void WriteFrames(const CRun& run, const SummaryTable&, CFailureTeller& teller, const char* path)
{
    WriteFramesFile(run, teller, path);
}

void WriteReport(const CRun& run, const SummaryTable& rows, CFailureTeller& teller, const char* path)
{
    WriteReportFile(run, rows, teller, path);
}

void WriteTrace(const CRun& run, const SummaryTable&, CFailureTeller& teller, const char* path)
{
    WriteTraceFile(run, teller, path);
}

void WriteCapture(const CRun& run, const SummaryTable&, CFailureTeller& teller, const char* path)
{
    WriteCaptureFile(run, teller, path);
}

}  // namespace

// clang-format off
const OutputEntry kOutputs[] = {
    {"summary", kSummaryFileName, "the summary", false, true,  true,  SummaryNeed::rows,           WriteSummary},
    // Turned on with the summary; keeps starts once a frame is marked.
    {"frames",  kFramesFileName,  "the frames",  true,  true,  false, SummaryNeed::none,           WriteFrames},
    {"report",  kReportFileName,  "the report",  true,  true,  false, SummaryNeed::rowsWithCharts, WriteReport},
    {"trace",   kTraceFileName,   "the trace",   true,  true,  false, SummaryNeed::none,           WriteTrace},
    {"capture", kCaptureFileName, "the capture", false, false, false, SummaryNeed::none,           WriteCapture},
};
// clang-format on

const std::size_t kOutputCount = sizeof kOutputs / sizeof kOutputs[0];

std::size_t OutputIndex(std::string_view name)
{
    std::size_t index = 0;
    while (index < kOutputCount && name != kOutputs[index].name)
        ++index;
    return index;
}

namespace {

// The CSV beside a file, in out (of size bytes) where it fits there; false
// where it does not.
bool CsvBesideInPlace(const char* path, char* out, std::size_t size)
{
    const std::size_t length = std::strlen(path);
    std::size_t stem = length;
    for (std::size_t i = length; i > 0; --i) {
        if (path[i - 1] == '/' || path[i - 1] == '\\')
            break;
        if (path[i - 1] == '.') {
            stem = i - 1;
            break;
        }
    }
    if (stem + 5 > size)
        return false;
    std::memcpy(out, path, stem);
    std::memcpy(out + stem, ".csv", 5);
    return true;
}

}  // namespace

void TellOutputLost(const OutputEntry& output, const char* path, CFailureTeller& teller)
{
    const char* file = path != nullptr ? path : output.file;
    TellFileFailure(teller, output.subject, file, COutputFile::Failure::memory, 0);
    char csv[512];
    if (output.csvBeside && CsvBesideInPlace(file, csv, sizeof csv))
        TellFileFailure(teller, output.subject, csv, COutputFile::Failure::memory, 0);
}

void TellOutputsLost(std::uint32_t on, CFailureTeller& teller)
{
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if ((on >> i & 1u) != 0)
            TellOutputLost(kOutputs[i], nullptr, teller);
    }
}

namespace {

// One output, its running out of memory told of each of its files: the
// next output is written all the same.
void WriteOrTell(const OutputEntry& output, const CRun& run, const SummaryTable& rows, CFailureTeller& teller,
                 const char* path)
{
    try {
        output.write(run, rows, teller, path);
    } catch (const std::bad_alloc&) {
        TellOutputLost(output, path, teller);
    } catch (const std::length_error&) {
        TellOutputLost(output, path, teller);
    }
}

}  // namespace

void WriteOutputs(const CRun& run, std::uint32_t on, CFailureTeller& teller)
{
    const auto isOn = [on](std::size_t index) { return (on >> index & 1u) != 0; };
    bool rowsNeeded = false;
    bool chartsNeeded = false;
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if (isOn(i) && kOutputs[i].summary != SummaryNeed::none) {
            rowsNeeded = true;
            chartsNeeded = chartsNeeded || kOutputs[i].summary == SummaryNeed::rowsWithCharts;
        }
    }
    // The summary and the report show the same rows: gathered in one walk
    // over the samples for both, with the report's charts only when it is on.
    SummaryTable rows;
    bool haveRows = false;
    if (rowsNeeded) {
        try {
            rows = CollectSummary(run, chartsNeeded);
            haveRows = true;
        } catch (const std::bad_alloc&) {
            for (std::size_t i = 0; i < kOutputCount; ++i) {
                if (isOn(i) && kOutputs[i].summary != SummaryNeed::none)
                    TellOutputLost(kOutputs[i], nullptr, teller);
            }
        }
    }
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if (isOn(i) && (kOutputs[i].summary == SummaryNeed::none || haveRows))
            WriteOrTell(kOutputs[i], run, rows, teller, kOutputs[i].file);
    }
}

std::string CsvBeside(const std::string& path)
{
    std::string csv = path;
    const std::size_t dot = csv.find_last_of('.');
    const std::size_t slash = csv.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        csv.erase(dot);
    return csv + ".csv";
}

std::vector<WrittenFile> FilesWritten(const OutputEntry& output, const char* path)
{
    const std::string file = path != nullptr ? path : output.file;
    std::vector<WrittenFile> files = {{output.name, file}};
    if (output.csvBeside)
        files.push_back({std::string(output.name) + "'s CSV", CsvBeside(file)});
    return files;
}

void WriteOutput(const OutputEntry& output, const CRun& run, CFailureTeller& teller, const char* path)
{
    const char* file = path != nullptr ? path : output.file;
    SummaryTable rows;
    try {
        if (output.summary != SummaryNeed::none)
            rows = CollectSummary(run, output.summary == SummaryNeed::rowsWithCharts);
    } catch (const std::bad_alloc&) {
        TellOutputLost(output, file, teller);
        return;
    }
    WriteOrTell(output, run, rows, teller, file);
}

}  // namespace profiler::detail
