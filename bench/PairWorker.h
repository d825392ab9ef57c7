#ifndef BENCH_PAIR_WORKER_H
#define BENCH_PAIR_WORKER_H

// A thread of its own with a table of its own, that times a fixed number of
// pairs of its averaged region whenever it is asked, with the performance
// counter around the whole loop. Several workers started through one gate
// run their loops at the same time.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CPairWorker {
public:
    // The thread's table holds `records` records, the timed one the oldest.
    explicit CPairWorker(int records);
    ~CPairWorker();
    CPairWorker(const CPairWorker&) = delete;
    CPairWorker& operator=(const CPairWorker&) = delete;

    // Times `pairs` pairs on the worker's thread; ns per pair.
    double Time(int pairs);

    // Starts `pairs` pairs once `starters` workers have arrived at the gate;
    // Wait gives their ns per pair.
    void Begin(int pairs, std::atomic<int>& gate, int starters);
    double Wait();

private:
    void Run(int records);

    std::mutex lock;
    std::condition_variable changed;
    int pairsAsked = 0;
    std::atomic<int>* gate = nullptr;
    int starters = 0;
    bool finished = false;
    bool quit = false;
    bool ready = false;
    double result = 0;
    std::thread thread;
};

#endif
