/* The C interface as a C program sees it, compiled as C99 with
   -pedantic-errors and every warning an error: it brings no system header,
   and its macros are code of that standard. */

#include "profiler/ProfilerC.h"

#if defined(WINAPI) || defined(_WINDOWS_) || defined(_WINDOWS_H) || defined(min) || defined(max)
#error "profiler/ProfilerC.h brought in a system header"
#endif
#ifdef __cplusplus
#error "this file is C"
#endif

int PublicHeaderModeFromC99(void);

int PublicHeaderModeFromC99(void)
{
    int mode = CPROF_OUTPUT_LOG;
    CPROF_REGION_BEGIN(region, "Header", "C99()", NULL);
    mode += CPROF_OUTPUT_CONSOLE;
    CPROF_REGION_END(region);
    return mode;
}
