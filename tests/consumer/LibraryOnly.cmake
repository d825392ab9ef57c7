# cmake -DSOURCE=<source tree> -DBUILD=<scratch folder> [-DTOOLCHAIN=<file>] -P LibraryOnly.cmake
# Configures the source tree with PROFILER_LIBRARY_ONLY=ON and fails unless
# its build makes the three libraries alone and its install rules name only
# them, the headers, the package config and the toolchain files: no tests,
# demo, benchmark, example or code-profiler.
file(REMOVE_RECURSE "${BUILD}")
set(toolchain_option)
if(TOOLCHAIN)
    set(toolchain_option "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -DPROFILER_LIBRARY_ONLY=ON
                        -DCMAKE_BUILD_TYPE=Release ${toolchain_option}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "PROFILER_LIBRARY_ONLY=ON does not configure:\n${output}")
endif()

# The targets of the build, less CMake's own.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" --target help
                RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the build's targets could not be listed")
endif()
string(REGEX MATCHALL "\\.\\.\\. [A-Za-z0-9_.+-]+" lines "${help}")
set(targets)
foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 4 -1 target)
    if(NOT target MATCHES "^(all|clean|depend|edit_cache|rebuild_cache|install|install/local|install/strip|list_install_components|package|test)$")
        list(APPEND targets "${target}")
    endif()
endforeach()
list(SORT targets)
set(expected profiler profiler_console profiler_objects profiler_shared)
if(NOT targets STREQUAL expected)
    message(FATAL_ERROR "PROFILER_LIBRARY_ONLY=ON builds \"${targets}\", not \"${expected}\"")
endif()

# What the install rules put under the prefix, by file name.
file(GLOB_RECURSE scripts "${BUILD}/cmake_install.cmake")
set(installed)
foreach(script IN LISTS scripts)
    file(READ "${script}" text)
    string(REGEX MATCHALL "FILES[ \t\r\n]+\"[^)]*" rules "${text}")
    foreach(rule IN LISTS rules)
        string(REGEX MATCHALL "\"[^\"]+\"" files "${rule}")
        foreach(quoted IN LISTS files)
            string(REGEX REPLACE "^\"(.*)\"$" "\\1" path "${quoted}")
            get_filename_component(name "${path}" NAME)
            if(name STREQUAL "")
                set(name "include/")
            endif()
            list(APPEND installed "${name}")
        endforeach()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES installed)
list(SORT installed)
set(expected
    CodeProfilerConfig.cmake CodeProfilerConfigVersion.cmake CodeProfilerTargets-release.cmake
    CodeProfilerTargets.cmake i686-w64-mingw32.cmake include/ libprofiler.a libprofiler_console.a
    libprofiler_shared.dll libprofiler_shared.dll.a mingw-w64.cmake x86_64-w64-mingw32.cmake)
list(SORT expected)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "PROFILER_LIBRARY_ONLY=ON installs \"${installed}\", not \"${expected}\"")
endif()
message(STATUS "the library alone: ${targets}; installs ${installed}")
