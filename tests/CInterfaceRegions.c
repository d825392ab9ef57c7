/* Regions timed from C, compiled as C99 with every warning an error: the
   calls c_interface_test makes, each a way a C program times a region. */

#include "CInterfaceRegions.h"

#include "profiler/ProfilerC.h"

/* Counts the calls of Counted since SiteCountingLabels last set it to zero. */
static int labelsEvaluated = 0;

static const char* Counted(const char* text)
{
    ++labelsEvaluated;
    return text;
}

void TimeByLabels(const char* function, const char* location, const char* notes, int averaged,
                  unsigned sample_limit)
{
    cprof_start(function, location, notes, averaged, sample_limit);
    cprof_stop(function, location);
}

int LeaveSite(int early)
{
    /* C runs nothing when a scope is left, so each return needs a CPROF_REGION_END of its own
       before it. */
    CPROF_REGION_BEGIN(leave, "Leave", "Site()", "ended on every way out");
    if (early) {
        CPROF_REGION_END(leave);
        return 1;
    }
    CPROF_REGION_END(leave);
    return 2;
}

void AveragedSite(void)
{
    CPROF_REGION_BEGIN_AVERAGED(step, "Step", "Averaged()", "", 3);
    CPROF_REGION_END(step);
}

void NestedSites(void)
{
    CPROF_REGION_BEGIN(outer, "Outer", "Nested()", "");
    {
        CPROF_REGION_BEGIN(inner, "Inner", "Nested()", "");
        CPROF_REGION_END(inner);
    }
    CPROF_REGION_END(outer);
}

void SiteOfLabels(const char* function, const char* location)
{
    /* The one site serves whatever labels come in, so a pass may need another record than the pass
       before; the notes are null on purpose. */
    CPROF_REGION_BEGIN(named, function, location, NULL);
    CPROF_REGION_END(named);
}

int SiteCountingLabels(void)
{
    /* Zeroed here so that the result is of this pass alone, however often the function is called. */
    labelsEvaluated = 0;
    {
        CPROF_REGION_BEGIN(counted, Counted("Counted"), Counted("Once()"), Counted(""));
        CPROF_REGION_END(counted);
    }
    return labelsEvaluated;
}

void SiteLeftOpen(void)
{
    CPROF_REGION_BEGIN(open, "Open", "Forgotten()", "");
    (void)open;
}

void StopAtNoSite(void)
{
    /* A null table marks a region that never opened: CProfiler::StopAt returns on it before any
       record is looked up. */
    cprof_region none = {NULL, 0};
    cprof_site_stop(none);
}
