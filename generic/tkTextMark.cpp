/*
 * tkTextMark.cpp --
 *
 *	Marks: named zero-width segments that move with the text. Each widget
 *	owns its "insert" and "current" marks (kept in the widget record, never
 *	in the document's markTable); every other mark lives in markTable and
 *	is shared by all peers. A mark's linePtr always names the line holding
 *	it, and every mark that is not some widget's own has hPtr pointing at
 *	its markTable entry; MarkCheckProc verifies both. A named mark holds a
 *	reference on the widget it was made through: marks are matched to
 *	widgets by that pointer, so a destroyed widget's record must not be
 *	reused for a new widget while its marks exist.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

static int MarkDeleteProc(TkTextSegment *segPtr, TkTextLine *linePtr,
	int treeGone);
static TkTextSegment *MarkCleanupProc(TkTextSegment *segPtr,
	TkTextLine *linePtr);
static int MarkLayoutProc(TkText *textPtr, TkTextIndex *indexPtr,
	TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr);
static void MarkCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr);
static int MarkGravityCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int MarkNamesCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int MarkNextCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int MarkPreviousCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int MarkSetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int MarkUnsetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

const TkTextSegType tkTextLeftMarkType = {
    "mark",			/* name */
    1,				/* leftGravity */
    nullptr,			/* splitProc */
    MarkDeleteProc,		/* deleteProc */
    MarkCleanupProc,		/* cleanupProc */
    nullptr,			/* lineChangeProc */
    MarkLayoutProc,		/* layoutProc */
    MarkCheckProc		/* checkProc */
};

const TkTextSegType tkTextRightMarkType = {
    "mark",			/* name */
    0,				/* leftGravity */
    nullptr,			/* splitProc */
    MarkDeleteProc,		/* deleteProc */
    MarkCleanupProc,		/* cleanupProc */
    nullptr,			/* lineChangeProc */
    MarkLayoutProc,		/* layoutProc */
    MarkCheckProc		/* checkProc */
};

/* One option of the mark subcommand. */
struct MarkOption {
    const char *name;		/* First: read by Tcl_GetIndexFromObjStruct. */
    int minWords, maxWords;	/* Whole command; maxWords -1: no limit. */
    const char *usage;		/* For Tcl_WrongNumArgs over three words. */
    int (*proc)(TkText *, Tcl_Interp *, int, Tcl_Obj *const[]);
};

static constexpr MarkOption markOptions[] = {
    {"gravity",	4, 5, "markName ?gravity?",	MarkGravityCmd},
    {"names",	3, 3, nullptr,			MarkNamesCmd},
    {"next",	4, 4, "index",			MarkNextCmd},
    {"previous",4, 4, "index",			MarkPreviousCmd},
    {"set",	5, 5, "markName index",		MarkSetCmd},
    {"unset",	3, -1, nullptr,			MarkUnsetCmd},
    {nullptr,	0, 0, nullptr,			nullptr}
};

/*
 * IsMark --
 *	Whether a segment is a mark of either gravity.
 */

static inline bool
IsMark(const TkTextSegment *segPtr)
{
    return segPtr->typePtr == &tkTextRightMarkType
	    || segPtr->typePtr == &tkTextLeftMarkType;
}

/*
 * FindMark --
 *	The mark the widget knows by name: its own "insert" or "current", else
 *	the document mark of that name; NULL if there is none.
 */

static TkTextSegment *
FindMark(TkText *textPtr, const char *name)
{
    if (strcmp(name, "insert") == 0) {
	return textPtr->insertMarkPtr;
    }
    if (strcmp(name, "current") == 0) {
	return textPtr->currentMarkPtr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&textPtr->sharedTextPtr->markTable,
	    name);
    if (hPtr == nullptr) {
	return nullptr;
    }
    return static_cast<TkTextSegment *>(Tcl_GetHashValue(hPtr));
}

/*
 * LineRangePosition --
 *	Where a line lies against the widget's -startline/-endline range: -1
 *	before it, 1 after its end line, 0 inside (the end line included).
 *	Marks set through a peer may lie anywhere in the document.
 */

static int
LineRangePosition(const TkText *textPtr, TkTextLine *linePtr)
{
    int lineIndex = TkBTreeLinesTo(textPtr, linePtr);

    if (lineIndex < 0) {
	return -1;
    }
    if (lineIndex > TkBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr)) {
	return 1;
    }
    return 0;
}

/*
 * ClampToRange --
 *	Moves an index outside the widget's range to the range's first
 *	position (if before it) or to the start of its end line (if after).
 */

