/*
 * tkTextWind.cpp --
 *
 *	Tk windows placed in the text: one-byte segments of kind "window",
 *	shared by every peer, with one client record per widget that shows
 *	the segment, since a window can be shown in one place only. The
 *	widget is the geometry manager "text" of these windows.
 *
 *	No script runs while the tree or a widget is half changed: -create
 *	scripts run from an idle call, never from layout, and a window whose
 *	segment or widget goes away is only detached at once; it is
 *	unmapped or destroyed when the change is complete (at the end of
 *	the widget command, of the widget's destruction, or at idle time).
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <memory>

static int	EmbWinDeleteProc(TkTextSegment *segPtr, TkTextLine *linePtr,
		    int treeGone);
static TkTextSegment *	EmbWinCleanupProc(TkTextSegment *segPtr,
		    TkTextLine *linePtr);
static int	EmbWinLayoutProc(TkText *textPtr, TkTextIndex *indexPtr,
		    TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
		    int noCharsYet, TkWrapMode wrapMode,
		    TkTextDispChunk *chunkPtr);
static void	EmbWinCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr);
static void	EmbWinBboxProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
		    int index, int y, int lineHeight, int baseline, int *xPtr,
		    int *yPtr, int *widthPtr, int *heightPtr);
static void	EmbWinUndisplayProc(TkText *textPtr,
		    TkTextDispChunk *chunkPtr);
static void	EmbWinStructureProc(ClientData clientData,
		    XEvent *eventPtr) noexcept;
static void	EmbWinRequestProc(ClientData clientData,
		    Tk_Window tkwin) noexcept;
static void	EmbWinLostSlaveProc(ClientData clientData,
		    Tk_Window tkwin) noexcept;
static void	EmbWinDelayedUnmap(ClientData clientData) noexcept;
static void	EmbWinCreateProc(ClientData clientData) noexcept;
static void	ReleaseGuardProc(ClientData clientData,
		    XEvent *eventPtr) noexcept;
static void	ReleaseMasterGuardProc(ClientData clientData,
		    XEvent *eventPtr) noexcept;
static void	ReleaseIdleProc(ClientData clientData) noexcept;

const TkTextSegType tkTextEmbWindowType = {
    "window",			/* name */
    0,				/* leftGravity */
    nullptr,			/* splitProc */
    EmbWinDeleteProc,		/* deleteProc */
    EmbWinCleanupProc,		/* cleanupProc */
    nullptr,			/* lineChangeProc */
    EmbWinLayoutProc,		/* layoutProc */
    EmbWinCheckProc		/* checkProc */
};

static const Tk_GeomMgr textGeomType = {
    "text",			/* name */
    EmbWinRequestProc,		/* requestProc */
    EmbWinLostSlaveProc		/* lostSlaveProc */
};

static const Tk_OptionSpec windowOptionSpecs[] = {
    {TK_OPTION_STRING_TABLE, "-align", nullptr, nullptr, "center", -1,
	offsetof(TkTextEmbWindow, align), 0, tkTextEmbAlignStrings, 0},
    {TK_OPTION_STRING, "-create", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextEmbWindow, create), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_PIXELS, "-padx", nullptr, nullptr, "0", -1,
	offsetof(TkTextEmbWindow, padX), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-pady", nullptr, nullptr, "0", -1,
	offsetof(TkTextEmbWindow, padY), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-stretch", nullptr, nullptr, "0", -1,
	offsetof(TkTextEmbWindow, stretch), 0, nullptr, 0},
    {TK_OPTION_WINDOW, "-window", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextEmbWindow, tkwin), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0}
};

/*
 * ----------------------------------------------------------------------
 * Windows released by the text: unmapped or destroyed once the change
 * that released them is complete.
 * ----------------------------------------------------------------------
 */

/* One released window. A guard handler on each window clears its field
 * when the window dies first. */
struct WindowRelease {
    Tk_Window tkwin;		/* The released window, or NULL once dead. */
    Tk_Window masterPtr;	/* The text widget that placed it, or NULL:
				 * it is then only unmapped. */
    int destroy;		/* Destroy it; else only unmap it. */
};

typedef std::vector<std::unique_ptr<WindowRelease>> WindowReleaseQueue;

/* The windows one thread has released. Tcl's thread data rather than
 * thread_local variables, which a loaded module makes in dynamically
 * allocated TLS, whose scan trips the sanitizer build's leak checker. */
struct ReleaseThreadData {
    WindowReleaseQueue *queuePtr;	/* In release order; NULL while no
					 * window waits. */
    bool idlePending;			/* ReleaseIdleProc is scheduled. */
};

static Tcl_ThreadDataKey releaseDataKey;

static ReleaseThreadData *
GetReleaseData()
{
    return static_cast<ReleaseThreadData *>(
	    Tcl_GetThreadData(&releaseDataKey, sizeof(ReleaseThreadData)));
}

/* Stop guarding both windows of an entry. */
static void
UnguardRelease(WindowRelease *relPtr)
{
    if (relPtr->tkwin != nullptr) {
	Tk_DeleteEventHandler(relPtr->tkwin, StructureNotifyMask,
		ReleaseGuardProc, relPtr);
    }
    if (relPtr->masterPtr != nullptr) {
	Tk_DeleteEventHandler(relPtr->masterPtr, StructureNotifyMask,
		ReleaseMasterGuardProc, relPtr);
    }
}

