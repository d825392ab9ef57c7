#ifndef PROFILER_TESTS_TIMING_STEPS_H
#define PROFILER_TESTS_TIMING_STEPS_H

// A sequence of Starts and Stops with the counter reading each one takes,
// for tables of cases that time regions inside each other.

#include <cstdint>

struct Step {
    bool start;
    const char* function;
    std::int64_t reading;   // the counter reading this step takes
    bool averaged = false;
    std::uint32_t sampleLimit = 1;
};

// A per-call Start, an averaged Start over a window of limit calls, a Stop.
inline Step S(const char* function, std::int64_t reading) { return {true, function, reading}; }
inline Step A(const char* function, std::int64_t reading, std::uint32_t limit)
{
    return {true, function, reading, true, limit};
}
inline Step E(const char* function, std::int64_t reading) { return {false, function, reading}; }

#endif
