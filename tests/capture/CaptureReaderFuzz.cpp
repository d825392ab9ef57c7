// libFuzzer's entry for the capture reader: whatever the bytes, it reads
// them or tells what is wrong, within them; a run it read writes a capture
// that reads back, is checked for comparing, and compares, sums up and
// writes its summary (with its frames block), frames file, trace and report
// page like any other run, with its averaged figures, its frames and its
// clock whatever they are. A sealed input's frames
// get the CRC of what they hold first, so that changed bytes reach the
// fields behind the checksum, as the unsealed version 1 inputs do.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CaptureFrames.h"
#include "profiler/output/FailureTeller.h"
#include "profiler/output/FramesFile.h"
#include "profiler/output/FramesSummary.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryFile.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TraceFile.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/capture/CaptureWriter.h"
#include "profiler/compare/CompareInput.h"
#include "profiler/compare/RunComparison.h"

namespace {

struct CStringSink final : profiler::detail::CByteSink {
    std::string bytes;
    void Write(const unsigned char* data, std::size_t size) override
    {
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
    bool Failed() const override { return false; }
};

// The files go nowhere: the fuzzer wants the arithmetic behind them.
constexpr const char* kNowhere = "/dev/null";

class CAbortingTeller final : public profiler::detail::CFailureTeller {
public:
    void Tell(std::string_view) override { std::abort(); }
};

void Exercise(const std::string& bytes)
{
    profiler::detail::CCapturedRun run;
    std::string problem;
    if (!profiler::detail::ReadCapture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), run,
                                       problem)) {
        if (problem.empty())
            std::abort();
        return;
    }
    CStringSink sink;
    profiler::detail::WriteCapture(run, sink);
    profiler::detail::CCapturedRun again;
    if (!profiler::detail::ReadCapture(reinterpret_cast<const unsigned char*>(sink.bytes.data()), sink.bytes.size(),
                                       again, problem))
        std::abort();
    // Judged whether or not the command would take it.
    profiler::detail::ComparisonInputProblem(run);
    profiler::detail::CompareRuns(run, again, profiler::detail::CompareOptions{});
    CAbortingTeller teller;
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    profiler::detail::WriteSummaryFiles(run.Facts(), table, teller, kNowhere, kNowhere,
                                        profiler::detail::FramesSummaryText(run));
    profiler::detail::WriteFramesFile(run, teller, kNowhere);
    profiler::detail::WriteTraceFile(run, teller, kNowhere);
    profiler::detail::WriteReportFile(run, table, teller, kNowhere);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Exercise(bytes);
    if (size >= profiler::detail::kCaptureHeaderBytes && data[8] >= 2 && data[9] == 0)
        Exercise(capture_frames::Resealed(bytes));
    return 0;
}