/* The released window died first: nothing is left to do with it. */
static void
ReleaseGuardProc(ClientData clientData, XEvent *eventPtr) noexcept
{
    if (eventPtr->type == DestroyNotify) {
	static_cast<WindowRelease *>(clientData)->tkwin = nullptr;
    }
}

/* The widget that placed it died: the window is only unmapped. */
static void
ReleaseMasterGuardProc(ClientData clientData, XEvent *eventPtr) noexcept
{
    if (eventPtr->type == DestroyNotify) {
	static_cast<WindowRelease *>(clientData)->masterPtr = nullptr;
    }
}

/*
 * QueueRelease --
 *	Unmap (destroy nonzero: destroy) tkwin once the current change is
 *	complete; masterPtr is the widget it was placed in.
 */
static void
QueueRelease(Tk_Window tkwin, Tk_Window masterPtr, int destroy)
{
    ReleaseThreadData *dataPtr = GetReleaseData();
    if (dataPtr->queuePtr == nullptr) {
	dataPtr->queuePtr = new WindowReleaseQueue;
    }
    WindowReleaseQueue &queue = *dataPtr->queuePtr;
    for (auto &relPtr : queue) {
	if (relPtr->tkwin == tkwin) {
	    relPtr->destroy |= destroy;
	    return;
	}
    }
    queue.emplace_back(new WindowRelease{tkwin, masterPtr, destroy});
    WindowRelease *relPtr = queue.back().get();
    Tk_CreateEventHandler(tkwin, StructureNotifyMask, ReleaseGuardProc,
	    relPtr);
    if (masterPtr != nullptr && masterPtr != tkwin) {
	Tk_CreateEventHandler(masterPtr, StructureNotifyMask,
		ReleaseMasterGuardProc, relPtr);
    } else {
	relPtr->masterPtr = nullptr;
    }
    if (!dataPtr->idlePending) {
	dataPtr->idlePending = true;
	Tcl_DoWhenIdle(ReleaseIdleProc, nullptr);
    }
}

/*
 * KeepWindow --
 *	tkwin is placed again: a pending unmap of it is dropped (a pending
 *	destruction stands).
 */
static void
KeepWindow(Tk_Window tkwin)
{
    WindowReleaseQueue *queuePtr = GetReleaseData()->queuePtr;
    if (queuePtr == nullptr) {
	return;
    }
    for (auto it = queuePtr->begin(); it != queuePtr->end(); ++it) {
	if ((*it)->tkwin == tkwin && !(*it)->destroy) {
	    UnguardRelease(it->get());
	    queuePtr->erase(it);
	    return;
	}
    }
}

/* Unmap a window the text placed; masterPtr NULL: it is a child. */
static void
UnmapPlaced(Tk_Window tkwin, Tk_Window masterPtr)
{
    if (masterPtr == nullptr || Tk_Parent(tkwin) == masterPtr) {
	Tk_UnmapWindow(tkwin);
    } else {
	Tk_UnmaintainGeometry(tkwin, masterPtr);
    }
}

/*
 * TkTextFinishWindowRelease --
 *	Unmap or destroy every released window. Their bindings run here,
 *	when no tree or widget is half changed; they may release more. The
 *	result of interp (if not NULL) is kept through them.
 */
void
TkTextFinishWindowRelease(Tcl_Interp *interp)
{
    ReleaseThreadData *dataPtr = GetReleaseData();
    if (dataPtr->idlePending) {
	Tcl_CancelIdleCall(ReleaseIdleProc, nullptr);
	dataPtr->idlePending = false;
    }
    if (dataPtr->queuePtr == nullptr) {
	return;
    }
    if (interp != nullptr) {
	Tcl_Preserve(interp);
    }
    TkTextObjRef resultObj(interp != nullptr ? Tcl_GetObjResult(interp)
	    : nullptr);

    /* The bindings of a window may finish the releases made meanwhile,
     * and with them the queue: it is looked up anew each time. */
    while (dataPtr->queuePtr != nullptr) {
	WindowReleaseQueue &queue = *dataPtr->queuePtr;
	if (queue.empty()) {
	    delete dataPtr->queuePtr;
	    dataPtr->queuePtr = nullptr;
	    break;
	}
	std::unique_ptr<WindowRelease> relPtr = std::move(queue.front());
	queue.erase(queue.begin());
	UnguardRelease(relPtr.get());
	if (relPtr->tkwin == nullptr) {
	    continue;
	}
	if (relPtr->destroy) {
	    Tk_DestroyWindow(relPtr->tkwin);
	} else {
	    UnmapPlaced(relPtr->tkwin, relPtr->masterPtr);
	}
    }
    if (interp != nullptr) {
	Tcl_SetObjResult(interp, resultObj.get());
	Tcl_Release(interp);
    }
}

/* The idle call that finishes releases no command finished. */
static void
ReleaseIdleProc(ClientData /*clientData*/) noexcept
{
    GetReleaseData()->idlePending = false;
    TkTextFinishWindowRelease(nullptr);
}

