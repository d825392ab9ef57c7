// The C interface (include/profiler/ProfilerC.h): each function hands its
// arguments to the one CProfiler, a null label as an empty text. No
// exception leaves CProfiler, so none reaches the C program's frames. The
// region pair opens in Profiler.cpp, on the scopes' own path.

#include "profiler/ProfilerC.h"

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "profiler/Profiler.h"

namespace {

std::string_view Label(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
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

void cprof_set_trace_budget(size_t bytes)
{
    CProfiler::GetInstance().SetTraceBudget(bytes);
}

void cprof_set_run_label(const char* label)
{
    CProfiler::GetInstance().SetRunLabel(label != nullptr ? label : "");
}

// The function's own name, whatever the header's macros say of it.
int (cprof_serve_live_view)(unsigned short port, char* url, size_t size)
{
    const std::string served = CProfiler::GetInstance().ServeLiveView(port);
    if (size == 0 || url == nullptr)
        return 0;
    if (served.empty() || served.size() >= size) {
        url[0] = '\0';
        return 0;
    }
    served.copy(url, served.size());
    url[served.size()] = '\0';
    return 1;
}

int cprof_live_view_off(char* url, size_t size)
{
    if (url != nullptr && size > 0)
        url[0] = '\0';
    return 0;
}

void cprof_mark_frame(void)
{
    CProfiler::GetInstance().MarkFrame();
}

void cprof_mark_frame_named(const char* name)
{
    if (name == nullptr)
        CProfiler::GetInstance().MarkFrame();
    else
        CProfiler::GetInstance().MarkFrame(name);
}

void cprof_set_frame_budget(double milliseconds)
{
    CProfiler::GetInstance().SetFrameBudget(milliseconds);
}

// cprof_site_start is in Profiler.cpp, beside StartAt, whose code it shares.

void cprof_site_stop(cprof_region region)
{
    CProfiler::StopAt(
        CProfiler::OpenRegion{reinterpret_cast<profiler::detail::CThreadTable*>(region.table), region.record});
}

}  // extern "C"
