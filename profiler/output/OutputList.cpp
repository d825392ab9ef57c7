#include "profiler/output/OutputList.h"

#include <new>
#include <string>

#include "profiler/output/FramesFile.h"
#include "profiler/output/FramesSummary.h"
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
        TellOutOfMemory(teller, "the summary's frames");
    }
    WriteSummaryFiles(run.Facts(), rows, teller, path, CsvBeside(path).c_str(), framesBlock,
                      LeftOutByBudget(PlanTrace(run)));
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
                    TellOutOfMemory(teller, kOutputs[i].subject);
            }
        }
    }
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if (isOn(i) && (kOutputs[i].summary == SummaryNeed::none || haveRows))
            kOutputs[i].write(run, rows, teller, kOutputs[i].file);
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
    const SummaryTable rows = output.summary != SummaryNeed::none
                                  ? CollectSummary(run, output.summary == SummaryNeed::rowsWithCharts)
                                  : SummaryTable{};
    output.write(run, rows, teller, path != nullptr ? path : output.file);
}

}  // namespace profiler::detail
