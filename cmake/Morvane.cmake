# Helper functions shared by every module.

set(MRV_WARNINGS -Wall -Wextra)
if(MRV_WERROR)
    list(APPEND MRV_WARNINGS -Werror)
endif()
if(MRV_TSAN)
    # GCC's value-range warnings (bounds, string and format lengths) run on
    # the code after -fsanitize=thread has instrumented it and report sizes
    # the source never reaches: in the standard library's and Qt's inline
    # containers and strings, and in snprintf calls whose int fields they
    # take at full width. Only these are off, and only in this tree; the
    # AddressSanitizer tree still reports them with -Werror.
    list(APPEND MRV_WARNINGS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-format-truncation)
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
    set_property(GLOBAL APPEND PROPERTY MRV_PROJECT_TARGETS ${target})
endfunction()

# Precompiled headers: Qt's core headers for code built against Qt and the
# test framework's header for tests, the headers that cost most to parse
# again in every translation unit. A header compiled once serves only
# compiles with the same code-generation flags (position-independent code for
# libraries or executables) and the same Qt settings, so a few host targets
# each compile one ({library, executable, test} x {plain, Qt}) and every
# project target reuses the one of its kind. Standard headers stay out: added
# to every unit they change which overloads a call finds (std::quoted).
set(MRV_PCH_QT
    <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)
set(MRV_PCH_TEST <gtest/gtest.h>)

# True when linking `libs` makes a target compile against Qt: one is a Qt
# module, or a project library whose usage requirements bring one.
function(_mrv_links_qt out)
    set(r FALSE)
    foreach(lib IN LISTS ARGN)
        if(lib MATCHES "^Qt6?::")
            set(r TRUE)
        elseif(TARGET ${lib} AND NOT lib MATCHES "::")
            get_property(known GLOBAL PROPERTY _MRV_QT_${lib} SET)
            if(NOT known)
                set_property(GLOBAL PROPERTY _MRV_QT_${lib} FALSE) # a cycle ends here
                get_target_property(iface ${lib} INTERFACE_LINK_LIBRARIES)
                set(dep FALSE)
                if(iface)
                    # Link-only items bring no compile settings.
                    list(FILTER iface EXCLUDE REGEX "^\\$<LINK_ONLY:")
                    _mrv_links_qt(dep ${iface})
                endif()
                set_property(GLOBAL PROPERTY _MRV_QT_${lib} ${dep})
            endif()
            get_property(r GLOBAL PROPERTY _MRV_QT_${lib})
        endif()
        if(r)
            break()
        endif()
    endforeach()
    set(${out} ${r} PARENT_SCOPE)
endfunction()

