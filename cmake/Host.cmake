# The native build on the build machine (preset "host"): no Win32 there, so
# only the profiler's parts that need none, output/ as a library with the
# portable side of its system seam, and the tests of those parts. That it
# compiles at all shows output/ includes no Win32 header.

add_library(profiler_warnings INTERFACE)
target_compile_options(profiler_warnings INTERFACE -Wall -Wextra)

include(profiler/output/OutputSources.cmake)
add_library(profiler_output STATIC ${profiler_output_sources} profiler/system/PortableSystem.cpp)
target_include_directories(profiler_output PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(profiler_output PRIVATE profiler_warnings)
profiler_embed_report_page(profiler_output)

if(PROFILER_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/host)
endif()
