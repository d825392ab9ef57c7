#include "profiler/capture/CaptureFile.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "profiler/output/OutputFile.h"
#include "profiler/output/OutputNames.h"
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
    const char* name = path != nullptr ? path : kCaptureFileName;
    const std::string subject = std::string("the capture \"") + name + "\"";
    std::unique_ptr<COutputFile> file;
    try {
        file = std::make_unique<COutputFile>(name, COutputFile::LineEnds::asWritten);
        if (file->Good()) {
            COutputFileSink sink(*file);
            WriteCapture(run, sink);
        }
    } catch (const std::bad_alloc&) {
        TellOutOfMemory(teller, subject);
        return;
    }
    CloseAndTell(*file, subject, teller);
}

}  // namespace profiler::detail
