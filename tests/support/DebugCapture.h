#ifndef TESTS_DEBUG_CAPTURE_H
#define TESTS_DEBUG_CAPTURE_H

// Runs a program as its debugger and collects what it sends to the debugger
// output, one text per OutputDebugStringA call, in order.

#include <string>
#include <vector>

struct DebugCapture {
    bool started = false;
    bool finished = false;           // false when the time ran out
    unsigned long exitCode = 0;
    std::vector<std::string> texts;
};

DebugCapture RunUnderDebugger(const std::string& commandLine, unsigned long timeoutMs);

#endif
