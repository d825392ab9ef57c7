# The native build on the build machine (preset "host"): no Win32 there, so
# only the profiler's parts that need none, output/ as a library with the
# portable side of its system seam, and the tests of those parts. That it
# compiles at all shows output/ includes no Win32 header.

# PROFILER_SANITIZE=ON: everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/host-sanitize in scripts/test).
# PROFILER_FUZZ=ON, with clang++: the capture reader's libFuzzer target,
# capture_reader_fuzz, with both sanitizers (build/host-fuzz).
option(PROFILER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PROFILER_FUZZ "Build the capture reader's libFuzzer target (clang++)" OFF)
# PROFILER_TOOL_ONLY=ON: code-profiler alone, for a CI machine that only
# compares captures: no tests, benchmark or fuzz target, nothing but CMake
# and a C++17 compiler needed; `cmake --install` puts it in the prefix's bin/.
option(PROFILER_TOOL_ONLY "Build and install the native code-profiler alone" OFF)
if(PROFILER_TOOL_ONLY)
    set(PROFILER_BUILD_TESTS OFF)
    set(PROFILER_BUILD_BENCH OFF)
    set(PROFILER_FUZZ OFF)
    set(PROFILER_INSTALL ON)
endif()
if(PROFILER_SANITIZE OR PROFILER_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
if(PROFILER_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

add_library(profiler_warnings INTERFACE)
target_compile_options(profiler_warnings INTERFACE -Wall -Wextra)

include(profiler/output/OutputSources.cmake)
add_library(profiler_output STATIC ${profiler_output_sources} profiler/system/PortableSystem.cpp)
target_include_directories(profiler_output PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(profiler_output PRIVATE profiler_warnings)
profiler_embed_report_page(profiler_output)
# The live view's server with the POSIX side of its socket seam, so that its
# requests, answers and streams are tested here too.
include(profiler/serve/ServeSources.cmake)
find_package(Threads REQUIRED)
add_library(profiler_serve STATIC ${profiler_serve_sources} profiler/serve/PosixSockets.cpp)
target_link_libraries(profiler_serve PUBLIC profiler_output Threads::Threads PRIVATE profiler_warnings)
profiler_embed_live_page(profiler_serve)

if(PROFILER_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/host)
endif()

# The code-profiler command, the capture's tests and the reader's fuzz target.
add_subdirectory(tools/code-profiler)
if(PROFILER_BUILD_TESTS)
    add_subdirectory(tests/capture)
endif()
# The capture's and the comparison's figures (scripts/bench-capture).
if(PROFILER_BUILD_BENCH AND TARGET capture_test_support)
    add_executable(capture_bench bench/CaptureBench.cpp)
    target_link_libraries(capture_bench PRIVATE capture_test_support code_profiler_command profiler_output
                                                nlohmann_json_headers profiler_warnings)
    # The gate's verdicts on simulated records (scripts/bench-gate simulate).
    add_executable(gate_simulation bench/GateSimulation.cpp)
    target_link_libraries(gate_simulation PRIVATE capture_test_support profiler_compare profiler_warnings)
    # The history's figures (scripts/bench-history).
    add_executable(history_bench bench/HistoryBench.cpp)
    target_link_libraries(history_bench PRIVATE capture_test_support code_profiler_command profiler_output
                                                nlohmann_json_headers profiler_warnings)
endif()
if(PROFILER_FUZZ)
    add_executable(capture_reader_fuzz tests/capture/CaptureReaderFuzz.cpp)
    target_include_directories(capture_reader_fuzz PRIVATE "${PROJECT_SOURCE_DIR}/tests/capture")
    target_link_libraries(capture_reader_fuzz PRIVATE profiler_compare profiler_output profiler_warnings)
    target_link_options(capture_reader_fuzz PRIVATE -fsanitize=fuzzer)
    # Twenty seconds from the seeds, new inputs kept in the build's corpus.
    enable_testing()
    set(fuzz_corpus "${CMAKE_BINARY_DIR}/capture-corpus")
    file(MAKE_DIRECTORY "${fuzz_corpus}")
    file(GLOB fuzz_seeds "${PROJECT_SOURCE_DIR}/tests/capture/fuzz-seeds/*.cpcap")
    string(REPLACE ";" "," fuzz_seeds "${fuzz_seeds}")
    add_test(NAME CaptureReaderFuzz.TwentySecondsFindNoFault
             COMMAND capture_reader_fuzz -max_total_time=20 -timeout=10 -rss_limit_mb=2048
                     "-seed_inputs=${fuzz_seeds}" "${fuzz_corpus}")
    set_tests_properties(CaptureReaderFuzz.TwentySecondsFindNoFault PROPERTIES TIMEOUT 120 LABELS host)
    # The live view's request reader, ten seconds from its seeds.
    add_executable(live_request_fuzz tests/LiveRequestFuzz.cpp)
    target_link_libraries(live_request_fuzz PRIVATE profiler_serve profiler_warnings)
    target_link_options(live_request_fuzz PRIVATE -fsanitize=fuzzer)
    set(request_corpus "${CMAKE_BINARY_DIR}/request-corpus")
    file(MAKE_DIRECTORY "${request_corpus}")
    add_test(NAME LiveRequestFuzz.TenSecondsFindNoFault
             COMMAND live_request_fuzz -max_total_time=10 -timeout=10 -rss_limit_mb=1024 -max_len=6000
                     "${request_corpus}" "${PROJECT_SOURCE_DIR}/tests/serve-seeds")
    set_tests_properties(LiveRequestFuzz.TenSecondsFindNoFault PROPERTIES TIMEOUT 120 LABELS host)
endif()
