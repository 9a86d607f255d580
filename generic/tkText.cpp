/*
 * tkText.cpp --
 *
 *	The package entry, the life of a widget from creation to destruction,
 *	and the widget command with its simple subcommands. A widget shows a
 *	document (TkSharedText) that its peers share; the widget record lives
 *	while any holder keeps a reference, so callbacks may outlive the
 *	window.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <X11/Xatom.h>

#include <cinttypes>
#include <optional>

/* Process-wide switch for the display trace; the tree keeps its own. */
int tkTextDebug = 0;

static int CreateWidget(TkSharedText *sharedTextPtr, Tk_Window tkwin,
	Tcl_Interp *interp, const TkText *parent, int objc,
	Tcl_Obj *const objv[]);
static void DestroyText(TkText *textPtr);
static void TextCmdDeletedProc(ClientData clientData) noexcept;
static void TextEventProc(ClientData clientData, XEvent *eventPtr) noexcept;
static int TextFetchSelection(ClientData clientData, int offset,
	char *buffer, int maxBytes) noexcept;
static int TextWidgetObjCmd(ClientData clientData, Tcl_Interp *interp,
	int objc, Tcl_Obj *const objv[]) noexcept;
static void TextWorldChangedProc(ClientData clientData) noexcept;

static const Tk_ClassProcs textClass = {
    sizeof(Tk_ClassProcs),	/* size */
    TextWorldChangedProc,	/* worldChangedProc */
    nullptr,			/* createProc */
    nullptr			/* modalProc */
};

/* Finds and sources the companion script, first beside the loaded module
 * unless the user named a library; a script may replace the search by
 * defining ::Orlo::Init beforehand. */
static const char initScript[] =
    "if {![llength [info proc ::Orlo::Init]]} {\n"
    "  namespace eval ::Orlo {}\n"
    "  proc ::Orlo::Init {} {\n"
    "    global orlo_library env\n"
    "    if {![info exists orlo_library] && ![info exists env(ORLO_LIBRARY)]} {\n"
    "      foreach {file name} [join [info loaded]] {\n"
    "        if {$name eq {Orlo}} {set orlo_library [file dirname $file]}\n"
    "      }\n"
    "    }\n"
    "    tcl_findLibrary orlo 0.1 0.1 orlo.tcl ORLO_LIBRARY orlo_library\n"
    "  }\n"
    "}\n"
    "::Orlo::Init";

/*
 * OrloObjCmd --
 *	The "orlo pathName ?options?" command: creates a widget with a new
 *	document.
 */

static int
OrloObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]) noexcept
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?options?");
	return TCL_ERROR;
    }
    return CreateWidget(nullptr, static_cast<Tk_Window>(clientData), interp,
	    nullptr, objc, objv);
}

/*
 * Orlo_Init --
 *	Package entry: set up the stub tables, register the interpreter for
 *	trace output, create the "orlo" command, load the companion script
 *	and provide the package; a failed script leaves no command behind.
 */

