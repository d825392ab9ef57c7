/* The C interface's call-site pair, compiled as C, as a C program's hot
   code would be: `pairs` pairs of one region at one site. */

#include "CRegionPairs.h"

#include "profiler/ProfilerC.h"

void CRegionPairs(int pairs)
{
    int pair;
    for (pair = 0; pair < pairs; ++pair) {
        CPROF_REGION_BEGIN(region, "CFunction0", "Loop()", "");
        CPROF_REGION_END(region);
    }
}
