# cmake -DSOURCE_DIR=... -DTEST_TREE=... -DRUN_TREE=... -P RunTreeResources.cmake
# The run command's tree (no tests, no benchmarks) is configured afresh in
# RUN_TREE and must compile every Qt resource that the test tree TEST_TREE
# compiles: a resource call in a folder that finds Qt only through the
# test tree's own find_package is silently dropped in the other tree, and
# the program then misses its files at run time.
foreach(v SOURCE_DIR TEST_TREE RUN_TREE)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} is not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${RUN_TREE})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${RUN_TREE} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DMRV_BUILD_TESTS=OFF -DMRV_BUILD_BENCH=OFF
    RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the run command's tree does not configure: ${errors}")
endif()

function(resources_of tree out)
    file(STRINGS ${tree}/build.ninja lines REGEX "Running rcc for resource ")
    set(names)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "Running rcc for resource ([A-Za-z0-9_]+)" found "${line}")
        list(APPEND names ${CMAKE_MATCH_1})
    endforeach()
    list(REMOVE_DUPLICATES names)
    list(SORT names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

resources_of(${TEST_TREE} tested)
resources_of(${RUN_TREE} run)
file(REMOVE_RECURSE ${RUN_TREE})
if(NOT tested)
    message(FATAL_ERROR "the test tree compiles no resource: is it a Ninja tree?")
endif()
set(missing ${tested})
list(REMOVE_ITEM missing ${run})
if(missing)
    message(FATAL_ERROR "the run command's tree does not compile the resources: ${missing}")
endif()
message(STATUS "both trees compile the resources: ${tested}")
