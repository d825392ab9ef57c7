# When cross-building for Windows on another system, run the built programs
# (tests above all) under Wine, in the project's prefix (see cmake/wine-env.sh).
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR OR CMAKE_HOST_WIN32)
    return()
endif()

find_program(PROFILER_WINE wine)
if(NOT PROFILER_WINE)
    message(WARNING "wine not found: the tests can be built but not run")
    return()
endif()

# Empty: the project's prefix, as cmake/wine-env.sh defines it.
set(PROFILER_WINE_PREFIX "" CACHE PATH "Wine prefix the built programs run in (empty: the project's own)")
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.in" "${CMAKE_BINARY_DIR}/wine-run"
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")
set(PROFILER_UNDER_WINE ON)
