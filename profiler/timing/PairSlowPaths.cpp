#include "profiler/timing/PairSlowPaths.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "profiler/timing/Registry.h"
#include "profiler/timing/ThreadName.h"

namespace profiler::detail {

namespace {

std::uint32_t NumberOf(std::atomic<std::uint32_t>& siteNumber)
{
    std::uint32_t number = siteNumber.load(std::memory_order_acquire);
    if (number != 0)
        return number;
    const std::uint32_t next = ++CRegistry::Get().callSitesNumbered;
    // Another thread may have numbered the site meanwhile: its number stands.
    if (siteNumber.compare_exchange_strong(number, next, std::memory_order_acq_rel))
        return next;
    return number;
}

}  // namespace

CRecord* FindOrAddSlowly(std::string_view function, std::string_view location, std::string_view notes,
                         bool averaged, std::uint32_t sampleLimit)
{
    CThreadTable* table = CRegistry::ThisThread();
    if (table == nullptr)
        return nullptr;
    CRecord* record = table->Find(function, location);
    return record != nullptr ? record : table->Add(function, location, notes, averaged, sampleLimit);
}

CRecord* FindForSiteSlowly(std::atomic<std::uint32_t>& siteNumber, std::string_view function, std::string_view location,
                           std::string_view notes, bool averaged, std::uint32_t sampleLimit)
{
    CRecord* record = FindOrAddSlowly(function, location, notes, averaged, sampleLimit);
    if (record != nullptr)
        record->table.RememberSite(NumberOf(siteNumber), record);
    return record;
}

// Only the thread that started a region may stop it, as only that thread
// writes its records (a task moved between pool threads, a coroutine). The
// first is told, whether stopped by a scope or by labels.
namespace {

std::atomic<bool> stoppedElsewhereTold{false};

void TellStoppedElsewhere(const std::string& function, const std::string& location, const CThreadTable& started)
{
    if (stoppedElsewhereTold.exchange(true, std::memory_order_relaxed))
        return;
    const CThreadTable* here = CRegistry::ThisThreadIfAny();
    const std::string text = "Code Profiler: the region \"" + function + "\" at \"" + location +
                             "\" was started on thread " + started.Title() + " and stopped on thread " +
                             (here != nullptr ? here->Title() : std::to_string(ThisThreadId())) +
                             "; only the thread that starts a region stops it, so that Stop changed nothing\n";
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    OutputDebugStringA(text.c_str());
}

}  // namespace

void TellScopeStoppedElsewhere(CThreadTable& table, std::uint32_t place)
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

void TellIfStartedElsewhere(std::string_view function, std::string_view location)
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

}  // namespace profiler::detail