extern "C" __attribute__((visibility("default"))) int
Orlo_Init(Tcl_Interp *interp) noexcept
{
    if (Tcl_InitStubs(interp, "8.4", 0) == nullptr) {
	return TCL_ERROR;
    }
    if (Tk_InitStubs(interp, "8.4", 0) == nullptr) {
	return TCL_ERROR;
    }
    TkTextDebugRegister(interp);
    /* Bytes per lexing slice, so that tests can make slices small. */
    if (Tcl_LinkVar(interp, "orlo_lexslice",
	    reinterpret_cast<char *>(&tkTextLexSliceBytes),
	    TCL_LINK_INT) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_CreateObjCommand(interp, "orlo", OrloObjCmd, Tk_MainWindow(interp),
	    nullptr);

    /*
     * Without its library the widget would have no bindings: a failed
     * search takes the command back and provides nothing.
     */

    if (Tcl_EvalEx(interp, initScript, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
	Tcl_DeleteCommand(interp, "orlo");
	return TCL_ERROR;
    }
    return Tcl_PkgProvide(interp, "orlo", "0.1");
}

/*
 * CreateDocument --
 *	A new document holding two empty lines, with empty tables and a fresh
 *	undo stack.
 */

static TkSharedText *
CreateDocument(Tcl_Interp *interp)
{
    TkSharedText *sharedTextPtr = reinterpret_cast<TkSharedText *>(
	    ckalloc(sizeof(TkSharedText)));

    memset(sharedTextPtr, 0, sizeof(TkSharedText));
    Tcl_InitHashTable(&sharedTextPtr->tagTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&sharedTextPtr->markTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&sharedTextPtr->windowTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&sharedTextPtr->imageTable, TCL_STRING_KEYS);
    sharedTextPtr->undoStack = TkUndoInitStack(interp, 0);
    sharedTextPtr->undo = 1;
    sharedTextPtr->maxUndo = 0;
    sharedTextPtr->autoSeparators = 1;
    sharedTextPtr->dirtyIncrement = 1;
    sharedTextPtr->lastEditMode = EDIT_OTHER;
    sharedTextPtr->tree = TkBTreeCreate(sharedTextPtr);
    return sharedTextPtr;
}

/*
 * CreateWidget --
 *	Create a widget for pathName (objv[1]) showing sharedTextPtr, or a new
 *	document when it is NULL; parent (a peer) lends its line range. On
 *	failure the half-built widget goes through the normal destruction and
 *	the option code's message stands. A trace script run by the first
 *	configuration may destroy the widget: that is an error too.
 */

static int
CreateWidget(TkSharedText *sharedTextPtr, Tk_Window tkwin, Tcl_Interp *interp,
	const TkText *parent, int objc, Tcl_Obj *const objv[])
{
    std::optional<TkTextTraceHold> traceHold;
    traceHold.emplace();
    Tk_Window newWin = Tk_CreateWindowFromPath(interp, tkwin,
	    Tcl_GetString(objv[1]), nullptr);
    if (newWin == nullptr) {
	return TCL_ERROR;
    }

    TkText *textPtr = reinterpret_cast<TkText *>(ckalloc(sizeof(TkText)));
    memset(textPtr, 0, sizeof(TkText));
    textPtr->tkwin = newWin;
    textPtr->display = Tk_Display(newWin);
    textPtr->interp = interp;
    textPtr->widgetCmd = Tcl_CreateObjCommand(interp, Tk_PathName(newWin),
	    TextWidgetObjCmd, textPtr, TextCmdDeletedProc);

    if (sharedTextPtr == nullptr) {
	sharedTextPtr = CreateDocument(interp);
    }
    sharedTextPtr->refCount++;
    textPtr->sharedTextPtr = sharedTextPtr;
    textPtr->next = sharedTextPtr->peers;
    sharedTextPtr->peers = textPtr;
    textPtr->refCount = 1;

    if (parent != nullptr) {
	textPtr->start = parent->start;
	textPtr->end = parent->end;
    }
    TkBTreeAddClient(sharedTextPtr->tree, textPtr, textPtr->charHeight);

    textPtr->state = 1;
    textPtr->cursor = nullptr;
    textPtr->charWidth = 1;
    textPtr->charHeight = 10;
    textPtr->wrapMode = TEXT_WRAPMODE_CHAR;
    textPtr->prevWidth = Tk_Width(newWin);
    textPtr->prevHeight = Tk_Height(newWin);

    TkTextIndex startIndex;
    TkTextCreateDInfo(textPtr);
    TkTextMakeByteIndex(sharedTextPtr->tree, textPtr, 0, 0, &startIndex);
    TkTextSetYView(textPtr, &startIndex, 0);

    textPtr->exportSelection = 1;
    textPtr->pickEvent.type = LeaveNotify;
    textPtr->tabOptionPtr = nullptr;

    textPtr->selTagPtr = TkTextCreateTag(textPtr, "sel", nullptr);
    textPtr->selTagPtr->relief = TK_RELIEF_FLAT;
    textPtr->currentMarkPtr = TkTextSetMark(textPtr, "current", &startIndex);
    textPtr->insertMarkPtr = TkTextSetMark(textPtr, "insert", &startIndex);

    textPtr->optionTable = Tk_CreateOptionTable(interp, tkTextOptionSpecs);
    Tk_SetClass(newWin, "Orlo");
    Tk_SetClassProcs(newWin, &textClass, textPtr);

    Tk_CreateEventHandler(newWin,
	    ExposureMask|StructureNotifyMask|FocusChangeMask,
	    TextEventProc, textPtr);
    Tk_CreateEventHandler(newWin, KeyPressMask|KeyReleaseMask
	    |ButtonPressMask|ButtonReleaseMask|EnterWindowMask
	    |LeaveWindowMask|PointerMotionMask|VirtualEventMask,
	    TkTextBindProc, textPtr);
    Tk_CreateSelHandler(newWin, XA_PRIMARY, XA_STRING, TextFetchSelection,
	    textPtr, XA_STRING);
    TkTextLineMarkersInit(textPtr);

    if (Tk_InitOptions(interp, reinterpret_cast<char *>(textPtr),
	    textPtr->optionTable, newWin) != TCL_OK) {
	Tk_DestroyWindow(newWin);
	return TCL_ERROR;
    }
    if (parent != nullptr) {
	/* A peer keeps the document's undo settings unless told otherwise. */
	textPtr->undo = sharedTextPtr->undo;
	textPtr->maxUndo = sharedTextPtr->maxUndo;
	textPtr->autoSeparators = sharedTextPtr->autoSeparators;
    }

    /*
     * The creation's traces are written once the widget is complete, and
     * a trace may destroy the window: the hold keeps the record readable
     * afterwards.
     */

    TextHold hold(textPtr);
    if (TkTextCreateMargins(textPtr) != TCL_OK
	    || TkTextConfigureText(interp, textPtr, objc - 2, objv + 2, 1)
	    != TCL_OK) {
	if (textPtr->tkwin != nullptr) {
	    Tk_DestroyWindow(newWin);
	}
	return TCL_ERROR;
    }
    traceHold.reset();
    if (textPtr->tkwin == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"widget \"%s\" was destroyed while being created",
		Tcl_GetString(objv[1])));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(Tk_PathName(newWin), -1));
    return TCL_OK;
}

/*
 * TextWorldChangedProc --
 *	Class procedure: fonts or colours of the application changed, so the
 *	line geometry may have changed too.
 */

static void
TextWorldChangedProc(ClientData clientData) noexcept
{
    TkTextWorldChanged(static_cast<TkText *>(clientData), 1);
}

/*
 * TextEventProc --
 *	Structure, exposure and focus events of the widget's window: redraw,
 *	relayout, start or stop the cursor blink, or destroy the widget.
 */

static void
TextEventProc(ClientData clientData, XEvent *eventPtr) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);

    /*
     * Tk delivers configure events in the middle of its geometry work, so
     * the trace lines of a relayout wait for idle time: their scripts may
     * destroy windows that the geometry manager is about to map.
     */

    switch (eventPtr->type) {
    case Expose:
	TkTextRedrawRegion(textPtr, eventPtr->xexpose.x, eventPtr->xexpose.y,
		eventPtr->xexpose.width, eventPtr->xexpose.height);
	break;
    case ConfigureNotify:
	if (textPtr->prevWidth != Tk_Width(textPtr->tkwin)
		|| textPtr->prevHeight != Tk_Height(textPtr->tkwin)) {
	    int mask = (textPtr->prevWidth != Tk_Width(textPtr->tkwin));
	    TkTextRelayoutWindow(textPtr, mask);
	    textPtr->prevWidth = Tk_Width(textPtr->tkwin);
	    textPtr->prevHeight = Tk_Height(textPtr->tkwin);
	}
	break;
    case DestroyNotify:
	DestroyText(textPtr);
	break;
    case FocusIn:
    case FocusOut: {
	int detail = eventPtr->xfocus.detail;
	if (detail != NotifyAncestor && detail != NotifyInferior
		&& detail != NotifyNonlinear) {
	    break;
	}
	if (textPtr->insertBlinkHandler != nullptr) {
	    Tcl_DeleteTimerHandler(textPtr->insertBlinkHandler);
	    textPtr->insertBlinkHandler = nullptr;
	    TkTextRelease(textPtr);
	}
	if (eventPtr->type == FocusIn) {
	    textPtr->flags |= GOT_FOCUS | INSERT_ON;
	    if (textPtr->insertOffTime != 0) {
		textPtr->refCount++;
		textPtr->insertBlinkHandler = Tcl_CreateTimerHandler(
			textPtr->insertOnTime, TkTextBlinkProc, textPtr);
	    }
	} else {
	    textPtr->flags &= ~(GOT_FOCUS | INSERT_ON);
	}
	if (textPtr->inactiveSelBorder != textPtr->selBorder) {
	    TkTextRedrawTagInWidget(textPtr, nullptr, nullptr,
		    textPtr->selTagPtr, 1);
	}
	TkTextIndex index, index2;
	TkTextMarkSegToIndex(textPtr, textPtr->insertMarkPtr, &index);
	TkTextIndexForwChars(textPtr, &index, 1, &index2, COUNT_INDICES);
	TkTextChangedInWidget(textPtr, &index, &index2);
	if (textPtr->highlightWidth > 0) {
	    TkTextRedrawRegion(textPtr, 0, 0, textPtr->highlightWidth,
		    textPtr->highlightWidth);
	}
	break;
    }
    default:
	break;
    }
}