/* The widget goes: entries forget it as the master of their window. */
static void
ForgetReleaseMaster(Tk_Window masterPtr)
{
    WindowReleaseQueue *queuePtr = GetReleaseData()->queuePtr;
    if (queuePtr == nullptr) {
	return;
    }
    for (auto &relPtr : *queuePtr) {
	if (relPtr->masterPtr == masterPtr) {
	    Tk_DeleteEventHandler(masterPtr, StructureNotifyMask,
		    ReleaseMasterGuardProc, relPtr.get());
	    relPtr->masterPtr = nullptr;
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * Clients.
 * ----------------------------------------------------------------------
 */

/* The client record of textPtr for the segment, or NULL. */
static TkTextEmbWindowClient *
EmbWinGetClient(const TkText *textPtr, TkTextEmbWindow *ewPtr)
{
    for (TkTextEmbWindowClient *clientPtr = ewPtr->clients;
	    clientPtr != nullptr; clientPtr = clientPtr->next) {
	if (clientPtr->textPtr == textPtr) {
	    return clientPtr;
	}
    }
    return nullptr;
}

/* The client record of textPtr, made (without a window) if missing. */
static TkTextEmbWindowClient *
EmbWinNeedClient(TkText *textPtr, TkTextEmbWindow *ewPtr)
{
    TkTextEmbWindowClient *clientPtr = EmbWinGetClient(textPtr, ewPtr);

    if (clientPtr == nullptr) {
	clientPtr = reinterpret_cast<TkTextEmbWindowClient *>(
		ckalloc(sizeof(TkTextEmbWindowClient)));
	memset(clientPtr, 0, sizeof(TkTextEmbWindowClient));
	clientPtr->textPtr = textPtr;
	clientPtr->parent = ewPtr;
	clientPtr->next = ewPtr->clients;
	ewPtr->clients = clientPtr;
    }
    return clientPtr;
}

/* The segment whose serial is serial, or NULL when it is gone. */
static TkTextEmbWindow *
FindWindowSegment(TkSharedText *sharedTextPtr, unsigned serial)
{
    for (TkTextEmbWindow *ewPtr = sharedTextPtr->windowList;
	    ewPtr != nullptr; ewPtr = ewPtr->nextPtr) {
	if (ewPtr->serial == serial) {
	    return ewPtr;
	}
    }
    return nullptr;
}

/*
 * CanEmbed --
 *	Whether tkwin may be shown in the text widget: not a toplevel, not
 *	the widget, and its parent is the widget or an ancestor of it below
 *	the nearest toplevel.
 */
static bool
CanEmbed(TkText *textPtr, Tk_Window tkwin)
{
    if (tkwin == textPtr->tkwin || Tk_IsTopLevel(tkwin)) {
	return false;
    }
    for (Tk_Window ancestor = textPtr->tkwin; ancestor != nullptr;
	    ancestor = Tk_Parent(ancestor)) {
	if (Tk_Parent(tkwin) == ancestor) {
	    return true;
	}
	if (Tk_IsTopLevel(ancestor)) {
	    break;
	}
    }
    return false;
}

/*
 * ShownInDocument --
 *	Whether some client of the document shows tkwin: a window taken by
 *	another client of the same document keeps its table entry.
 */
static bool
ShownInDocument(TkSharedText *sharedTextPtr, Tk_Window tkwin)
{
    for (TkTextEmbWindow *ewPtr = sharedTextPtr->windowList;
	    ewPtr != nullptr; ewPtr = ewPtr->nextPtr) {
	for (TkTextEmbWindowClient *clientPtr = ewPtr->clients;
		clientPtr != nullptr; clientPtr = clientPtr->next) {
	    if (clientPtr->tkwin == tkwin) {
		return true;
	    }
	}
    }
    return false;
}

/* Drop windowTable's entry for tkwin when it names this segment. */
static void
ForgetTableEntry(TkTextEmbWindow *ewPtr, Tk_Window tkwin)
{
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&ewPtr->sharedTextPtr->windowTable,
	    Tk_PathName(tkwin));

    if (hPtr != nullptr && Tcl_GetHashValue(hPtr) == ewPtr->segPtr) {
	Tcl_DeleteHashEntry(hPtr);
    }
}

/*
 * DetachWindow --
 *	The client stops showing its window, at once and without running a
 *	script: the table entry, the structure handler and the geometry
 *	management go; the window is unmapped (or destroyed) later.
 */
static void
DetachWindow(TkTextEmbWindowClient *clientPtr, int destroy)
{
    Tk_Window tkwin = clientPtr->tkwin;

    if (tkwin == nullptr) {
	return;
    }
    ForgetTableEntry(clientPtr->parent, tkwin);
    Tk_DeleteEventHandler(tkwin, StructureNotifyMask, EmbWinStructureProc,
	    clientPtr);
    Tk_ManageGeometry(tkwin, nullptr, nullptr);
    clientPtr->tkwin = nullptr;
    if (clientPtr->parent->tkwin == tkwin) {
	clientPtr->parent->tkwin = nullptr;
    }
    TkText *textPtr = clientPtr->textPtr;
    QueueRelease(tkwin, (textPtr->flags & DESTROYED) ? nullptr
	    : textPtr->tkwin, destroy);
}

/*
 * AttachWindow --
 *	The client shows tkwin. Taking over its geometry management may run
 *	the previous manager's scripts, so that comes last: the caller must
 *	not touch the segment or the client afterwards.
 */
static void
AttachWindow(TkTextEmbWindowClient *clientPtr, Tk_Window tkwin)
{
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(
	    &clientPtr->parent->sharedTextPtr->windowTable, Tk_PathName(tkwin),
	    &isNew);

    Tcl_SetHashValue(hPtr, clientPtr->parent->segPtr);
    clientPtr->tkwin = tkwin;
    clientPtr->createState = EMB_CREATE_NONE;
    Tk_CreateEventHandler(tkwin, StructureNotifyMask, EmbWinStructureProc,
	    clientPtr);
    KeepWindow(tkwin);
    Tk_ManageGeometry(tkwin, &textGeomType, clientPtr);
}

/* The memory of a client record, once nobody preserves it. */
static void
FreeClientMemory(char *blockPtr) noexcept
{
    ckfree(blockPtr);
}

/*
 * FreeClient --
 *	Free a client record already unlinked from its segment (once no
 *	display procedure preserves it); its window is destroyed once the
 *	change is complete.
 */
static void
FreeClient(TkTextEmbWindowClient *clientPtr)
{
    DetachWindow(clientPtr, 1);
    if (clientPtr->unmapPending) {
	Tcl_CancelIdleCall(EmbWinDelayedUnmap, clientPtr);
    }
    if (clientPtr->createState == EMB_CREATE_PENDING) {
	Tcl_CancelIdleCall(EmbWinCreateProc, clientPtr);
	TkTextRelease(clientPtr->textPtr);
    }
    Tcl_EventuallyFree(clientPtr, FreeClientMemory);
}

/*
 * TkTextFreeWindowClients --
 *	The widget is being destroyed: free its client of every window
 *	segment, whether or not it shows a window.
 */
void
TkTextFreeWindowClients(TkText *textPtr)
{
    for (TkTextEmbWindow *ewPtr = textPtr->sharedTextPtr->windowList;
	    ewPtr != nullptr; ewPtr = ewPtr->nextPtr) {
	for (TkTextEmbWindowClient **linkPtr = &ewPtr->clients;
		*linkPtr != nullptr; linkPtr = &(*linkPtr)->next) {
	    TkTextEmbWindowClient *clientPtr = *linkPtr;
	    if (clientPtr->textPtr == textPtr) {
		*linkPtr = clientPtr->next;
		FreeClient(clientPtr);
		break;
	    }
	}
    }
    ForgetReleaseMaster(textPtr->tkwin);
}

/*
 * ----------------------------------------------------------------------
 * Configuration and the window subcommand.
 * ----------------------------------------------------------------------
 */

/*
 * EmbWinConfigure --
 *	Apply option words for textPtr's client of the segment; all or
 *	nothing: a window that cannot be embedded leaves the old one in
 *	place. May run scripts at its very end (see AttachWindow).
 */
static int
EmbWinConfigure(TkText *textPtr, TkTextEmbWindow *ewPtr, int objc,
	Tcl_Obj *const objv[])
{
    Tcl_Interp *interp = textPtr->interp;
    TkTextEmbWindowClient *clientPtr = EmbWinGetClient(textPtr, ewPtr);
    Tk_Window oldWindow = (clientPtr != nullptr) ? clientPtr->tkwin : nullptr;
    Tk_SavedOptions saved;

    ewPtr->tkwin = oldWindow;
    if (Tk_SetOptions(interp, reinterpret_cast<char *>(ewPtr),
	    ewPtr->optionTable, objc, objv, textPtr->tkwin, &saved, nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tk_Window newWindow = ewPtr->tkwin;
    if (newWindow != oldWindow && newWindow != nullptr
	    && !CanEmbed(textPtr, newWindow)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("can't embed %s in %s",
		Tk_PathName(newWindow), Tk_PathName(textPtr->tkwin)));
	Tk_RestoreSavedOptions(&saved);
	return TCL_ERROR;
    }
    Tk_FreeSavedOptions(&saved);
    ewPtr->padX = std::max(0, ewPtr->padX);
    ewPtr->padY = std::max(0, ewPtr->padY);

    /* A changed configuration may let a failed script succeed. */
    for (TkTextEmbWindowClient *c = ewPtr->clients; c != nullptr;
	    c = c->next) {
	if (c->createState == EMB_CREATE_FAILED) {
	    c->createState = EMB_CREATE_NONE;
	}
    }
    if (newWindow == oldWindow) {
	return TCL_OK;
    }
    if (oldWindow != nullptr) {
	DetachWindow(clientPtr, 0);
    }
    ewPtr->tkwin = newWindow;
    if (newWindow != nullptr) {
	AttachWindow(EmbWinNeedClient(textPtr, ewPtr), newWindow);
    }
    return TCL_OK;
}

/*
 * WindowCreate --
 *	"window create index ?option value ...?": a new window segment at the
 *	index; on failure none is left behind.
 */
static int
WindowCreate(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextIndex index;

    if (TkTextEmbCreateIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }

    TkTextEmbWindow *ewPtr = reinterpret_cast<TkTextEmbWindow *>(
	    ckalloc(sizeof(TkTextEmbWindow)));
    memset(ewPtr, 0, sizeof(TkTextEmbWindow));
    TkTextSegment *segPtr = reinterpret_cast<TkTextSegment *>(
	    ckalloc(sizeof(TkTextSegment)));
    segPtr->typePtr = &tkTextEmbWindowType;
    segPtr->nextPtr = nullptr;
    segPtr->size = 1;
    segPtr->body.ew = ewPtr;
    ewPtr->sharedTextPtr = sharedTextPtr;
    ewPtr->segPtr = segPtr;
    ewPtr->linePtr = index.linePtr;
    ewPtr->align = TEXT_ALIGN_CENTER;
    ewPtr->optionTable = Tk_CreateOptionTable(interp, windowOptionSpecs);
    ewPtr->serial = ++sharedTextPtr->windowSerial;
    ewPtr->nextPtr = sharedTextPtr->windowList;
    if (ewPtr->nextPtr != nullptr) {
	ewPtr->nextPtr->prevPtr = ewPtr;
    }
    sharedTextPtr->windowList = ewPtr;
    EmbWinNeedClient(textPtr, ewPtr);

    TkTextChanged(sharedTextPtr, &index, &index);
    TkBTreeLinkSegment(segPtr, &index);
    TkTextInvalidateLineMetrics(sharedTextPtr, index.linePtr, 0,
	    TK_TEXT_INVALIDATE_ONLY);
    if (EmbWinConfigure(textPtr, ewPtr, objc - 4, objv + 4) != TCL_OK) {
	TkTextEmbRemove(interp, sharedTextPtr, segPtr, ewPtr->linePtr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * TkTextWindowCmd --
 *	The window subcommand: cget, configure, create, names.
 */
int
TkTextWindowCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {
	"cget", "configure", "create", "names", nullptr
    };
    enum { WINDOW_CGET, WINDOW_CONFIGURE, WINDOW_CREATE, WINDOW_NAMES };
    int option;

    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[2], options, "window option", 0,
	    &option) != TCL_OK) {
	return TCL_ERROR;
    }

    TkTextIndex index;
    switch (option) {
    case WINDOW_CGET:
    case WINDOW_CONFIGURE: {
	bool cget = (option == WINDOW_CGET);
	if (cget ? (objc != 5) : (objc < 4)) {
	    Tcl_WrongNumArgs(interp, 3, objv,
		    cget ? "index option" : "index ?option value ...?");
	    return TCL_ERROR;
	}
	TkTextSegment *segPtr = TkTextEmbFindSegment(interp, textPtr, objv[3],
		&tkTextEmbWindowType, "window", &index);
	if (segPtr == nullptr) {
	    return TCL_ERROR;
	}
	TkTextEmbWindow *ewPtr = segPtr->body.ew;
	TkTextEmbWindowClient *clientPtr = EmbWinGetClient(textPtr, ewPtr);
	ewPtr->tkwin = (clientPtr != nullptr) ? clientPtr->tkwin : nullptr;
	if (cget || objc <= 5) {
	    return TkTextQueryOption(interp, textPtr, ewPtr, ewPtr->optionTable,
		    cget, objc, objv);
	}
	TkTextEmbChanged(textPtr->sharedTextPtr, nullptr, segPtr,
		ewPtr->linePtr);
	return EmbWinConfigure(textPtr, ewPtr, objc - 4, objv + 4);
    }
    case WINDOW_CREATE:
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "index ?option value ...?");
	    return TCL_ERROR;
	}
	return WindowCreate(textPtr, interp, objc, objv);
    default:
	return TkTextEmbNames(interp, objc, objv,
		&textPtr->sharedTextPtr->windowTable);
    }
}

/*
 * TkTextWindowIndex --
 *	The index of the embedded window with path name name, for the index
 *	parser: 1 when it lies in the widget's range, else 0.
 */
int
TkTextWindowIndex(TkText *textPtr, const char *name, TkTextIndex *indexPtr)
{
    return TkTextEmbNamedIndex(textPtr, &tkTextEmbWindowType, name,
	    indexPtr);
}

/*
 * TkTextEmbName --
 *	What dump calls an embedded object seen through textPtr: an image's
 *	name, the path name of the window the widget shows for a window
 *	segment; "" when there is none.
 */
const char *
TkTextEmbName(const TkText *textPtr, TkTextSegment *segPtr)
{
    if (segPtr->typePtr == &tkTextEmbImageType) {
	return (segPtr->body.ei->name != nullptr) ? segPtr->body.ei->name : "";
    }
    TkTextEmbWindowClient *clientPtr = EmbWinGetClient(textPtr,
	    segPtr->body.ew);
    return (clientPtr != nullptr && clientPtr->tkwin != nullptr)
	    ? Tk_PathName(clientPtr->tkwin) : "";
}

/*
 * ----------------------------------------------------------------------
 * -create scripts.
 * ----------------------------------------------------------------------
 */

/*
 * SubstituteScript --
 *	The -create script with %W replaced by the widget's path name as a
 *	list element and %% by %.
 */
static void
SubstituteScript(const char *script, const char *pathName, Tcl_DString *dsPtr)
{
    for (const char *p = script; *p != '\0'; p++) {
	if (p[0] == '%' && p[1] == 'W') {
	    int flags;
	    int length = Tcl_ScanElement(pathName, &flags);
	    int start = Tcl_DStringLength(dsPtr);
	    Tcl_DStringSetLength(dsPtr, start + length);
	    length = Tcl_ConvertElement(pathName,
		    Tcl_DStringValue(dsPtr) + start,
		    flags | TCL_DONT_USE_BRACES);
	    Tcl_DStringSetLength(dsPtr, start + length);
	    p++;
	} else if (p[0] == '%' && p[1] == '%') {
	    Tcl_DStringAppend(dsPtr, "%", 1);
	    p++;
	} else {
	    Tcl_DStringAppend(dsPtr, p, 1);
	}
    }
}

/*
 * EmbWinCreateProc --
 *	Idle call: run a client's -create script and show the window it
 *	names. Holds the widget reference taken when it was scheduled; after
 *	the script it finds the segment again by its serial, as the script
 *	may have deleted it, the widget, or made anything else.
 */
static void
EmbWinCreateProc(ClientData clientData) noexcept
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(clientData);
    TkText *textPtr = clientPtr->textPtr;
    TkTextEmbWindow *ewPtr = clientPtr->parent;
    Tcl_Interp *interp = textPtr->interp;
    unsigned serial = ewPtr->serial;

    clientPtr->createState = EMB_CREATE_RUNNING;
    if (ewPtr->create == nullptr || TkTextDisplayGone(textPtr)) {
	clientPtr->createState = EMB_CREATE_NONE;
	TkTextRelease(textPtr);
	return;
    }

    TkTextDString script;
    SubstituteScript(ewPtr->create, Tk_PathName(textPtr->tkwin), script.get());
    Tcl_Preserve(interp);
    int code = Tcl_EvalEx(interp, Tcl_DStringValue(script.get()), -1,
	    TCL_EVAL_GLOBAL);
    TkTextObjRef resultObj(Tcl_GetObjResult(interp));

    if (code != TCL_OK) {
	Tcl_BackgroundException(interp, code);
    }
    if (!TkTextDisplayGone(textPtr)) {
	ewPtr = FindWindowSegment(textPtr->sharedTextPtr, serial);
	clientPtr = (ewPtr != nullptr) ? EmbWinGetClient(textPtr, ewPtr)
		: nullptr;
    } else {
	clientPtr = nullptr;
    }
    if (clientPtr != nullptr) {
	clientPtr->createState = EMB_CREATE_FAILED;
	Tk_Window tkwin = nullptr;
	if (code != TCL_OK) {
	    /* Reported above. */
	} else if (clientPtr->tkwin != nullptr) {
	    /* The script gave this widget a window itself. */
	    clientPtr->createState = EMB_CREATE_NONE;
	} else if ((tkwin = Tk_NameToWindow(interp,
		Tcl_GetString(resultObj.get()), textPtr->tkwin)) == nullptr) {
	    Tcl_BackgroundException(interp, TCL_ERROR);
	} else if (!CanEmbed(textPtr, tkwin)) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		    "can't embed %s relative to %s", Tk_PathName(tkwin),
		    Tk_PathName(textPtr->tkwin)));
	    Tcl_BackgroundException(interp, TCL_ERROR);
	} else {
	    TkTextEmbChanged(textPtr->sharedTextPtr, textPtr, ewPtr->segPtr,
		    ewPtr->linePtr);
	    AttachWindow(clientPtr, tkwin);
	}
    }
    Tcl_ResetResult(interp);
    Tcl_Release(interp);
    TkTextRelease(textPtr);
}

