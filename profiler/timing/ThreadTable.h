#ifndef PROFILER_THREAD_TABLE_H
#define PROFILER_THREAD_TABLE_H

// Internal to the profiler: the records of one thread. Only that thread
// times them, so Start and Stop take no lock; the table's lock is taken by
// the owner only to add a record or a block of samples, and by a reader
// (Shutdown, a copy of the records) for as long as it reads.
//
// As the thread ends, the table folds its records and its call tree into
// the compact forms its readers read (EndedRecord.h) and gives back what
// only the owner used: the index, the call sites, the nodes. Should the
// thread time again (a fiber's end runs the same callback), its next
// look-up makes them live again first, every figure as it was.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "profiler/timing/EndedRecord.h"
#include "profiler/timing/Labels.h"
#include "profiler/timing/NoThrowArray.h"
#include "profiler/timing/Record.h"
#include "profiler/timing/RecordRef.h"
#include "profiler/timing/ThreadCalls.h"

namespace profiler::detail {

class CThreadTable {
public:
    // Makes nothing that may fail (NoThrowArray.h): see MakeLocks.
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
    // Owner: the record at a place among the table's records (CRecord::place),
    // or null while the records are folded, when none of its calls is open.
    CRecord* LiveAt(std::uint32_t place) const { return records[place].Live(); }
    // Any thread: the labels of the record at a place, read under the lock;
    // false when the table has no record there.
    bool LabelsAt(std::uint32_t place, std::string& function, std::string& location);
    // Any thread: whether the table has a call of the labels open now.
    bool HasOpenCall(std::string_view function, std::string_view location);

    // Owner: the record a call site found on this thread, or null. The site
    // passed last is at hand beside the hint, one load short of the list.
    CRecord* AtSite(std::uint32_t site)
    {
        if (site == hintSite)
            return hintSiteRecord;
        CRecord* record = site < sites.size() ? sites[site] : nullptr;
        hintSite = site;
        hintSiteRecord = record;
        return record;
    }
    void RememberSite(std::uint32_t site, CRecord* record);

    // On the owner's thread as it ends, after its last Stop (or as the
    // fiber that made the table is deleted): gives back what only the owner
    // uses, under the lock, and folds the records and the tree when no call
    // is open and no reader holds a pin. Every figure stays, and the table
    // stays usable, should the thread time again. No scope holds a record
    // that goes: a scope names its record by its place (LiveAt).
    void CompactAsThreadEnds();
    // As the thread ends: its description, where the program gave it no
    // name, is kept in place of the handle it is read through, which is
    // closed. A reader that finds the thread ended does the same.
    void LetGoOfThread();

    // A reader's hold on the form of the records and the tree, live or
    // folded, for as long as it reads them: while a pin is held the owner
    // neither folds them nor makes them live again (it waits for the pin
    // to go, when it times again).
    class CFormHold {
    public:
        explicit CFormHold(CThreadTable& table);
        ~CFormHold();
        CFormHold(const CFormHold&) = delete;
        CFormHold& operator=(const CFormHold&) = delete;

    private:
        CThreadTable& table;
    };

    // Readers, with the lock held.
    const CNoThrowArray<CRecordRef>& Records() const { return records; }
    // Readers, with the lock held: the number its records were compacted
    // as, among every table's compactions in order (CompactionsSoFar); 0
    // while they are live. Every call of a table compacted as n or before
    // had ended when the count read n.
    std::uint64_t CompactedAs() const { return folded ? compactedAs : 0; }
    // Any thread: the compactions of every table so far.
    static std::uint64_t CompactionsSoFar();
    // Order among the tables of the thread's first Start; 0 before it.
    std::uint64_t FirstStartOrder() const { return firstStartOrder.load(std::memory_order_acquire); }

    // Once, as the table is made: the threads library makes a lock's own
    // state at its first use, which may fail; made here, where the table
    // can still be given up, rather than at a lock whose failure throws.
    // False when memory ran out.
    bool MakeLocks();

    // Any thread.
    void SetGivenName(std::string_view name);
    // The name the program gave, else the thread's description, else its id.
    std::string Name() const;
    // "Name (id)", or the id alone where the thread has no name.
    std::string Title() const;

private:
    CRecord* FindIndexed(std::string_view function, std::string_view location);
    // With the lock held: folds every record and the tree, or changes nothing.
    void CompactRecords();
    // Owner: the records and the tree live again; false when memory ran out.
    bool MakeRecordsLive();
    // False when memory ran out; else Index and one push to records cannot.
    bool MakeRoomForOneMore();
    void Index(CRecord* record, std::uint32_t hash);

    CNoThrowArray<CRecordRef> records;   // owned: live, or folded as the thread ended
    CNoThrowArray<CRecord*> buckets;     // open addressing, a power of two in size
    CNoThrowArray<std::uint32_t> hashes;
    std::size_t indexed = 0;
    CRecord* hint = nullptr;
    CNoThrowArray<CRecord*> sites;
    bool folded = false;
    std::uint64_t compactedAs = 0;   // under the lock, once folded
    std::size_t pins = 0;   // under the lock
    std::atomic<std::uint64_t> firstStartOrder{0};

    // With nameLock held: what LetGoOfThread does.
    void LetGoOfThreadHeld() const;

    // The name's, under nameLock, which readers change too.
    mutable std::mutex nameLock;
    std::string givenName;   // by NameThread
    // The thread's description, read as it ended.
    mutable CNoThrowArray<char> endedDescription;
    // Open while the thread runs, to read its description; null once it
    // has ended, or where it could not be opened.
    mutable void* thread;
    // The site passed last and its record (sites' entry); site 0 is none.
    std::uint32_t hintSite = 0;
    CRecord* hintSiteRecord = nullptr;
};

}  // namespace profiler::detail

#endif
