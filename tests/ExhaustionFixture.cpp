// A 32-bit program that makes threads until the system can make no more,
// takes what is left of its heap, and then has every thread time regions
// and end: those that timed before and those that start timing now. Where
// the heap is gone, the threads library's exceptions cannot be thrown (a
// throw needs memory), so the profiler must throw none: the program then
// ends as it would without the profiler's calls. Exits with 0 and prints
// "ended" once every thread has ended; "plain" leaves the profiler out.

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"

namespace {

constexpr int kMostThreads = 5000;
constexpr int kTimedBefore = 40;

// The labels of each thread's region of its own, longer than a string
// keeps in place.
char labels[kMostThreads][48];

}  // namespace

int main(int argc, char** argv)
{
    const bool profiled = !(argc > 1 && std::strcmp(argv[1], "plain") == 0);
    CProfiler& profiler = CProfiler::GetInstance();
    if (profiled)
        profiler.Init("Exhaustion", PROFILE_OUTPUT_LOG);
    std::mutex lock;
    std::condition_variable released;
    bool go = false;
    std::vector<std::thread> threads;
    threads.reserve(kMostThreads);
    std::vector<void*> taken;
    taken.reserve(1 << 20);
    for (int which = 0; which < kMostThreads; ++which) {
        std::snprintf(labels[which], sizeof labels[which], "The region of thread number %d", which);
        try {
            threads.emplace_back([&, which] {
                if (profiled && which < kTimedBefore) {
                    profiler.Start("Before", "Thread()", "", false, 1);
                    profiler.Stop("Before", "Thread()");
                }
                {
                    std::unique_lock<std::mutex> hold(lock);
                    released.wait(hold, [&] { return go; });
                }
                if (profiled) {
                    for (int call = 0; call < 3; ++call) {
                        profiler.Start(labels[which], "Thread()", "", false, 1);
                        profiler.Start("Inner", "Thread()", "", call == 2, 5);
                        profiler.Stop("Inner", "Thread()");
                        profiler.Stop(labels[which], "Thread()");
                    }
                }
            });
        } catch (const std::system_error&) {
            break;   // no more threads
        }
    }
    // What is left of the heap, in ever smaller blocks.
    for (std::size_t size = 1u << 20; size >= 8; size /= 4) {
        for (void* block; taken.size() < taken.capacity() && (block = std::malloc(size)) != nullptr;)
            taken.push_back(block);
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        go = true;
    }
    released.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    for (void* block : taken)
        std::free(block);
    if (profiled)
        profiler.Shutdown();
    std::printf("ended with %u threads\n", static_cast<unsigned>(threads.size()));
    std::fflush(stdout);
    return 0;
}