/*
 * ----------------------------------------------------------------------
 * Geometry management and window events.
 * ----------------------------------------------------------------------
 */

/*
 * EmbWinStructureProc --
 *	The client's window was destroyed: the segment stays and shows
 *	nothing in that widget.
 */
static void
EmbWinStructureProc(ClientData clientData, XEvent *eventPtr) noexcept
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(clientData);
    Tk_Window tkwin = clientPtr->tkwin;

    if (eventPtr->type != DestroyNotify || tkwin == nullptr) {
	return;
    }
    TkTextEmbWindow *ewPtr = clientPtr->parent;
    ForgetTableEntry(ewPtr, tkwin);
    if (ewPtr->tkwin == tkwin) {
	ewPtr->tkwin = nullptr;
    }
    clientPtr->tkwin = nullptr;
    TkTextEmbChanged(ewPtr->sharedTextPtr, clientPtr->textPtr,
	    ewPtr->segPtr, ewPtr->linePtr);
}

/* The window asked for another size: lay its line out again. */
static void
EmbWinRequestProc(ClientData clientData, Tk_Window /*tkwin*/) noexcept
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(clientData);
    TkTextEmbWindow *ewPtr = clientPtr->parent;

    TkTextEmbChanged(ewPtr->sharedTextPtr, clientPtr->textPtr,
	    ewPtr->segPtr, ewPtr->linePtr);
}

