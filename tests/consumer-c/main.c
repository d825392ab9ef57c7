/* A program written in C that times regions with the profiler: by labels
   and by call sites, per call and averaged, on its main thread and on a
   worker thread, and writes the log and the summary. Exits 0 when the
   profiler says the log is whole; CheckOutputs.cmake reads the files. */

#include <windows.h>

#include "profiler/ProfilerC.h"

static volatile unsigned sink;

static void Work(unsigned steps)
{
    unsigned step;
    for (step = 0; step < steps; ++step)
        sink += step;
}

static void TimeByLabels(void)
{
    int call;
    for (call = 0; call < 3; ++call) {
        cprof_start("Parse", "ByLabels()", "per call, by labels", 0, 1);
        Work(1000);
        cprof_stop("Parse", "ByLabels()");
    }
    for (call = 0; call < 5; ++call) {
        cprof_start("Hash", "ByLabels()", NULL, 1, 4);
        Work(10);
        cprof_stop("Hash", "ByLabels()");
    }
}

/* Ended on both ways out. */
static int Tokenise(int early)
{
    CPROF_REGION_BEGIN(tokenise, "Tokenise", "BySite()", "per call, by a site");
    Work(1000);
    if (early) {
        CPROF_REGION_END(tokenise);
        return 1;
    }
    CPROF_REGION_END(tokenise);
    return 0;
}

static void Step(void)
{
    CPROF_REGION_BEGIN_AVERAGED(step, "Step", "BySite()", "", 4);
    Work(10);
    CPROF_REGION_END(step);
}

static void TimeEveryWay(void)
{
    int call;
    TimeByLabels();
    Tokenise(1);
    Tokenise(0);
    for (call = 0; call < 5; ++call)
        Step();
}

static DWORD WINAPI Worker(LPVOID unused)
{
    (void)unused;
    cprof_name_thread("Worker");
    TimeEveryWay();
    return 0;
}

int main(void)
{
    HANDLE worker;
    cprof_init("C Consumer", CPROF_OUTPUT_LOG);
    cprof_write_summary(1);
    TimeEveryWay();
    worker = CreateThread(NULL, 0, Worker, NULL, 0, NULL);
    if (worker == NULL)
        return 2;
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    return cprof_shutdown() ? 0 : 1;
}
