#ifndef PROFILER_THREAD_TABLE_H
#define PROFILER_THREAD_TABLE_H

// Internal to the profiler: the records of one thread. Only that thread
// times them, so Start and Stop take no lock; the table's lock is taken by
// the owner only to add a record or a block of samples, and by a reader
// (Shutdown, a copy of the records) for as long as it reads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "profiler/timing/Labels.h"
#include "profiler/timing/Record.h"
#include "profiler/timing/ThreadCalls.h"

namespace profiler::detail {

class CThreadTable {
public:
    explicit CThreadTable(std::uint32_t threadId);
    ~CThreadTable();
    CThreadTable(const CThreadTable&) = delete;
    CThreadTable& operator=(const CThreadTable&) = delete;

    const std::uint32_t threadId;
    std::mutex lock;
    // Owner: the calls open now and the call tree.
    CThreadCalls calls{lock};

    // Owner: the record of a pair, or null. The record found last is tried
    // first, as a Stop mostly names the region its Start named.
    CRecord* Find(std::string_view function, std::string_view location)
    {
        CRecord* record = FindHinted(function, location);
        return record != nullptr ? record : FindIndexed(function, location);
    }
    // Owner: the record found last, when the pair names it; else null.
    CRecord* FindHinted(std::string_view function, std::string_view location) const
    {
        return hint != nullptr && hint->NamedBy(function, location) ? hint : nullptr;
    }
    // Owner: a new record at the end of the table; null when memory ran out.
    CRecord* Add(std::string_view function, std::string_view location, std::string_view notes, bool averaged,
                 std::uint32_t sampleLimit);
    // Owner: the record a call site found on this thread, or null.
    CRecord* AtSite(std::uint32_t site) const { return site < sites.size() ? sites[site] : nullptr; }
    void RememberSite(std::uint32_t site, CRecord* record);

    // On the owner's thread as it ends, after its last Stop: gives back
    // what only the owner uses, under the lock. Every figure stays, and the
    // table stays usable, should the thread time again.
    void GiveBack();

    // Readers, with the lock held.
    const std::vector<std::unique_ptr<CRecord>>& Records() const { return records; }
    // Order among the tables of the thread's first Start; 0 before it.
    std::uint64_t FirstStartOrder() const { return firstStartOrder.load(std::memory_order_acquire); }

    // Any thread.
    void SetGivenName(std::string_view name);
    // The name the program gave, else the thread's description, else its id.
    std::string Name() const;
    // "Name (id)", or the id alone where the thread has no name.
    std::string Title() const;

private:
    CRecord* FindIndexed(std::string_view function, std::string_view location);
    // May run out of memory; then Index and one push to records cannot.
    void MakeRoomForOneMore();
    void Index(CRecord* record, std::uint32_t hash);

    std::vector<std::unique_ptr<CRecord>> records;
    std::vector<CRecord*> buckets;     // open addressing, a power of two in size
    std::vector<std::uint32_t> hashes;
    std::size_t indexed = 0;
    CRecord* hint = nullptr;
    std::vector<CRecord*> sites;
    std::atomic<std::uint64_t> firstStartOrder{0};

    mutable std::mutex nameLock;
    std::string givenName;
    void* thread;   // kept open to read the description after the thread ends
};

}  // namespace profiler::detail

#endif
