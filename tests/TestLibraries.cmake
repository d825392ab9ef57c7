# What the tests are built with, in the Windows build and in the native one:
# GoogleTest and nlohmann/json.
include(GoogleTest)

# GoogleTest from Debian's source package, built with this toolchain; a
# native build may use an installed GoogleTest instead.
set(PROFILER_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources to build the tests with")
if(NOT TARGET GTest::gtest_main)
    if(EXISTS "${PROFILER_GOOGLETEST_SOURCE}/CMakeLists.txt")
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
        add_subdirectory("${PROFILER_GOOGLETEST_SOURCE}" googletest EXCLUDE_FROM_ALL)
        add_library(GTest::gtest_main ALIAS gtest_main)
    else()
        find_package(GTest REQUIRED)
    endif()
endif()

# nlohmann/json, to parse the trace's JSON back. Only its own folder is put
# on the include path (copied into the build), not the system's headers
# around it: those are not the target's.
set(PROFILER_NLOHMANN_JSON_DIR "/usr/include/nlohmann" CACHE PATH
    "Folder holding nlohmann/json's json.hpp (Debian package nlohmann-json3-dev)")
if(NOT EXISTS "${PROFILER_NLOHMANN_JSON_DIR}/json.hpp")
    message(FATAL_ERROR "No json.hpp in PROFILER_NLOHMANN_JSON_DIR (${PROFILER_NLOHMANN_JSON_DIR}): install "
                        "nlohmann-json3-dev (scripts/setup does) or point the variable at nlohmann/json's "
                        "include/nlohmann folder.")
endif()
set(nlohmann_json_root "${CMAKE_CURRENT_BINARY_DIR}/nlohmann-json")
file(REMOVE_RECURSE "${nlohmann_json_root}")
file(COPY "${PROFILER_NLOHMANN_JSON_DIR}/" DESTINATION "${nlohmann_json_root}/nlohmann")
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE "${nlohmann_json_root}")
