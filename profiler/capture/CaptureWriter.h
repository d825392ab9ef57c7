#ifndef PROFILER_CAPTURE_WRITER_H
#define PROFILER_CAPTURE_WRITER_H

// Internal to the profiler: a run written as a capture file, streamed a
// section at a time as the run's walk hands its records over, so a run of
// any length goes out whole with a buffer of fixed size.

#include <cstddef>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

// Where the capture's bytes go; Failed() true ends the writing early.
class CByteSink {
public:
    virtual void Write(const unsigned char* bytes, std::size_t size) = 0;
    virtual bool Failed() const = 0;

protected:
    ~CByteSink() = default;
};

void WriteCapture(const CRun& run, CByteSink& sink);

}  // namespace profiler::detail

#endif
