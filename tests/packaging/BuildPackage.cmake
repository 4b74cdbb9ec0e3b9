# cmake -DSOURCE=<source tree> -DWORK=<folder> -DOUT=<folder> -P BuildPackage.cmake
# Builds the Debian package from nothing as a packager does (dpkg-buildpackage -us -uc -b) in a fresh copy of the
# source tree, so that nothing is written into the tree itself; the package, its .changes and .buildinfo and the
# build's log land in OUT. The copy (WORK/zelvane) holds what git knows of, committed or not, ignored files left out.
#
# WORK is the same folder whichever clone builds the package, so that ccache (when installed) finds the objects of
# an earlier build by their absolute paths: its base_dir is turned off here, because the relative paths it would
# pass to the compiler end up in the binaries. The objects are then the same as without ccache. One build at a time
# uses WORK (a lock in it).
set(copy "${WORK}/zelvane")
find_program(GIT git)
set(files)
if(GIT)
    execute_process(COMMAND "${GIT}" -c core.quotepath=off ls-files --cached --others --exclude-standard
        WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(result EQUAL 0)
        string(REPLACE "\n" ";" files "${listing}")
    endif()
endif()
if(NOT files)
    message(FATAL_ERROR "cannot list the source files with git in ${SOURCE}")
endif()

file(MAKE_DIRECTORY "${WORK}" "${OUT}")
file(LOCK "${WORK}" DIRECTORY GUARD PROCESS TIMEOUT 3600 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
    message(FATAL_ERROR "cannot lock ${WORK}: ${locked}")
endif()
file(REMOVE_RECURSE "${copy}")
file(GLOB old_results "${WORK}/zelvane_*" "${WORK}/zelvane-dbgsym_*" "${OUT}/zelvane_*" "${OUT}/zelvane-dbgsym_*")
if(old_results)
    file(REMOVE ${old_results})
endif()
foreach(f IN LISTS files)
    if(f AND EXISTS "${SOURCE}/${f}" AND NOT IS_DIRECTORY "${SOURCE}/${f}")
        get_filename_component(dir "${copy}/${f}" DIRECTORY)
        file(COPY "${SOURCE}/${f}" DESTINATION "${dir}")
    endif()
endforeach()

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(env "DEB_BUILD_OPTIONS=parallel=${cores}")
find_program(CCACHE ccache)
if(CCACHE)
    # debhelper gives the build a home of its own, so the user's cache is named here.
    execute_process(COMMAND "${CCACHE}" -k cache_dir OUTPUT_VARIABLE cache_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${CCACHE}" -k max_size OUTPUT_VARIABLE max_size OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND env "CMAKE_C_COMPILER_LAUNCHER=${CCACHE}" "CMAKE_CXX_COMPILER_LAUNCHER=${CCACHE}"
        "CCACHE_DIR=${cache_dir}" "CCACHE_MAXSIZE=${max_size}" "CCACHE_BASEDIR=")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} dpkg-buildpackage -us -uc -b
    WORKING_DIRECTORY "${copy}" RESULT_VARIABLE result OUTPUT_FILE "${OUT}/build.log" ERROR_FILE "${OUT}/build.log")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildpackage failed (${result}); see ${OUT}/build.log")
endif()
file(GLOB results "${WORK}/zelvane_*" "${WORK}/zelvane-dbgsym_*")
file(COPY ${results} DESTINATION "${OUT}")
