# Unity batches (ZELVANE_UNITY): each target's C++ sources are compiled a few at a time, one compiler run a batch.
#
# CMake's own unity build writes each source into its batch file by absolute path. ccache's direct mode hashes the
# batch file's text, so a clone in another folder never finds a batch by that hash and has to run the preprocessor
# for every batch (about a second of CPU for one that includes Ogre). These batches name each source by its path in
# the source tree, found through the source tree's include directory, so that the batch files of any clone read the
# same and ccache's base_dir makes their compiler runs the same.
#
# A target is left alone when its ZELVANE_UNITY property is OFF, a source when its SKIP_UNITY_BUILD_INCLUSION
# property (or compile settings of its own) is set in the source's own folder, or when it lies outside the source
# tree. Batches hold
# ZELVANE_UNITY_BATCH_SIZE sources (8, as CMake's) in the target's order.
set(ZELVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch")

function(zelvane_unity_target target)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        return()
    endif()
    get_target_property(wanted ${target} ZELVANE_UNITY)
    if(wanted STREQUAL "OFF")
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(kept)
    set(batched)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        # As CMake's unity build: a source with compile settings of its own is compiled on its own.
        set(own FALSE)
        foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                         INCLUDE_DIRECTORIES)
            get_source_file_property(value "${path}" DIRECTORY "${source_dir}" ${property})
            if(value)
                set(own TRUE)
            endif()
        endforeach()
        string(FIND "${path}/" "${PROJECT_BINARY_DIR}/" in_build)
        if(source MATCHES "\\$<")
            list(APPEND kept "${source}")
        elseif(own OR NOT path MATCHES "\\.(cpp|cc|cxx)$" OR relative MATCHES "^\\.\\./" OR in_build EQUAL 0)
            list(APPEND kept "${path}")
        else()
            list(APPEND batched "${relative}")
        endif()
    endforeach()
    list(LENGTH batched count)
    if(count LESS 2)
        return()
    endif()
    set(index 0)
    set(batch 0)
    set(text "")
    foreach(relative IN LISTS batched)
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR index "${index} + 1")
        math(EXPR rest "${index} % ${ZELVANE_UNITY_BATCH_SIZE}")
        if(rest EQUAL 0 OR index EQUAL count)
            set(file "${binary_dir}/CMakeFiles/${target}.dir/Unity/batch_${batch}.cpp")
            # Written only when it changes, so that a new configure does not rebuild every batch.
            file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
            list(APPEND kept "${file}")
            set(text "")
            math(EXPR batch "${batch} + 1")
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

function(zelvane_unity_folder folder)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        zelvane_unity_target(${target})
    endforeach()
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        zelvane_unity_folder("${subfolder}")
    endforeach()
endfunction()
