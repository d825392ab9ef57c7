#ifndef PROFILER_PROCESS_CLAIM_H
#define PROFILER_PROCESS_CLAIM_H

// Internal to the profiler: one profiler per process. Where two modules each
// link a static copy of the profiler, each copy has its own tables and would
// write the same files; the first copy to Init claims the process through a
// named object that holds the process id, and a later copy finds the claim
// and writes no files of its own.

#include <string>

namespace profiler::detail {

struct ProcessClaim {
    bool first = true;
    std::string firstModule;   // the module of the copy that claimed the process
    std::string thisModule;    // the module of this copy
};

// Claims the process for this copy of the profiler, once; later calls give
// the same answer.
const ProcessClaim& ClaimProcess();

}  // namespace profiler::detail

#endif
