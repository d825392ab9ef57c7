#ifndef BENCH_PAIR_WORKER_H
#define BENCH_PAIR_WORKER_H

// A thread of its own with a table of its own, that times a fixed number of
// pairs of its region (of one kind) whenever it is asked, with the performance
// counter around the whole loop. Several workers started through one gate
// run their loops at the same time.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ClockPairs.h"

class CPairWorker {
public:
    // The thread's table holds the timed region and `others` records more.
    CPairWorker(PairKind kind, int others);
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
    void Run(PairKind kind, int others);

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