/*
 * TextCmdDeletedProc --
 *	The widget command was deleted (renamed to ""): destroy the window;
 *	its DestroyNotify finishes the work.
 */

static void
TextCmdDeletedProc(ClientData clientData) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);

    if (textPtr->flags & DESTROYED) {
	return;
    }
    if (textPtr->setGrid) {
	Tk_UnsetGrid(textPtr->tkwin);
	textPtr->setGrid = 0;
    }
    textPtr->flags |= DESTROYED;
    Tk_DestroyWindow(textPtr->tkwin);
}

/*
 * FreeDocument --
 *	The last holder of a document let go: free the tree, the tags, the
 *	marks, the undo stack and the tables. The tags' option values were
 *	released with the last widget, which had the window they need.
 */

static void
FreeDocument(TkSharedText *sharedTextPtr)
{
    Tcl_HashSearch search;

    TkBTreeDestroy(sharedTextPtr->tree);
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedTextPtr->tagTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	TkTextTag *tagPtr = static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr));
	if (tagPtr->tabArrayPtr != nullptr) {
	    ckfree(tagPtr->tabArrayPtr);
	}
	ckfree(tagPtr);
    }
    Tcl_DeleteHashTable(&sharedTextPtr->tagTable);
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedTextPtr->markTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	TkTextFreeMark(static_cast<TkTextSegment *>(Tcl_GetHashValue(hPtr)));
    }
    Tcl_DeleteHashTable(&sharedTextPtr->markTable);
    TkUndoFreeStack(sharedTextPtr->undoStack);
    Tcl_DeleteHashTable(&sharedTextPtr->windowTable);
    Tcl_DeleteHashTable(&sharedTextPtr->imageTable);
    if (sharedTextPtr->bindingTable != nullptr) {
	Tk_DeleteBindingTable(sharedTextPtr->bindingTable);
    }
    ckfree(sharedTextPtr);
}

/*
 * LeaveLastWidget --
 *	The last widget of a document goes away: free the lexer and the
 *	display resources of the tags while the window exists. An undo or
 *	redo still running holds the document, which then lives on without
 *	widgets until TkTextReleaseShared frees it; the tree must forget the
 *	widget's line range, since the record may be freed first.
 */

static void
LeaveLastWidget(TkText *textPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    Tcl_HashSearch search;

    if (sharedTextPtr->lexerPtr != nullptr) {
	TkTextFreeLexer(textPtr, sharedTextPtr->lexerPtr);
	sharedTextPtr->lexerPtr = nullptr;
    }
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedTextPtr->tagTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	TkTextTag *tagPtr = static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr));
	if (tagPtr->optionTable != nullptr) {
	    Tk_FreeConfigOptions(reinterpret_cast<char *>(tagPtr),
		    tagPtr->optionTable, textPtr->tkwin);
	    tagPtr->optionTable = nullptr;
	}
    }
    if (sharedTextPtr->refCount == 0) {
	FreeDocument(sharedTextPtr);
    } else if (textPtr->start != nullptr || textPtr->end != nullptr) {
	textPtr->start = textPtr->end = nullptr;
	TkBTreeSetClientRange(textPtr, 0);
    }
}

/*
 * TkTextReleaseShared --
 *	Drop a hold on a document taken across an undo or redo; the document
 *	is freed when neither a widget nor a hold is left.
 */

void
TkTextReleaseShared(TkSharedText *sharedTextPtr)
{
    sharedTextPtr->refCount--;
    if (sharedTextPtr->refCount == 0 && sharedTextPtr->peers == nullptr) {
	FreeDocument(sharedTextPtr);
    }
}

/*
 * DestroyText --
 *	The window is being destroyed: release everything the widget owns,
 *	leave the document (freeing it with its last holder), drop the
 *	creation reference and delete the widget command. The record itself
 *	lives on until its last holder lets go. Sends no virtual events:
 *	scripts must not see a half-destroyed widget.
 */

