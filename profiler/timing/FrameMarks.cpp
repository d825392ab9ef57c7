#include "profiler/timing/FrameMarks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "profiler/clock/Counter.h"
#include "profiler/timing/SampleStore.h"

namespace profiler::detail {

namespace {

// Blocks double from 64 marks to 8192 (64 KiB), so that a set of a few
// marks keeps little and a million marks cost 8 bytes each and a header
// every 8192.
constexpr std::uint32_t kFirstBlockMarks = 64;
constexpr std::uint32_t kLargestBlockMarks = 8192;

struct MarkBlock {
    MarkBlock* next;
    std::uint32_t capacity;
    std::uint32_t used;
    std::int64_t readings[1];   // capacity of them
};

std::size_t BlockBytes(std::uint32_t capacity)
{
    return offsetof(MarkBlock, readings) + capacity * sizeof(std::int64_t);
}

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
        if (lost == 0 && (last == nullptr || last->used == last->capacity) && !NewBlock()) {
            ++lost;
            return;
        }
        if (lost != 0) {
            // Once a mark was lost the frames after it are too: a kept mark
            // past the gap would make one frame of several.
            ++lost;
            return;
        }
        last->readings[last->used++] = reading;
    }

    void CopyTo(FrameMarksCopy& copy)
    {
        std::lock_guard<CMarkLock> hold(lock);
        copy.name.assign(name, nameSize);
        std::size_t marks = 0;
        for (const MarkBlock* block = first; block != nullptr; block = block->next)
            marks += block->used;
        copy.readings.reserve(marks);
        for (const MarkBlock* block = first; block != nullptr; block = block->next)
            copy.readings.insert(copy.readings.end(), block->readings, block->readings + block->used);
        copy.lostMarks = lost;
    }

private:
    bool NewBlock()
    {
        const std::uint32_t capacity =
            last == nullptr ? kFirstBlockMarks
                            : (last->capacity * 2 < kLargestBlockMarks ? last->capacity * 2 : kLargestBlockMarks);
        if (!HoldSampleMemory(BlockBytes(capacity)))
            return false;
        MarkBlock* block = static_cast<MarkBlock*>(std::malloc(BlockBytes(capacity)));
        if (block == nullptr) {
            ReleaseSampleMemory(BlockBytes(capacity));
            return false;
        }
        block->next = nullptr;
        block->capacity = capacity;
        block->used = 0;
        (last == nullptr ? first : last->next) = block;
        last = block;
        return true;
    }

    CMarkLock lock;
    const char* name = nullptr;
    std::size_t nameSize = 0;
    MarkBlock* first = nullptr;
    MarkBlock* last = nullptr;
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
    std::size_t bytes = 0;
    std::uint32_t capacity = kFirstBlockMarks;
    for (std::uint64_t kept = 0; kept < marks; kept += capacity) {
        if (kept != 0)
            capacity = capacity * 2 < kLargestBlockMarks ? capacity * 2 : kLargestBlockMarks;
        bytes += BlockBytes(capacity);
    }
    return bytes;
}

}  // namespace profiler::detail
