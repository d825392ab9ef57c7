/*
 * Replaces the profiler's clock with one that tests steer. Queue and Reset set the shared readings
 * that ReadCounter hands out, and each reading, queued or stepped, becomes the base of the next
 * step. Reset leaves the frequency as it was, so a test that needs a certain one sets it as well.
 */
#include "support/ScriptedCounter.h"

#include <deque>

#include "profiler/clock/Counter.h"

namespace {

std::deque<std::int64_t> queued;
std::int64_t last = 0;
std::int64_t step = 0;
std::int64_t frequency = 1000;
std::uint64_t reads = 0;

}  // namespace

namespace scripted_counter {

void Reset(std::int64_t start, std::int64_t stepSize)
{
    queued.clear();
    last = start;
    step = stepSize;
    reads = 0;
}

void Queue(std::initializer_list<std::int64_t> readings)
{
    queued.insert(queued.end(), readings);
}

void SetFrequency(std::int64_t ticksPerSecond)
{
    frequency = ticksPerSecond;
}

std::uint64_t Reads()
{
    return reads;
}

}  // namespace scripted_counter

namespace profiler::detail {

std::int64_t ReadCounter()
{
    ++reads;
    // With last 100 and step 10, an empty queue gives 110, then 120; step 0 repeats the last
    // value.
    if (queued.empty()) {
        last += step;
    } else {
        last = queued.front();
        queued.pop_front();
    }
    return last;
}

std::int64_t ReadCounterFrequency()
{
    return frequency;
}

const char* CounterName()
{
    return "scripted counter";
}

}  // namespace profiler::detail
