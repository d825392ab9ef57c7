/* The C interface in C89, with -pedantic-errors and every warning an error:
   its declarations are of that standard, and the region macros are
   declarations, at the start of a block before the block's others. */

#include "profiler/ProfilerC.h"

int PublicHeaderModeFromC89(void);

int PublicHeaderModeFromC89(void)
{
    CPROF_REGION_BEGIN(region, "Header", "C89()", "");
    CPROF_REGION_BEGIN_AVERAGED(averaged, "Header", "C89() averaged", "", 2);
    int mode = CPROF_OUTPUT_CONSOLE_AND_LOG;
    CPROF_REGION_END(averaged);
    CPROF_REGION_END(region);
    return mode;
}
