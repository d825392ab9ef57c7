#ifndef BENCH_C_REGION_PAIRS_H
#define BENCH_C_REGION_PAIRS_H

#ifdef __cplusplus
extern "C" {
#endif

/* CRegionPairs.c: `pairs` pairs of CPROF_REGION_BEGIN and CPROF_REGION_END
   on the calling thread, at one site. */
void CRegionPairs(int pairs);

#ifdef __cplusplus
}
#endif

#endif
