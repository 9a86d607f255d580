/*
 * bench.h --
 *
 *	What the benchmarks share with their main(). Benchmarks are compiled
 *	like the extension (through the stub tables), which main() has filled
 *	by calling Orlo_Init before the first benchmark runs.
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
