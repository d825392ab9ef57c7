#ifndef PROFILER_PROCESS_CLAIM_H
#define PROFILER_PROCESS_CLAIM_H

// Internal to the profiler: one profiler per process. Where two modules each
// link a static copy of the profiler, each copy has its own tables and would
// write the same files; the first copy to Init claims the process through a
// named object that holds the claiming module's file, and a later copy finds
// the claim and writes no files of its own. A claim ends with its module: a
// DLL unloaded while the process runs on gives it up, and the next copy to
// ask takes it.

#include <string>

namespace profiler::detail {

struct ProcessClaim {
    bool first = true;
    std::string firstModule;   // the module of the copy that holds the claim
    std::string thisModule;    // the module of this copy
};

// Claims the process for this copy when no other copy holds it. Once this
// copy holds the claim the answer stays; a copy that found another's claim
// looks again at each call.
ProcessClaim ClaimProcess();

// This copy's module is being unloaded: a claim it holds ends.
void EndProcessClaim();

}  // namespace profiler::detail

#endif
