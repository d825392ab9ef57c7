#include "profiler/timing/FrameMarks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "profiler/clock/Counter.h"
#include "profiler/timing/ChunkedStore.h"
#include "profiler/timing/SampleStore.h"

namespace profiler::detail {

namespace {

// Chunks double from 64 marks to 8192 (64 KiB), so that a set of a few
// marks keeps little and a million marks cost 8 bytes each and a header
// every 8192; they count against the samples' memory budget.
struct SampleMemoryCharge {
    static bool Hold(std::size_t bytes) { return HoldSampleMemory(bytes); }
    static void Release(std::size_t bytes) { ReleaseSampleMemory(bytes); }
};
using CMarkStore = CChunkedStore<std::int64_t, 64, 8192, SampleMemoryCharge>;

// A lock held for a counter reading and a slot: a thread that finds it
// taken yields rather than sleep, as a mark's wait is that short.
class CMarkLock {
public:
    void lock()
    {
        while (taken.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { taken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken{false};
};

class CFrameMarks {
public:
    // name points at text that lives as long as the set.
    void Name(const char* text, std::size_t size)
    {
        name = text;
        nameSize = size;
    }
    std::string_view Name() const { return {name, nameSize}; }

    void Mark()
    {
        std::lock_guard<CMarkLock> hold(lock);
        const std::int64_t reading = ReadCounter();
        // Once a mark was lost the frames after it are too: a kept mark
        // past the gap would make one frame of several.
        if (lost != 0 || marks.Emplace(reading) == nullptr)
            ++lost;
    }

    void CopyTo(FrameMarksCopy& copy)
    {
        std::lock_guard<CMarkLock> hold(lock);
        copy.name.assign(name, nameSize);
        copy.readings.resize(marks.Size());
        CMarkStore::Cursor cursor(marks);
        for (std::int64_t& reading : copy.readings)
            reading = *cursor.Next();
        copy.lostMarks = lost;
    }

private:
    CMarkLock lock;
    const char* name = nullptr;
    std::size_t nameSize = 0;
    CMarkStore marks;
    std::uint64_t lost = 0;
};

// Never freed: a mark may come from any thread up to the process's end.
struct FrameSets {
    CFrameMarks sets[kMostFrameSets];
    std::atomic<std::size_t> published{0};   // sets whose names readers may read
    std::mutex adding;                       // a new set's name is made under it
    std::atomic<std::uint64_t> notKept{0};
    std::atomic<double> budgetMilliseconds{1000.0 / 60.0};
};

FrameSets& Sets()
{
    static FrameSets* sets = new FrameSets;
    return *sets;
}

CFrameMarks* Find(FrameSets& all, std::string_view name, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (all.sets[i].Name() == name)
            return &all.sets[i];
    }
    return nullptr;
}

CFrameMarks* SetOf(std::string_view name)
{
    FrameSets& all = Sets();
    if (CFrameMarks* set = Find(all, name, all.published.load(std::memory_order_acquire)))
        return set;
    std::lock_guard<std::mutex> hold(all.adding);
    const std::size_t count = all.published.load(std::memory_order_relaxed);
    if (CFrameMarks* set = Find(all, name, count))
        return set;
    if (count == kMostFrameSets)
        return nullptr;
    char* text = static_cast<char*>(std::malloc(name.size() + 1));
    if (text == nullptr)
        return nullptr;
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = '\0';
    all.sets[count].Name(text, name.size());
    all.published.store(count + 1, std::memory_order_release);
    return &all.sets[count];
}

// The default set, found once.
CFrameMarks* DefaultSet()
{
    static std::atomic<CFrameMarks*> found{nullptr};
    CFrameMarks* set = found.load(std::memory_order_acquire);
    if (set == nullptr) {
        set = SetOf(kDefaultFrameSet);
        found.store(set, std::memory_order_release);
    }
    return set;
}

}  // namespace

void MarkDefaultFrame()
{
    if (CFrameMarks* set = DefaultSet())
        set->Mark();
    else
        Sets().notKept.fetch_add(1, std::memory_order_relaxed);
}

void MarkFrameOf(std::string_view name)
{
    if (name.empty() || name == kDefaultFrameSet) {
        MarkDefaultFrame();
        return;
    }
    if (CFrameMarks* set = SetOf(name))
        set->Mark();
    else
        Sets().notKept.fetch_add(1, std::memory_order_relaxed);
}

void SetFrameBudgetMilliseconds(double milliseconds)
{
    Sets().budgetMilliseconds.store(milliseconds, std::memory_order_relaxed);
}

double FrameBudgetMilliseconds()
{
    return Sets().budgetMilliseconds.load(std::memory_order_relaxed);
}

bool AnyFrameMarked()
{
    return Sets().published.load(std::memory_order_acquire) != 0;
}

std::vector<FrameMarksCopy> CopyFrameMarks()
{
    FrameSets& all = Sets();
    const std::size_t count = all.published.load(std::memory_order_acquire);
    std::vector<FrameMarksCopy> copies(count);
    for (std::size_t i = 0; i < count; ++i)
        all.sets[i].CopyTo(copies[i]);
    return copies;
}

std::uint64_t MarksOfSetsNotKept()
{
    return Sets().notKept.load(std::memory_order_relaxed);
}

std::size_t FrameMarkBytes(std::uint64_t marks)
{
    return CMarkStore::BytesFor(static_cast<std::size_t>(marks));
}

}  // namespace profiler::detail
