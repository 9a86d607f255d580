/*
 * unit.h --
 *
 *	What the unit tests share with their main(). The tests are compiled
 *	like the extension (through the stub tables), which main() has
 *	filled by calling Orlo_Init before the first test runs.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_UNIT_H
#define ORLO_UNIT_H

#include <tcl.h>

/*
 * UnitInterp --
 *	The process's interpreter: Tcl, Tk and orlo are loaded and "."
 *	exists. Tests may create and destroy widgets in it; each test runs
 *	in a process of its own under ctest.
 */

Tcl_Interp *UnitInterp();

#endif /* ORLO_UNIT_H */
