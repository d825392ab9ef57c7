# cmake -DBUILD=<build folder> -DPREFIX=<prefix> -P FreshInstall.cmake
# Installs the build into an emptied prefix, so nothing of an earlier
# install is found.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install into ${PREFIX} failed: ${result}")
endif()
