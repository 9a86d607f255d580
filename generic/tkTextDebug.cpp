/*
 * tkTextDebug.cpp --
 *
 *	Diagnostics shared by the whole widget: the trace routine writing
 *	"dbwin" in the interpreters registered on a thread, the display
 *	trace into the tk_text... variables, and the assertion report.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <cstdarg>
#include <cstdio>

/*
 * ----------------------------------------------------------------------
 * Trace output and assertions.
 * ----------------------------------------------------------------------
 */

/* Interpreters registered for trace output on one thread. */
constexpr int DEBUG_MAX_INTERPS = 16;

struct DebugThreadData {
    int numInterps;		/* Entries in use. */
    Tcl_Interp *interps[DEBUG_MAX_INTERPS];	/* In registration order. */
};

static Tcl_ThreadDataKey debugDataKey;

/* Trace lines are cut to this many bytes. */
constexpr int DEBUG_MAX_BYTES = 511;

static DebugThreadData *
GetDebugData()
{
    return static_cast<DebugThreadData *>(
	    Tcl_GetThreadData(&debugDataKey, sizeof(DebugThreadData)));
}

/*
 * TkTextDebugUnregister --
 *	Delete procedure of the associated data "dbwin": the interpreter goes
 *	away, so it leaves the thread's list; the others keep their order.
 */

static void
TkTextDebugUnregister(ClientData /*clientData*/, Tcl_Interp *interp) noexcept
{
    DebugThreadData *dataPtr = GetDebugData();

    for (int i = 0; i < dataPtr->numInterps; i++) {
	if (dataPtr->interps[i] == interp) {
	    memmove(&dataPtr->interps[i], &dataPtr->interps[i + 1],
		    (dataPtr->numInterps - i - 1) * sizeof(Tcl_Interp *));
	    dataPtr->numInterps--;
	    return;
	}
    }
}

/*
 * TkTextDebugRegister --
 *	Let interp receive trace lines in its global "dbwin". A thread keeps at
 *	most 16 interpreters; later ones are silently left out.
 */

void
TkTextDebugRegister(Tcl_Interp *interp)
{
    DebugThreadData *dataPtr = GetDebugData();

    if (dataPtr->numInterps >= DEBUG_MAX_INTERPS) {
	return;
    }
    for (int i = 0; i < dataPtr->numInterps; i++) {
	if (dataPtr->interps[i] == interp) {
	    return;
	}
    }
    dataPtr->interps[dataPtr->numInterps++] = interp;
    Tcl_SetAssocData(interp, "dbwin", TkTextDebugUnregister, nullptr);
}

/*
 * TkTextDebug --
 *	Format a trace line (at most 511 bytes, cut on a character boundary)
 *	and store it in the global "dbwin" of every registered interpreter.
 *	Write traces on "dbwin" may run any script, even delete interpreters,
 *	so the list is copied and each interpreter preserved first.
 */

void
TkTextDebug(const char *format, ...)
{
    DebugThreadData *dataPtr = GetDebugData();

    if (dataPtr->numInterps == 0) {
	return;
    }

    char buf[DEBUG_MAX_BYTES + 1];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    if (length < 0) {
	return;
    }
    if (length > DEBUG_MAX_BYTES) {
	/*
	 * Drop the tail of a character that the cut split: step back over
	 * continuation bytes to the lead byte and keep it only if the whole
	 * character fits.
	 */

	int end = DEBUG_MAX_BYTES;
	int lead = end;
	while (lead > 0 && (buf[lead - 1] & 0xC0) == 0x80) {
	    lead--;
	}
	if (lead > 0 && (buf[lead - 1] & 0x80)) {
	    unsigned char c = static_cast<unsigned char>(buf[lead - 1]);
	    int need = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
	    if (end - (lead - 1) < need) {
		end = lead - 1;
	    }
	}
	buf[end] = '\0';
    }

    int numInterps = dataPtr->numInterps;
    Tcl_Interp *interps[DEBUG_MAX_INTERPS];
    memcpy(interps, dataPtr->interps, numInterps * sizeof(Tcl_Interp *));
    for (int i = 0; i < numInterps; i++) {
	Tcl_Preserve(interps[i]);
    }
    for (int i = 0; i < numInterps; i++) {
	if (!Tcl_InterpDeleted(interps[i])) {
	    Tcl_SetVar2(interps[i], "dbwin", nullptr, buf, TCL_GLOBAL_ONLY);
	}
    }
    for (int i = 0; i < numInterps; i++) {
	Tcl_Release(interps[i]);
    }
}

/*
 * TkTextAssert --
 *	Report a broken invariant and stop the process.
 */

void
TkTextAssert(const char *condition, const char *file, int line)
{
    Tcl_Panic("%s, %s:%d", condition, file, line);
    abort();			/* A panic procedure that returns. */
}

/* Whether some interpreter of this thread takes trace lines. */
bool
TkTextDebugListening()
{
    return GetDebugData()->numInterps > 0;
}

/* Path name of a widget for trace lines. */
const char *
TkTextTracePath(const TkText *textPtr)
{
    return (textPtr != nullptr && textPtr->tkwin != nullptr)
	    ? Tk_PathName(textPtr->tkwin) : "";
}

/*
 * TkTextDebugAppend --
 *	With the display debug switch on, append element to the global list
 *	variable varName.
 */

void
TkTextDebugAppend(TkText *textPtr, const char *varName, const char *element)
{
    if (tkTextDebug) {
	Tcl_SetVar2(textPtr->interp, varName, nullptr, element,
		TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
    }
}

/*
 * TkTextDebugAppendIndex --
 *	With the display debug switch on, append the printed index to the
 *	global list variable varName.
 */

void
TkTextDebugAppendIndex(TkText *textPtr, const char *varName,
	const TkTextIndex *indexPtr)
{
    if (tkTextDebug) {
	char buffer[TK_POS_CHARS];
	TkTextPrintIndex(textPtr, indexPtr, buffer);
	TkTextDebugAppend(textPtr, varName, buffer);
    }
}
