#include "profiler/Profiler.h"

#include <cstring>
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

template <typename Word>
bool SameWord(const char* a, const char* b)
{
    Word x;
    Word y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Every byte in the middle of labels longer than 16 bytes.
bool SameMiddle(const char* a, const char* b, std::size_t size)
{
    for (std::size_t at = 8; at + 8 < size; at += 8) {
        if (!SameWord<std::uint64_t>(a + at, b + at))
            return false;
    }
    return true;
}

// Labels are short, and a call of the C library's memcmp costs more than
// comparing them in place, a machine word at a time. The first and the last
// word (overlapping where the label is shorter than two) decide most
// comparisons, and are all there is to labels of up to 16 bytes.
inline bool SameBytes(const char* a, const char* b, std::size_t size)
{
    if (size >= 8) {
        return SameWord<std::uint64_t>(a, b) && SameWord<std::uint64_t>(a + size - 8, b + size - 8) &&
               (size <= 16 || SameMiddle(a, b, size));
    }
    if (size >= 4)
        return SameWord<std::uint32_t>(a, b) && SameWord<std::uint32_t>(a + size - 4, b + size - 4);
    for (std::size_t at = 0; at < size; ++at) {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

bool SameLabel(const std::string& held, std::string_view given)
{
    return held.size() == given.size() && SameBytes(held.data(), given.data(), given.size());
}

// The last four bytes mixed with the length: equal labels have equal keys,
// and labels that differ mostly differ in one of these (numbered names differ
// at their end).
std::uint32_t FunctionKey(std::string_view function)
{
    std::uint32_t tail = 0;
    if (function.size() >= 4) {
        std::memcpy(&tail, function.data() + function.size() - 4, 4);
    } else {
        for (char c : function)
            tail = tail << 8 | static_cast<unsigned char>(c);
    }
    return tail ^ static_cast<std::uint32_t>(function.size()) * 2654435761u;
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
inline std::size_t CProfiler::FindProfile(std::string_view function, std::string_view location) const
{
    const std::uint32_t key = FunctionKey(function);
    const std::uint32_t* keys = functionKeys.data();
    for (std::size_t index = functionKeys.size(); index-- > 0;) {
        if (keys[index] != key)
            continue;
        const FUNCTION_PROFILE& profile = profiles[index];
        if (SameLabel(profile.function, function) && SameLabel(profile.location, location))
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
        StartNewProfile(function, location, notes, averaged, sampleLimit);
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

// Apart from Start, so that the path of a known region stays small.
void CProfiler::StartNewProfile(std::string_view function, std::string_view location, std::string_view notes,
                                bool averaged, std::uint32_t sampleLimit)
{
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
    functionKeys.push_back(FunctionKey(function));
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
    if (profiler::detail::ReportsLive(outputMode))
        ReportProfile(index);
}

double CProfiler::TicksToSeconds(std::int64_t ticks) const
{
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}
