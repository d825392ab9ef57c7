#ifndef TESTS_LOG_FILE_NAME_H
#define TESTS_LOG_FILE_NAME_H

// The name the profiler gives its log, in the working folder. The tests'
// CMakeLists.txt reads it from this line too.
constexpr const char* kLogFileName = "Code Profiler Log.txt";

#endif
