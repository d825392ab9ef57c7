#ifndef TESTS_SCRIPTED_COUNTER_H
#define TESTS_SCRIPTED_COUNTER_H

// The counter the tests link in place of the performance counter: each read
// takes the next queued value, or once the queue is empty, the last value
// plus a step.

#include <cstdint>
#include <initializer_list>

namespace scripted_counter {

void Reset(std::int64_t start = 0, std::int64_t step = 0);
void Queue(std::initializer_list<std::int64_t> readings);
void SetFrequency(std::int64_t ticksPerSecond);
std::uint64_t Reads();

}  // namespace scripted_counter

#endif
