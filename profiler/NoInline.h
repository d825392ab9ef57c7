#ifndef PROFILER_NO_INLINE_H
#define PROFILER_NO_INLINE_H

// Internal to the profiler: keeps a function out of line. For the first-use
// and growth paths beside a hot path, so that the hot path's own code stays
// short and needs few registers.

#if defined(_MSC_VER)
#define PROFILER_NOINLINE __declspec(noinline)
#elif defined(__GNUC__)
#define PROFILER_NOINLINE __attribute__((noinline))
#else
#define PROFILER_NOINLINE
#endif

#endif
