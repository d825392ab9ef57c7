#ifndef PROFILER_RECORD_ACCOUNTING_H
#define PROFILER_RECORD_ACCOUNTING_H

// Internal to the profiler: where a record's time went, kept apart from its
// per-call figures. Most of it lies in the thread's call tree (ThreadCalls.h);
// the record holds what no node holds, and the node its last call took.

#include <cstdint>

#include "profiler/timing/Published.h"

namespace profiler::detail {

struct CallNode;

// A record's self time and covered time, as one consistent set.
struct SelfFigures {
    std::int64_t coveredTicks = 0;     // the time its calls covered, each instant once
    std::int64_t selfTicks = 0;        // covered minus the time of regions nested in its calls
    std::uint64_t accountedCalls = 0;  // the closed calls that the two figures hold
};

struct RecordAccounting {
    // Published under the thread's accounting sequence: the calls that took
    // no node (past the tree's depth), and the covered time of calls that
    // no call of the record enclosed although their node lies under one of
    // the record's (after regions that overlapped).
    CPublished64 coveredTicks{};
    CPublished64 selfTicks{};
    CPublished64 accountedCalls{};
    // Owner only: the node the record's last call took (null: none), under
    // which parent, and how its calls close (ThreadCalls.h), so that a
    // region called from the same place again finds them at once.
    const CallNode* hintParent = nullptr;
    CallNode* hintNode = nullptr;
    std::uint32_t hintFlags = 1;
    // Owner only: the record's nodes, newest first (CallNode::nextOfRecord),
    // where a call from another parent looks for its node: a record has a
    // node under few parents, while a parent may have any number of children.
    CallNode* firstNode = nullptr;
};

}  // namespace profiler::detail

#endif
