#include "profiler/Profiler.h"

#include <utility>

#include "profiler/Counter.h"
#include "profiler/OutputMode.h"

using profiler::detail::ReadCounter;

namespace {

constexpr std::size_t kNoProfile = static_cast<std::size_t>(-1);
constexpr const char* kConsoleTitle = "Code Pofiler Debug Console";

// Counter readings are monotonic, but a difference computed with wrapping
// arithmetic stays defined whatever two readings it is given.
std::int64_t Elapsed(std::int64_t from, std::int64_t to)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
}

}  // namespace

CProfiler& CProfiler::GetInstance()
{
    static CProfiler instance;
    return instance;
}

void CProfiler::Init(std::string buildInformation, std::int32_t mode)
{
    outputMode = mode;
    if (profiler::detail::UsesConsole(mode))
        console.Create(kConsoleTitle);
    buildInfo = "Build Info: " + buildInformation;
    WriteConsoleHeader();
    stopTicks = 0;
    frequency = 0;
    frequency = profiler::detail::ReadCounterFrequency();
}

// Newest first: the region being timed is most often the one made last.
std::size_t CProfiler::FindProfile(std::string_view function, std::string_view location) const
{
    for (std::size_t index = profiles.size(); index-- > 0;) {
        const FUNCTION_PROFILE& profile = profiles[index];
        if (profile.function == function && profile.location == location)
            return index;
    }
    return kNoProfile;
}

// The lookup comes before the counter reading, so it stays outside the timed
// interval; appending a new record comes after it.
void CProfiler::Start(std::string_view function, std::string_view location, std::string_view notes,
                      bool averaged, std::uint32_t sampleLimit)
{
    const std::size_t index = FindProfile(function, location);

    if (index == kNoProfile) {
        FUNCTION_PROFILE profile;
        profile.function = function;
        profile.location = location;
        profile.notes = notes;
        profile.callCount = 1;
        if (averaged) {
            profile.averaged = true;
            profile.sampleLimit = sampleLimit;
            profile.startTicks = ReadCounter();
            profile.ticks.push_back(0);
        } else {
            profile.ticks.push_back(0);
            profile.startTicks = ReadCounter();
        }
        profiles.push_back(std::move(profile));
        return;
    }

    FUNCTION_PROFILE& profile = profiles[index];
    if (averaged) {
        // Counting stops one past the window, so the report fires only once.
        if (profile.callCount < profile.sampleLimit + 1u)
            ++profile.callCount;
        profile.averaged = true;
    } else {
        ++profile.callCount;
        profile.ticks.push_back(0);
    }
    profile.startTicks = ReadCounter();
}

void CProfiler::Stop(std::string_view function, std::string_view location)
{
    const std::size_t index = FindProfile(function, location);
    if (index == kNoProfile)
        return;  // never started: nothing to time
    stopTicks = ReadCounter();

    FUNCTION_PROFILE& profile = profiles[index];
    if (profile.averaged) {
        if (profile.callCount < profile.sampleLimit) {
            const std::int64_t elapsed = Elapsed(profile.startTicks, stopTicks);
            profile.ticks[0] = elapsed;
            profile.totalTicks += elapsed;
            ++profile.sampleCount;
        } else if (profile.callCount == profile.sampleLimit) {
            ReportProfile(index);
        }
        return;
    }

    profile.ticks[profile.callCount - 1] = Elapsed(profile.startTicks, stopTicks);
    ReportProfile(index);
}

double CProfiler::TicksToSeconds(std::int64_t ticks) const
{
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}
