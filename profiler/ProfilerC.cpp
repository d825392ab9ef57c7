// The C interface (include/profiler/ProfilerC.h): each function hands its
// arguments to the one CProfiler, a null label as an empty text. No
// exception leaves CProfiler, so none reaches the C program's frames.

#include "profiler/ProfilerC.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "profiler/Profiler.h"

namespace {

// The C program's static site is the call site the scope macros use: a
// 32-bit number the profiler alone reads and writes, zero before its first
// use. Both are a lone 32-bit word that is its own atomic.
static_assert(sizeof(cprof_site) == sizeof(profiler::detail::CallSite), "cprof_site holds a CallSite");
static_assert(alignof(cprof_site) == alignof(profiler::detail::CallSite), "cprof_site holds a CallSite");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "a CallSite is a plain word");
static_assert(sizeof(unsigned int) == sizeof(std::uint32_t), "sample limits and site numbers are 32-bit");

profiler::detail::CallSite& SiteOf(cprof_site* site)
{
    return *reinterpret_cast<profiler::detail::CallSite*>(site);
}

std::string_view Label(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string_view Label(const char* text, std::size_t length)
{
    return text != nullptr ? std::string_view(text, length) : std::string_view();
}

}  // namespace

extern "C" {

void cprof_init(const char* build, int mode)
{
    CProfiler& profiler = CProfiler::GetInstance();
    std::string text;
    try {
        text = Label(build);
    } catch (const std::bad_alloc&) {
        // Timing goes on; the log's build line is empty.
    }
    profiler.Init(std::move(text), mode);
}

int cprof_shutdown(void)
{
    return CProfiler::GetInstance().Shutdown() ? 1 : 0;
}

void cprof_flush(void)
{
    CProfiler::GetInstance().Flush();
}

void cprof_start(const char* function, const char* location, const char* notes, int averaged, unsigned sample_limit)
{
    CProfiler::GetInstance().Start(Label(function), Label(location), Label(notes), averaged != 0, sample_limit);
}

void cprof_stop(const char* function, const char* location)
{
    CProfiler::GetInstance().Stop(Label(function), Label(location));
}

void cprof_write_summary(int on)
{
    CProfiler::GetInstance().WriteSummary(on != 0);
}

void cprof_write_trace(int on)
{
    CProfiler::GetInstance().WriteTrace(on != 0);
}

void cprof_write_report(int on)
{
    CProfiler::GetInstance().WriteReport(on != 0);
}

void cprof_write_capture(int on)
{
    CProfiler::GetInstance().WriteCapture(on != 0);
}

void cprof_name_thread(const char* name)
{
    CProfiler::GetInstance().NameThread(Label(name));
}

void cprof_set_memory_budget(size_t bytes)
{
    CProfiler::GetInstance().SetMemoryBudget(bytes);
}

cprof_region cprof_site_start(cprof_site* site, const char* function, size_t function_length, const char* location,
                              size_t location_length, const char* notes, size_t notes_length, int averaged,
                              unsigned sample_limit)
{
    // A site of no one's still times: by its labels, as a site whose labels change.
    static cprof_site nobodysSite = {0};
    const CProfiler::OpenRegion region =
        CProfiler::GetInstance().StartAt(SiteOf(site != nullptr ? site : &nobodysSite), Label(function, function_length),
                                         Label(location, location_length), Label(notes, notes_length),
                                         averaged != 0, sample_limit);
    return cprof_region{reinterpret_cast<cprof_record*>(region.record)};
}

void cprof_site_stop(cprof_region region)
{
    CProfiler::GetInstance().StopAt(
        CProfiler::OpenRegion{reinterpret_cast<profiler::detail::CRecord*>(region.record)});
}

}  // extern "C"
