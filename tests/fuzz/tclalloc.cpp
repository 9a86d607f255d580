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
 *	Tk 8.6 frees a display's record without deleting its hash tables of
 *	colours, 3-D borders, cursors and geometry managers' windows. Each
 *	table keeps its buckets in the record until it grows past a dozen
 *	entries; from then on they are a ckalloc block of their own, which
 *	leaks when the record goes. Tcl's pools hid that block; handed to
 *	malloc it is reported at exit whenever a program had more than a
 *	dozen colours, borders or cursors in use at once, or packed, gridded
 *	or placed that many windows. So the shim also stands in for XCloseDisplay, which
 *	Tk calls just before freeing the record, and frees the buckets of
 *	the empty tables when the record itself is freed. A table that still
 *	holds an entry is left alone: its resource was never freed. The leak
 *	checker cannot tell such a leak, since the Tcl_Obj that named the
 *	resource may keep its record reachable; so the shim names the
 *	colours, borders and cursors left for the fuzzer to report.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <malloc.h>

#include "tkInt.h"

extern "C" {

/* The signatures of Tcl 8.6's tclInt.h; visible, being the point. */
__attribute__((visibility("default"))) char *TclpAlloc(unsigned int size);
__attribute__((visibility("default"))) void TclpFree(char *ptr);
__attribute__((visibility("default"))) char *TclpRealloc(char *ptr,
	unsigned int size);
__attribute__((visibility("default"))) int XCloseDisplay(Display *display);

static void FreeDisplayTables(char *blockPtr);

/* The display Tk has just closed; its record is the next block of that
 * record's size to be freed. */
static Display *closingDisplay = nullptr;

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
    if (closingDisplay != nullptr && ptr != nullptr) {
	FreeDisplayTables(ptr);
    }
    std::free(ptr);
}

char *
TclpRealloc(char *ptr, unsigned int size)
{
    return static_cast<char *>(std::realloc(ptr, size));
}

/*
 * FreeEmptyBuckets --
 *	Free the bucket arrays of those of a module's tables that are empty
 *	and have outgrown their static buckets; nothing when the module never
 *	made its tables. Only for a record about to be freed: the tables
 *	cannot be used afterwards.
 */

static void
FreeEmptyBuckets(int init, std::initializer_list<Tcl_HashTable *> tables)
{
    if (!init) {
	return;
    }
    for (Tcl_HashTable *tablePtr : tables) {
	if (tablePtr->numEntries == 0
		&& tablePtr->buckets != tablePtr->staticBuckets) {
	    std::free(tablePtr->buckets);
	    tablePtr->buckets = tablePtr->staticBuckets;
	}
    }
}

/*
 * ReportInUse --
 *	Print to stderr the names of the resources of one kind still in a
 *	module's name table, which the fuzzer takes for a failure.
 */

static void
ReportInUse(int init, Tcl_HashTable *tablePtr, const char *kind)
{
    if (!init || tablePtr->numEntries == 0
	    || tablePtr->keyType != TCL_STRING_KEYS) {
	return;
    }
    std::fprintf(stderr, "Tk resources still in use as the display closed:"
	    " %d %s:", tablePtr->numEntries, kind);
    for (int i = 0; i < tablePtr->numBuckets; i++) {
	for (Tcl_HashEntry *hPtr = tablePtr->buckets[i]; hPtr != nullptr;
		hPtr = hPtr->nextPtr) {
	    std::fprintf(stderr, " \"%s\"", hPtr->key.string);
	}
    }
    std::fprintf(stderr, "\n");
}

/*
 * FreeDisplayTables --
 *	When blockPtr is Tk's record of the display being closed, report the
 *	colours, borders and cursors still in use and free the buckets of
 *	the empty tables that Tk leaves. Changes: closingDisplay, once the
 *	record is found.
 */

static void
FreeDisplayTables(char *blockPtr)
{
    if (malloc_usable_size(blockPtr) != sizeof(TkDisplay)) {
	return;
    }
    TkDisplay *dispPtr = reinterpret_cast<TkDisplay *>(blockPtr);
    if (dispPtr->display != closingDisplay) {
	return;
    }
    closingDisplay = nullptr;

    /* Every window is gone by now, so each entry is a reference that a
     * widget took and never gave back. */
    ReportInUse(dispPtr->borderInit, &dispPtr->borderTable, "3-D borders");
    ReportInUse(dispPtr->colorInit, &dispPtr->colorNameTable, "colours");
    ReportInUse(dispPtr->cursorInit, &dispPtr->cursorNameTable, "cursors");
    FreeEmptyBuckets(dispPtr->borderInit, {&dispPtr->borderTable});
    FreeEmptyBuckets(dispPtr->colorInit,
	    {&dispPtr->colorNameTable, &dispPtr->colorValueTable});
    FreeEmptyBuckets(dispPtr->cursorInit, {&dispPtr->cursorNameTable,
	    &dispPtr->cursorDataTable, &dispPtr->cursorIdTable});
    FreeEmptyBuckets(dispPtr->geomInit, {&dispPtr->maintainHashTable});
    FreeEmptyBuckets(dispPtr->gridInit, {&dispPtr->gridHashTable});
    FreeEmptyBuckets(dispPtr->packInit, {&dispPtr->packerHashTable});
    FreeEmptyBuckets(dispPtr->placeInit,
	    {&dispPtr->masterTable, &dispPtr->slaveTable});
}

/*
 * XCloseDisplay --
 *	Note the display Tk is closing, then close it with Xlib's own
 *	XCloseDisplay, found in the loaded libX11: Tcl may have loaded Tk
 *	and with it Xlib privately, out of reach of dlsym's RTLD_NEXT.
 */

int
XCloseDisplay(Display *display)
{
    typedef int (CloseDisplayProc)(Display *display);
    CloseDisplayProc *closeProc = nullptr;
    void *handle = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
	closeProc = reinterpret_cast<CloseDisplayProc *>(
		dlsym(handle, "XCloseDisplay"));
	dlclose(handle);
    }
    closingDisplay = display;
    return (closeProc != nullptr) ? closeProc(display) : 0;
}

}
