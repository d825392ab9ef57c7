/*
 * Walks a run once to gather thread titles and records, then pairs each record that has open calls
 * with its thread's call tree to learn where those calls began and how many closed calls lie under
 * them. A record's position in the walk joins the two, as tree nodes name their record by that
 * index, so the visitor keeps records without open calls as well. The result is plain data, and a
 * separate step turns one entry into its sentence.
 */
#include "profiler/output/OpenRecords.h"

#include <cstddef>

namespace profiler::detail {

namespace {

struct WalkedRecord {
    std::size_t thread = 0;
    std::string function;
    std::string location;
    std::uint64_t openCalls = 0;
};

class COpenVisitor final : public CRunVisitor {
public:
    void Thread(const ThreadFacts& thread) override { titles.push_back(thread.title); }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource&) override
    {
        records.push_back({record.thread, record.function, record.location, record.openCalls});
    }

    std::vector<std::string> titles;
    std::vector<WalkedRecord> records;   // in walk order, as the call trees index them
};

// A linear search by thread; null where the thread has no tree, which leaves the caller unknown in
// the OpenRecord. The pointer leads into trees and is good only as long as that vector lives.
const CallTree* TreeOf(const std::vector<CallTree>& trees, std::size_t thread)
{
    for (const CallTree& tree : trees) {
        if (tree.thread == thread)
            return &tree;
    }
    return nullptr;
}

// A node that holds no closed call stands for open calls alone: its record's
// open calls were started under its parent. The calls under it in preorder
// (the nodes deeper than it, up to the next of its depth or less) were
// started inside them.
void AddWhatTheTreeTells(const CallTree& tree, std::size_t recordIndex, const std::vector<WalkedRecord>& records,
                         OpenRecord& open)
{
    bool found = false;
    bool oneCaller = true;
    std::size_t caller = CallTreeNode::kNoParent;
    bool callerOpen = false;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const CallTreeNode& node = tree.nodes[i];
        // Nodes with closed calls are passed over even where the record matches: one record can
        // have several nodes, and only those with calls == 0 are sure to come from an open call.
        if (node.record != recordIndex || node.calls != 0)
            continue;
        const std::size_t parentRecord =
            node.parent == CallTreeNode::kNoParent ? CallTreeNode::kNoParent : tree.nodes[node.parent].record;
        // The top of the tree counts as a caller of its own, so one node at the top and another
        // under "Run" disagree, and no caller is named.
        if (found && parentRecord != caller)
            oneCaller = false;
        found = true;
        caller = parentRecord;
        callerOpen = node.parent != CallTreeNode::kNoParent && tree.nodes[node.parent].calls == 0;
        // With depths 1, 2, 3, 2, 1 the node at index 0 takes in the calls of the next three and
        // stops at the last. The sum is kept even where the callers turn out to disagree.
        for (std::size_t inside = i + 1; inside < tree.nodes.size() && tree.nodes[inside].depth > node.depth; ++inside)
            open.callsInside += tree.nodes[inside].calls;
    }
    if (!found || !oneCaller)
        return;
    open.callerKnown = true;
    open.atTop = caller == CallTreeNode::kNoParent;
    open.callerOpen = callerOpen;
    // A caller index past the walked records has no labels to give, so the caller goes back to
    // unknown rather than being read out of range.
    if (!open.atTop && caller < records.size()) {
        open.callerFunction = records[caller].function;
        open.callerLocation = records[caller].location;
    } else if (!open.atTop) {
        open.callerKnown = false;
    }
}

}  // namespace

std::vector<OpenRecord> FindOpenRecords(const CRun& run)
{
    COpenVisitor visitor;
    run.Walk(visitor);
    std::vector<OpenRecord> found;
    for (std::size_t i = 0; i < visitor.records.size(); ++i) {
        const WalkedRecord& record = visitor.records[i];
        if (record.openCalls == 0)
            continue;
        OpenRecord open;
        open.function = record.function;
        open.location = record.location;
        open.thread = record.thread < visitor.titles.size() ? visitor.titles[record.thread] : std::string();
        open.openCalls = record.openCalls;
        if (const CallTree* tree = TreeOf(run.CallTrees(), record.thread))
            AddWhatTheTreeTells(*tree, i, visitor.records, open);
        found.push_back(std::move(open));
    }
    return found;
}

std::string OpenRecordText(const OpenRecord& record)
{
    std::string text = "\"" + record.function + "\" (" + record.location + ") on " + record.thread + ": " +
                       std::to_string(record.openCalls) + (record.openCalls == 1 ? " call" : " calls") +
                       " still open at Shutdown, in no figure; its time ";
    // callerKnown is tested first because atTop, callerOpen and the caller's labels mean something
    // only once it is true; atTop comes next, as there are no labels to quote at the top.
    if (!record.callerKnown)
        text += "counts as the self time of the region it was started in";
    else if (record.atTop)
        text += "is in no region's self time";
    else if (record.callerOpen)
        text += "is in no region's self time, as \"" + record.callerFunction + "\" (" + record.callerLocation +
                "), which it was started in, is open too";
    else
        text += "counts as the self time of \"" + record.callerFunction + "\" (" + record.callerLocation +
                "), which it was started in";
    if (record.callsInside > 0)
        text += ", and the " + std::to_string(record.callsInside) +
                (record.callsInside == 1 ? " call started inside it is" : " calls started inside it are") +
                " under it in the call tree";
    return text + "; stop every region on every way out";
}

}  // namespace profiler::detail
