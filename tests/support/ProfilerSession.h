#ifndef TESTS_PROFILER_SESSION_H
#define TESTS_PROFILER_SESSION_H

// Starts the process's profiler for a test: a scripted counter, a console of
// the test's own where the mode opens one.

#include <cstdint>

#include "profiler/Profiler.h"
#include "support/ConsoleScreen.h"
#include "support/ScriptedCounter.h"

inline CProfiler& StartProfiler(std::int32_t mode, std::int64_t frequency = 1000,
                                const char* buildInformation = "Test Build")
{
    DetachFromConsole();
    scripted_counter::Reset();
    scripted_counter::SetFrequency(frequency);
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init(buildInformation, mode);
    return profiler;
}

// Times one call of a region between two given readings.
inline void TimeCall(CProfiler& profiler, const char* function, const char* location, bool averaged,
                     std::uint32_t sampleLimit, std::int64_t start, std::int64_t stop, const char* notes = "")
{
    scripted_counter::Queue({start, stop});
    profiler.Start(function, location, notes, averaged, sampleLimit);
    profiler.Stop(function, location);
}

#endif
