# CheckNoTls.cmake --
#
#	Run as "cmake -DREADELF=readelf -DMODULE=liborlo0.1.so -P CheckNoTls.cmake".
#	Fails when the module has a TLS segment. Thread-local variables of a
#	module that Tcl loads live in TLS the dynamic linker allocates on
#	first use, and the sanitizer runtime's leak checker crashes at exit
#	scanning it, depending on the memory layout; per-thread state goes
#	into Tcl's thread data instead.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

if(NOT READELF OR NOT MODULE)
    message(FATAL_ERROR "usage: cmake -DREADELF=readelf -DMODULE=file -P CheckNoTls.cmake")
endif()

execute_process(
    COMMAND "${READELF}" -lW "${MODULE}"
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _err
    RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${MODULE}: ${_err}")
endif()
if(_out MATCHES "\n +TLS ")
    message(FATAL_ERROR "${MODULE} has thread-local storage "
        "(a thread_local variable): use Tcl_GetThreadData")
endif()
message(STATUS "${MODULE} has no thread-local storage")