static void
DestroyText(TkText *textPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    /*
     * The traces of the release are written once the widget has left the
     * document, before its command goes: their scripts find it refusing.
     */
    std::optional<TkTextTraceHold> traceHold;
    traceHold.emplace();

    /*
     * The "sel" tag releases the values it shares with the widget. A
     * widget whose creation failed before its first configuration gave
     * them to the tag still owns its defaults and releases them below.
     */
    const TkTextTag *selTagPtr = textPtr->selTagPtr;
    if (selTagPtr->border == textPtr->selBorder) {
	textPtr->selBorder = nullptr;
    }
    if (selTagPtr->borderWidthPtr == textPtr->selBorderWidthPtr) {
	textPtr->selBorderWidth = 0;
	textPtr->selBorderWidthPtr = nullptr;
    }
    if (selTagPtr->fgColor == textPtr->selFgColorPtr) {
	textPtr->selFgColorPtr = nullptr;
    }
    if (textPtr->setGrid) {
	Tk_UnsetGrid(textPtr->tkwin);
	textPtr->setGrid = 0;
    }
    if (!(textPtr->flags & OPTIONS_FREED)) {
	Tk_FreeConfigOptions(reinterpret_cast<char *>(textPtr),
		textPtr->optionTable, textPtr->tkwin);
	textPtr->flags |= OPTIONS_FREED;
    }
    textPtr->flags |= DESTROYED;
    if (textPtr->whitespaceGC != nullptr) {
	Tk_FreeGC(textPtr->display, textPtr->whitespaceGC);
	textPtr->whitespaceGC = nullptr;
    }
    TkTextFreeMargins(textPtr);
    TkTextLineMarkersFree(textPtr);
    TkTextFreeDInfo(textPtr);
    textPtr->dInfoPtr = nullptr;
    TkTextFreeWindowClients(textPtr);

    if (sharedTextPtr->peers == textPtr) {
	sharedTextPtr->peers = textPtr->next;
    } else {
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    if (peerPtr->next == textPtr) {
		peerPtr->next = textPtr->next;
		break;
	    }
	}
    }

    TkTextDeleteTag(textPtr, textPtr->selTagPtr);
    textPtr->selTagPtr = nullptr;

    TkBTreeUnlinkSegment(textPtr->insertMarkPtr,
	    textPtr->insertMarkPtr->body.mark.linePtr);
    TkTextFreeMark(textPtr->insertMarkPtr);
    textPtr->insertMarkPtr = nullptr;
    TkBTreeUnlinkSegment(textPtr->currentMarkPtr,
	    textPtr->currentMarkPtr->body.mark.linePtr);
    TkTextFreeMark(textPtr->currentMarkPtr);
    textPtr->currentMarkPtr = nullptr;

    sharedTextPtr->refCount--;
    if (sharedTextPtr->peers == nullptr) {
	LeaveLastWidget(textPtr);
    } else {
	TkBTreeRemoveClient(sharedTextPtr->tree, textPtr);
    }
    textPtr->sharedTextPtr = nullptr;
    if (textPtr->curTagArrayPtr != nullptr) {
	ckfree(textPtr->curTagArrayPtr);
	textPtr->curTagArrayPtr = nullptr;
	textPtr->numCurTags = 0;
    }

    if (textPtr->tabArrayPtr != nullptr) {
	ckfree(textPtr->tabArrayPtr);
	textPtr->tabArrayPtr = nullptr;
    }
    if (textPtr->insertBlinkHandler != nullptr) {
	Tcl_DeleteTimerHandler(textPtr->insertBlinkHandler);
	textPtr->insertBlinkHandler = nullptr;
	textPtr->refCount--;
    }

    traceHold.reset();
    textPtr->refCount--;
    textPtr->tkwin = nullptr;
    Tcl_DeleteCommandFromToken(textPtr->interp, textPtr->widgetCmd);
    Tcl_Interp *interp = textPtr->interp;
    if (textPtr->refCount == 0) {
	ckfree(textPtr);
    }
    TkTextFinishWindowRelease(interp);
}

/*
 * TkTextRelease --
 *	Drop one reference on a widget record, freeing it at zero.
 */

void
TkTextRelease(TkText *textPtr)
{
    textPtr->refCount--;
    if (textPtr->refCount == 0) {
	ckfree(textPtr);
    }
}

/*
 * TkTextSendVirtualEvent --
 *	Send the virtual event <<name>> to the widget at once; bindings run
 *	before this returns, and the interpreter's result survives them.
 *	Nothing is sent once destruction has begun.
 */

void
TkTextSendVirtualEvent(TkText *textPtr, const char *name)
{
    if (TkTextDisplayGone(textPtr)) {
	return;
    }

    union {
	XEvent general;
	XVirtualEvent virtualEvent;
    } event;

    Tcl_InterpState savedState = Tcl_SaveInterpState(textPtr->interp, TCL_OK);
    Tk_MakeWindowExist(textPtr->tkwin);
    memset(&event, 0, sizeof(event));
    event.general.xany.type = VirtualEvent;
    event.general.xany.serial = NextRequest(Tk_Display(textPtr->tkwin));
    event.general.xany.send_event = False;
    event.general.xany.window = Tk_WindowId(textPtr->tkwin);
    event.general.xany.display = Tk_Display(textPtr->tkwin);
    event.virtualEvent.name = Tk_GetUid(name);
    Tk_HandleEvent(&event.general);
    Tcl_RestoreInterpState(textPtr->interp, savedState);
}

/*
 * TkTextSelectionEvent --
 *	Send <<Selection>> to the widget, at once.
 */

void
TkTextSelectionEvent(TkText *textPtr)
{
    TkTextSendVirtualEvent(textPtr, "Selection");
}

/*
 * TkTextModifiedEvent --
 *	Send <<Modified>> to the widget, at once.
 */

void
TkTextModifiedEvent(TkText *textPtr)
{
    TkTextSendVirtualEvent(textPtr, "Modified");
}

/*
 * TextFetchSelection --
 *	Tk's handler for PRIMARY as STRING: copies up to maxBytes bytes of the
 *	"sel" ranges from offset on. Answers the byte count, or -1 when there
 *	is nothing to offer. Changes: selIndex, where the next piece starts.
 */

