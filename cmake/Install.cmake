# `cmake --install` puts the public headers, the libraries (the profiler
# static and as a DLL with its import library, the console) and a package
# config under the prefix, for find_package(CodeProfiler CONFIG), with the
# toolchain files of the cross build beside the config (toolchains/), for
# programs built the same way.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PROFILER_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/CodeProfiler")

install(TARGETS profiler profiler_shared profiler_console EXPORT CodeProfilerTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
        INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT CodeProfilerTargets NAMESPACE CodeProfiler:: DESTINATION "${PROFILER_INSTALL_CMAKE_DIR}")

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/CodeProfilerConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/CodeProfilerConfig.cmake"
                              INSTALL_DESTINATION "${PROFILER_INSTALL_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/CodeProfilerConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/CodeProfilerConfig.cmake"
              "${PROJECT_BINARY_DIR}/CodeProfilerConfigVersion.cmake"
        DESTINATION "${PROFILER_INSTALL_CMAKE_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/cmake/toolchains/i686-w64-mingw32.cmake"
              "${PROJECT_SOURCE_DIR}/cmake/toolchains/x86_64-w64-mingw32.cmake"
              "${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64.cmake"
        DESTINATION "${PROFILER_INSTALL_CMAKE_DIR}/toolchains")
