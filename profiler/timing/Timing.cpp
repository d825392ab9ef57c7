// Start and Stop: the path every timed call takes. The counter is read as
// the last step of a Start and the first of a Stop, so that none of the
// profiler's own work (finding the record, growing its blocks) falls inside
// the measured interval. What a pair does every time stays in Start, Stop,
// StartAt and StopAt; a thread's first call, a new record and a site's first
// pass go out of line, so that the pair's own code stays short.

#include "profiler/Profiler.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "profiler/NoInline.h"
#include "profiler/clock/Counter.h"
#include "profiler/OutputMode.h"
#include "profiler/timing/Registry.h"
#include "profiler/timing/ThreadName.h"

using profiler::detail::CRecord;
using profiler::detail::CRegistry;
using profiler::detail::CThreadCalls;
using profiler::detail::CThreadTable;
using profiler::detail::ReadCounter;

namespace {

// The record of a pair that the table's hint did not name: found in the
// index, or made, on a table made first where the thread has none.
PROFILER_NOINLINE CRecord* FindOrAddSlowly(std::string_view function, std::string_view location,
                                           std::string_view notes, bool averaged, std::uint32_t sampleLimit)
{
    CThreadTable* table = CRegistry::ThisThread();
    if (table == nullptr)
        return nullptr;
    CRecord* record = table->Find(function, location);
    return record != nullptr ? record : table->Add(function, location, notes, averaged, sampleLimit);
}

std::uint32_t NumberOf(profiler::detail::CallSite& site)
{
    std::uint32_t number = site.number.load(std::memory_order_acquire);
    if (number != 0)
        return number;
    const std::uint32_t next = ++CRegistry::Get().callSitesNumbered;
    // Another thread may have numbered the site meanwhile: its number stands.
    if (site.number.compare_exchange_strong(number, next, std::memory_order_acq_rel))
        return next;
    return number;
}

// A site's first pass on this thread, or a pass whose labels (computed ones)
// name another record than the site found last.
PROFILER_NOINLINE CRecord* FindForSiteSlowly(profiler::detail::CallSite& site, std::string_view function,
                                             std::string_view location, std::string_view notes, bool averaged,
                                             std::uint32_t sampleLimit)
{
    CRecord* record = FindOrAddSlowly(function, location, notes, averaged, sampleLimit);
    if (record != nullptr)
        record->table.RememberSite(NumberOf(site), record);
    return record;
}


// A region stopped on another thread than the one that started it (a task
// moved between pool threads, a coroutine): only the thread that started a
// region may stop it, as only that thread writes its records. The first is
// told, in the debugger output, whether stopped by a scope or by labels.
std::atomic<bool> stoppedElsewhereTold{false};

void TellStoppedElsewhere(const std::string& function, const std::string& location, const CThreadTable& started)
{
    if (stoppedElsewhereTold.exchange(true, std::memory_order_relaxed))
        return;
    const CThreadTable* here = CRegistry::ThisThreadIfAny();
    const std::string text = "Code Profiler: the region \"" + function + "\" at \"" + location +
                             "\" was started on thread " + started.Title() + " and stopped on thread " +
                             (here != nullptr ? here->Title() : std::to_string(profiler::detail::ThisThreadId())) +
                             "; only the thread that starts a region stops it, so that Stop changed nothing\n";
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    OutputDebugStringA(text.c_str());
}

// A scope's region, started on the thread of table. Its record is read by
// its place, under that table's lock: it may have folded meanwhile.
PROFILER_NOINLINE void TellScopeStoppedElsewhere(CThreadTable& table, std::uint32_t place)
{
    if (stoppedElsewhereTold.load(std::memory_order_relaxed))
        return;
    try {
        std::string function;
        std::string location;
        if (table.LabelsAt(place, function, location))
            TellStoppedElsewhere(function, location, table);
    } catch (const std::bad_alloc&) {
    }
}

// A Stop by labels that closed nothing here: told when another thread has
// a call of those labels open, as that thread started the region.
PROFILER_NOINLINE void TellIfStartedElsewhere(std::string_view function, std::string_view location)
{
    if (stoppedElsewhereTold.load(std::memory_order_relaxed))
        return;
    // Found without taking memory: a Start that had none to open its call
    // comes here with its Stop.
    const CThreadTable* here = CRegistry::ThisThreadIfAny();
    CThreadTable* started = nullptr;
    CRegistry::Get().ForEachTable([&](CThreadTable& table) {
        if (&table != here && table.HasOpenCall(function, location))
            started = &table;
        return started != nullptr;
    });
    if (started == nullptr)
        return;
    try {
        TellStoppedElsewhere(std::string(function), std::string(location), *started);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void CProfiler::Start(std::string_view function, std::string_view location, std::string_view notes,
                      bool averaged, std::uint32_t sampleLimit)
{
    CThreadTable* table = CRegistry::ThisThreadIfAny();
    CRecord* record = table != nullptr ? table->FindHinted(function, location) : nullptr;
    if (record == nullptr) {
        record = FindOrAddSlowly(function, location, notes, averaged, sampleLimit);
        if (record == nullptr)
            return;
        // The record's table is this thread's, made by the slow path where
        // the thread had none.
        table = &record->table;
    }
    std::int64_t* startTicks = table->calls.Open(*record, averaged);
    if (startTicks == nullptr)
        return;
    *startTicks = ReadCounter();
}

void CProfiler::Stop(std::string_view function, std::string_view location)
{
    const std::int64_t stopTicks = ReadCounter();
    CThreadTable* table = CRegistry::ThisThreadIfAny();
    CRecord* record = table != nullptr ? table->Find(function, location) : nullptr;
    if (record == nullptr || !FinishStop(*table, *record, stopTicks))
        TellIfStartedElsewhere(function, location);
}

CProfiler::OpenRegion CProfiler::StartAt(profiler::detail::CallSite& site, std::string_view function,
                                         std::string_view location, std::string_view notes, bool averaged,
                                         std::uint32_t sampleLimit)
{
    // A site's number never changes once given; 0 (none yet) finds no record.
    CThreadTable* table = CRegistry::ThisThreadIfAny();
    CRecord* record = table != nullptr ? table->AtSite(site.number.load(std::memory_order_relaxed)) : nullptr;
    // A site's labels may be computed: the record it found is checked.
    if (record == nullptr || !record->NamedBy(function, location)) {
        record = FindForSiteSlowly(site, function, location, notes, averaged, sampleLimit);
        if (record == nullptr)
            return {};
        // The record's table is this thread's, made by the slow path where
        // the thread had none.
        table = &record->table;
    }
    std::int64_t* startTicks = table->calls.Open(*record, averaged);
    if (startTicks == nullptr)
        return {};
    *startTicks = ReadCounter();
    return OpenRegion{table, record->place};
}

void CProfiler::StopAt(OpenRegion region)
{
    const std::int64_t stopTicks = ReadCounter();
    CThreadTable* table = region.table;
    if (table == nullptr)
        return;
    // The region's record is not read before its table is known to be
    // this thread's: another thread's may fold at any time.
    if (table != CRegistry::ThisThreadIfAny()) {
        TellScopeStoppedElsewhere(*table, region.record);
        return;
    }
    // A scope whose call a Stop of its labels closed may end after its
    // records folded (its thread's end, on a fiber that outlived it, or the
    // end of the fiber that made the table): nothing of it is open then.
    CRecord* record = table->LiveAt(region.record);
    if (record == nullptr)
        return;
    FinishStop(*table, *record, stopTicks);
}

bool CProfiler::FinishStop(CThreadTable& table, CRecord& record, std::int64_t stopTicks)
{
    CRecord::Closed closed;
    const CThreadCalls::CloseResult result = table.calls.Close(record, stopTicks, closed);
    if (result != CThreadCalls::kReports)
        return result == CThreadCalls::kClosed;
    if (initialised.load(std::memory_order_relaxed) &&
        profiler::detail::ReportsLive(outputMode.load(std::memory_order_relaxed)))
        ReportProfile(record, closed.callNumber, closed.ticks);
    return true;
}

double CProfiler::TicksToSeconds(std::int64_t ticks) const
{
    return static_cast<double>(ticks) / static_cast<double>(frequency.load(std::memory_order_relaxed));
}
