# The layers of the suite's libraries and programs, lowest first:
#
#   platform -> support -> drivers -> camquery -> components -> media -> services -> desktop -> programs
#     -> the diagnostic command and the benchmarks
#
# The desktop floor holds what several desktop programs share: the folders
# client/common (the client's global helper modules, the player's small windows,
# the start kit, the test homes) and controls (the shared dialogs and controls).
# A library there links nothing of a program's own folder, so what two programs
# use lives below both of them.
# A library links only libraries of its own layer or of a lower one. The
# shared data components stand above the camera drivers and the camera query
# control, which their camera and I/O device detections drive.
# The layer of a library or program is the top folder it is defined in
# (client/common for the desktop floor's part of client/, tools/mrvtool for
# the diagnostic command); every folder not named here is a program's folder.
# The program folders share one layer but stand side by side: a library or
# program of one links none of another's, so that what two programs open
# lives on the desktop floor below both. Above them stand the diagnostic
# command, which links every library of the suite, and the benchmarks, which
# measure the programs' libraries.
# Executables are checked as libraries are, test programs excepted
# (MRV_TEST_PROGRAM, set by mrv_add_test): a test links what it tests and the
# helpers and peers it runs that against, of whatever floor.
#
# Included by the top CMakeLists.txt, which checks the tree at configure time
# (mrv_check_layers). Run as a script it checks an edge file instead:
#   cmake -DEDGES_FILE=<file> -P cmake/LayerCheck.cmake
# where each line is "<library or program> <folder> <linked library> <folder>".

function(mrv_layer_rank folder out)
    set(ranks platform 0 support 1 drivers 2 camquery 3 components 4 media 5 services 6
        client/common 7 controls 7 tools/mrvtool 9 bench 9)
    list(FIND ranks ${folder} i)
    if(i EQUAL -1)
        set(${out} 8 PARENT_SCOPE)
    else()
        math(EXPR i "${i} + 1")
        list(GET ranks ${i} r)
        set(${out} ${r} PARENT_SCOPE)
    endif()
endfunction()

# Fails the run, naming every edge that goes up or from one program's folder
# to another's. `edges` holds items "<library>|<folder>|<linked library>|<folder>".
function(mrv_check_edges)
    set(bad)
    foreach(edge IN LISTS ARGN)
        string(REPLACE "|" ";" e "${edge}")
        list(GET e 0 lib)
        list(GET e 1 libFolder)
        list(GET e 2 dep)
        list(GET e 3 depFolder)
        mrv_layer_rank(${libFolder} libRank)
        mrv_layer_rank(${depFolder} depRank)
        if(depRank GREATER libRank)
            list(APPEND bad "  ${lib} (${libFolder}/) links ${dep} (${depFolder}/)")
        elseif(libRank EQUAL 8 AND depRank EQUAL 8 AND NOT libFolder STREQUAL depFolder)
            list(APPEND bad "  ${lib} (${libFolder}/) links ${dep} (${depFolder}/), another program's")
        endif()
    endforeach()
    if(bad)
        list(JOIN bad "\n" text)
        message(FATAL_ERROR "Links against the layers (see docs/ARCHITECTURE.md, \"Layers\"):\n${text}")
    endif()
endfunction()

# The top folder of a target's definition.
function(_mrv_target_folder target out)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    if(rel MATCHES "^client/common(/|$)")
        set(top client/common)
    elseif(rel MATCHES "^tools/mrvtool(/|$)")
        set(top tools/mrvtool)
    else()
        string(REGEX REPLACE "/.*" "" top "${rel}")
    endif()
    set(${out} ${top} PARENT_SCOPE)
endfunction()

# Every library target defined under `dir` (those of mrv_add_library and
# those made with add_library directly: the programs' OBJECT cores, INTERFACE
# targets, so that no kind of library escapes the check) into `libs`, and
# every executable but the test programs into `programs`.
function(_mrv_collect_targets dir libs programs)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(foundLibs)
    set(foundPrograms)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$")
            list(APPEND foundLibs ${t})
        elseif(type STREQUAL "EXECUTABLE")
            get_target_property(test ${t} MRV_TEST_PROGRAM)
            if(NOT test)
                list(APPEND foundPrograms ${t})
            endif()
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _mrv_collect_targets(${sub} moreLibs morePrograms)
        list(APPEND foundLibs ${moreLibs})
        list(APPEND foundPrograms ${morePrograms})
    endforeach()
    set(${libs} ${foundLibs} PARENT_SCOPE)
    set(${programs} ${foundPrograms} PARENT_SCOPE)
endfunction()

# Checks every library and program of the tree and writes their edges to
# <build>/link-edges.txt (read by the layer test).
function(mrv_check_layers)
    _mrv_collect_targets(${PROJECT_SOURCE_DIR} libs programs)
    get_property(registered GLOBAL PROPERTY MRV_ALL_LIBRARIES)
    list(APPEND libs ${registered})
    list(REMOVE_DUPLICATES libs)
    set(edges)
    set(lines)
    foreach(lib IN LISTS libs programs)
        _mrv_target_folder(${lib} libFolder)
        set(deps)
        set(props INTERFACE_LINK_LIBRARIES)
        get_target_property(type ${lib} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND props LINK_LIBRARIES)
        endif()
        foreach(prop IN LISTS props)
            get_target_property(v ${lib} ${prop})
            if(v)
                list(APPEND deps ${v})
            endif()
        endforeach()
        list(TRANSFORM deps REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
        list(REMOVE_DUPLICATES deps)
        foreach(dep IN LISTS deps)
            if(dep IN_LIST libs)
                _mrv_target_folder(${dep} depFolder)
                list(APPEND edges "${lib}|${libFolder}|${dep}|${depFolder}")
                string(APPEND lines "${lib} ${libFolder} ${dep} ${depFolder}\n")
            endif()
        endforeach()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/link-edges.txt "${lines}")
    mrv_check_edges(${edges})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    file(STRINGS ${EDGES_FILE} lines)
    set(edges)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " +" "|" edge "${line}")
        list(APPEND edges "${edge}")
    endforeach()
    mrv_check_edges(${edges})
endif()
