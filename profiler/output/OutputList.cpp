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

void WriteSummary(const CRun& run, const RunReadings& readings, CFailureTeller& teller, const char* path)
{
    std::string framesBlock;
    if (readings.haveFrames) {
        try {
            framesBlock = FramesSummaryText(run, readings.frames);
        } catch (const std::bad_alloc&) {
            TellOutOfMemory(teller, "the summary's frames");
        }
    } else if (!run.FrameSets().empty()) {
        TellOutOfMemory(teller, "the summary's frames");
    }
    WriteSummaryFiles(run.Facts(), readings.rows, teller, path, CsvBeside(path).c_str(), framesBlock,
                      LeftOutByBudget(readings.plan));
}

void WriteFrames(const CRun& run, const RunReadings& readings, CFailureTeller& teller, const char* path)
{
    WriteFramesFile(run, readings.frames, teller, path);
}

void WriteReport(const CRun& run, const RunReadings& readings, CFailureTeller& teller, const char* path)
{
    WriteReportFile(run, readings.rows, readings.frames, teller, path);
}

void WriteTrace(const CRun& run, const RunReadings& readings, CFailureTeller& teller, const char* path)
{
    WriteTraceFile(run, readings.plan, teller, path);
}

void WriteCapture(const CRun& run, const RunReadings&, CFailureTeller& teller, const char* path)
{
    WriteCaptureFile(run, teller, path);
}

// Whether an output needs a reading that could not be made.
bool Lacks(const ReadingsWanted& needs, const RunReadings& readings)
{
    return ((needs.rows || needs.charts) && !readings.haveRows) || (needs.plan && !readings.havePlan) ||
           (needs.frames && !readings.haveFrames);
}

}  // namespace

// clang-format off
// Needs: rows, charts, plan, frames. The summary's frames block is left
// out, and told, where the frames' breakdown had no memory.
const OutputEntry kOutputs[] = {
    {"summary", kSummaryFileName, "the summary", false, true,  true,  {true,  false, true,  false}, WriteSummary},
    // Turned on with the summary; keeps starts once a frame is marked.
    {"frames",  kFramesFileName,  "the frames",  true,  true,  false, {false, false, false, true},  WriteFrames},
    {"report",  kReportFileName,  "the report",  true,  true,  false, {true,  true,  false, true},  WriteReport},
    {"trace",   kTraceFileName,   "the trace",   true,  true,  false, {false, false, true,  false}, WriteTrace},
    {"capture", kCaptureFileName, "the capture", false, false, false, {false, false, false, false}, WriteCapture},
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

RunReadings ReadForOutputs(const CRun& run, std::uint32_t& on, CFailureTeller& teller)
{
    const auto isOn = [&on](std::size_t index) { return (on >> index & 1u) != 0; };
    ReadingsWanted wanted;
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if (!isOn(i))
            continue;
        const ReadingsWanted& needs = kOutputs[i].needs;
        wanted.rows = wanted.rows || needs.rows;
        wanted.charts = wanted.charts || needs.charts;
        wanted.plan = wanted.plan || needs.plan;
        wanted.frames = wanted.frames || needs.frames;
    }
    // The summary's frames block needs the breakdown; a run with no set needs none.
    wanted.frames = (wanted.frames || (isOn(OutputIndex("summary")) && !run.FrameSets().empty()));
    RunReadings readings;
    // One at a time, so that one with no memory leaves out only what needs it.
    const ReadingsWanted each[] = {{false, false, wanted.plan, false},
                                   {wanted.rows, wanted.charts, false, false},
                                   {false, false, false, wanted.frames}};
    for (const ReadingsWanted& one : each) {
        try {
            ReadRun(run, one, readings);
        } catch (const std::bad_alloc&) {
        }
    }
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if (isOn(i) && Lacks(kOutputs[i].needs, readings)) {
            TellOutOfMemory(teller, kOutputs[i].subject);
            on &= ~(std::uint32_t{1} << i);
        }
    }
    return readings;
}

void WriteOutputs(const CRun& run, const RunReadings& readings, std::uint32_t on, CFailureTeller& teller)
{
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if ((on >> i & 1u) != 0)
            kOutputs[i].write(run, readings, teller, kOutputs[i].file);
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
    std::uint32_t on = std::uint32_t{1} << static_cast<std::uint32_t>(&output - kOutputs);
    const RunReadings readings = ReadForOutputs(run, on, teller);
    if (on != 0)
        output.write(run, readings, teller, path != nullptr ? path : output.file);
}

}  // namespace profiler::detail
