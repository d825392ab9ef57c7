#include "profiler/timing/ReadyBlocks.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace profiler::detail {

namespace {

constexpr std::size_t kMostSizes = 64;
constexpr unsigned kMostReady = 16;   // of one size
// A size that ran out keeps twice as many ready, up to this many bytes.
constexpr std::size_t kMostStandingBytes = std::size_t(512) << 10;
constexpr std::size_t kPageBytes = 4096;
// The helper looks every millisecond while blocks are taken, and after this
// many looks with nothing to do waits until a thread takes a size below half
// of what it keeps ready, or asks for one.
constexpr int kIdleLooks = 100;
// How long the module's end waits for the helper to leave its work.
constexpr int kStopWaitMs = 2000;
// The helper starts as the first block of this size or more is taken: a
// block of a page or two costs the taking thread a page's zeroing, and a
// program that times few calls runs no thread of the profiler's for it.
constexpr std::size_t kHelperFromBytes = 8192;

struct Size {
    std::size_t bytes;
    unsigned standing;   // kept ready
    unsigned asked;      // asked for beyond them, not yet taken
    unsigned ready;
    void* blocks[kMostReady];
};

// Held for a few loads and stores; a holder that lost its processor is
// waited for by giving up the rest of the time slice.
class CSpin {
public:
    void Lock()
    {
        for (int spins = 0; taken.exchange(true, std::memory_order_acquire); ++spins) {
            if (spins > 64)
                SwitchToThread();
            else
                YieldProcessor();
        }
    }
    void Unlock() { taken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken{false};
};

struct CHeld {
    explicit CHeld(CSpin& spin) : spin(spin) { spin.Lock(); }
    ~CHeld() { spin.Unlock(); }
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;
    CSpin& spin;
};

enum HelperState : int { kNone = 0, kStarting, kRunning, kGone };

// Constant-initialised, so that it is whole before any static constructor
// of the program times a region.
struct CSupply {
    CSpin lock;
    Size sizes[kMostSizes];
    std::size_t sizeCount = 0;
    std::atomic<std::uint64_t> takenReady{0};
    std::atomic<std::uint64_t> madeOnPath{0};
    std::atomic<std::size_t> bytesReady{0};
    std::atomic<int> state{kNone};
    std::atomic<bool> waiting{false};   // the helper waits for wake
    std::atomic<bool> stop{false};
    std::atomic<bool> busy{false};      // the helper is in the heap or holds the lock
    HANDLE wake = nullptr;
    HANDLE thread = nullptr;
};

CSupply supply;

// With the lock held: the entry of that size, made where make says and
// there is room; null otherwise.
Size* SizeOf(std::size_t bytes, bool make)
{
    for (std::size_t i = 0; i < supply.sizeCount; ++i) {
        if (supply.sizes[i].bytes == bytes)
            return &supply.sizes[i];
    }
    if (!make || supply.sizeCount == kMostSizes)
        return nullptr;
    Size& size = supply.sizes[supply.sizeCount++];
    size = Size{};
    size.bytes = bytes;
    return &size;
}

unsigned Wanted(const Size& size)
{
    const unsigned wanted = size.standing + size.asked;
    return wanted < kMostReady ? wanted : kMostReady;
}

void Wake()
{
    if (supply.waiting.exchange(false, std::memory_order_acq_rel))
        SetEvent(supply.wake);
}

void* MakeTouched(std::size_t bytes)
{
    void* block = std::calloc(1, bytes);
    if (block == nullptr)
        return nullptr;
    // Each page mapped here rather than at the timing thread's first write;
    // a zero written over a zero changes nothing.
    volatile unsigned char* bytesAt = static_cast<unsigned char*>(block);
    for (std::size_t at = 0; at < bytes; at += kPageBytes)
        bytesAt[at] = 0;
    return block;
}

// The helper at work: one block more of the first size short of what it
// keeps ready; false when none is short (or memory ran out).
bool MakeOneReady()
{
    std::size_t bytes = 0;
    {
        CHeld held(supply.lock);
        for (std::size_t i = 0; i < supply.sizeCount && bytes == 0; ++i) {
            if (supply.sizes[i].ready < Wanted(supply.sizes[i]))
                bytes = supply.sizes[i].bytes;
        }
    }
    if (bytes == 0)
        return false;
    void* block = MakeTouched(bytes);
    if (block == nullptr)
        return false;
    {
        CHeld held(supply.lock);
        Size* size = SizeOf(bytes, false);
        if (size != nullptr && size->ready < kMostReady) {
            size->blocks[size->ready++] = block;
            block = nullptr;
        }
    }
    if (block != nullptr)
        std::free(block);
    else
        supply.bytesReady.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

// Its work, between two looks at whether the module's end stops it: while
// it is busy it may hold the heap's lock or the supply's.
bool Work()
{
    supply.busy.store(true, std::memory_order_seq_cst);
    if (supply.stop.load(std::memory_order_seq_cst)) {
        supply.busy.store(false, std::memory_order_seq_cst);
        for (;;)
            Sleep(INFINITE);   // until the module's end stops the thread
    }
    bool made = false;
    for (int blocks = 0; blocks < 64 && MakeOneReady(); ++blocks)
        made = true;
    supply.busy.store(false, std::memory_order_seq_cst);
    return made;
}

DWORD WINAPI HelperMain(void*)
{
    int idleLooks = 0;
    for (;;) {
        if (Work()) {
            idleLooks = 0;
        } else if (++idleLooks >= kIdleLooks) {
            supply.waiting.store(true, std::memory_order_seq_cst);
            // A block taken between the last look and here woke no one.
            if (!Work())
                WaitForSingleObject(supply.wake, INFINITE);
            supply.waiting.store(false, std::memory_order_seq_cst);
            idleLooks = 0;
            continue;
        }
        Sleep(1);
    }
}

// Once: the helper's thread, started by the first large block a thread
// takes. Without it, every thread makes its own blocks.
void EnsureHelper()
{
    if (supply.state.load(std::memory_order_acquire) != kNone)
        return;
    int none = kNone;
    if (!supply.state.compare_exchange_strong(none, kStarting, std::memory_order_acq_rel))
        return;
    supply.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (supply.wake != nullptr)
        supply.thread = CreateThread(nullptr, 64 * 1024, HelperMain, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    supply.state.store(supply.thread != nullptr ? kRunning : kGone, std::memory_order_release);
}

}  // namespace

void* TakeZeroedBlock(std::size_t bytes)
{
    if (bytes >= kHelperFromBytes)
        EnsureHelper();
    void* block = nullptr;
    bool low = false;
    {
        CHeld held(supply.lock);
        Size* size = SizeOf(bytes, false);
        if (size != nullptr) {
            if (size->asked > 0)
                --size->asked;
            if (size->ready > 0) {
                block = size->blocks[--size->ready];
            } else if (size->standing > 0 && size->standing < kMostReady &&
                       size->standing * 2 * bytes <= kMostStandingBytes) {
                size->standing *= 2;   // it ran out: taken faster than the helper looks
            }
            low = size->ready * 2 < Wanted(*size);
        }
    }
    if (low)
        Wake();
    if (block != nullptr) {
        supply.takenReady.fetch_add(1, std::memory_order_relaxed);
        supply.bytesReady.fetch_sub(bytes, std::memory_order_relaxed);
        return block;
    }
    supply.madeOnPath.fetch_add(1, std::memory_order_relaxed);
    return std::calloc(1, bytes);
}

void AskForZeroedBlock(std::size_t bytes)
{
    {
        CHeld held(supply.lock);
        Size* size = SizeOf(bytes, true);
        if (size == nullptr)
            return;
        ++size->asked;
    }
    Wake();
}

void KeepZeroedBlocksReady(std::size_t bytes, unsigned count)
{
    {
        CHeld held(supply.lock);
        Size* size = SizeOf(bytes, true);
        if (size == nullptr)
            return;
        if (size->standing < count)
            size->standing = count < kMostReady ? count : kMostReady;
    }
    Wake();
}

ReadyBlockFigures ReadyBlocksSoFar()
{
    ReadyBlockFigures figures;
    figures.takenReady = supply.takenReady.load(std::memory_order_relaxed);
    figures.madeOnPath = supply.madeOnPath.load(std::memory_order_relaxed);
    figures.bytesReady = supply.bytesReady.load(std::memory_order_relaxed);
    return figures;
}

void StopReadyBlocks()
{
    if (supply.state.load(std::memory_order_acquire) != kRunning)
        return;
    // The helper's code goes with the module: once it is out of the heap
    // and the lock, it is stopped where it waits. Nothing of it may wait for
    // the loader's lock, which the caller holds.
    supply.stop.store(true, std::memory_order_seq_cst);
    SetEvent(supply.wake);
    for (int waited = 0; supply.busy.load(std::memory_order_seq_cst) && waited < kStopWaitMs; ++waited)
        Sleep(1);
    TerminateThread(supply.thread, 0);
    WaitForSingleObject(supply.thread, static_cast<DWORD>(kStopWaitMs));
    CloseHandle(supply.thread);
    supply.state.store(kGone, std::memory_order_release);
}

}  // namespace profiler::detail
