#ifndef PROFILER_THREAD_NAME_H
#define PROFILER_THREAD_NAME_H

// Internal to the profiler: the description a thread was given with
// SetThreadDescription, where the system has that call (Windows 10 1607 on;
// looked up at run time so that older Windows still run the profiler), in
// the system code page. Empty where there is none.

#include <cstdint>
#include <string>

#include "profiler/timing/NoThrowArray.h"

namespace profiler::detail {

// A handle to the calling thread, to read its description and whether it
// has ended; null when it cannot be had. It pins the thread's kernel object
// until closed.
void* OpenThisThread();
void CloseThread(void* thread);
bool HasThreadEnded(void* thread);
std::string DescribeThread(void* thread);
// The same into text, without throwing; false when memory ran out.
bool DescribeThreadInto(void* thread, CNoThrowArray<char>& text);
std::uint32_t ThisThreadId();
std::uint32_t ThisProcessId();

}  // namespace profiler::detail

#endif