static int
TextFetchSelection(ClientData clientData, int offset, char *buffer,
	int maxBytes) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);

    if (!textPtr->exportSelection || textPtr->selTagPtr == nullptr) {
	return -1;
    }
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    if (offset == 0) {
	TkTextMakeByteIndex(tree, textPtr, 0, 0, &textPtr->selIndex);
	textPtr->abortSelections = 0;
	textPtr->selEpoch = TkBTreeEpoch(tree);
    } else if (textPtr->abortSelections
	    || textPtr->selEpoch != TkBTreeEpoch(tree)) {
	/* Any change may have moved the text under selIndex. */
	return 0;
    }

    /* The widget's end bounds every range, even one running past it. */
    TkTextIndex eof;
    TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
	    &eof);
    if (TkTextIndexCmp(&textPtr->selIndex, &eof) >= 0) {
	return (offset == 0) ? -1 : 0;
    }

    TkTextSearch search;
    TkBTreeStartSearch(&textPtr->selIndex, &eof, textPtr->selTagPtr, &search);
    if (!TkBTreeCharTagged(&textPtr->selIndex, textPtr->selTagPtr)) {
	if (!TkBTreeNextTag(&search)) {
	    return (offset == 0) ? -1 : 0;
	}
	textPtr->selIndex = search.curIndex;
    }

    int count = 0;
    while (true) {
	TkTextIndex rangeEnd = eof;
	if (TkBTreeNextTag(&search)) {
	    rangeEnd = search.curIndex;
	}

	while (TkTextIndexCmp(&textPtr->selIndex, &rangeEnd) < 0) {
	    int segOffset;
	    TkTextSegment *segPtr = TkTextIndexToSeg(&textPtr->selIndex,
		    &segOffset);
	    int chunk = segPtr->size - segOffset;
	    if (textPtr->selIndex.linePtr == rangeEnd.linePtr
		    && chunk > rangeEnd.byteIndex - textPtr->selIndex.byteIndex) {
		chunk = rangeEnd.byteIndex - textPtr->selIndex.byteIndex;
	    }
	    if (segPtr->typePtr == &tkTextCharType
		    && TkTextIsLineVisible(textPtr, textPtr->selIndex.linePtr)
		    && !TkTextIsElided(textPtr, &textPtr->selIndex, nullptr)) {
		if (chunk > maxBytes - count) {
		    chunk = maxBytes - count;
		}
		memcpy(buffer + count, TkTextSegChars(segPtr) + segOffset,
			chunk);
		count += chunk;
	    }
	    TkTextIndexForwBytes(textPtr, &textPtr->selIndex, chunk,
		    &textPtr->selIndex);
	    if (count >= maxBytes) {
		buffer[count] = '\0';
		return count;
	    }
	}

	/* Move on to the next range: its toggle-on. */
	if (TkTextIndexCmp(&rangeEnd, &eof) >= 0 || !TkBTreeNextTag(&search)) {
	    break;
	}
	textPtr->selIndex = search.curIndex;
    }
    buffer[count] = '\0';
    return count;
}

/*
 * TkTextBlinkProc --
 *	Timer callback of the cursor blink: toggles INSERT_ON, re-arms itself
 *	and asks for the cursor's rectangle to be drawn again. Holds the
 *	widget reference taken when the timer was armed.
 */

void
TkTextBlinkProc(ClientData clientData) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);

    textPtr->insertBlinkHandler = nullptr;
    if ((textPtr->flags & DESTROYED) || textPtr->state == 0
	    || !(textPtr->flags & GOT_FOCUS) || textPtr->insertOffTime == 0) {
	if (textPtr->insertOffTime != 0 || (textPtr->flags & INSERT_ON)
		|| (textPtr->flags & DESTROYED)) {
	    TkTextRelease(textPtr);
	    return;
	}
	textPtr->flags |= INSERT_ON;
    } else if (textPtr->flags & INSERT_ON) {
	textPtr->flags &= ~INSERT_ON;
	textPtr->refCount++;
	textPtr->insertBlinkHandler = Tcl_CreateTimerHandler(
		textPtr->insertOffTime, TkTextBlinkProc, textPtr);
    } else {
	textPtr->flags |= INSERT_ON;
	textPtr->refCount++;
	textPtr->insertBlinkHandler = Tcl_CreateTimerHandler(
		textPtr->insertOnTime, TkTextBlinkProc, textPtr);
    }

    TkTextIndex index;
    int x, y, w, h, charWidth;
    TkTextMarkSegToIndex(textPtr, textPtr->insertMarkPtr, &index);
    if (TkTextIndexBbox(textPtr, &index, &x, &y, &w, &h, &charWidth) == 0) {
	if (textPtr->insertCursorType) {
	    TkTextRedrawRegion(textPtr, x - textPtr->insertWidth / 2, y,
		    charWidth + textPtr->insertWidth / 2, h);
	} else {
	    TkTextRedrawRegion(textPtr, x - textPtr->insertWidth / 2, y,
		    textPtr->insertWidth, h);
	}
    }
    TkTextRelease(textPtr);
}

/*
 * ----------------------------------------------------------------------
 * The widget command.
 * ----------------------------------------------------------------------
 */

typedef int TextSubcommandProc(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* One row of the subcommand table. */
struct TextSubcommand {
    const char *name;		/* First: read by Tcl_GetIndexFromObjStruct. */
    int minWords, maxWords;	/* Whole command; maxWords -1: no limit. */
    const char *usage;		/* For Tcl_WrongNumArgs over two words. */
    TextSubcommandProc *proc;	/* Handler; gets the full word vector. */
};

/*
 * TextBboxCmd --
 *	"bbox index": x, y, width and height of the character, or empty when
 *	it is not on screen.
 */

static int
TextBboxCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objv[2]);
    if (indexPtr == nullptr) {
	return TCL_ERROR;
    }
    int x, y, width, height;
    if (TkTextIndexBbox(textPtr, indexPtr, &x, &y, &width, &height,
	    nullptr) == 0) {
	Tcl_Obj *elems[4] = {Tcl_NewIntObj(x), Tcl_NewIntObj(y),
		Tcl_NewIntObj(width), Tcl_NewIntObj(height)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(4, elems));
    }
    return TCL_OK;
}

/*
 * TextCgetCmd --
 *	"cget option".
 */

static int
TextCgetCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    Tcl_Obj *objPtr = Tk_GetOptionValue(interp,
	    reinterpret_cast<char *>(textPtr), textPtr->optionTable, objv[2],
	    textPtr->tkwin);
    if (objPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, objPtr);
    return TCL_OK;
}

/*
 * TextCompareCmd --
 *	"compare index1 op index2": both indices are parsed, the second even
 *	when the first is bad (its error then stands), before the operator
 *	is looked at.
 */

