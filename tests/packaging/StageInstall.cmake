# cmake -DBUILD=<build folder> -DSTAGE=<folder> -P StageInstall.cmake
# A fresh install of the build with the prefix /usr into STAGE (DESTDIR), as a package would lay it out.
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${STAGE}" ${CMAKE_COMMAND} --install "${BUILD}" --prefix /usr
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
