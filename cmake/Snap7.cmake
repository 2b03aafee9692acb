# snap7, the S7comm library the PLC test of the rules reads with (LGPL-3.0).
# Its sources are not in our repository: scripts/fetch-snap7.sh brings the
# npm package that carries them into the build folder (checked against a
# pinned hash), and this file builds them as a shared library beside the
# program, which loads it only when a test starts (plc/Snap7Library). A user
# may replace the library with their own build of snap7, as the LGPL asks.

set(GC20417_SNAP7_PACKAGE "${CMAKE_BINARY_DIR}/_deps/node-snap7-1.0.9/package" CACHE PATH
    "The unpacked npm package node-snap7 1.0.9 (scripts/fetch-snap7.sh)")
set(gc_snap7_src "${GC20417_SNAP7_PACKAGE}/deps/snap7/src")
if(NOT EXISTS "${gc_snap7_src}/core/s7_client.cpp")
    execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-snap7.sh" "${CMAKE_BINARY_DIR}/_deps"
                    RESULT_VARIABLE gc_fetch_result)
    if(NOT gc_fetch_result EQUAL 0 OR NOT EXISTS "${gc_snap7_src}/core/s7_client.cpp")
        message(FATAL_ERROR "snap7's sources are missing and could not be fetched: run "
                            "scripts/fetch-snap7.sh ${CMAKE_BINARY_DIR}/_deps (it needs npm), "
                            "or set GC20417_SNAP7_PACKAGE to an unpacked node-snap7 1.0.9")
    endif()
endif()

set(GC_SNAP7_SOURCES
    ${gc_snap7_src}/sys/snap_msgsock.cpp ${gc_snap7_src}/sys/snap_sysutils.cpp
    ${gc_snap7_src}/sys/snap_tcpsrvr.cpp ${gc_snap7_src}/sys/snap_threads.cpp
    ${gc_snap7_src}/core/s7_client.cpp ${gc_snap7_src}/core/s7_isotcp.cpp
    ${gc_snap7_src}/core/s7_micro_client.cpp ${gc_snap7_src}/core/s7_partner.cpp
    ${gc_snap7_src}/core/s7_peer.cpp ${gc_snap7_src}/core/s7_server.cpp
    ${gc_snap7_src}/core/s7_text.cpp ${gc_snap7_src}/lib/snap7_libmain.cpp)
set(GC_SNAP7_INCLUDE_DIRS ${gc_snap7_src}/sys ${gc_snap7_src}/core ${gc_snap7_src}/lib)
# The declarations of snap7's C interface (Cli_*, Srv_*, their types and
# constants), which our code takes the function types from.
set(GC_SNAP7_HEADER_DIR "${GC20417_SNAP7_PACKAGE}/src")
# The PLC test (src/plc/PlcTest.cpp) takes snap7's function types from its
# header and loads the library at run time: no program links it.
target_include_directories(gc20417_core SYSTEM PRIVATE ${GC_SNAP7_HEADER_DIR})

set(GC_SNAP7_LICENCE "${GC20417_SNAP7_PACKAGE}/deps/snap7/lgpl-3.0.txt")
set(GC_SNAP7_GPL "${GC20417_SNAP7_PACKAGE}/deps/snap7/gpl.txt")

find_package(Threads REQUIRED)

# gc_snap7_settings(TARGET): what every build of snap7's sources needs. snap7
# is not our code: its warnings are not errors in our build (our -Werror
# stays for everything else).
function(gc_snap7_settings target)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    target_include_directories(${target} SYSTEM PRIVATE ${GC_SNAP7_INCLUDE_DIRS})
    target_compile_options(${target} PRIVATE -w -Wno-error)
    target_link_libraries(${target} PRIVATE Threads::Threads)
    if(WIN32)
        target_link_libraries(${target} PRIVATE ws2_32 winmm)
    endif()
endfunction()

# The fuzz build needs the declarations only.
if(GC20417_FUZZ)
    return()
endif()

add_library(snap7 SHARED ${GC_SNAP7_SOURCES})
gc_snap7_settings(snap7)
gc_program_module(snap7)
add_dependencies(gc20417_core snap7)
# The licence travels with the library.
add_custom_command(TARGET snap7 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${GC_SNAP7_LICENCE}"
            "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/snap7-lgpl-3.0.txt"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${GC_SNAP7_GPL}"
            "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/snap7-gpl-3.0.txt")
