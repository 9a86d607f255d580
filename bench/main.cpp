/*
 * main.cpp --
 *
 *	Entry of the benchmarks: one interpreter with Tk and orlo loaded,
 *	then Google Benchmark with the command line it was given.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <benchmark/benchmark.h>

#include "bench.h"
#include "harness.h"

static Tcl_Interp *benchInterp;	/* Created before the first benchmark,
				 * deleted after the last. */

/*
 * BenchInterp --
 *	Return the interpreter the benchmarks run in.
 */

Tcl_Interp *
BenchInterp()
{
    return benchInterp;
}

int
main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
	return 1;
    }
    benchInterp = HarnessCreateInterp(argv[0]);
    if (benchInterp == nullptr) {
	return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Tcl_DeleteInterp(benchInterp);
    benchInterp = nullptr;
    return 0;
}
