#ifndef DEMO_WORKLOAD_H
#define DEMO_WORKLOAD_H

// The demo's workload, also timed by the tests and the benchmark.

// A little integer arithmetic on x; the result is kept where the optimiser
// cannot drop it.
void BusyWork(int x);
// BusyWork for 1 to 99999, each call a region averaged over 10000 calls.
// The environment variable CODE_PROFILER_DEMO_WORK_REPEAT=N (2 to 100) has
// each call do its busy work N times, a slowed workload to compare a run with.
void TestFunction();

#endif
