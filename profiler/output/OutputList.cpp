/*
 * Holds the table of outputs and runs it by a bit mask in which bit i stands for kOutputs[i].
 * ReadForOutputs joins the needs of the outputs that are on, makes the readings once for all of
 * them, and clears the bit of each output whose reading is missing; WriteOutputs then writes the
 * rest from the same readings, so it must be given the mask as that step left it. WriteOutput does
 * both for a single output. Running out of memory is caught per reading and per output, so one
 * loss does not stop the others.
 */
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

void WriteSummary(const CRun& run, const RunReadings& readings, CFailureTeller& teller, const char* path)
{
    std::string framesBlock;
    bool framesLost = false;
    // The frames are the one part the summary can do without, so their loss is tracked apart and
    // the rest is still written. Without a breakdown, the run's frame sets decide whether anything
    // was lost: no sets means nothing to tell, and failing to get them counts as a loss.
    if (readings.haveFrames) {
        try {
            framesBlock = FramesSummaryText(run, readings.frames);
        } catch (const std::bad_alloc&) {
            framesLost = true;
        }
    } else {
        try {
            framesLost = !run.FrameSets().empty();
        } catch (const std::bad_alloc&) {
            framesLost = true;
        }
    }
    if (framesLost) {
        // The summary goes on without its frames, and says so where they go.
        TellOutOfMemory(teller, std::string("the frames block of the summary \"") + path + "\"");
        try {
            // This text can need the heap too; if that fails as well, the block stays empty and
            // the summary is still written.
            framesBlock = "Frames: left out, as memory ran out for them\n\n";
        } catch (const std::bad_alloc&) {
        }
    }
    WriteSummaryFiles(run.Facts(), readings.rows, teller, path, CsvBeside(path).c_str(), framesBlock,
                      LeftOutByBudget(readings.plan, run));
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

// The CSV beside a file, in out (of size bytes) where it fits there; false
// where it does not.
bool CsvBesideInPlace(const char* path, char* out, std::size_t size)
{
    // Follows the same naming rule as CsvBeside but without the heap, since it is called after
    // memory ran out; the two must change together. For "out/run.txt" the stem is 7 characters and
    // the result "out/run.csv", while a dot before the last slash, as in "a.b/run", is not taken
    // for an ending.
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
    // The 5 bytes are ".csv" and its terminator: "out/run.csv" needs 7 + 5 = 12.
    if (stem + 5 > size)
        return false;
    std::memcpy(out, path, stem);
    std::memcpy(out + stem, ".csv", 5);
    return true;
}

// Whether an output needs a reading that could not be made.
bool Lacks(const ReadingsWanted& needs, const RunReadings& readings)
{
    // Rows and charts share one flag, as they are asked for in a single reading.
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

// An unknown name gives kOutputCount, one past the last entry, so a caller must test for it before
// indexing the table.
std::size_t OutputIndex(std::string_view name)
{
    std::size_t index = 0;
    while (index < kOutputCount && name != kOutputs[index].name)
        ++index;
    return index;
}

void TellOutputLost(const OutputEntry& output, const char* path, CFailureTeller& teller)
{
    const char* file = path != nullptr ? path : output.file;
    TellFileFailure(teller, output.subject, file, COutputFile::Failure::memory, 0);
    char csv[512];
    // The CSV is a file of its own to the user, so its loss is told separately from the main
    // file's.
    if (output.csvBeside && CsvBesideInPlace(file, csv, sizeof csv))
        TellFileFailure(teller, output.subject, csv, COutputFile::Failure::memory, 0);
}

void TellOutputsLost(std::uint32_t on, CFailureTeller& teller)
{
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        // The shift binds tighter than the &, so this reads bit i: a mask of 5 names the summary
        // (bit 0) and the report (bit 2).
        if ((on >> i & 1u) != 0)
            TellOutputLost(kOutputs[i], nullptr, teller);
    }
}

namespace {

// One output, its running out of memory told of each of its files: the
// next output is written all the same.
void WriteOrTell(const OutputEntry& output, const CRun& run, const RunReadings& readings, CFailureTeller& teller,
                 const char* path)
{
    // length_error is treated like bad_alloc: a standard container throws it when asked to grow
    // past its largest size.
    try {
        output.write(run, readings, teller, path);
    } catch (const std::bad_alloc&) {
        TellOutputLost(output, path, teller);
    } catch (const std::length_error&) {
        TellOutputLost(output, path, teller);
    }
}

}  // namespace

RunReadings ReadForOutputs(const CRun& run, std::uint32_t& on, CFailureTeller& teller, const char* path)
{
    // Takes the mask by reference, so the last loop sees it as it stands while bits are being
    // cleared.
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
    // The summary's frames block needs the breakdown; a run with no set needs
    // none. Frame sets that memory runs out for are told by what needs them.
    try {
        // If FrameSets throws, the assignment does not happen and wanted.frames keeps what the
        // table asked for; WriteSummary then meets the missing breakdown itself.
        wanted.frames = (wanted.frames || (isOn(OutputIndex("summary")) && !run.FrameSets().empty()));
    } catch (const std::bad_alloc&) {
    }
    RunReadings readings;
    // One at a time, so that one with no memory leaves out only what needs it.
    const ReadingsWanted each[] = {{false, false, wanted.plan, false},
                                   {wanted.rows, wanted.charts, false, false},
                                   {false, false, false, wanted.frames}};
    // All three passes fill the same readings. An exception is dropped here because the have
    // flags, checked below, show what is missing.
    for (const ReadingsWanted& one : each) {
        try {
            ReadRun(run, one, readings);
        } catch (const std::bad_alloc&) {
        }
    }
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if (isOn(i) && Lacks(kOutputs[i].needs, readings)) {
            TellOutputLost(kOutputs[i], path, teller);
            // The cleared bit goes back to the caller, so the output is not written without its
            // reading, nor told as lost a second time.
            on &= ~(std::uint32_t{1} << i);
        }
    }
    return readings;
}

void WriteOutputs(const CRun& run, const RunReadings& readings, std::uint32_t on, CFailureTeller& teller)
{
    for (std::size_t i = 0; i < kOutputCount; ++i) {
        if ((on >> i & 1u) != 0)
            WriteOrTell(kOutputs[i], run, readings, teller, kOutputs[i].file);
    }
}

// The dot counts as an ending only after the last slash: "run.txt" gives "run.csv", "a.b/run"
// gives "a.b/run.csv", and a name with no dot just gets ".csv" added.
std::string CsvBeside(const std::string& path)
{
    std::string csv = path;
    const std::size_t dot = csv.find_last_of('.');
    const std::size_t slash = csv.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        csv.erase(dot);
    return csv + ".csv";
}

// A null path stands for the output's default file name, and the CSV's name is derived from
// whichever of the two is used.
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
    // The index comes from the address, so output must be an element of kOutputs itself, not a
    // copy. The trace, at index 3, gives the mask 8.
    std::uint32_t on = std::uint32_t{1} << static_cast<std::uint32_t>(&output - kOutputs);
    RunReadings readings;
    try {
        readings = ReadForOutputs(run, on, teller, file);
    } catch (const std::bad_alloc&) {
        TellOutputLost(output, file, teller);
        return;
    }
    // A mask of 0 means ReadForOutputs has already told of the loss, so there is nothing left to
    // write or tell.
    if (on != 0)
        WriteOrTell(output, run, readings, teller, file);
}

}  // namespace profiler::detail
