#ifndef BENCH_ALLOCATION_COUNT_H
#define BENCH_ALLOCATION_COUNT_H

#include <cstddef>

// Bytes held through operator new at the moment, and the most held since the
// last reset.
std::size_t BytesHeld();
std::size_t PeakBytesHeld();
void ResetPeakBytesHeld();

#endif
