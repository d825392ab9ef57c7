#include "profiler/timing/ThreadTable.h"

#include <new>

#include "profiler/timing/ThreadName.h"

namespace profiler::detail {

namespace {

std::atomic<std::uint64_t> firstStartsSoFar{0};

}  // namespace

CThreadTable::CThreadTable(std::uint32_t threadId) : threadId(threadId), thread(OpenThisThread()) {}

CThreadTable::~CThreadTable()
{
    CloseThread(thread);
}

CRecord* CThreadTable::FindIndexed(std::string_view function, std::string_view location)
{
    if (buckets.empty())
        return nullptr;
    const std::uint32_t hash = HashLabels(function, location);
    const std::size_t mask = buckets.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        CRecord* record = buckets[at];
        if (record == nullptr)
            return nullptr;
        if (hashes[at] == hash && record->NamedBy(function, location)) {
            hint = record;
            return record;
        }
    }
}

void CThreadTable::MakeRoomForOneMore()
{
    // At most half full, so that a miss ends soon.
    if ((indexed + 1) * 2 > buckets.size()) {
        std::vector<CRecord*> grown(buckets.empty() ? 8 : buckets.size() * 2, nullptr);
        std::vector<std::uint32_t> grownHashes(grown.size(), 0);
        const std::size_t mask = grown.size() - 1;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            if (buckets[i] == nullptr)
                continue;
            std::size_t at = hashes[i] & mask;
            while (grown[at] != nullptr)
                at = (at + 1) & mask;
            grown[at] = buckets[i];
            grownHashes[at] = hashes[i];
        }
        buckets.swap(grown);
        hashes.swap(grownHashes);
    }
    // Geometric growth, so that a new record costs the same at any size.
    if (records.size() == records.capacity()) {
        std::lock_guard<std::mutex> hold(lock);
        records.reserve(records.empty() ? 4 : records.capacity() * 2);
    }
}

void CThreadTable::Index(CRecord* record, std::uint32_t hash)
{
    const std::size_t mask = buckets.size() - 1;
    std::size_t at = hash & mask;
    while (buckets[at] != nullptr)
        at = (at + 1) & mask;
    buckets[at] = record;
    hashes[at] = hash;
    ++indexed;
}

CRecord* CThreadTable::Add(std::string_view function, std::string_view location, std::string_view notes,
                           bool averaged, std::uint32_t sampleLimit)
{
    // Everything that may run out of memory comes first, so that a failure
    // leaves the table as it was.
    std::unique_ptr<CRecord> made;
    try {
        made = std::make_unique<CRecord>(*this, lock, calls.Sequence(), function, location, notes, averaged,
                                         sampleLimit);
        MakeRoomForOneMore();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    CRecord* record = made.get();
    Index(record, HashLabels(function, location));
    {
        std::lock_guard<std::mutex> hold(lock);
        records.push_back(std::move(made));
    }
    if (firstStartOrder.load(std::memory_order_relaxed) == 0)
        firstStartOrder.store(++firstStartsSoFar, std::memory_order_release);
    hint = record;
    return record;
}

void CThreadTable::GiveBack()
{
    std::lock_guard<std::mutex> hold(lock);
    calls.GiveBack();
    try {
        records.shrink_to_fit();
        sites.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // Kept as they were.
    }
}

void CThreadTable::RememberSite(std::uint32_t site, CRecord* record)
{
    try {
        if (site >= sites.size())
            sites.resize(site + 1 + site / 2, nullptr);
        sites[site] = record;
    } catch (const std::bad_alloc&) {
        // The site then finds its record by its labels.
    }
}

void CThreadTable::SetGivenName(std::string_view name)
{
    std::lock_guard<std::mutex> hold(nameLock);
    givenName = name;
}

std::string CThreadTable::Name() const
{
    std::lock_guard<std::mutex> hold(nameLock);
    if (!givenName.empty())
        return givenName;
    return DescribeThread(thread);
}

std::string CThreadTable::Title() const
{
    const std::string name = Name();
    const std::string id = std::to_string(threadId);
    return name.empty() ? id : name + " (" + id + ")";
}

}  // namespace profiler::detail
