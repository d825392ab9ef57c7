/* The region macros compiled out (PROFILER_ENABLED=0, as the program that
   builds this file defines it), compiled as C99 with every warning an error. */

#include "CInterfaceRegions.h"

#include "profiler/ProfilerC.h"

static int evaluated = 0;

static const char* Counted(const char* text)
{
    ++evaluated;
    return text;
}

int SwitchedOffSites(void)
{
    CPROF_REGION_BEGIN(off, Counted("Off"), Counted("Site()"), Counted(""));
    CPROF_REGION_BEGIN_AVERAGED(averaged, Counted("Off"), Counted("Averaged()"), "", (++evaluated, 10u));
    CPROF_REGION_END(averaged);
    CPROF_REGION_END(off);
    (void)Counted; /* named only in the arguments that are compiled out */
    return evaluated;
}

int SwitchedOffLiveView(char* url, size_t size)
{
    int port = 0;
    /* The port is not evaluated: the call is not made. */
    return cprof_serve_live_view((unsigned short)++port, url, size) + port * 10;
}
