/*
 * shimcheck.cpp --
 *
 *	Shows that the allocation shim is in force: a block from Tcl_Alloc,
 *	freed with Tcl_Free and then read, must draw AddressSanitizer's
 *	heap-use-after-free report. Without the shim Tcl's pools keep the
 *	block and the read passes unseen.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <cstdio>
#include <tcl.h>

int
main()
{
    volatile char *blockPtr = Tcl_Alloc(24);
    blockPtr[3] = 'x';
    Tcl_Free(const_cast<char *>(blockPtr));
    std::printf("read after free: %d\n", blockPtr[3]);
    return 0;
}
