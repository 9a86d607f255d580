/*
 * tkTextDebug.cpp --
 *
 *	Diagnostics shared by the whole widget: the trace routine writing
 *	"dbwin" in the interpreters registered on a thread, the display
 *	trace into the tk_text... variables, and the assertion report.
 *	A trace variable may carry a write trace that runs any script, so no
 *	variable is written while widget code holds lines, segments or display
 *	lines: writes are queued and made once the command, creation or timer
 *	of a widget is done (or at idle time when none was running).
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

/*
 * ----------------------------------------------------------------------
 * Trace output and assertions.
 * ----------------------------------------------------------------------
 */

/* Interpreters registered for trace output on one thread. */
constexpr int DEBUG_MAX_INTERPS = 16;

struct DebugWrite;

/*
 * What one thread keeps for its trace output. Tcl's thread data rather
 * than thread_local variables: those of a loaded module are made in
 * dynamically allocated TLS, whose scan trips the leak checker of the
 * sanitizer build at exit.
 */
struct DebugThreadData {
    int numInterps;		/* Entries in use. */
    Tcl_Interp *interps[DEBUG_MAX_INTERPS];	/* In registration order. */
    int holdDepth;		/* TkTextTraceHold records alive. */
    bool flushing;		/* FlushWrites is running. */
    bool idlePending;		/* FlushIdleProc is scheduled. */
    std::vector<DebugWrite> *writesPtr;	/* Held back, in the order they
					 * were made; NULL while none is. */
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
 * A variable write held back: interp NULL stands for "dbwin" in every
 * interpreter registered when the queue is written out.
 */

struct DebugWrite {
    Tcl_Interp *interp;		/* Preserved while queued, or NULL. */
    const char *varName;	/* A static name. */
    std::string value;
    int flags;			/* Added to TCL_GLOBAL_ONLY: append as a
				 * list element, or 0 to set. */
};

static void FlushIdleProc(ClientData clientData) noexcept;

/*
 * WriteOne --
 *	Make one queued write, then release its interpreter.
 */

static void
WriteOne(const DebugWrite &write)
{
    if (write.interp != nullptr) {
	if (!Tcl_InterpDeleted(write.interp)) {
	    Tcl_SetVar2(write.interp, write.varName, nullptr,
		    write.value.c_str(), TCL_GLOBAL_ONLY | write.flags);
	}
	Tcl_Release(write.interp);
	return;
    }
    DebugThreadData *dataPtr = GetDebugData();
    int numInterps = dataPtr->numInterps;
    Tcl_Interp *interps[DEBUG_MAX_INTERPS];
    memcpy(interps, dataPtr->interps, numInterps * sizeof(Tcl_Interp *));
    for (int i = 0; i < numInterps; i++) {
	Tcl_Preserve(interps[i]);
    }
    for (int i = 0; i < numInterps; i++) {
	if (!Tcl_InterpDeleted(interps[i])) {
	    Tcl_SetVar2(interps[i], write.varName, nullptr,
		    write.value.c_str(), TCL_GLOBAL_ONLY | write.flags);
	}
    }
    for (int i = 0; i < numInterps; i++) {
	Tcl_Release(interps[i]);
    }
}

/*
 * FlushWrites --
 *	Make the queued writes in order. The scripts of write traces run here
 *	and may queue more; those are made by the same loop, never by a flush
 *	nested in it.
 */

static void
FlushWrites()
{
    DebugThreadData *dataPtr = GetDebugData();

    dataPtr->flushing = true;
    while (dataPtr->writesPtr != nullptr) {
	std::unique_ptr<std::vector<DebugWrite>> writesPtr(dataPtr->writesPtr);
	dataPtr->writesPtr = nullptr;
	for (const DebugWrite &write : *writesPtr) {
	    WriteOne(write);
	}
    }
    dataPtr->flushing = false;
}

/* Idle callback: write what was queued outside every hold. */
static void
FlushIdleProc(ClientData /*clientData*/) noexcept
{
    DebugThreadData *dataPtr = GetDebugData();

    dataPtr->idlePending = false;
    if (dataPtr->holdDepth == 0 && !dataPtr->flushing) {
	FlushWrites();
    }
}

/*
 * QueueWrite --
 *	Queue a write of value to varName (in interp, or "dbwin" everywhere
 *	when interp is NULL). Outside every hold the write waits for an idle
 *	callback: the caller may still be in the middle of its work.
 */

static void
QueueWrite(Tcl_Interp *interp, const char *varName, const char *value,
	int flags)
{
    DebugThreadData *dataPtr = GetDebugData();

    if (interp != nullptr) {
	Tcl_Preserve(interp);
    }
    if (dataPtr->writesPtr == nullptr) {
	dataPtr->writesPtr = new std::vector<DebugWrite>;
    }
    dataPtr->writesPtr->push_back(DebugWrite{interp, varName, value, flags});
    if (dataPtr->holdDepth == 0 && !dataPtr->flushing
	    && !dataPtr->idlePending) {
	dataPtr->idlePending = true;
	Tcl_DoWhenIdle(FlushIdleProc, nullptr);
    }
}

TkTextTraceHold::TkTextTraceHold()
{
    GetDebugData()->holdDepth++;
}

/*
 * A hold ends where its command, event or callback is done, which only a
 * script can have entered: writing there is as safe as that script was.
 */
TkTextTraceHold::~TkTextTraceHold()
{
    DebugThreadData *dataPtr = GetDebugData();

    dataPtr->holdDepth--;
    if (!dataPtr->flushing && dataPtr->writesPtr != nullptr) {
	FlushWrites();
    }
}

/*
 * TkTextDebug --
 *	Format a trace line (at most 511 bytes, cut on a character boundary)
 *	and queue it for the global "dbwin" of every registered interpreter.
 *	Write traces on "dbwin" may run any script, even delete interpreters,
 *	so the list is copied and each interpreter preserved when written.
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

    QueueWrite(nullptr, "dbwin", buf, 0);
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
 *	variable varName (queued, as every trace write is).
 */

void
TkTextDebugAppend(TkText *textPtr, const char *varName, const char *element)
{
    if (tkTextDebug) {
	QueueWrite(textPtr->interp, varName, element,
		TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
    }
}

/*
 * TkTextDebugReset --
 *	With the display debug switch on, empty the global variable varName
 *	(queued like the appends that follow).
 */

void
TkTextDebugReset(TkText *textPtr, const char *varName)
{
    if (tkTextDebug) {
	QueueWrite(textPtr->interp, varName, "", 0);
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
