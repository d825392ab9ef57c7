#ifndef TESTS_CAPTURE_RUN_DUMP_H
#define TESTS_CAPTURE_RUN_DUMP_H

// Every fact of a run as text, each kept call on a line of its own, so two
// runs compare equal exactly when a writer would see the same in both.

#include <string>

#include "profiler/run/RunModel.h"

std::string DumpRun(const profiler::detail::CRun& run);

#endif
