# cmake -DBUILD=<build folder> -DPREFIX=<prefix> [-DCONFIG=<configuration>] -P FreshInstall.cmake
# Installs the build into an emptied prefix, so nothing of an earlier
# install is found.
file(REMOVE_RECURSE "${PREFIX}")
set(config_option)
if(CONFIG)
    set(config_option --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" ${config_option}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install into ${PREFIX} failed: ${result}")
endif()