# The host of one kind of precompiled header, made on first use.
function(_mrv_pch_host kind qt out)
    set(host mrv_pch_${kind})
    if(qt)
        string(APPEND host _qt)
    endif()
    if(NOT TARGET ${host})
        set(headers)
        if(qt)
            list(APPEND headers ${MRV_PCH_QT})
        endif()
        if(kind STREQUAL "test")
            list(APPEND headers ${MRV_PCH_TEST})
        endif()
        if(kind STREQUAL "lib")
            add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/pch_host.cpp)
        else()
            add_executable(${host} ${PROJECT_SOURCE_DIR}/cmake/pch/pch_host.cpp)
        endif()
        set_target_properties(${host} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        target_compile_options(${host} PRIVATE ${MRV_WARNINGS})
        target_compile_features(${host} PUBLIC cxx_std_20)
        if(qt)
            find_package(Qt6 REQUIRED COMPONENTS Core)
            target_link_libraries(${host} PRIVATE Qt6::Core)
        endif()
        if(kind STREQUAL "test")
            target_link_libraries(${host} PRIVATE GTest::gtest)
        endif()
        list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
        list(TRANSFORM headers APPEND ">")
        target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    set(${out} ${host} PARENT_SCOPE)
endfunction()

# Called once every module is added: gives each project target the
# precompiled header of its kind.
function(mrv_precompile_headers)
    if(NOT MRV_PCH)
        return()
    endif()
    get_property(targets GLOBAL PROPERTY MRV_PROJECT_TARGETS)
    list(REMOVE_DUPLICATES targets)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        get_target_property(libs ${t} LINK_LIBRARIES)
        if(type STREQUAL "EXECUTABLE")
            if("GTest::gtest" IN_LIST libs)
                set(kind test)
            else()
                set(kind exe)
            endif()
        else()
            set(kind lib)
        endif()
        set(qt FALSE)
        if(libs)
            _mrv_links_qt(qt ${libs})
        endif()
        if(qt OR kind STREQUAL "test")
            _mrv_pch_host(${kind} "${qt}" host)
            target_precompile_headers(${t} REUSE_FROM ${host})
        endif()
    endforeach()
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
    set_property(GLOBAL APPEND PROPERTY MRV_ALL_PROGRAMS ${name})
endfunction()

# Unity builds of the test programs: with MRV_UNITY a test program's
# sources are compiled joined, MRV_UNITY_BATCH files to a unit, so the test
# framework's, Qt's and the project's headers, and the inline code they
# bring, are compiled once per batch instead of once per file. The files of
# a program then share one scope: helpers and fixtures in anonymous
# namespaces need names of their own across the program's files (or the
# file is listed under NO_UNITY). GCC's -Wsubobject-linkage is off there: it
# warns about a class with an anonymous-namespace member defined outside the
# main file, meant for headers that several units include; a joined source
# file is included by exactly one unit.
set(MRV_UNITY_BATCH 8 CACHE STRING "Test sources joined into one unit by MRV_UNITY")

function(_mrv_unity target)
    if(NOT MRV_UNITY)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MRV_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(ARGN)
        set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

# mrv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [SERIAL]
#               [LOCK resource] [COST n] [NO_UNITY sources ...])
# One test executable per module; every GoogleTest case becomes a CTest test.
# Those of media/ and camquery/ carry the label tsan as well.
# SERIAL marks tests that use fixed ports or global names. LOCK names a
# resource that the module's tests take one at a time (for instance the
# CPU-heavy live camera peers, which miss their first picture when many
# encode at once on a small machine), while other modules run beside them.
# COST orders a parallel run where the tree has no times of an earlier one
# (a fresh clone): the costlier tests start first, so that a long one does
# not start last and hold the run up alone.
function(mrv_add_test name)
    if(NOT MRV_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "SERIAL" "TIMEOUT;LOCK;COST" "SOURCES;LIBS;LABELS;NO_UNITY" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    mrv_target_defaults(${name})
    # The layer check leaves test programs out (cmake/LayerCheck.cmake).
    set_property(TARGET ${name} PROPERTY MRV_TEST_PROGRAM TRUE)
    _mrv_unity(${name} ${A_NO_UNITY})
    # Tests find the tree's files through mrv/test/TestPaths.h, at run time:
    # an absolute path in a definition would tie every unit of the program
    # to this clone's folder in the compiler cache.
    target_link_libraries(${name} PRIVATE ${A_LIBS} mrvtestpaths mrvprogramoutput GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    # The run's last test ends what test programs left behind
    # (support/testpaths).
    set(props TIMEOUT ${A_TIMEOUT} FIXTURES_REQUIRED mrv_test_processes)
    # Built with any test program, so that a run of one program's tests
    # finds that last test's program too.
    add_dependencies(${name} mrv_end_leftovers)
    # The stream clients and the camera query run many threads: their tests
    # also run under ThreadSanitizer (label tsan, target tsan_tests).
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(rel MATCHES "^(media|camquery)/")
        list(APPEND A_LABELS tsan)
        set_property(GLOBAL APPEND PROPERTY MRV_TSAN_TARGETS ${name})
    endif()
    if(A_LABELS)
        list(APPEND props LABELS "${A_LABELS}")
    endif()
    if(A_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(A_LOCK)
        list(APPEND props RESOURCE_LOCK ${A_LOCK})
    endif()
    if(A_COST)
        list(APPEND props COST ${A_COST})
    endif()
    # A test's name is its suite's and case's names and, for a parameterised
    # suite, the name its generator gives (every INSTANTIATE_TEST_SUITE_P has
    # one): never the printed value, whose bytes (a struct's, a pointer's)
    # change from build to build, so that a failure is named alike in every
    # run.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES
        NO_PRETTY_TYPES
        PROPERTIES ${props})
endfunction()

# mrv_add_bench_run(<name> COMMAND <command> [args ...] [STARVED peer] [LOCK resource] [TIMEOUT s])
# A run of a benchmark or bench script at its smallest size: the test
# bench.<name> of the label bench (bench/common/bench_check.py). It fails
# when the run ends with an error or one of its cases did not run. With
# STARVED the peer (ffmpeg, sqlite3, camera, gstreamer or python) is made no
# yardstick on purpose (kept off the CPU, busy, or late: bench_check.py), and
# the test fails unless the benchmark then gives no ratio: its rule that
# refuses a ratio beside a starved peer still refuses. LOCK as for
# mrv_add_test. Benchmarks run in the
# tree they are built in; their figures count only from a Release tree
# (docs/MEASUREMENTS.md).
function(mrv_add_bench_run name)
    if(NOT MRV_BUILD_TESTS OR NOT MRV_BUILD_BENCH)
        return()
    endif()
    cmake_parse_arguments(A "" "STARVED;LOCK;TIMEOUT" "COMMAND" ${ARGN})
    set(check)
    if(A_STARVED)
        list(APPEND check --starved ${A_STARVED})
    endif()
    add_test(NAME bench.${name}
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/bench/common/bench_check.py ${check} -- ${A_COMMAND})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set(props LABELS bench TIMEOUT ${A_TIMEOUT} FIXTURES_REQUIRED mrv_test_processes)
    if(A_LOCK)
        list(APPEND props RESOURCE_LOCK ${A_LOCK})
    endif()
    set_tests_properties(bench.${name} PROPERTIES ${props})
endfunction()

# mrv_add_site_test(<name> SOURCES ... PROGRAMS ... [PORTS ...] [LIBS ...] [INCLUDE_DIRS ...])
# A scenario on the site (label "site"): the programs and
# services it starts, as the operator and as the suite's user, are built
# before it, with mrvtool, through which the administrator sets the site up,
# and the recording service (and the service it requires) every site
# installs. Each site is its own: its installation folder, its display, and
# its own free port for each port setting, set in its database as the
# README's "Ports" step says (mrvdisplaytest/Site.h), so the scenarios run
# side by side. Only the scenarios whose subject is a default port (a
# service binding a port below 1024 from its unit, a port no setting
# changes) keep the defaults: PORTS names those their services take, and
# such scenarios run one at a time (one lock for them all: a discovered test
# takes one lock name only). The scenarios are the longest tests of the tree:
# a parallel run starts them first.
function(mrv_add_site_test name)
    if(NOT MRV_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "" "" "SOURCES;PROGRAMS;PORTS;LIBS;INCLUDE_DIRS" ${ARGN})
    if(A_PORTS)
        set(lock LOCK recording_service_ports)
    else()
        set(lock)
    endif()
    mrv_add_test(${name} SOURCES ${A_SOURCES} LIBS mrvdisplaytest ${A_LIBS} LABELS site TIMEOUT 900 COST 1000 ${lock})
    if(A_INCLUDE_DIRS)
        target_include_directories(${name} PRIVATE ${A_INCLUDE_DIRS})
    endif()
    add_dependencies(${name} ${A_PROGRAMS} mrvtool corrimar brastel)
endfunction()

# mrv_add_fuzz(<prefix> SOURCES ... ENTRIES <entry>[:<corpus folder>] ... [LIBS ...] [INCLUDE_DIRS ...])
# Fuzz entries of a module (support/fuzz/mrv/fuzz/FuzzEntry.h), each with a
# seed corpus in tests/fuzz/corpus/<folder> (the entry's name by default).
# The test build replays every corpus through its entry (one CTest test per
# entry, <prefix>_fuzz_replay.<entry>); MRV_FUZZ builds make one libFuzzer
# program per entry, <prefix>_fuzz_<entry>, listed with its corpus in
# fuzz-targets.txt of the build folder for scripts/fuzz.sh.
function(mrv_add_fuzz prefix)
    cmake_parse_arguments(A "" "" "SOURCES;ENTRIES;LIBS;INCLUDE_DIRS" ${ARGN})
    if(NOT MRV_BUILD_TESTS AND NOT MRV_FUZZ)
        return()
    endif()
    set(fuzzdir ${PROJECT_SOURCE_DIR}/support/fuzz)
    set(corpora ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus)
    # The entries are compiled once and linked as objects, so that every
    # registration reaches each program; the libraries are linked directly
    # too, which brings the objects of object libraries along.
    set(objects ${prefix}_fuzz_entries)
    add_library(${objects} OBJECT ${A_SOURCES})
    mrv_target_defaults(${objects})
    target_include_directories(${objects} PUBLIC ${fuzzdir} ${A_INCLUDE_DIRS})
    target_link_libraries(${objects} PUBLIC ${A_LIBS})
    if(MRV_BUILD_TESTS)
        set(replay ${prefix}_fuzz_replay)
        add_executable(${replay} ${fuzzdir}/FuzzReplayMain.cpp)
        mrv_target_defaults(${replay})
        target_link_libraries(${replay} PRIVATE ${objects} ${A_LIBS})
    endif()
    foreach(item IN LISTS A_ENTRIES)
        string(REPLACE ":" ";" parts ${item})
        list(GET parts 0 entry)
        list(LENGTH parts n)
        if(n GREATER 1)
            list(GET parts 1 folder)
        else()
            set(folder ${entry})
        endif()
        if(MRV_BUILD_TESTS)
            add_test(NAME ${replay}.${entry} COMMAND ${replay} ${entry} ${corpora}/${folder})
            set_tests_properties(${replay}.${entry} PROPERTIES TIMEOUT 300 LABELS fuzz)
        endif()
        if(MRV_FUZZ)
            set(exe ${prefix}_fuzz_${entry})
            add_executable(${exe} ${fuzzdir}/FuzzMain.cpp)
            mrv_target_defaults(${exe})
            target_compile_definitions(${exe} PRIVATE MRV_FUZZ_ENTRY_NAME="${entry}")
            # Only the link brings libFuzzer's main: compiled with the tree's
            # own coverage flags (fuzzer-no-link), the program can reuse the
            # precompiled header its kind shares with every other target.
            target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
            target_link_libraries(${exe} PRIVATE ${objects} ${A_LIBS})
            set_property(GLOBAL APPEND PROPERTY MRV_FUZZ_TARGETS "${exe} ${corpora}/${folder}")
            add_dependencies(fuzz ${exe})
        endif()
    endforeach()
endfunction()
