#include "profiler/timing/ThreadTable.h"

#include <new>
#include <thread>
#include <unordered_map>

#include "profiler/timing/ThreadName.h"

namespace profiler::detail {

namespace {

std::atomic<std::uint64_t> firstStartsSoFar{0};

}  // namespace

CThreadTable::CThreadTable(std::uint32_t threadId) : threadId(threadId), thread(OpenThisThread()) {}

CThreadTable::~CThreadTable()
{
    for (CRecordRef record : records) {
        CRecord::Free(record.Live());
        CEndedRecord::Free(record.Ended());
    }
    CloseThread(thread);
}

bool CThreadTable::MakeLocks()
{
    if (!lock.try_lock())
        return false;
    lock.unlock();
    if (!nameLock.try_lock())
        return false;
    nameLock.unlock();
    return true;
}

namespace {

std::atomic<std::uint64_t> compactions{0};

}  // namespace

std::uint64_t CThreadTable::CompactionsSoFar()
{
    return compactions.load(std::memory_order_acquire);
}

CThreadTable::CFormHold::CFormHold(CThreadTable& table) : table(table)
{
    std::lock_guard<std::mutex> hold(table.lock);
    ++table.pins;
}

CThreadTable::CFormHold::~CFormHold()
{
    std::lock_guard<std::mutex> hold(table.lock);
    --table.pins;
}

CRecord* CThreadTable::FindIndexed(std::string_view function, std::string_view location)
{
    if (folded && !MakeRecordsLive())
        return nullptr;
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

bool CThreadTable::MakeRoomForOneMore()
{
    // At most half full, so that a miss ends soon.
    if ((indexed + 1) * 2 > buckets.size()) {
        CNoThrowArray<CRecord*> grown;
        CNoThrowArray<std::uint32_t> grownHashes;
        const std::size_t size = buckets.empty() ? 8 : buckets.size() * 2;
        if (!grown.Assign(size, nullptr) || !grownHashes.Assign(size, 0))
            return false;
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
        buckets.Swap(grown);
        hashes.Swap(grownHashes);
    }
    // Geometric growth, so that a new record costs the same at any size.
    if (records.size() == records.capacity()) {
        std::lock_guard<std::mutex> hold(lock);
        return records.Reserve(records.empty() ? 4 : records.capacity() * 2);
    }
    return true;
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
    if (folded && !MakeRecordsLive())
        return nullptr;   // a record of the same labels may be among the folded
    // Everything that may run out of memory comes first, so that a failure
    // leaves the table as it was; nothing throws (NoThrowArray.h).
    CRecord* record = CRecord::Make(*this, lock, calls.Sequence(), function, location, notes, averaged, sampleLimit);
    if (record == nullptr)
        return nullptr;
    if (!MakeRoomForOneMore()) {
        CRecord::Free(record);
        return nullptr;
    }
    record->place = static_cast<std::uint32_t>(records.size());
    Index(record, HashLabels(function, location));
    {
        std::lock_guard<std::mutex> hold(lock);
        records.Push(CRecordRef(record));   // room made above
    }
    if (firstStartOrder.load(std::memory_order_relaxed) == 0)
        firstStartOrder.store(++firstStartsSoFar, std::memory_order_release);
    hint = record;
    return record;
}

void CThreadTable::CompactAsThreadEnds()
{
    std::lock_guard<std::mutex> hold(lock);
    calls.FreeStackOfOpenCalls();
    records.ShrinkToFit();
    sites.ShrinkToFit();
    if (pins == 0)
        CompactRecords();
}

bool CThreadTable::LabelsAt(std::uint32_t place, std::string& function, std::string& location)
{
    std::lock_guard<std::mutex> hold(lock);
    if (place >= records.size())
        return false;
    function = records[place].Function();
    location = records[place].Location();
    return true;
}

bool CThreadTable::HasOpenCall(std::string_view function, std::string_view location)
{
    std::lock_guard<std::mutex> hold(lock);
    for (const CRecordRef record : records) {
        // A folded record has no call open.
        const CRecord* live = record.Live();
        if (live != nullptr && live->NamedBy(function, location))
            return live->ReadFigures(false).openCalls != 0;
    }
    return false;
}

void CThreadTable::CompactRecords()
{
    if (folded || calls.AnyOpen())
        return;   // a call left open: its Stop may still come
    // On the ending thread nothing may throw (NoThrowArray.h): where memory
    // runs out the records stay live. A record that does not fold
    // (CEndedRecord::CompactFormOf) stays live among the folded, its nodes folded
    // with the others.
    CNoThrowArray<CEndedRecord*> ended;
    CNoThrowArray<const void*> keyByPlace;   // each record's key once folded
    CNoThrowArray<CallNodeFigures> tree;
    bool made = ended.Reserve(records.size()) && keyByPlace.Reserve(records.size());
    for (std::size_t at = 0; made && at < records.size(); ++at) {
        CEndedRecord* folding = CEndedRecord::CompactFormOf(*records[at].Live());
        ended.Push(folding);
        keyByPlace.Push(folding != nullptr ? CRecordRef(folding).Key() : records[at].Key());
    }
    made = made && calls.CompactTree(keyByPlace, tree);
    if (!made) {
        for (CEndedRecord* folding : ended)
            CEndedRecord::Free(folding);
        return;   // kept live
    }
    calls.ReplaceNodesByCompactTree(tree);
    for (std::size_t at = 0; at < records.size(); ++at) {
        if (ended[at] == nullptr)
            continue;
        CRecord::Free(records[at].Live());
        records[at] = CRecordRef(ended[at]);
    }
    buckets.Free();
    hashes.Free();
    sites.Free();
    hintSite = 0;
    hintSiteRecord = nullptr;
    indexed = 0;
    hint = nullptr;
    folded = true;
    compactedAs = compactions.fetch_add(1, std::memory_order_acq_rel) + 1;
}

bool CThreadTable::MakeRecordsLive()
{
    std::unique_lock<std::mutex> hold(lock);
    // A reader reads the folded records in place: they go only once it is done.
    while (pins != 0) {
        hold.unlock();
        std::this_thread::yield();
        hold.lock();
    }
    std::vector<CRecord*> live;   // null where the record is live still
    CNoThrowArray<CRecord*> grown;
    CNoThrowArray<std::uint32_t> grownHashes;
    try {
        live.reserve(records.size());
        std::unordered_map<const void*, CRecord*> liveOf;
        for (CRecordRef record : records) {
            live.push_back(record.Ended() != nullptr ? record.Ended()->MakeLive(*this, lock) : nullptr);
            liveOf.emplace(record.Key(), live.back() != nullptr ? live.back() : record.Live());
        }
        std::size_t size = 8;
        while (live.size() * 2 > size)
            size *= 2;
        if (!grown.Assign(size, nullptr) || !grownHashes.Assign(size, 0))
            throw std::bad_alloc();
        calls.MakeNodesFromCompactTree(liveOf);
    } catch (const std::bad_alloc&) {
        for (CRecord* record : live)
            CRecord::Free(record);
        return false;   // still folded; the next look-up tries again
    }
    buckets.Swap(grown);
    hashes.Swap(grownHashes);
    indexed = 0;
    for (std::size_t at = 0; at < records.size(); ++at) {
        if (live[at] != nullptr) {
            CEndedRecord::Free(records[at].Ended());
            records[at] = CRecordRef(live[at]);
        }
        CRecord* record = records[at].Live();
        record->place = static_cast<std::uint32_t>(at);
        Index(record, HashLabels(record->function, record->location));
    }
    folded = false;
    return true;
}

void CThreadTable::RememberSite(std::uint32_t site, CRecord* record)
{
    // Where memory ran out, the site finds its record by its labels.
    if (site < sites.size() || sites.Resize(site + 1 + site / 2, nullptr))
        sites[site] = record;
    if (site == hintSite)
        hintSiteRecord = site < sites.size() ? sites[site] : nullptr;
}

void CThreadTable::SetGivenName(std::string_view name)
{
    std::lock_guard<std::mutex> hold(nameLock);
    givenName = name;
}

void CThreadTable::LetGoOfThread()
{
    std::lock_guard<std::mutex> hold(nameLock);
    LetGoOfThreadHeld();
}

void CThreadTable::LetGoOfThreadHeld() const
{
    if (thread == nullptr)
        return;
    // On the ending thread nothing may throw; where memory ran out the
    // handle stays, to read the description another time.
    if (!DescribeThreadInto(thread, endedDescription))
        return;
    CloseThread(thread);
    thread = nullptr;
}

std::string CThreadTable::Name() const
{
    std::lock_guard<std::mutex> hold(nameLock);
    if (thread != nullptr && HasThreadEnded(thread))
        LetGoOfThreadHeld();
    if (!givenName.empty())
        return givenName;
    if (thread == nullptr)
        return std::string(endedDescription.data(), endedDescription.size());
    return DescribeThread(thread);
}

std::string CThreadTable::Title() const
{
    const std::string name = Name();
    const std::string id = std::to_string(threadId);
    return name.empty() ? id : name + " (" + id + ")";
}

}  // namespace profiler::detail
