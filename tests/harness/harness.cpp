/*
 * harness.cpp --
 *
 *	Interpreter set-up shared by the unit tests and the benchmarks. This
 *	file is compiled without stubs: it calls libtcl and libtk directly,
 *	before Orlo_Init has filled the stub tables.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "harness.h"

#include <tk.h>

#include <cstdio>
#include <cstdlib>

extern "C" int Orlo_Init(Tcl_Interp *interp);

/*
 * HarnessCreateInterp --
 *	Create an interpreter with Tcl, Tk and orlo loaded. Changes: the
 *	global variable orlo_library, when ORLO_LIBRARY is not set.
 */

Tcl_Interp *
HarnessCreateInterp(const char *argv0)
{
    Tcl_FindExecutable(argv0);
    Tcl_Interp *interp = Tcl_CreateInterp();
    const char *step = "Tcl_Init";
    int code = Tcl_Init(interp);
    if (code == TCL_OK) {
	step = "Tk_Init";
	code = Tk_Init(interp);
    }
    if (code == TCL_OK) {
	if (getenv("ORLO_LIBRARY") == nullptr) {
	    Tcl_SetVar2(interp, "orlo_library", nullptr,
		    ORLO_HARNESS_LIBRARY_DIR, TCL_GLOBAL_ONLY);
	}
	step = "Orlo_Init";
	code = Orlo_Init(interp);
    }
    if (code != TCL_OK) {
	const char *info = Tcl_GetVar2(interp, "errorInfo", nullptr,
		TCL_GLOBAL_ONLY);
	fprintf(stderr, "%s failed: %s\n", step,
		info ? info : Tcl_GetStringResult(interp));
	Tcl_DeleteInterp(interp);
	return nullptr;
    }
    return interp;
}
