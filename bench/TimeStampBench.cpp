// The pair with the time-stamp counter as the clock, against the floor of
// that clock: two bare reads of the time-stamp counter. Built only into the
// benchmark that links the time-stamp counter clock.

#include "PairFigures.h"

#include <cstdint>
#include <string>

#include "profiler/clock/Counter.h"
#include "profiler/clock/ProcessorTimeStamp.h"

namespace {

std::int64_t BareTimeStampPair()
{
    const std::int64_t start = profiler::detail::ReadTimeStamp();
    const std::int64_t stop = profiler::detail::ReadTimeStamp();
    return stop - start;
}

void MeasureTimeStampFigure(const char* figure, const char* name, bool averaged, const char* target)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    MakeTable(profiler, kTableRecords, averaged);
    MeasureAlternately(name, BareTimeStampPair, [&] { TimedPair(profiler, averaged); });
    // The clock falls back to the performance counter where the time-stamp
    // counter is not invariant: the detail says which one timed.
    const std::string pair = std::string("pair on the ") + profiler::detail::CounterName();
    PrintPairFigure(figure, name, target, pair.c_str(), "two bare __rdtsc");
}

}  // namespace

TEST_CASE("averaged pair, time-stamp counter", "[tsc-averaged]")
{
    MeasureTimeStampFigure("tsc averaged pair", "tsc-averaged", true, "<= 1.3");
}

TEST_CASE("per-call pair, time-stamp counter", "[tsc-per-call]")
{
    MeasureTimeStampFigure("tsc per-call pair", "tsc-per-call", false, "<= 1.6");
}
