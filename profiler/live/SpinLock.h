#ifndef PROFILER_LIVE_SPIN_LOCK_H
#define PROFILER_LIVE_SPIN_LOCK_H

// Internal to the profiler: a lock held only for a copy of a few hundred
// bytes, never around any output. A thread that finds it taken spins a
// little, then gives way, and never sleeps in the system.

#include <atomic>
#include <thread>

namespace profiler::detail {

class CSpinLock {
public:
    void lock()
    {
        for (int tries = 0; taken.test_and_set(std::memory_order_acquire); ++tries) {
            if (tries >= 64)
                std::this_thread::yield();
        }
    }
    void unlock() { taken.clear(std::memory_order_release); }

private:
    std::atomic_flag taken = ATOMIC_FLAG_INIT;
};

}  // namespace profiler::detail

#endif