/*
 * EmbWinLostSlaveProc --
 *	Another geometry manager (or another client) took the window. The
 *	client record stays, without a window, for the chunks that count on
 *	it; its line is laid out again.
 */
static void
EmbWinLostSlaveProc(ClientData clientData, Tk_Window tkwin) noexcept
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(clientData);
    TkTextEmbWindow *ewPtr = clientPtr->parent;

    if (clientPtr->tkwin != tkwin) {
	return;
    }
    clientPtr->tkwin = nullptr;
    if (!ShownInDocument(ewPtr->sharedTextPtr, tkwin)) {
	ForgetTableEntry(ewPtr, tkwin);
    }
    Tk_DeleteEventHandler(tkwin, StructureNotifyMask, EmbWinStructureProc,
	    clientPtr);
    if (ewPtr->tkwin == tkwin) {
	ewPtr->tkwin = nullptr;
    }
    QueueRelease(tkwin, clientPtr->textPtr->tkwin, 0);
    TkTextEmbChanged(ewPtr->sharedTextPtr, clientPtr->textPtr,
	    ewPtr->segPtr, ewPtr->linePtr);
}

/*
 * ----------------------------------------------------------------------
 * The segment procedures.
 * ----------------------------------------------------------------------
 */

/*
 * EmbWinDeleteProc --
 *	Free a window segment with its clients; their windows are destroyed
 *	once the change is complete. Never refuses.
 */
