#ifndef PROFILER_CALIBRATED_CLOCK_H
#define PROFILER_CALIBRATED_CLOCK_H

// The time-stamp counter as a clock, where the processor keeps it invariant;
// anywhere else the performance counter for the whole run. The time-stamp
// counter's rate is published nowhere, so it is measured against the
// performance counter: on the first ask for it, over a short wait, and on
// every later ask again over all the time since that first one, which makes
// it the more exact the longer the run.
//
// Sources supplies the readings and the debugger output:
//   std::int64_t ReadTimeStamp();
//   std::int64_t ReadPerformanceCounter();
//   std::int64_t PerformanceFrequency();
//   void Say(const char* line);
// The real ones are in TimeStampCounter.cpp; tests pass scripted ones.

#include <cmath>
#include <cstdint>
#include <mutex>

namespace profiler::detail {

constexpr const char* kTimeStampCounterName = "time-stamp counter";
constexpr const char* kPerformanceCounterName = "performance counter";
constexpr const char* kNoInvariantTimeStampLine =
    "Code Profiler: the processor has no invariant time-stamp counter; timing with the performance counter\n";

template <class Sources>
class CCalibratedClock {
public:
    // The first ask waits this share of a second on the performance counter.
    static constexpr std::int64_t kCalibrationDivisor = 100;

    CCalibratedClock(bool invariantTimeStamp, Sources sources)
        : useTimeStamp(invariantTimeStamp), sources(sources)
    {
    }

    // No lock: the choice of counter is made once, at construction.
    std::int64_t Read() { return useTimeStamp ? sources.ReadTimeStamp() : sources.ReadPerformanceCounter(); }

    std::int64_t Frequency()
    {
        std::call_once(calibrated, [this] { Calibrate(); });
        if (!useTimeStamp)
            return counterFrequency;
        return RateSince(baseline, ReadPair());
    }

    const char* Name() const { return useTimeStamp ? kTimeStampCounterName : kPerformanceCounterName; }
    bool UsesTimeStamp() const { return useTimeStamp; }

private:
    // One time-stamp reading taken at the same moment as one performance
    // counter reading: the middle of the two stamps that bracket it, from the
    // tightest bracket of a few tries, so that a thread switch in between
    // does not count.
    struct Pair {
        std::int64_t stamp = 0;
        std::int64_t counter = 0;
    };
    static constexpr int kPairTries = 5;

    Pair ReadPair()
    {
        Pair best;
        std::int64_t bestWidth = -1;
        for (int attempt = 0; attempt < kPairTries; ++attempt) {
            const std::int64_t before = sources.ReadTimeStamp();
            const std::int64_t counter = sources.ReadPerformanceCounter();
            const std::int64_t after = sources.ReadTimeStamp();
            const std::int64_t width = after - before;
            if (bestWidth < 0 || width < bestWidth) {
                bestWidth = width;
                best.stamp = before + width / 2;
                best.counter = counter;
            }
        }
        return best;
    }

    std::int64_t RateSince(const Pair& from, const Pair& to) const
    {
        const std::int64_t counterTicks = to.counter - from.counter;
        if (counterTicks <= 0)
            return 0;
        // In double: stamps times the counter's rate pass 2^63 within a day.
        const double rate = static_cast<double>(to.stamp - from.stamp) * static_cast<double>(counterFrequency) /
                            static_cast<double>(counterTicks);
        return static_cast<std::int64_t>(std::llround(rate));
    }

    void Calibrate()
    {
        counterFrequency = sources.PerformanceFrequency();
        if (!useTimeStamp) {
            sources.Say(kNoInvariantTimeStampLine);
            return;
        }
        baseline = ReadPair();
        const std::int64_t end = baseline.counter + counterFrequency / kCalibrationDivisor;
        while (sources.ReadPerformanceCounter() < end) {
        }
    }

    const bool useTimeStamp;
    Sources sources;
    std::once_flag calibrated;
    std::int64_t counterFrequency = 0;
    Pair baseline;
};

}  // namespace profiler::detail

#endif
