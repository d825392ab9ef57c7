#ifndef PROFILER_OUTPUT_FAILURE_TELLER_H
#define PROFILER_OUTPUT_FAILURE_TELLER_H

// Internal to the profiler: how a writer tells that output was lost and why.
// Whoever arranges the writers says where the words go.

#include <new>
#include <string>
#include <string_view>

namespace profiler::detail {

class CFailureTeller {
public:
    // failure as it is to read after "Code Profiler: ", e.g. "the summary
    // could not be written: out of memory".
    virtual void Tell(std::string_view failure) = 0;

protected:
    ~CFailureTeller() = default;
};

// The one words for a part of an output that memory ran out for; subject
// names it ("the frames block of the summary \"...\""). A file's failures are told by
// TellFileFailure (OutputFile.h), with its name.
inline void TellOutOfMemory(CFailureTeller& teller, std::string_view subject)
{
    try {
        teller.Tell(std::string(subject) + " could not be written: out of memory");
    } catch (const std::bad_alloc&) {
        teller.Tell(subject);   // the heap is gone: its name at least
    }
}

}  // namespace profiler::detail

#endif