static int
EmbWinDeleteProc(TkTextSegment *segPtr, TkTextLine * /*linePtr*/,
	int /*treeGone*/)
{
    TkTextEmbWindow *ewPtr = segPtr->body.ew;
    TkSharedText *sharedTextPtr = ewPtr->sharedTextPtr;

    if (ewPtr->prevPtr != nullptr) {
	ewPtr->prevPtr->nextPtr = ewPtr->nextPtr;
    } else {
	sharedTextPtr->windowList = ewPtr->nextPtr;
    }
    if (ewPtr->nextPtr != nullptr) {
	ewPtr->nextPtr->prevPtr = ewPtr->prevPtr;
    }
    while (ewPtr->clients != nullptr) {
	TkTextEmbWindowClient *clientPtr = ewPtr->clients;
	ewPtr->clients = clientPtr->next;
	FreeClient(clientPtr);
    }
    ewPtr->tkwin = nullptr;
    Tk_FreeConfigOptions(reinterpret_cast<char *>(ewPtr), ewPtr->optionTable,
	    nullptr);
    ckfree(ewPtr);
    ckfree(segPtr);
    return 0;
}

/* The segment moved to linePtr. */
static TkTextSegment *
EmbWinCleanupProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    segPtr->body.ew->linePtr = linePtr;
    return segPtr;
}

