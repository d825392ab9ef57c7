#ifndef PROFILER_PROFILER_H
#define PROFILER_PROFILER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/DebugConsole.h"

// Where results go. Any other value times as usual and outputs nothing.
constexpr std::int32_t PROFILE_OUTPUT_DEBUGGER = 0;          // live reports to the debugger output
constexpr std::int32_t PROFILE_OUTPUT_CONSOLE = 1;           // live reports to the debug console
constexpr std::int32_t PROFILE_OUTPUT_LOG = 2;               // log file at Shutdown
constexpr std::int32_t PROFILE_OUTPUT_CONSOLE_AND_LOG = 3;   // both of the last two

// The process-wide profiler. Code brackets a region with Start and Stop,
// naming it by a function label and a location label; each distinct pair of
// labels has one record, timed per call or averaged over a window of calls.
// Single-threaded: every call must come from one thread.
class CProfiler {
public:
    struct FUNCTION_PROFILE {
        std::string function;
        std::string location;
        std::string notes;                 // from the Start that made the record
        std::uint32_t callCount = 0;
        std::uint32_t sampleLimit = 1;     // averaged: the call that reports
        std::int64_t startTicks = 0;
        bool averaged = false;
        std::vector<std::int64_t> ticks;   // per call; averaged records use element 0
        std::int64_t totalTicks = 0;       // sum of the averaged samples
        std::uint32_t sampleCount = 0;     // how many samples totalTicks holds
    };

    static CProfiler& GetInstance();

    void Init(std::string buildInformation, std::int32_t mode);
    void Start(std::string_view function, std::string_view location, std::string_view notes,
               bool averaged, std::uint32_t sampleLimit);
    void Stop(std::string_view function, std::string_view location);
    double TicksToSeconds(std::int64_t ticks) const;
    // Writes the log (modes 2 and 3), then frees the console (modes 1 and 3).
    // The table stays and the profiler stays usable.
    void Shutdown();

    const std::vector<FUNCTION_PROFILE>& Profiles() const { return profiles; }
    const CDebugConsole& Console() const { return console; }
    const std::string& BuildInfo() const { return buildInfo; }
    std::int32_t OutputMode() const { return outputMode; }
    std::int64_t Frequency() const { return frequency; }

    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

private:
    CProfiler() = default;

    std::size_t FindProfile(std::string_view function, std::string_view location) const;
    void StartNewProfile(std::string_view function, std::string_view location, std::string_view notes,
                         bool averaged, std::uint32_t sampleLimit);
    void WriteConsoleHeader();
    void ReportProfile(std::size_t index);
    void WriteLogFile();

    CDebugConsole console;
    std::string buildInfo;
    std::int64_t frequency = 0;
    std::int64_t stopTicks = 0;
    std::int32_t outputMode = 0;
    std::vector<FUNCTION_PROFILE> profiles;
    // Beside profiles, one per record: a short digest of its function label,
    // so that the scan skips most records without touching them.
    std::vector<std::uint32_t> functionKeys;
};

#include "profiler/ProfileScope.h"

#endif
