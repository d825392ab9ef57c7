#include "FramePace.h"

#include <timeapi.h>

namespace {

// Below this much time left the wait spins: the system's timer wakes a
// thread no more finely than a millisecond or so.
constexpr std::int64_t kSpinMicroseconds = 2000;

}  // namespace

CFramePace::CFramePace(double framesASecond)
{
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    ticksPerSecond = frequency.QuadPart;
    period = static_cast<std::int64_t>(static_cast<double>(ticksPerSecond) / framesASecond);
    nextDue = Now();
    // Waits of a few milliseconds need the timer at 1 ms, not its usual 15.6.
    timerResolutionRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
}

CFramePace::~CFramePace()
{
    if (timerResolutionRaised)
        timeEndPeriod(1);
}

std::int64_t CFramePace::Now() const
{
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

bool CFramePace::Due() const
{
    return Now() >= nextDue;
}

void CFramePace::WaitForDueOrMessage() const
{
    const std::int64_t left = nextDue - Now();
    if (left <= 0)
        return;
    const std::int64_t leftMicroseconds = left * 1000000 / ticksPerSecond;
    if (leftMicroseconds <= kSpinMicroseconds) {
        while (!Due() && HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0)
            YieldProcessor();
        return;
    }
    const DWORD sleepMilliseconds = static_cast<DWORD>((leftMicroseconds - kSpinMicroseconds) / 1000);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, sleepMilliseconds, QS_ALLINPUT);
}

void CFramePace::FrameMade()
{
    nextDue += period;
    const std::int64_t now = Now();
    if (nextDue < now)
        nextDue = now;   // late: the next frame starts now, and the schedule from there
}
