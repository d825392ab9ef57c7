#ifndef DEMO_WORKLOAD_H
#define DEMO_WORKLOAD_H

// The demo's workload, also timed by the tests and the benchmark.

// A little integer arithmetic on x; the result is kept where the optimiser
// cannot drop it.
void BusyWork(int x);
// BusyWork for 1 to 99999, each call a region averaged over 10000 calls.
void TestFunction();

#endif
