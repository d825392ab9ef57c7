/*
 * Joins the capture encoder to the output file: WriteOutputFile is given a callback that wraps its
 * file in a sink, and WriteCapture sends its bytes through that sink.
 */
#include "profiler/capture/CaptureFile.h"

#include <string_view>

#include "profiler/output/OutputFile.h"
#include "profiler/capture/CaptureFormat.h"
#include "profiler/capture/CaptureWriter.h"

namespace profiler::detail {

namespace {

class COutputFileSink final : public CByteSink {
public:
    explicit COutputFileSink(COutputFile& file) : file(file) {}
    void Write(const unsigned char* bytes, std::size_t size) override
    {
        file.Text(std::string_view(reinterpret_cast<const char*>(bytes), size));
    }
    bool Failed() const override { return !file.Good(); }

private:
    COutputFile& file;
};

}  // namespace

void WriteCaptureFile(const CRun& run, CFailureTeller& teller, const char* path)
{
    auto write = [&run](COutputFile& file) {
        COutputFileSink sink(file);
        WriteCapture(run, sink);
    };
    // The capture is binary, with lengths and checksums inside, so a translated line end would
    // make it unreadable.
    WriteOutputFile(path, "the capture", COutputFile::LineEnds::asWritten, teller, write);
}

}  // namespace profiler::detail
