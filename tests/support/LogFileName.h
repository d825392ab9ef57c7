#ifndef TESTS_LOG_FILE_NAME_H
#define TESTS_LOG_FILE_NAME_H

// The name the profiler gives its log, in the working folder, as its writer
// takes it (profiler/output/OutputNames.h).

#include "profiler/output/OutputNames.h"

using profiler::detail::kLogFileName;

#endif
