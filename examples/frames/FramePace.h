#ifndef EXAMPLES_FRAMES_FRAME_PACE_H
#define EXAMPLES_FRAMES_FRAME_PACE_H

#include <windows.h>

#include <cstdint>

// When the next frame is due, at a steady number of frames a second. A frame
// that ran late (past the next one's time) moves the schedule on rather than
// having the frames after it rush to catch up.
class CFramePace {
public:
    explicit CFramePace(double framesASecond);
    ~CFramePace();
    CFramePace(const CFramePace&) = delete;
    CFramePace& operator=(const CFramePace&) = delete;

    bool Due() const;
    // Returns when the next frame is due or a message has come for the
    // thread, whichever is first.
    void WaitForDueOrMessage() const;
    // The frame that was due has been made: the next is due one period after it.
    void FrameMade();

private:
    std::int64_t Now() const;

    std::int64_t ticksPerSecond = 0;
    std::int64_t period = 0;    // ticks
    std::int64_t nextDue = 0;   // ticks of the counter
    bool timerResolutionRaised = false;
};

#endif
