#ifndef PROFILER_OUTPUT_OPEN_RECORDS_H
#define PROFILER_OUTPUT_OPEN_RECORDS_H

// Internal to the profiler: the records with calls still open when a run
// is written, each with what its open calls did to its thread's figures,
// for Shutdown to name them once. An open call adds nothing to its record,
// so its time stays the self time of the call it was started in, and every
// call started inside it is under it in the call tree.

#include <cstdint>
#include <string>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

struct OpenRecord {
    std::string function;          // in the system's code page
    std::string location;
    std::string thread;            // its thread's title
    std::uint64_t openCalls = 0;
    // The region its open calls were started in, where the call tree tells
    // one: none at the top of the tree (atTop), else its labels.
    bool callerKnown = false;
    bool atTop = false;
    std::string callerFunction;
    std::string callerLocation;
    bool callerOpen = false;        // its caller's call is open too: the time is in no self time
    std::uint64_t callsInside = 0;  // closed calls under its open calls in the tree
};

std::vector<OpenRecord> FindOpenRecords(const CRun& run);

// "\"Load\" (Level()) on Main (4242): 1 call still open at Shutdown, in no
// figure; its time counts as the self time of \"Run\" (Main()), which it was
// started in, and the 2 calls started inside it are under it in the call
// tree; stop every region on every way out"
std::string OpenRecordText(const OpenRecord& record);

}  // namespace profiler::detail

#endif