static void
ClampToRange(const TkText *textPtr, TkTextIndex *indexPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int position = LineRangePosition(textPtr, indexPtr->linePtr);

    if (position < 0) {
	TkTextMakeByteIndex(tree, textPtr, 0, 0, indexPtr);
    } else if (position > 0) {
	TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
		indexPtr);
    }
}

/*
 * InsertChanged --
 *	Asks the widget to redraw the character after an index, where the
 *	insertion cursor is or was. Positions outside the widget's range
 *	were never drawn and are left alone.
 */

static void
InsertChanged(TkText *textPtr, const TkTextIndex *indexPtr)
{
    if (LineRangePosition(textPtr, indexPtr->linePtr) != 0) {
	return;
    }
    TkTextIndex nextIndex;
    TkTextIndexForwChars(textPtr, indexPtr, 1, &nextIndex, COUNT_INDICES);
    TkTextChangedInWidget(textPtr, indexPtr, &nextIndex);
}

/*
 * TkTextSetMark --
 *	Creates the named mark at indexPtr, or moves it there. The widget's
 *	own marks are kept inside its range, and "insert" never goes onto the
 *	dummy last line. Changes: the line chains, markTable for a new
 *	document mark (which takes a reference on the widget), the widget's
 *	insertMarkPtr/currentMarkPtr when they are created; redraws the old
 *	and new cursor position when "insert" moves. The caller's index is
 *	left as it was.
 */

TkTextSegment *
TkTextSetMark(TkText *textPtr, const char *name, TkTextIndex *indexPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    TkTextIndex index = *indexPtr;
    TkTextSegment **ownPtr = nullptr;
    Tcl_HashEntry *hPtr = nullptr;
    TkTextSegment *markPtr;

    if (strcmp(name, "insert") == 0) {
	ownPtr = &textPtr->insertMarkPtr;
    } else if (strcmp(name, "current") == 0) {
	ownPtr = &textPtr->currentMarkPtr;
    }
    if (ownPtr != nullptr) {
	markPtr = *ownPtr;
	ClampToRange(textPtr, &index);
    } else {
	int isNew;
	hPtr = Tcl_CreateHashEntry(&textPtr->sharedTextPtr->markTable, name,
		&isNew);
	markPtr = isNew ? nullptr
		: static_cast<TkTextSegment *>(Tcl_GetHashValue(hPtr));
    }

    if (markPtr != nullptr) {
	if (markPtr == textPtr->insertMarkPtr) {
	    TkTextIndex oldIndex;
	    TkTextMarkSegToIndex(textPtr, markPtr, &oldIndex);
	    InsertChanged(textPtr, &oldIndex);
	    if (TkBTreeLinesTo(textPtr, index.linePtr)
		    == TkBTreeNumLines(tree, textPtr)) {
		TkTextIndex lastIndex;
		TkTextIndexBackChars(textPtr, &index, 1, &lastIndex,
			COUNT_INDICES);
		index = lastIndex;
	    }
	}
	TkBTreeUnlinkSegment(markPtr, markPtr->body.mark.linePtr);
    } else {
	markPtr = reinterpret_cast<TkTextSegment *>(
		ckalloc(offsetof(TkTextSegment, body) + sizeof(TkTextMark)));
	markPtr->typePtr = &tkTextRightMarkType;
	markPtr->nextPtr = nullptr;
	markPtr->size = 0;
	markPtr->body.mark.textPtr = textPtr;
	markPtr->body.mark.hPtr = hPtr;
	markPtr->body.mark.sharedTextPtr = textPtr->sharedTextPtr;
	if (ownPtr != nullptr) {
	    *ownPtr = markPtr;
	} else {
	    textPtr->refCount++;
	    Tcl_SetHashValue(hPtr, markPtr);
	}
    }

    /*
     * The link runs the cleanup procedures, which set linePtr again; it is
     * set here too because the debug check after the link reads it.
     */

    markPtr->body.mark.linePtr = index.linePtr;
    TkBTreeLinkSegment(markPtr, &index);

    if (markPtr == textPtr->insertMarkPtr) {
	InsertChanged(textPtr, &index);
    }
    return markPtr;
}

/*
 * TkTextMarkSegToIndex --
 *	Fills indexPtr with the position of a mark segment, named for the
 *	widget.
 */

void
TkTextMarkSegToIndex(TkText *textPtr, TkTextSegment *markPtr,
	TkTextIndex *indexPtr)
{
    indexPtr->tree = textPtr->sharedTextPtr->tree;
    indexPtr->linePtr = markPtr->body.mark.linePtr;
    indexPtr->byteIndex = 0;
    indexPtr->textPtr = textPtr;
    for (TkTextSegment *segPtr = indexPtr->linePtr->segPtr;
	    segPtr != markPtr; segPtr = segPtr->nextPtr) {
	indexPtr->byteIndex += segPtr->size;
    }
}

