/*
 * harness.h --
 *
 *	The interpreter that the unit tests and the benchmarks run in: Tcl
 *	and Tk initialised through the real libraries, then the extension
 *	initialised as "load" would, which also fills the stub tables that
 *	orlo's code calls through.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_HARNESS_H
#define ORLO_HARNESS_H

#include <tcl.h>

/*
 * HarnessCreateInterp --
 *	Create an interpreter with Tcl, Tk and orlo loaded, the library
 *	script taken from the build tree unless ORLO_LIBRARY names another
 *	place. Returns NULL after printing the reason to stderr.
 */

Tcl_Interp *HarnessCreateInterp(const char *argv0);

#endif /* ORLO_HARNESS_H */
