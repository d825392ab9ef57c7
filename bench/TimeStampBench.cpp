// The pair with the time-stamp counter as the clock, against the floor of
// that clock: two bare reads of the time-stamp counter. Built only into the
// benchmark that links the time-stamp counter clock.

#include "ClockPairs.h"

#include <cstdint>
#include <string>

#include "profiler/clock/Counter.h"
#include "profiler/clock/ProcessorTimeStamp.h"

namespace {

volatile std::int64_t stampSink;

// Two bare reads of the time-stamp counter, pairs times over.
void BareTimeStampPairs(int pairs)
{
    std::int64_t sum = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const std::int64_t start = profiler::detail::ReadTimeStamp();
        const std::int64_t stop = profiler::detail::ReadTimeStamp();
        sum += stop - start;
    }
    stampSink = sum;
}

}  // namespace

// Every pair case on the time-stamp counter, against two bare __rdtsc. The
// clock falls back to the performance counter where the time-stamp counter
// is not invariant: the detail says which one timed.
TEST_CASE("pairs on the time-stamp counter", "[tsc-pairs]")
{
    const std::string pair = std::string("pair on the ") + profiler::detail::CounterName();
    MeasureClockPairs("tsc", 20000, "<= 1.5", pair.c_str(), "two bare __rdtsc", BareTimeStampPairs);
}