/*
 * TkTextMarkNameToIndex --
 *	Fills indexPtr with the position of the mark the widget knows by that
 *	name. Answers TCL_ERROR, leaving no message, when there is no widget
 *	or no such mark, or when a document mark lies outside the widget's
 *	range (it was set through a peer and cannot be reached from here).
 *	The widget's own marks are always inside its range.
 */

int
TkTextMarkNameToIndex(TkText *textPtr, const char *name,
	TkTextIndex *indexPtr)
{
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    TkTextSegment *markPtr = FindMark(textPtr, name);
    if (markPtr == nullptr) {
	return TCL_ERROR;
    }
    TkTextMarkSegToIndex(textPtr, markPtr, indexPtr);
    if (markPtr->body.mark.hPtr != nullptr
	    && LineRangePosition(textPtr, indexPtr->linePtr) != 0) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * TkTextFreeMark --
 *	Frees a mark segment that is no longer linked into any line, dropping
 *	the reference a document mark holds on its widget. Its markTable entry
 *	is the caller's business.
 */

void
TkTextFreeMark(TkTextSegment *markPtr)
{
    TkText *textPtr = markPtr->body.mark.textPtr;
    bool holdsWidget = (markPtr->body.mark.hPtr != nullptr);

    ckfree(reinterpret_cast<char *>(markPtr));
    if (holdsWidget) {
	TkTextRelease(textPtr);
    }
}

/*
 * MarkDeleteProc --
 *	Marks survive the deletion of the text around them and end up at the
 *	deletion point. When the whole tree goes, the mark table frees them.
 */

static int
MarkDeleteProc(TkTextSegment *, TkTextLine *, int)
{
    return 1;
}

/*
 * MarkCleanupProc --
 *	Records the line that now holds the mark.
 */

static TkTextSegment *
MarkCleanupProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    segPtr->body.mark.linePtr = linePtr;
    return segPtr;
}

/*
 * InsertUndisplayProc --
 *	The insertion cursor's chunk holds nothing to release.
 */

static void
InsertUndisplayProc(TkText *, TkTextDispChunk *)
{
}

/*
 * MarkLayoutProc --
 *	A mark takes no space and shows nothing (answers -1), except the
 *	widget's own "insert" mark, whose chunk of no width draws the
 *	insertion cursor.
 */

static int
MarkLayoutProc(TkText *textPtr, TkTextIndex *, TkTextSegment *segPtr, int,
	int, int, int, TkWrapMode, TkTextDispChunk *chunkPtr)
{
    if (segPtr != textPtr->insertMarkPtr) {
	return -1;
    }
    chunkPtr->displayProc = TkTextInsertDisplayProc;
    chunkPtr->undisplayProc = InsertUndisplayProc;
    chunkPtr->measureProc = nullptr;
    chunkPtr->bboxProc = nullptr;
    chunkPtr->numBytes = 0;
    chunkPtr->minAscent = 0;
    chunkPtr->minDescent = 0;
    chunkPtr->minHeight = 0;
    chunkPtr->width = 0;
    chunkPtr->breakIndex = -1;
    chunkPtr->clientData = textPtr;
    return 1;
}

/*
 * MarkCheckProc --
 *	Panics unless the mark knows its line and, if it is not a widget's
 *	own mark, its entry is in the document's markTable.
 */

static void
MarkCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    const TkTextMark &mark = segPtr->body.mark;

    if (mark.linePtr != linePtr) {
	Tcl_Panic("MarkCheckProc: markPtr->body.mark.linePtr bogus");
    }

    /*
     * A named mark may outlive the widget it was made through, whose record
     * then no longer names the document; the mark keeps its own pointer.
     */

    if (mark.hPtr == nullptr) {
	if (segPtr == mark.textPtr->insertMarkPtr
		|| segPtr == mark.textPtr->currentMarkPtr) {
	    return;
	}
	Tcl_Panic("MarkCheckProc couldn't find hash table entry for mark");
    }
    Tcl_HashSearch search;
    Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&mark.sharedTextPtr->markTable,
	    &search);
    for (; hPtr != mark.hPtr; hPtr = Tcl_NextHashEntry(&search)) {
	if (hPtr == nullptr) {
	    Tcl_Panic("MarkCheckProc couldn't find hash table entry for mark");
	}
    }
}

/*
 * TkTextMarkCmd --
 *	The "mark" subcommand: checks the option and its word count, then
 *	hands over to the option's procedure.
 */

