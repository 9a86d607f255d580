/*
 * tclalloc.cpp --
 *
 *	Preloaded into tclsh by the sanitizer build's fuzz and shim tests:
 *	hands every allocation of Tcl's ckalloc family to malloc, free and
 *	realloc, so that AddressSanitizer sees each block freed and reused.
 *	Tcl's threaded allocator otherwise keeps freed blocks in its pools
 *	and a use of a freed widget record, line or segment goes unseen.
 *
 *	libtcl8.6 exports Tcl_Alloc, Tcl_Free, Tcl_Realloc, the Attempt and
 *	Db forms, and the layer below them, TclpAlloc, TclpFree and
 *	TclpRealloc. Each public form calls into that layer through the PLT,
 *	and so do libtcl's own internal allocations (ckalloc, ckfree), so
 *	replacing the three covers Tcl, Tk and orlo alike. Tcl_Obj records
 *	come from a separate internal pool that no preload can reach.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <cstdlib>

extern "C" {

/* The signatures of Tcl 8.6's tclInt.h; visible, being the point. */
__attribute__((visibility("default"))) char *TclpAlloc(unsigned int size);
__attribute__((visibility("default"))) void TclpFree(char *ptr);
__attribute__((visibility("default"))) char *TclpRealloc(char *ptr,
	unsigned int size);

/*
 * TclpAlloc, TclpFree, TclpRealloc --
 *	Allocate, free and resize a block with the C library. Tcl_Alloc
 *	panics on a null answer to a request of one byte or more, as before.
 */

char *
TclpAlloc(unsigned int size)
{
    return static_cast<char *>(std::malloc(size));
}

void
TclpFree(char *ptr)
{
    std::free(ptr);
}

char *
TclpRealloc(char *ptr, unsigned int size)
{
    return static_cast<char *>(std::realloc(ptr, size));
}

}
