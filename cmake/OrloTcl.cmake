# OrloTcl.cmake --
#
#	Finds Tcl and Tk 8.6: the public headers, Tk's and Tcl's private
#	headers (only the file wrapping Tk's internal calls needs them), the
#	stub libraries the extension links against and the real libraries
#	the test programs link against, plus tclsh for the script tests.
#
#	Defines the targets
#	    Orlo::TclHeaders	public headers, as system headers
#	    Orlo::Stubs		libtclstub8.6.a and libtkstub8.6.a
#	    Orlo::TclTk		libtcl8.6 and libtk8.6 (programs only)
#	and the variables ORLO_TK_PRIVATE_INCLUDE_DIRS and ORLO_TCLSH.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set(ORLO_TCL_VERSION 8.6)

# tclConfig.sh names the directories the distribution built Tcl with; use
# them as hints so that a Tcl outside the default prefixes is found too.
find_file(ORLO_TCL_CONFIG tclConfig.sh
    PATHS /usr/local/lib/tcl${ORLO_TCL_VERSION}
        /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/tcl${ORLO_TCL_VERSION}
        /usr/lib/tcl${ORLO_TCL_VERSION}
    NO_DEFAULT_PATH)
set(_orloTclHints "")
if(ORLO_TCL_CONFIG)
    file(STRINGS "${ORLO_TCL_CONFIG}" _orloLines
        REGEX "^TCL_(INCLUDE_SPEC|PREFIX)=")
    foreach(_line IN LISTS _orloLines)
        if(_line MATCHES "^TCL_INCLUDE_SPEC='-I([^']*)'")
            list(APPEND _orloTclHints "${CMAKE_MATCH_1}")
        elseif(_line MATCHES "^TCL_PREFIX='([^']*)'")
            list(APPEND _orloTclHints "${CMAKE_MATCH_1}/include")
        endif()
    endforeach()
endif()

find_path(ORLO_TCL_INCLUDE_DIR tcl.h
    HINTS ${_orloTclHints}
    PATH_SUFFIXES tcl${ORLO_TCL_VERSION})
find_path(ORLO_TK_INCLUDE_DIR tk.h
    HINTS ${ORLO_TCL_INCLUDE_DIR} ${_orloTclHints}
    PATH_SUFFIXES tcl${ORLO_TCL_VERSION} tk${ORLO_TCL_VERSION})

# Debian keeps the private headers next to the public ones.
set(_orloPrivate "${ORLO_TCL_INCLUDE_DIR}")
find_path(ORLO_TK_PRIVATE_GENERIC_DIR tkInt.h
    HINTS ${_orloPrivate}/tk-private/generic ${ORLO_TK_INCLUDE_DIR}/tk-private/generic
    NO_DEFAULT_PATH)
find_path(ORLO_TK_PRIVATE_UNIX_DIR tkUnixPort.h
    HINTS ${_orloPrivate}/tk-private/unix ${ORLO_TK_INCLUDE_DIR}/tk-private/unix
    NO_DEFAULT_PATH)
find_path(ORLO_TCL_PRIVATE_GENERIC_DIR tclInt.h
    HINTS ${_orloPrivate}/tcl-private/generic
    NO_DEFAULT_PATH)
find_path(ORLO_TCL_PRIVATE_UNIX_DIR tclUnixPort.h
    HINTS ${_orloPrivate}/tcl-private/unix
    NO_DEFAULT_PATH)

find_library(ORLO_TCL_STUB_LIBRARY NAMES tclstub${ORLO_TCL_VERSION})
find_library(ORLO_TK_STUB_LIBRARY NAMES tkstub${ORLO_TCL_VERSION})
find_library(ORLO_TCL_LIBRARY NAMES tcl${ORLO_TCL_VERSION})
find_library(ORLO_TK_LIBRARY NAMES tk${ORLO_TCL_VERSION})
find_program(ORLO_TCLSH NAMES tclsh${ORLO_TCL_VERSION} tclsh)

foreach(_var ORLO_TCL_INCLUDE_DIR ORLO_TK_INCLUDE_DIR
        ORLO_TK_PRIVATE_GENERIC_DIR ORLO_TK_PRIVATE_UNIX_DIR
        ORLO_TCL_PRIVATE_GENERIC_DIR ORLO_TCL_PRIVATE_UNIX_DIR
        ORLO_TCL_STUB_LIBRARY ORLO_TK_STUB_LIBRARY
        ORLO_TCL_LIBRARY ORLO_TK_LIBRARY ORLO_TCLSH)
    if(NOT ${_var})
        message(FATAL_ERROR "Tcl/Tk ${ORLO_TCL_VERSION} not complete: "
            "${_var} not found (Debian: apt-get install tcl8.6-dev tk8.6-dev)")
    endif()
endforeach()

find_package(X11 REQUIRED)

add_library(Orlo::TclHeaders INTERFACE IMPORTED)
set_target_properties(Orlo::TclHeaders PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES
        "${ORLO_TCL_INCLUDE_DIR};${ORLO_TK_INCLUDE_DIR};${X11_INCLUDE_DIR}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
        "${ORLO_TCL_INCLUDE_DIR};${ORLO_TK_INCLUDE_DIR};${X11_INCLUDE_DIR}")

add_library(Orlo::Stubs INTERFACE IMPORTED)
set_target_properties(Orlo::Stubs PROPERTIES
    INTERFACE_LINK_LIBRARIES "${ORLO_TK_STUB_LIBRARY};${ORLO_TCL_STUB_LIBRARY}")

add_library(Orlo::TclTk INTERFACE IMPORTED)
set_target_properties(Orlo::TclTk PROPERTIES
    INTERFACE_LINK_LIBRARIES "${ORLO_TK_LIBRARY};${ORLO_TCL_LIBRARY}")

set(ORLO_TK_PRIVATE_INCLUDE_DIRS
    ${ORLO_TK_PRIVATE_GENERIC_DIR} ${ORLO_TK_PRIVATE_UNIX_DIR}
    ${ORLO_TCL_PRIVATE_GENERIC_DIR} ${ORLO_TCL_PRIVATE_UNIX_DIR})