int
TkTextMarkCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    int index;

    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], markOptions,
	    sizeof(MarkOption), "mark option", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    const MarkOption &option = markOptions[index];
    if (objc < option.minWords
	    || (option.maxWords >= 0 && objc > option.maxWords)) {
	Tcl_WrongNumArgs(interp, 3, objv, option.usage);
	return TCL_ERROR;
    }
    return option.proc(textPtr, interp, objc, objv);
}

/*
 * MarkGravityCmd --
 *	"mark gravity markName ?gravity?": answers or changes the gravity.
 *	A change relinks the mark at its place, so that it stands on the
 *	side of its neighbours that its new gravity asks for.
 */

static int
MarkGravityCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    const char *name = Tcl_GetString(objv[3]);
    TkTextSegment *markPtr = FindMark(textPtr, name);

    if (markPtr == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"there is no mark named \"%s\"", name));
	return TCL_ERROR;
    }
    if (objc == 4) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		markPtr->typePtr == &tkTextRightMarkType ? "right" : "left",
		-1));
	return TCL_OK;
    }

    int length;
    const char *str = Tcl_GetStringFromObj(objv[4], &length);
    const TkTextSegType *newTypePtr;
    if (str[0] == 'l' && strncmp(str, "left", length) == 0) {
	newTypePtr = &tkTextLeftMarkType;
    } else if (str[0] == 'r' && strncmp(str, "right", length) == 0) {
	newTypePtr = &tkTextRightMarkType;
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"bad mark gravity \"%s\": must be left or right", str));
	return TCL_ERROR;
    }

    TkTextIndex index;
    TkTextMarkSegToIndex(textPtr, markPtr, &index);
    TkBTreeUnlinkSegment(markPtr, markPtr->body.mark.linePtr);
    markPtr->typePtr = newTypePtr;
    TkBTreeLinkSegment(markPtr, &index);
    return TCL_OK;
}

/*
 * MarkNamesCmd --
 *	"mark names": the widget's own two marks, then every document mark.
 *	Peers keep their own marks out of markTable, so each name appears once.
 */

static int
MarkNamesCmd(TkText *textPtr, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    Tcl_HashTable *tablePtr = &textPtr->sharedTextPtr->markTable;
    Tcl_HashSearch search;

    Tcl_AppendElement(interp, "insert");
    Tcl_AppendElement(interp, "current");
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(tablePtr, &search);
	    hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	Tcl_AppendElement(interp,
		static_cast<const char *>(Tcl_GetHashKey(tablePtr, hPtr)));
    }
    return TCL_OK;
}

/*
 * MarkNameOfWidget --
 *	The name under which a segment is one of this widget's marks: its own
 *	"insert" or "current", or a document mark made through it. NULL for
 *	other segments and for marks of other peers.
 */

static const char *
MarkNameOfWidget(TkText *textPtr, TkTextSegment *segPtr)
{
    if (!IsMark(segPtr)) {
	return nullptr;
    }
    if (segPtr == textPtr->insertMarkPtr) {
	return "insert";
    }
    if (segPtr == textPtr->currentMarkPtr) {
	return "current";
    }
    if (segPtr->body.mark.hPtr == nullptr
	    || segPtr->body.mark.textPtr != textPtr) {
	return nullptr;
    }
    return static_cast<const char *>(Tcl_GetHashKey(
	    &textPtr->sharedTextPtr->markTable, segPtr->body.mark.hPtr));
}

/*
 * FindStart --
 *	The starting point of "mark next" and "mark previous": a mark known by
 *	the word, or the first segment at or after the index the word names.
 *	Answers the line in *linePtrPtr, that segment (the mark itself for a
 *	mark) in *segPtrPtr and, if isMarkPtr is not NULL, whether it is the
 *	named mark; TCL_ERROR with the parser's message for a bad index.
 */