static int
TextCompareCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    TkTextIndex index1, index2;
    int code1 = TkTextGetObjIndex(interp, textPtr, objv[2], &index1);
    int code2 = TkTextGetObjIndex(interp, textPtr, objv[4], &index2);
    if (code1 != TCL_OK || code2 != TCL_OK) {
	return TCL_ERROR;
    }
    int relation = TkTextIndexCmp(&index1, &index2);
    const char *op = Tcl_GetString(objv[3]);
    int value;
    if (strcmp(op, "<") == 0) {
	value = relation < 0;
    } else if (strcmp(op, "<=") == 0) {
	value = relation <= 0;
    } else if (strcmp(op, "==") == 0) {
	value = relation == 0;
    } else if (strcmp(op, ">=") == 0) {
	value = relation >= 0;
    } else if (strcmp(op, ">") == 0) {
	value = relation > 0;
    } else if (strcmp(op, "!=") == 0) {
	value = relation != 0;
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad comparison operator \"%s\": "
		"must be <, <=, ==, >=, >, or !=", op));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(value));
    return TCL_OK;
}

/*
 * TextConfigureCmd --
 *	"configure ?option? ?value option value ...?".
 */

static int
TextConfigureCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc <= 3) {
	Tcl_Obj *objPtr = Tk_GetOptionInfo(interp,
		reinterpret_cast<char *>(textPtr), textPtr->optionTable,
		(objc == 3) ? objv[2] : nullptr, textPtr->tkwin);
	if (objPtr == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, objPtr);
	return TCL_OK;
    }
    return TkTextConfigureText(interp, textPtr, objc - 2, objv + 2, 0);
}

/*
 * DisplayLinesBefore --
 *	The display lines of indexPtr's logical line that end before the
 *	index.
 */

static int
DisplayLinesBefore(TkText *textPtr, const TkTextIndex *indexPtr)
{
    TkTextIndex index = *indexPtr;
    int count = 0;

    index.byteIndex = 0;
    while (true) {
	TkTextFindDisplayLineEnd(textPtr, &index, 1, nullptr);
	if (index.linePtr != indexPtr->linePtr
		|| TkTextIndexCmp(&index, indexPtr) >= 0) {
	    return count;
	}
	count++;
	if (TkTextIndexForwBytes(textPtr, &index, 1, &index)) {
	    return count;
	}
    }
}

/*
 * CountDisplayLines --
 *	Display lines from index1Ptr to index2Ptr, negative when index2Ptr
 *	comes first. Measures the lines in between. Changes: their heights.
 */

static int
CountDisplayLines(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr)
{
    const TkTextIndex *firstPtr = index1Ptr, *lastPtr = index2Ptr;
    int sign = 1;

    if (TkTextIndexCmp(index1Ptr, index2Ptr) > 0) {
	firstPtr = index2Ptr;
	lastPtr = index1Ptr;
	sign = -1;
    }
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int numLines = TkBTreeNumLines(tree, textPtr);
    if (TkTextIndexCmp(firstPtr, lastPtr) == 0
	    || TkBTreeLinesTo(textPtr, firstPtr->linePtr) >= numLines) {
	return 0;
    }
    long long count = 0;
    for (TkTextLine *linePtr = firstPtr->linePtr;
	    linePtr != nullptr && linePtr != lastPtr->linePtr;
	    linePtr = TkBTreeNextLine(textPtr, linePtr)) {
	if (TkTextIsLineVisible(textPtr, linePtr)) {
	    count += TkTextUpdateOneLine(textPtr, linePtr, 0, nullptr, 0);
	}
    }
    count -= DisplayLinesBefore(textPtr, firstPtr);
    if (TkBTreeLinesTo(textPtr, lastPtr->linePtr) < numLines) {
	count += DisplayLinesBefore(textPtr, lastPtr);
    }
    if (count > INT_MAX) {
	count = INT_MAX;
    }
    return sign * static_cast<int>(count);
}

/*
 * TextCountCmd --
 *	"count ?options? index1 index2": the distance between two indices in
 *	each unit asked for, signed. "-update" brings the line heights in
 *	between up to date before a later "-ypixels", which may call the
 *	scroll command: the widget is held, and checked afterwards.
 */

