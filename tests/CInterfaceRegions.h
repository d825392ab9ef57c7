#ifndef TESTS_C_INTERFACE_REGIONS_H
#define TESTS_C_INTERFACE_REGIONS_H

#include <stddef.h>

/* The C files' functions, for the test that calls them from C++. */

#ifdef __cplusplus
extern "C" {
#endif

/* CInterfaceRegions.c: the macros compiled in. */
void TimeByLabels(const char* function, const char* location, const char* notes, int averaged,
                  unsigned sample_limit);
/* "Leave" at "Site()", ended before the early return and at the end. */
int LeaveSite(int early);
/* "Step" at "Averaged()", averaged over 3 calls. */
void AveragedSite(void);
/* "Inner" inside "Outer", both at "Nested()". */
void NestedSites(void);
/* One site whose labels are the arguments. */
void SiteOfLabels(const char* function, const char* location);
/* How many times a site's labels were evaluated in one pass. */
int SiteCountingLabels(void);
/* "Open" at "Forgotten()", begun and never ended. */
void SiteLeftOpen(void);
/* Ends a region that no site began. */
void StopAtNoSite(void);

/* CInterfaceOff.c: the same macros compiled out. How many times their
   arguments were evaluated. */
int SwitchedOffSites(void);
/* The live view's call compiled out: what it returned, plus 10 if its port
   was evaluated; url is left as it gives it. */
int SwitchedOffLiveView(char* url, size_t size);

#ifdef __cplusplus
}
#endif

#endif
