#include "demo/Workload.h"

#include <cstdint>
#include <cstdlib>

#include "profiler/Profiler.h"

namespace {

constexpr std::uint32_t kInnerSampleLimit = 10000;
constexpr int kInnerIterations = 100000;

// The workload's result goes here so the optimiser must compute it.
volatile int busyWorkResult;

// How many times each call does its busy work: 1, or what the environment says.
int WorkRepeat()
{
    const char* text = std::getenv("CODE_PROFILER_DEMO_WORK_REPEAT");
    const int repeat = text != nullptr ? std::atoi(text) : 1;
    return repeat >= 2 && repeat <= 100 ? repeat : 1;
}

}  // namespace

void BusyWork(int x)
{
    // 32-bit arithmetic that wraps, done unsigned to keep it defined.
    const std::uint32_t ux = static_cast<std::uint32_t>(x);
    const std::uint32_t b = ux * ux + ux - 2u * ux;
    const std::int32_t numerator = static_cast<std::int32_t>((ux + b) * b);
    const std::int32_t divisor = static_cast<std::int32_t>(b + 1u);
    busyWorkResult = numerator / divisor;
}

void TestFunction()
{
    CProfiler& profiler = CProfiler::GetInstance();
    static const int repeat = WorkRepeat();
    for (int i = 1; i < kInnerIterations; ++i) {
        profiler.Start("TestFunctionWithinAnotherFunction", "TestFunction()", "", true, kInnerSampleLimit);
        for (int k = 0; k < repeat; ++k)
            BusyWork(i + k);
        profiler.Stop("TestFunctionWithinAnotherFunction", "TestFunction()");
    }
}