static int
TextCountCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    struct CountOption {
	const char *name;	/* The option. */
	int minLength;		/* Shortest abbreviation accepted. */
    };
    static const CountOption countOptions[] = {
	{"-chars", 2}, {"-displaychars", 9}, {"-displayindices", 9},
	{"-displaylines", 9}, {"-indices", 2}, {"-lines", 2},
	{"-update", 2}, {"-xpixels", 2}, {"-ypixels", 2}
    };
    enum {
	COUNT_OPT_CHARS, COUNT_OPT_DISPLAYCHARS, COUNT_OPT_DISPLAYINDICES,
	COUNT_OPT_DISPLAYLINES, COUNT_OPT_INDICES, COUNT_OPT_LINES,
	COUNT_OPT_UPDATE, COUNT_OPT_XPIXELS, COUNT_OPT_YPIXELS
    };

    TkTextIndex index1, index2;
    if (TkTextGetObjIndex(interp, textPtr, objv[objc - 2], &index1) != TCL_OK
	    || TkTextGetObjIndex(interp, textPtr, objv[objc - 1], &index2)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    /* Style tags may elide text or change its size: the lines counted over
     * are lexed first, which may run scripts; the indices are read again. */
    int lastLine = std::max(TkBTreeLinesTo(nullptr, index1.linePtr),
	    TkBTreeLinesTo(nullptr, index2.linePtr));
    if (TkTextLexThrough(textPtr, interp, objv[0], lastLine) != TCL_OK
	    || TkTextGetObjIndex(interp, textPtr, objv[objc - 2], &index1)
	    != TCL_OK
	    || TkTextGetObjIndex(interp, textPtr, objv[objc - 1], &index2)
	    != TCL_OK) {
	return TCL_ERROR;
    }

    TkTextObjRef resultPtr(Tcl_NewObj());
    int numValues = 0;
    int update = 0;
    for (int i = 2; i < objc - 2; i++) {
	int length;
	const char *word = Tcl_GetStringFromObj(objv[i], &length);
	int option = -1;
	if (length >= 2 && word[0] == '-') {
	    for (int k = 0; k < (int) (sizeof(countOptions)
		    / sizeof(countOptions[0])); k++) {
		const CountOption &opt = countOptions[k];
		if (length >= opt.minLength
			&& length <= (int) strlen(opt.name)
			&& strncmp(word, opt.name, length) == 0) {
		    option = k;
		    break;
		}
	    }
	}
	if (option < 0) {
	    Tcl_ResetResult(interp);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad option \"%s\" must be "
		    "-chars, -displaychars, -displayindices, -displaylines, "
		    "-indices, -lines, -update, -xpixels, or -ypixels", word));
	    return TCL_ERROR;
	}

	long long value = 0;
	switch (option) {
	case COUNT_OPT_CHARS:
	    value = TkTextIndexCountSigned(textPtr, &index1, &index2,
		    COUNT_CHARS);
	    break;
	case COUNT_OPT_DISPLAYCHARS:
	    value = TkTextIndexCountSigned(textPtr, &index1, &index2,
		    COUNT_DISPLAY_CHARS);
	    break;
	case COUNT_OPT_DISPLAYINDICES:
	    value = TkTextIndexCountSigned(textPtr, &index1, &index2,
		    COUNT_DISPLAY_INDICES);
	    break;
	case COUNT_OPT_DISPLAYLINES:
	    value = CountDisplayLines(textPtr, &index1, &index2);
	    break;
	case COUNT_OPT_INDICES:
	    value = TkTextIndexCountSigned(textPtr, &index1, &index2,
		    COUNT_INDICES);
	    break;
	case COUNT_OPT_LINES:
	    value = TkBTreeLinesTo(textPtr, index2.linePtr)
		    - TkBTreeLinesTo(textPtr, index1.linePtr);
	    break;
	case COUNT_OPT_UPDATE:
	    update = 1;
	    continue;
	case COUNT_OPT_XPIXELS: {
	    TkTextIndex index = index1;
	    int x1 = 0, x2 = 0;
	    TkTextFindDisplayLineEnd(textPtr, &index, 0, &x1);
	    index = index2;
	    TkTextFindDisplayLineEnd(textPtr, &index, 0, &x2);
	    value = static_cast<long long>(x2) - x1;
	    break;
	}
	case COUNT_OPT_YPIXELS:
	    if (update) {
		int first = TkBTreeLinesTo(textPtr, index1.linePtr);
		int last = TkBTreeLinesTo(textPtr, index2.linePtr);
		int epoch = textPtr->sharedTextPtr->stateEpoch;
		TkTextUpdateLineMetrics(textPtr, (first < last) ? first : last,
			(first < last) ? last : first, -1);
		if (TkTextDisplayGone(textPtr)) {
		    Tcl_SetObjResult(interp, Tcl_NewStringObj(
			    "widget was destroyed while counting", -1));
		    return TCL_ERROR;
		}

		/* The scroll command may have edited the text. */
		if (textPtr->sharedTextPtr->stateEpoch != epoch
			&& (TkTextGetObjIndex(interp, textPtr, objv[objc - 2],
			&index1) != TCL_OK || TkTextGetObjIndex(interp,
			textPtr, objv[objc - 1], &index2) != TCL_OK)) {
		    return TCL_ERROR;
		}
	    }
	    value = TkTextIndexYPixels(textPtr, &index2)
		    - TkTextIndexYPixels(textPtr, &index1);
	    break;
	}
	Tcl_ListObjAppendElement(nullptr, resultPtr.get(),
		Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)));
	numValues++;
    }

    if (numValues == 0) {
	Tcl_SetObjResult(interp, Tcl_NewIntObj(TkTextIndexCountSigned(textPtr,
		&index1, &index2, COUNT_INDICES)));
    } else if (numValues == 1) {
	Tcl_Obj *valuePtr;
	Tcl_ListObjIndex(nullptr, resultPtr.get(), 0, &valuePtr);
	Tcl_SetObjResult(interp, valuePtr);
    } else {
	Tcl_SetObjResult(interp, resultPtr.get());
    }
    return TCL_OK;
}

/*
 * TextDebugCmd --
 *	"debug ?boolean?": reads or sets both process-wide debug switches.
 */

static int
TextDebugCmd(TkText * /*textPtr*/, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc == 2) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(tkBTreeDebug));
	return TCL_OK;
    }
    int value;
    if (Tcl_GetBooleanFromObj(interp, objv[2], &value) != TCL_OK) {
	return TCL_ERROR;
    }
    tkBTreeDebug = tkTextDebug = value;
    return TCL_OK;
}

/*
 * TextDlineinfoCmd --
 *	"dlineinfo index": x, y, width, height and baseline of the display
 *	line holding the index, or empty when it is not on screen.
 */

static int
TextDlineinfoCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objv[2]);
    if (indexPtr == nullptr) {
	return TCL_ERROR;
    }
    int x, y, width, height, base;
    if (TkTextDLineInfo(textPtr, indexPtr, &x, &y, &width, &height,
	    &base) == 0) {
	Tcl_Obj *elems[5] = {Tcl_NewIntObj(x), Tcl_NewIntObj(y),
		Tcl_NewIntObj(width), Tcl_NewIntObj(height),
		Tcl_NewIntObj(base)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(5, elems));
    }
    return TCL_OK;
}

/*
 * TextGetCmd --
 *	"get ?-displaychars? ?--? index1 ?index2 ...?": the text of each pair;
 *	one string for one pair, a list for more.
 */

static int
TextGetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    int i = 2;
    int visibleOnly = 0;

    if (objc > 3) {
	int length;
	const char *word = Tcl_GetStringFromObj(objv[2], &length);
	if (length >= 2 && word[0] == '-' && length <= 14
		&& strncmp(word, "-displaychars", length) == 0) {
	    visibleOnly = 1;
	    i++;
	}
	if (i < objc - 1) {
	    word = Tcl_GetStringFromObj(objv[i], &length);
	    if (length == 2 && strcmp(word, "--") == 0) {
		i++;
	    }
	}
    }

    TkTextObjRef resultPtr(Tcl_NewObj());
    int found = 0;
    for (; i < objc; i += 2) {
	TkTextIndex index1, index2;
	if (TkTextGetObjIndex(interp, textPtr, objv[i], &index1) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (i + 1 == objc) {
	    TkTextIndexForwChars(textPtr, &index1, 1, &index2, COUNT_INDICES);
	} else if (TkTextGetObjIndex(interp, textPtr, objv[i + 1], &index2)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (TkTextIndexCmp(&index1, &index2) >= 0) {
	    continue;
	}
	Tcl_Obj *textObj = TkTextGetText(textPtr, &index1, &index2,
		visibleOnly);
	found++;
	if (found == 1) {
	    Tcl_SetObjResult(interp, textObj);
	} else {
	    if (found == 2) {
		Tcl_ListObjAppendElement(nullptr, resultPtr.get(),
			Tcl_GetObjResult(interp));
	    }
	    Tcl_ListObjAppendElement(nullptr, resultPtr.get(), textObj);
	}
    }
    if (found > 1) {
	Tcl_SetObjResult(interp, resultPtr.get());
    }
    return TCL_OK;
}

/*
 * TextIdentifyCmd --
 *	"identify x y": what lies at a point of the window.
 */

static int
TextIdentifyCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    int x, y;
    if (Tcl_GetIntFromObj(interp, objv[2], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    return TkTextIdentifyCmd(textPtr, x, y);
}

/*
 * TextIndexCmd --
 *	"index index": the index in line.char form.
 */

static int
TextIndexCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objv[2]);
    if (indexPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, TkTextNewIndexObj(textPtr, indexPtr));
    return TCL_OK;
}