/*
 * EmbWinLayoutProc --
 *	One chunk for the widget's window with its padding; 0 when it does
 *	not fit and may go to the next display line. A missing window with
 *	a -create script is laid out empty and asked for at idle time.
 */
static int
EmbWinLayoutProc(TkText *textPtr, TkTextIndex * /*indexPtr*/,
	TkTextSegment *segPtr, int offset, int maxX, int /*maxBytes*/,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr)
{
    TkTextEmbWindow *ewPtr = segPtr->body.ew;

    if (offset != 0) {
	Tcl_Panic("Non-zero offset in EmbWinLayoutProc");
    }
    TkTextEmbWindowClient *clientPtr = EmbWinNeedClient(textPtr, ewPtr);

    if (clientPtr->tkwin == nullptr && ewPtr->create != nullptr
	    && clientPtr->createState == EMB_CREATE_NONE) {
	clientPtr->createState = EMB_CREATE_PENDING;
	textPtr->refCount++;
	Tcl_DoWhenIdle(EmbWinCreateProc, clientPtr);
    }
    int width = 0, height = 0;
    if (clientPtr->tkwin != nullptr) {
	width = Tk_ReqWidth(clientPtr->tkwin);
	height = Tk_ReqHeight(clientPtr->tkwin);
    }
    width = TkTextEmbClampSize(width, ewPtr->padX);
    height = TkTextEmbClampSize(height, ewPtr->padY);
    if (width > maxX - chunkPtr->x && !noCharsYet
	    && wrapMode != TEXT_WRAPMODE_NONE) {
	return 0;
    }
    chunkPtr->displayProc = TkTextEmbWinDisplayProc;
    chunkPtr->undisplayProc = EmbWinUndisplayProc;
    chunkPtr->bboxProc = EmbWinBboxProc;
    chunkPtr->clientData = clientPtr;
    TkTextEmbFillChunk(chunkPtr, ewPtr->align, width, height,
	    std::min(ewPtr->padY, height));
    clientPtr->chunkCount++;
    return 1;
}

/*
 * EmbWinBboxProc --
 *	The window's box within a line at y, without its padding; with
 *	-stretch it fills the line's height.
 */
