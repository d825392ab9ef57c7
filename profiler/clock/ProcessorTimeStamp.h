#ifndef PROFILER_PROCESSOR_TIME_STAMP_H
#define PROFILER_PROCESSOR_TIME_STAMP_H

// The x86 time-stamp counter and whether it is invariant (one rate in every
// power state and on every core), with the intrinsics of the compiler at
// hand. Elsewhere there is no such counter.

#include <cstdint>

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#define PROFILER_HAS_TIME_STAMP 1
#elif defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#include <x86intrin.h>
#define PROFILER_HAS_TIME_STAMP 1
#else
#define PROFILER_HAS_TIME_STAMP 0
#endif

namespace profiler::detail {

// Registers EAX, EBX, ECX, EDX of CPUID for one leaf.
struct CpuidRegisters {
    std::uint32_t values[4] = {0, 0, 0, 0};
};

inline CpuidRegisters ReadCpuid(std::uint32_t leaf)
{
    CpuidRegisters registers;
#if PROFILER_HAS_TIME_STAMP && defined(_MSC_VER)
    int values[4] = {0, 0, 0, 0};
    __cpuid(values, static_cast<int>(leaf));
    for (int i = 0; i < 4; ++i)
        registers.values[i] = static_cast<std::uint32_t>(values[i]);
#elif PROFILER_HAS_TIME_STAMP
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid(leaf, a, b, c, d);
    registers.values[0] = a;
    registers.values[1] = b;
    registers.values[2] = c;
    registers.values[3] = d;
#else
    (void)leaf;
#endif
    return registers;
}

// CPUID leaf 0x80000007, EDX bit 8; leaves the processor does not have
// answer with another leaf's data, so the highest one is asked first.
inline bool ProcessorHasInvariantTimeStamp()
{
#if PROFILER_HAS_TIME_STAMP
    const std::uint32_t kHighestExtendedLeaf = 0x80000000u;
    const std::uint32_t kPowerManagementLeaf = 0x80000007u;
    const std::uint32_t kInvariantBit = 1u << 8;
    if (ReadCpuid(kHighestExtendedLeaf).values[0] < kPowerManagementLeaf)
        return false;
    return (ReadCpuid(kPowerManagementLeaf).values[3] & kInvariantBit) != 0;
#else
    return false;
#endif
}

inline std::int64_t ReadTimeStamp()
{
#if PROFILER_HAS_TIME_STAMP
    return static_cast<std::int64_t>(__rdtsc());
#else
    return 0;
#endif
}

}  // namespace profiler::detail

#endif
