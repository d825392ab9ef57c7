#include "profiler/LogWriter.h"
#include "profiler/Average.h"
#include "profiler/OutputMode.h"
#include "profiler/Profiler.h"

using profiler::detail::CLogWriter;

namespace {

constexpr const char* kLogFileName = "Code Profiler Log.txt";
constexpr std::string_view kLogRule =
    "----------------------------------------------------------------------------";

void WriteTicksAndSeconds(CLogWriter& log, const CProfiler& profiler, std::string_view ticksLabel,
                          std::string_view secondsLabel, std::int64_t ticks)
{
    log.Text(ticksLabel);
    log.Ticks(ticks);
    log.Text(secondsLabel);
    log.Seconds(profiler.TicksToSeconds(ticks));
}

void WriteBlock(CLogWriter& log, const CProfiler& profiler, const CProfiler::FUNCTION_PROFILE& profile)
{
    log.Text("Function: ");
    log.Text(profile.function);
    log.Text("\nLocation: ");
    log.Text(profile.location);
    log.Text("\n");
    if (!profile.notes.empty()) {
        log.Text("Notes: ");
        log.Text(profile.notes);
        log.Text("\n");
    }

    if (profile.averaged) {
        WriteTicksAndSeconds(log, profiler, "Ticks: ", " Secs: ", profile.ticks[0]);
        // Calls counted in the window: counting runs one past the limit.
        log.Text("\nNumber of times called: ");
        log.Count(profile.callCount < profile.sampleLimit ? profile.callCount : profile.sampleLimit);
        log.Text("\n");
        WriteTicksAndSeconds(log, profiler, "Avg Ticks: ", " Avg Secs: ",
                             profiler::detail::AverageTicks(profile));
    } else {
        for (std::uint32_t call = 0; call < profile.callCount && log.Good(); ++call) {
            log.Text("Call Number: ");
            log.Count(call + 1);
            log.Text("\n");
            WriteTicksAndSeconds(log, profiler, "Ticks: ", " Secs: ", profile.ticks[call]);
            log.Text("\n");
        }
    }
    log.Text("\n\n");
}

}  // namespace

void CProfiler::WriteLogFile()
{
    CLogWriter log(kLogFileName);
    if (!log.Good())
        return;

    log.Text(buildInfo);
    log.Text("\n");
    log.Text(kLogRule);
    log.Text("\n\n");
    for (std::size_t index = 0; index < profiles.size() && log.Good(); ++index)
        WriteBlock(log, *this, profiles[index]);
}

void CProfiler::Shutdown()
{
    if (profiler::detail::WritesLog(outputMode))
        WriteLogFile();
    if (profiler::detail::UsesConsole(outputMode))
        console.Free();
}