static void
EmbWinBboxProc(TkText * /*textPtr*/, TkTextDispChunk *chunkPtr,
	int /*index*/, int y, int lineHeight, int baseline, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr)
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(chunkPtr->clientData);
    TkTextEmbWindow *ewPtr = clientPtr->parent;
    int width = 0, height = 0;

    if (clientPtr->tkwin != nullptr) {
	width = Tk_ReqWidth(clientPtr->tkwin);
	height = Tk_ReqHeight(clientPtr->tkwin);
    }
    if (ewPtr->stretch) {
	height = (ewPtr->align == TEXT_ALIGN_BASELINE)
		? baseline - ewPtr->padY : lineHeight - 2 * ewPtr->padY;
    }
    *widthPtr = std::max(0, std::min(width, TEXT_EMB_MAX_SIZE));
    *heightPtr = std::max(0, std::min(height, TEXT_EMB_MAX_SIZE));
    *xPtr = TkTextClampInt(static_cast<long long>(chunkPtr->x) + ewPtr->padX);
    *yPtr = TkTextEmbAlignY(ewPtr->align, y, lineHeight, baseline,
	    *heightPtr, ewPtr->padY);
}

/* An X coordinate kept in the 16-bit range the protocol carries. */
static int
WindowCoord(long long value)
{
    return static_cast<int>(std::max(-32768LL, std::min(value, 32767LL)));
}

/*
 * TkTextEmbWinDisplayProc --
 *	Place the client's window where its chunk is (x, y in the line's
 *	drawable, screenY the window y of y); a chunk off the text area on
 *	the left unmaps it. Also called without a drawable for lines moved
 *	by copying. Mapping may run <Map> bindings: the caller checks the
 *	widget and its lines afterwards.
 */
void
TkTextEmbWinDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr, int x,
	int y, int lineHeight, int baseline, Display * /*display*/,
	Drawable /*drawable*/, int screenY)
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(chunkPtr->clientData);
    Tk_Window tkwin = clientPtr->tkwin;

    if (tkwin == nullptr) {
	return;
    }
    if (static_cast<long long>(x) + chunkPtr->width <= 0) {
	clientPtr->displayed = 0;
	UnmapPlaced(tkwin, textPtr->tkwin);
	return;
    }
    int boxX, boxY, width, height;
    EmbWinBboxProc(textPtr, chunkPtr, 0, y, lineHeight, baseline, &boxX,
	    &boxY, &width, &height);
    int windowX = WindowCoord(static_cast<long long>(x) + boxX - chunkPtr->x);
    int windowY = WindowCoord(static_cast<long long>(boxY) + screenY - y);
    width = std::max(width, 1);
    height = std::max(height, 1);
    clientPtr->displayed = 1;
    if (Tk_Parent(tkwin) == textPtr->tkwin) {
	/* <Configure> bindings run inside the move and may free the
	 * client or the window. */
	Tcl_Preserve(clientPtr);
	if (windowX != Tk_X(tkwin) || windowY != Tk_Y(tkwin)
		|| width != Tk_Width(tkwin) || height != Tk_Height(tkwin)) {
	    Tk_MoveResizeWindow(tkwin, windowX, windowY, width, height);
	}
	if (clientPtr->tkwin == tkwin) {
	    Tk_MapWindow(tkwin);
	}
	Tcl_Release(clientPtr);
    } else {
	Tk_MaintainGeometry(tkwin, textPtr->tkwin, windowX, windowY, width,
		height);
    }
}

/*
 * EmbWinUndisplayProc --
 *	A chunk of the window is discarded; when none is left the window
 *	is unmapped at idle time unless a redisplay placed it again.
 */
static void
EmbWinUndisplayProc(TkText * /*textPtr*/, TkTextDispChunk *chunkPtr)
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(chunkPtr->clientData);

    clientPtr->chunkCount--;
    if (clientPtr->chunkCount == 0) {
	clientPtr->displayed = 0;
	if (!clientPtr->unmapPending) {
	    clientPtr->unmapPending = 1;
	    Tcl_DoWhenIdle(EmbWinDelayedUnmap, clientPtr);
	}
    }
}

/* Idle call: unmap a window no redisplay placed again. */
static void
EmbWinDelayedUnmap(ClientData clientData) noexcept
{
    TkTextEmbWindowClient *clientPtr =
	    static_cast<TkTextEmbWindowClient *>(clientData);

    clientPtr->unmapPending = 0;
    if (!clientPtr->displayed && clientPtr->chunkCount == 0
	    && clientPtr->tkwin != nullptr
	    && !TkTextDisplayGone(clientPtr->textPtr)) {
	UnmapPlaced(clientPtr->tkwin, clientPtr->textPtr->tkwin);
    }
}

/* The checker's view of a window segment. */
static void
EmbWinCheckProc(TkTextSegment *segPtr, TkTextLine * /*linePtr*/)
{
    if (segPtr->nextPtr == nullptr) {
	Tcl_Panic("EmbWinCheckProc: embedded window is last segment in line");
    }
    if (segPtr->size != 1) {
	Tcl_Panic("EmbWinCheckProc: embedded window has size %d",
		segPtr->size);
    }
}
