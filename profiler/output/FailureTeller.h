#ifndef PROFILER_OUTPUT_FAILURE_TELLER_H
#define PROFILER_OUTPUT_FAILURE_TELLER_H

// Internal to the profiler: how a writer tells that output was lost and why.
// Whoever arranges the writers says where the words go.

#include <string>

namespace profiler::detail {

class CFailureTeller {
public:
    // failure as it is to read after "Code Profiler: ", e.g. "the summary
    // could not be written: out of memory".
    virtual void Tell(const std::string& failure) = 0;

protected:
    ~CFailureTeller() = default;
};

// The one words for a file that memory ran out for; subject names it
// ("the log file \"...\"").
inline void TellOutOfMemory(CFailureTeller& teller, const std::string& subject)
{
    teller.Tell(subject + " could not be written: out of memory");
}

}  // namespace profiler::detail

#endif
