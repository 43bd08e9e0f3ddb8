# Helper functions shared by every module.

set(MRV_WARNINGS -Wall -Wextra)
if(MRV_WERROR)
    list(APPEND MRV_WARNINGS -Werror)
endif()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so that modules can be added without touching a shared list.
function(mrv_add_subdirs)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
           AND NOT child STREQUAL "tests")
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# mrv_target_defaults(<target>): warnings and language level for project code.
function(mrv_target_defaults target)
    target_compile_options(${target} PRIVATE ${MRV_WARNINGS})
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# mrv_add_library(<name> [SHARED|STATIC|OBJECT] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The folder holding the CMakeLists.txt is the public include folder.
function(mrv_add_library name)
    cmake_parse_arguments(A "SHARED;STATIC;OBJECT" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
    set(kind SHARED)
    if(A_STATIC)
        set(kind STATIC)
    elseif(A_OBJECT)
        set(kind OBJECT)
    endif()
    add_library(${name} ${kind} ${A_SOURCES})
    mrv_target_defaults(${name})
    if(A_INCLUDE_DIRS)
        target_include_directories(${name} PUBLIC ${A_INCLUDE_DIRS})
    else()
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    if(A_PUBLIC_LIBS)
        target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
    endif()
    if(A_PRIVATE_LIBS)
        target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY MRV_ALL_LIBRARIES ${name})
endfunction()

# mrv_add_executable(<name> SOURCES ... [LIBS ...])
function(mrv_add_executable name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    mrv_target_defaults(${name})
    if(A_LIBS)
        target_link_libraries(${name} PRIVATE ${A_LIBS})
    endif()
endfunction()

# mrv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [SERIAL]
#               [LOCK resource])
# One test executable per module; every GoogleTest case becomes a CTest test.
# SERIAL marks tests that use fixed ports or global names. LOCK names a
# resource that the module's tests take one at a time (for instance the
# CPU-heavy live camera peers, which miss their first picture when many
# encode at once on a small machine), while other modules run beside them.
function(mrv_add_test name)
    if(NOT MRV_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "SERIAL" "TIMEOUT;LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    mrv_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        MRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        MRV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        MRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    set(props TIMEOUT ${A_TIMEOUT})
    if(A_LABELS)
        list(APPEND props LABELS "${A_LABELS}")
    endif()
    if(A_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(A_LOCK)
        list(APPEND props RESOURCE_LOCK ${A_LOCK})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${props})
endfunction()