/*
 * TextPeerCmd --
 *	"peer create pathName ?options?" and "peer names".
 */

static int
TextPeerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const peerOptions[] = {"create", "names", nullptr};
    enum { PEER_CREATE, PEER_NAMES };
    int index;

    if (Tcl_GetIndexFromObj(interp, objv[2], peerOptions, "peer option", 0,
	    &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index == PEER_CREATE) {
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "pathName ?options?");
	    return TCL_ERROR;
	}
	return CreateWidget(textPtr->sharedTextPtr, textPtr->tkwin, interp,
		textPtr, objc - 2, objv + 2);
    }
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    for (TkText *peerPtr = textPtr->sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	if (peerPtr != textPtr && peerPtr->tkwin != nullptr) {
	    Tcl_AppendElement(interp, Tk_PathName(peerPtr->tkwin));
	}
    }
    return TCL_OK;
}

/* Every subcommand, in the order the lookup error lists them. */
static const TextSubcommand textSubcommands[] = {
    {"bbox",		3, 3,	"index",	TextBboxCmd},
    {"cget",		3, 3,	"option",	TextCgetCmd},
    {"compare",		5, 5,	"index1 op index2",	TextCompareCmd},
    {"configure",	2, -1,	nullptr,	TextConfigureCmd},
    {"count",		4, -1,	"?options? index1 index2",	TextCountCmd},
    {"debug",		2, 3,	"boolean",	TextDebugCmd},
    {"delete",		3, -1,	"index1 ?index2 ...?",	TkTextDeleteCmd},
    {"dlineinfo",	3, 3,	"index",	TextDlineinfoCmd},
    {"dump",		2, -1,	nullptr,	TkTextDumpCmd},
    {"edit",		3, -1,	"option ?arg arg ...?",	TkTextEditCmd},
    {"get",		3, -1,	"?-displaychars? ?--? index1 ?index2 ...?",
	    TextGetCmd},
    {"identify",	4, 4,	"x y",		TextIdentifyCmd},
    {"image",		2, -1,	nullptr,	TkTextImageCmd},
    {"index",		3, 3,	"index",	TextIndexCmd},
    {"insert",		4, -1,	"index chars ?tagList chars tagList ...?",
	    TkTextInsertCmd},
    {"lexer",		2, -1,	nullptr,	TkTextLexerCmd},
    {"linefoldable",	3, 3,	"index",	TkTextLineFoldableCmd},
    {"linefolded",	3, 4,	"index ?boolean?",	TkTextLineFoldedCmd},
    {"linefoldhighlight", 2, 3,	"?index?",	TkTextLineFoldHighlightCmd},
    {"linefoldlevel",	3, 3,	"index",	TkTextLineFoldLevelCmd},
    {"linemarker",	2, -1,	nullptr,	TkTextLineMarkerCmd},
    {"linevisible",	3, 4,	"index ?boolean?",	TkTextLineVisibleCmd},
    {"margin",		2, -1,	nullptr,	TkTextMarginCmd},
    {"mark",		2, -1,	nullptr,	TkTextMarkCmd},
    {"peer",		3, -1,	"option ?arg arg ...?",	TextPeerCmd},
    {"replace",		5, -1,	"index1 index2 chars ?tagList chars tagList ...?",
	    TkTextReplaceCmd},
    {"scan",		2, -1,	nullptr,	TkTextScanCmd},
    {"search",		4, -1,	"?switches? pattern index ?stopIndex?",
	    TkTextSearchCmd},
    {"see",		2, -1,	nullptr,	TkTextSeeCmd},
    {"tag",		2, -1,	nullptr,	TkTextTagCmd},
    {"togglecontraction", 3, 3,	"index",	TkTextToggleContractionCmd},
    {"window",		2, -1,	nullptr,	TkTextWindowCmd},
    {"xview",		2, -1,	nullptr,	TkTextXviewCmd},
    {"yview",		2, -1,	nullptr,	TkTextYviewCmd},
    {nullptr,		0, 0,	nullptr,	nullptr}
};
static_assert(sizeof(textSubcommands) / sizeof(textSubcommands[0]) == 35,
	"the widget command has 34 subcommands");

/*
 * TextWidgetObjCmd --
 *	The widget command: looks the subcommand up, checks its word count
 *	and runs it with the widget held, so that a script it runs may destroy
 *	the widget.
 */

static int
TextWidgetObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    int index;

    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], textSubcommands,
	    sizeof(TextSubcommand), "option", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (textPtr->flags & DESTROYED) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"widget \"%s\" is being destroyed", Tcl_GetString(objv[0])));
	return TCL_ERROR;
    }
    const TextSubcommand &cmd = textSubcommands[index];
    if (objc < cmd.minWords || (cmd.maxWords >= 0 && objc > cmd.maxWords)) {
	Tcl_WrongNumArgs(interp, 2, objv, cmd.usage);
	return TCL_ERROR;
    }
    int code;
    {
	TextHold hold(textPtr);
	TkTextTraceHold traceHold;
	code = cmd.proc(textPtr, interp, objc, objv);
    }

    /* Windows the command released go now that it is complete. */
    TkTextFinishWindowRelease(interp);
    return code;
}
