/*
 * bench.h --
 *
 *	What the benchmarks share with their main(). Benchmarks are compiled
 *	like the extension (through the stub tables), which main() has filled
 *	by calling Orlo_Init before the first benchmark runs.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_BENCH_H
#define ORLO_BENCH_H

#include <tcl.h>

/*
 * BenchInterp --
 *	The process's interpreter: Tcl, Tk and orlo are loaded and "."
 *	exists.
 */

Tcl_Interp *BenchInterp();

#endif /* ORLO_BENCH_H */