static int
FindStart(TkText *textPtr, Tcl_Interp *interp, Tcl_Obj *wordPtr,
	TkTextLine **linePtrPtr, TkTextSegment **segPtrPtr, bool *isMarkPtr)
{
    const char *string = Tcl_GetString(wordPtr);
    TkTextSegment *markPtr = FindMark(textPtr, string);

    if (isMarkPtr != nullptr) {
	*isMarkPtr = (markPtr != nullptr);
    }
    if (markPtr != nullptr) {
	*linePtrPtr = markPtr->body.mark.linePtr;
	*segPtrPtr = markPtr;
	return TCL_OK;
    }

    TkTextIndex index;
    if (TkTextGetIndex(interp, textPtr, string, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextSegment *segPtr = index.linePtr->segPtr;
    for (int offset = 0; offset < index.byteIndex; segPtr = segPtr->nextPtr) {
	offset += segPtr->size;
    }
    *linePtrPtr = index.linePtr;
    *segPtrPtr = segPtr;
    return TCL_OK;
}

/*
 * MarkNextCmd --
 *	"mark next index": the first mark of this widget at or after the
 *	index, or after the named mark; empty at the end of the widget's
 *	range. A start beyond the range finds nothing, one before it searches
 *	from the range's first line.
 */

static int
MarkNextCmd(TkText *textPtr, Tcl_Interp *interp, int, Tcl_Obj *const objv[])
{
    TkTextLine *linePtr;
    TkTextSegment *segPtr;
    bool isMark;

    if (FindStart(textPtr, interp, objv[3], &linePtr, &segPtr, &isMark)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (isMark) {
	segPtr = segPtr->nextPtr;
    }

    int position = LineRangePosition(textPtr, linePtr);
    if (position > 0) {
	return TCL_OK;
    }
    if (position < 0) {
	linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree, textPtr, 0);
	segPtr = linePtr->segPtr;
    }

    while (true) {
	for (; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	    const char *name = MarkNameOfWidget(textPtr, segPtr);
	    if (name != nullptr) {
		Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
		return TCL_OK;
	    }
	}
	linePtr = TkBTreeNextLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    return TCL_OK;
	}
	segPtr = linePtr->segPtr;
    }
}

/*
 * MarkPreviousCmd --
 *	"mark previous index": the last mark of this widget before the index
 *	(marks exactly at it excluded) or before the named mark; empty at the
 *	start of the widget's range. A start before the range finds nothing,
 *	one beyond it searches from the end of the range's end line.
 */

static int
MarkPreviousCmd(TkText *textPtr, Tcl_Interp *interp, int,
	Tcl_Obj *const objv[])
{
    TkTextLine *linePtr;
    TkTextSegment *stopPtr;

    if (FindStart(textPtr, interp, objv[3], &linePtr, &stopPtr, nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }

    int position = LineRangePosition(textPtr, linePtr);
    if (position < 0) {
	return TCL_OK;
    }
    if (position > 0) {
	TkTextBTree tree = textPtr->sharedTextPtr->tree;
	linePtr = TkBTreeFindLine(tree, textPtr, TkBTreeNumLines(tree, textPtr));
	stopPtr = nullptr;
    }

    while (true) {
	const char *found = nullptr;
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != stopPtr;
		segPtr = segPtr->nextPtr) {
	    const char *name = MarkNameOfWidget(textPtr, segPtr);
	    if (name != nullptr) {
		found = name;
	    }
	}
	if (found != nullptr) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(found, -1));
	    return TCL_OK;
	}
	linePtr = TkBTreePreviousLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    return TCL_OK;
	}
	stopPtr = nullptr;
    }
}

/*
 * MarkSetCmd --
 *	"mark set markName index": creates or moves the mark.
 */

static int
MarkSetCmd(TkText *textPtr, Tcl_Interp *interp, int, Tcl_Obj *const objv[])
{
    TkTextIndex index;

    if (TkTextGetObjIndex(interp, textPtr, objv[4], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextSetMark(textPtr, Tcl_GetString(objv[3]), &index);
    return TCL_OK;
}

/*
 * MarkUnsetCmd --
 *	"mark unset ?markName ...?": removes and frees each document mark
 *	named. Unknown names, "insert" and "current" are passed over.
 */

static int
MarkUnsetCmd(TkText *textPtr, Tcl_Interp *, int objc, Tcl_Obj *const objv[])
{
    Tcl_HashTable *tablePtr = &textPtr->sharedTextPtr->markTable;

    for (int i = 3; i < objc; i++) {
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(tablePtr, Tcl_GetString(objv[i]));
	if (hPtr == nullptr) {
	    continue;
	}
	TkTextSegment *markPtr = static_cast<TkTextSegment *>(
		Tcl_GetHashValue(hPtr));
	TkBTreeUnlinkSegment(markPtr, markPtr->body.mark.linePtr);
	Tcl_DeleteHashEntry(hPtr);
	TkTextFreeMark(markPtr);
    }
    return TCL_OK;
}

/*
 * TkTextMarkName --
 *	The name under which segPtr is one of the widget's marks, NULL for
 *	other segments and for marks of other peers; dump reports these.
 */
const char *
TkTextMarkName(TkText *textPtr, TkTextSegment *segPtr)
{
    return MarkNameOfWidget(textPtr, segPtr);
}
