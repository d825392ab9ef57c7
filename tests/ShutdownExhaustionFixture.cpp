// A 32-bit program whose threads are still alive when it calls Shutdown
// with every output on, once it has made threads until the system can make
// no more and taken what is left of its heap but the given kilobytes (the
// first argument): as a program of some 600 threads finds its heap at
// Shutdown. Every thread timed regions and marked frames first. Run under a
// debugger by ShutdownExhaustionTest, which reads its files and what it
// told; prints "ended" and exits with 0 once every thread has ended.

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"

namespace {

constexpr int kMostThreads = 5000;

char labels[kMostThreads][48];

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t leftBytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) * 1024 : 0;
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Shutdown Exhaustion", PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    std::mutex lock;
    std::condition_variable released;
    bool go = false;
    std::vector<std::thread> threads;
    threads.reserve(kMostThreads);
    std::vector<void*> taken;
    taken.reserve(1 << 20);
    std::vector<std::size_t> sizes;
    sizes.reserve(taken.capacity());
    for (int which = 0; which < kMostThreads; ++which) {
        std::snprintf(labels[which], sizeof labels[which], "The region of thread number %d", which);
        try {
            threads.emplace_back([&, which] {
                for (int call = 0; call < 20; ++call) {
                    profiler.Start(labels[which], "Thread()", "", false, 1);
                    profiler.Start("Inner", "Thread()", "", false, 1);
                    profiler.Stop("Inner", "Thread()");
                    profiler.Stop(labels[which], "Thread()");
                    profiler.MarkFrame();
                }
                std::unique_lock<std::mutex> hold(lock);
                released.wait(hold, [&] { return go; });
            });
        } catch (const std::system_error&) {
            break;   // no more threads
        } catch (const std::bad_alloc&) {
            break;   // no room for another's state
        }
    }
    // What is left of the heap, in ever smaller blocks, then some given back
    // until the kilobytes asked for are free.
    for (std::size_t size = 1u << 20; size >= 8; size /= 4) {
        for (void* block; taken.size() < taken.capacity() && (block = std::malloc(size)) != nullptr;) {
            taken.push_back(block);
            sizes.push_back(size);
        }
    }
    std::size_t given = 0;
    for (std::size_t i = 0; i < taken.size() && given < leftBytes; ++i) {
        std::free(taken[i]);
        taken[i] = nullptr;
        given += sizes[i];
    }
    profiler.Shutdown();
    for (void* block : taken)
        std::free(block);
    {
        std::lock_guard<std::mutex> hold(lock);
        go = true;
    }
    released.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    std::printf("ended with %u threads\n", static_cast<unsigned>(threads.size()));
    std::fflush(stdout);
    return 0;
}
