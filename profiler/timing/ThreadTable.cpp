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
        delete record.Live();
        CEndedRecord::Free(record.Ended());
    }
    CloseThread(thread);
}

CThreadTable::CPin::CPin(CThreadTable& table) : table(table)
{
    std::lock_guard<std::mutex> hold(table.lock);
    ++table.pins;
}

CThreadTable::CPin::~CPin()
{
    std::lock_guard<std::mutex> hold(table.lock);
    --table.pins;
}

CRecord* CThreadTable::FindIndexed(std::string_view function, std::string_view location)
{
    if (folded && !Unfold())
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
    if (folded && !Unfold())
        return nullptr;   // a record of the same labels may be among the folded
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
    record->place = static_cast<std::uint32_t>(records.size());
    Index(record, HashLabels(function, location));
    {
        std::lock_guard<std::mutex> hold(lock);
        records.push_back(CRecordRef(made.release()));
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
    if (pins == 0)
        Fold();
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

void CThreadTable::Fold()
{
    if (folded || calls.AnyOpen())
        return;   // a call left open: its Stop may still come
    // A record that does not fold (CEndedRecord::Fold) stays live among
    // the folded, its nodes folded with the others.
    std::vector<CEndedRecord*> ended;
    std::vector<CThreadCalls::FoldedNode> tree;
    try {
        ended.reserve(records.size());
        std::unordered_map<const CRecord*, const void*> foldedOf;
        for (CRecordRef record : records) {
            CEndedRecord* made = CEndedRecord::Fold(*record.Live());
            ended.push_back(made);
            foldedOf.emplace(record.Live(), made != nullptr ? CRecordRef(made).Key() : record.Key());
        }
        tree = calls.FoldedTree(foldedOf);
    } catch (const std::bad_alloc&) {
        for (CEndedRecord* made : ended)
            CEndedRecord::Free(made);
        return;   // kept live
    }
    calls.Fold(tree);
    for (std::size_t at = 0; at < records.size(); ++at) {
        if (ended[at] == nullptr)
            continue;
        delete records[at].Live();
        records[at] = CRecordRef(ended[at]);
    }
    std::vector<CRecord*>().swap(buckets);
    std::vector<std::uint32_t>().swap(hashes);
    std::vector<CRecord*>().swap(sites);
    indexed = 0;
    hint = nullptr;
    folded = true;
}

bool CThreadTable::Unfold()
{
    std::unique_lock<std::mutex> hold(lock);
    // A reader reads the folded records in place: they go only once it is done.
    while (pins != 0) {
        hold.unlock();
        std::this_thread::yield();
        hold.lock();
    }
    std::vector<std::unique_ptr<CRecord>> live;
    std::vector<CRecord*> grown;
    std::vector<std::uint32_t> grownHashes;
    try {
        live.reserve(records.size());
        std::unordered_map<const void*, CRecord*> liveOf;
        for (CRecordRef record : records) {
            if (record.Ended() != nullptr)
                live.push_back(record.Ended()->Unfold(*this, lock));
            else
                live.emplace_back();   // live still
            liveOf.emplace(record.Key(), live.back() != nullptr ? live.back().get() : record.Live());
        }
        std::size_t size = 8;
        while (live.size() * 2 > size)
            size *= 2;
        grown.assign(size, nullptr);
        grownHashes.assign(size, 0);
        calls.Unfold(liveOf);
    } catch (const std::bad_alloc&) {
        return false;   // still folded; the next look-up tries again
    }
    buckets.swap(grown);
    hashes.swap(grownHashes);
    indexed = 0;
    for (std::size_t at = 0; at < records.size(); ++at) {
        if (live[at] != nullptr) {
            CEndedRecord::Free(records[at].Ended());
            records[at] = CRecordRef(live[at].release());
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

void CThreadTable::LetGoOfThread()
{
    std::lock_guard<std::mutex> hold(nameLock);
    LetGoOfThreadHeld();
}

void CThreadTable::LetGoOfThreadHeld() const
{
    if (thread == nullptr)
        return;
    if (givenName.empty()) {
        try {
            givenName = DescribeThread(thread);
        } catch (const std::bad_alloc&) {
            return;   // the handle stays, to read it another time
        }
    }
    CloseThread(thread);
    thread = nullptr;
}

std::string CThreadTable::Name() const
{
    std::lock_guard<std::mutex> hold(nameLock);
    if (thread != nullptr && HasThreadEnded(thread))
        LetGoOfThreadHeld();
    if (!givenName.empty() || thread == nullptr)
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
