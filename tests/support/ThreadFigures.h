#ifndef TESTS_THREAD_FIGURES_H
#define TESTS_THREAD_FIGURES_H

// A thread's figures as the program reads them (CProfiler::ThreadProfiles),
// each record's and each node's as one text, for a test to compare one
// reading with another.

#include <windows.h>

#include <string>
#include <vector>

#include "profiler/Profiler.h"

inline std::string FiguresText(const CProfiler::THREAD_PROFILES& thread)
{
    std::string text = "cut at " + std::to_string(thread.cutAtDepth) + "\n";
    for (const CProfiler::FUNCTION_PROFILE& p : thread.profiles) {
        text += p.function + "|" + p.location + "|" + p.notes + " " + std::to_string(p.averaged) + " " +
                std::to_string(p.callCount) + " " + std::to_string(p.sampleLimit) + " " +
                std::to_string(p.openCalls) + " " + std::to_string(p.totalTicks) + " " +
                std::to_string(p.sampleCount) + " " + std::to_string(p.minTicks) + " " + std::to_string(p.maxTicks) +
                " " + std::to_string(p.droppedSamples) + " " + std::to_string(p.coveredTicks) + " " +
                std::to_string(p.selfTicks) + " " + std::to_string(p.accountedCalls) + " ticks";
        for (std::int64_t ticks : p.ticks)
            text += " " + std::to_string(ticks);
        text += "\n";
    }
    for (const CProfiler::CALL_NODE& node : thread.callTree)
        text += std::to_string(node.profile) + "<" + std::to_string(node.parent) + " " + std::to_string(node.depth) +
                " " + std::to_string(node.calls) + " " + std::to_string(node.totalTicks) + " " +
                std::to_string(node.selfTicks) + "\n";
    return text;
}

inline const CProfiler::THREAD_PROFILES* ThreadOf(const std::vector<CProfiler::THREAD_PROFILES>& threads, DWORD id)
{
    for (const CProfiler::THREAD_PROFILES& thread : threads) {
        if (thread.threadId == id)
            return &thread;
    }
    return nullptr;
}

// The thread the program named so (NameThread): ids are unique only among
// threads alive at once, as the system reuses an ended thread's.
inline const CProfiler::THREAD_PROFILES* ThreadNamed(const std::vector<CProfiler::THREAD_PROFILES>& threads,
                                                     const std::string& name)
{
    for (const CProfiler::THREAD_PROFILES& thread : threads) {
        if (thread.name.compare(0, name.size() + 2, name + " (") == 0)
            return &thread;
    }
    return nullptr;
}

#endif
