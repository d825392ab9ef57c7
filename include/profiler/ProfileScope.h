#ifndef PROFILER_PROFILE_SCOPE_H
#define PROFILER_PROFILE_SCOPE_H

// Included by profiler/Profiler.h, at its end: a region that lasts as long
// as a block. It includes nothing of the profiler's, so that the two headers
// make no circle.

#ifndef PROFILER_PROFILER_H
#error "profiler/ProfileScope.h comes with profiler/Profiler.h: include that"
#endif

#include <atomic>
#include <cstdint>
#include <string_view>

namespace profiler::detail {

// One per place in the code that times a scope: numbered on its first use,
// so that each thread finds the record of the place by that number.
struct CallSite {
    constexpr CallSite() = default;
    std::atomic<std::uint32_t> number{0};
};

}  // namespace profiler::detail

// Starts a region when made and stops it when destroyed, so every way out of
// the block (return, exception, the end) completes the region. It keeps views
// of the labels: pass texts that outlive it, such as literals.
class CProfileScope {
public:
    CProfileScope(profiler::detail::CallSite& site, std::string_view function, std::string_view location,
                  std::string_view notes, bool averaged, std::uint32_t sampleLimit)
        : region(CProfiler::StartAt(site, function, location, notes, averaged, sampleLimit))
    {
    }
    ~CProfileScope() { CProfiler::StopAt(region); }

    CProfileScope(const CProfileScope&) = delete;
    CProfileScope& operator=(const CProfileScope&) = delete;
    CProfileScope(CProfileScope&&) = delete;
    CProfileScope& operator=(CProfileScope&&) = delete;

private:
    CProfiler::OpenRegion region;
};

// PROFILER_ENABLED=0 compiles the scope and frame macros out; their arguments are then
// not evaluated. CProfiler itself is there either way.
#ifndef PROFILER_ENABLED
#define PROFILER_ENABLED 1
#endif
// For example, in CMake: target_compile_definitions(app PRIVATE PROFILER_ENABLED=0)

// Two names joined after both are expanded (profileSite + __LINE__ gives
// profileSite42), so that each scope of a block has names of its own.
#define PROFILER_JOIN_NAME_INNER(a, b) a##b
#define PROFILER_JOIN_NAME(a, b) PROFILER_JOIN_NAME_INNER(a, b)

#if PROFILER_ENABLED
// Times the rest of the block, reporting every call. For example
//
//     void RenderFrame()
//     {
//         PROFILE_SCOPE("Render", "Frame()", "whole frame");
//         DrawScene();   // timed, and every way out of the function stops it
//     }
#define PROFILE_SCOPE(function, location, notes)                                                       \
    static ::profiler::detail::CallSite PROFILER_JOIN_NAME(profileSite, __LINE__);                    \
    ::CProfileScope PROFILER_JOIN_NAME(profileScope, __LINE__)(PROFILER_JOIN_NAME(profileSite, __LINE__), \
                                                               (function), (location), (notes), false, 1)
// Times the rest of the block, averaged over sampleLimit calls: reported
// once, at the sampleLimit-th call, with the average. For example
//
//     for (int i = 0; i < 100000; ++i) {
//         PROFILE_SCOPE_AVERAGED("Physics", "Step()", "", 10000);
//         Step();
//     }
#define PROFILE_SCOPE_AVERAGED(function, location, notes, sampleLimit)                                 \
    static ::profiler::detail::CallSite PROFILER_JOIN_NAME(profileSite, __LINE__);                    \
    ::CProfileScope PROFILER_JOIN_NAME(profileScope, __LINE__)(PROFILER_JOIN_NAME(profileSite, __LINE__), \
                                                               (function), (location), (notes), true,  \
                                                               (sampleLimit))
// Ends the current frame and starts the next, in the default set "Frame".
// For example, once a pass of the program's loop:
//
//     while (running) {
//         PROFILE_FRAME();
//         Update();
//         Draw();
//     }
#define PROFILE_FRAME() ::CProfiler::GetInstance().MarkFrame()
// The same in a set of frames of its own, named name. For example, on the
// thread that steps the physics:
//
//     for (;;) {
//         PROFILE_FRAME_NAMED("Physics");
//         StepWorld();
//     }
#define PROFILE_FRAME_NAMED(name) ::CProfiler::GetInstance().MarkFrame(name)
#else
#define PROFILE_SCOPE(function, location, notes) static_cast<void>(0)
#define PROFILE_SCOPE_AVERAGED(function, location, notes, sampleLimit) static_cast<void>(0)
#define PROFILE_FRAME() static_cast<void>(0)
#define PROFILE_FRAME_NAMED(name) static_cast<void>(0)
#endif

#endif
