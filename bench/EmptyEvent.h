#ifndef BENCH_EMPTY_EVENT_H
#define BENCH_EMPTY_EVENT_H

// The least a pair can do, for the benchmark's floor: a probe that stores
// its call site and one clock reading as a fixed-size event into a buffer
// of its own thread, found through a thread-local slot of the system read
// as the profiler reads its own, behind a call that is not inlined, as
// Start and Stop are. Nothing reads the events: a full buffer starts again
// at its beginning.

#include <cstdint>

// Makes the calling thread's buffer of `events` events (once a thread).
void MakeEmptyEventBuffer(std::uint32_t events);
void EmptyEventStart(const void* site);
void EmptyEventStop(const void* site);

#endif
