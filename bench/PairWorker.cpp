/*
 * Runs timed loops of pairs on a dedicated thread, passing requests and results through fields
 * under one mutex. The constructor returns once the thread has built its table; Begin then posts a
 * request and Wait blocks until its result is in. Each Begin needs its Wait before the next.
 */
#include "PairWorker.h"

#include <windows.h>


// The thread member is declared last, so the mutex, condition variable and flags exist before Run
// uses them.
CPairWorker::CPairWorker(PairKind kind, int others) : thread([this, kind, others] { Run(kind, others); })
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return ready; });
}

CPairWorker::~CPairWorker()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

double CPairWorker::Time(int pairs)
{
    std::atomic<int> alone{0};
    Begin(pairs, alone, 1);
    return Wait();
}

void CPairWorker::Begin(int pairs, std::atomic<int>& startGate, int startCount)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        // Must be above 0: the worker sleeps through 0, and Wait would never return.
        pairsAsked = pairs;
        gate = &startGate;
        starters = startCount;
        // Cleared with the request, or Wait could return the previous result.
        finished = false;
    }
    changed.notify_all();
}

double CPairWorker::Wait()
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return finished; });
    return result;
}

void CPairWorker::Run(PairKind kind, int others)
{
    CProfiler& profiler = CProfiler::GetInstance();
    MakePairTable(profiler, kind, others);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    {
        std::lock_guard<std::mutex> hold(lock);
        ready = true;
    }
    changed.notify_all();

    for (;;) {
        int pairs = 0;
        std::atomic<int>* startGate = nullptr;
        int startCount = 0;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [this] { return quit || pairsAsked > 0; });
            if (quit)
                return;
            pairs = pairsAsked;
            pairsAsked = 0;
            startGate = gate;
            startCount = starters;
        }
        // Spun, not waited: the loops of all starters begin together.
        startGate->fetch_add(1);
        // The count only rises, so a joint start needs a gate at 0.
        while (startGate->load() < startCount) {
        }
        LARGE_INTEGER start;
        LARGE_INTEGER stop;
        QueryPerformanceCounter(&start);
        RunPairs(profiler, kind, pairs);
        QueryPerformanceCounter(&stop);
        // 10,000 ticks at 10 MHz over 1,000 pairs give 1,000 ns a pair.
        const double nanoseconds = static_cast<double>(stop.QuadPart - start.QuadPart) * 1e9 /
                                   static_cast<double>(frequency.QuadPart) / pairs;
        {
            std::lock_guard<std::mutex> hold(lock);
            result = nanoseconds;
            finished = true;
        }
        changed.notify_all();
    }
}
