#ifndef PROFILER_TESTS_TARGET_TEMP_PATH_H
#define PROFILER_TESTS_TARGET_TEMP_PATH_H

// A path of this target's own in the temporary folder: the 32-bit and the
// 64-bit tests run side by side in one Wine prefix, so a fixed name there
// would be one folder for both, each removing what the other writes.

#include <filesystem>
#include <string>

inline std::filesystem::path TargetTempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(sizeof(void*) * 8));
}

#endif
