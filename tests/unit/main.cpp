/*
 * main.cpp --
 *
 *	Entry of the unit tests: one interpreter with Tk and orlo loaded,
 *	then GoogleTest. Listing the tests needs no interpreter, so ctest
 *	can find them without an X server.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include "harness.h"
#include "unit.h"

static Tcl_Interp *unitInterp;	/* Created before the first test, deleted
				 * after the last. */

/*
 * UnitInterp --
 *	Return the interpreter the tests run in.
 */

Tcl_Interp *
UnitInterp()
{
    return unitInterp;
}

int
main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
	return RUN_ALL_TESTS();
    }
    unitInterp = HarnessCreateInterp(argv[0]);
    if (unitInterp == nullptr) {
	return 1;
    }
    int status = RUN_ALL_TESTS();
    Tcl_DeleteInterp(unitInterp);
    unitInterp = nullptr;
    return status;
}
