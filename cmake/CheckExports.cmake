# CheckExports.cmake --
#
#	Run as "cmake -DNM=nm -DMODULE=liborlo0.1.so -P CheckExports.cmake".
#	Fails unless Orlo_Init is the one code symbol the module exports:
#	any other would let the dynamic linker bind another extension's or
#	the application's calls to orlo's internals, or the other way round.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

if(NOT NM OR NOT MODULE)
    message(FATAL_ERROR "usage: cmake -DNM=nm -DMODULE=file -P CheckExports.cmake")
endif()

execute_process(
    COMMAND "${NM}" -D --defined-only "${MODULE}"
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _err
    RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${MODULE}: ${_err}")
endif()

# Lines read "address type name"; the types T, t, W, w and i are code.
# _init and _fini are the loader's own entries in every shared object.
string(REPLACE "\n" ";" _lines "${_out}")
set(_found "")
set(_extra "")
foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
        continue()
    endif()
    set(_type "${CMAKE_MATCH_1}")
    set(_name "${CMAKE_MATCH_2}")
    if(NOT _type MATCHES "^[TtWwi]$" OR _name MATCHES "^_(init|fini)$")
        continue()
    endif()
    if(_name STREQUAL "Orlo_Init")
        set(_found TRUE)
    else()
        list(APPEND _extra "${_name}")
    endif()
endforeach()

if(NOT _found)
    message(FATAL_ERROR "${MODULE} does not export Orlo_Init")
endif()
if(_extra)
    list(JOIN _extra "\n    " _list)
    message(FATAL_ERROR "${MODULE} exports more than Orlo_Init:\n    ${_list}")
endif()
message(STATUS "${MODULE} exports only Orlo_Init")
