// libFuzzer's entry for the capture reader: whatever the bytes, it reads
// them or tells what is wrong, within them; a run it read writes a capture
// that reads back, and is checked for comparing, compares, sums up and makes its report page's data
// like any other run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/capture/CaptureReader.h"
#include "profiler/output/capture/CaptureWriter.h"
#include "profiler/output/compare/CompareInput.h"
#include "profiler/output/compare/RunComparison.h"

namespace {

struct CStringSink final : profiler::detail::CByteSink {
    std::string bytes;
    void Write(const unsigned char* data, std::size_t size) override
    {
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
    bool Failed() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    profiler::detail::CCapturedRun run;
    std::string problem;
    if (!profiler::detail::ReadCapture(data, size, run, problem)) {
        if (problem.empty())
            std::abort();
        return 0;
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
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    profiler::detail::ReportPageData(run, table);
    return 0;
}
