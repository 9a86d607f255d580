/*
 * tkTextDump.cpp --
 *
 *	The dump subcommand: the characters, marks, tag toggles, embedded
 *	images and windows of a range as key, value and index triples, in
 *	text order, either as the result or through a script called for each.
 *	A script may change the text or destroy the widget: the walk keeps
 *	only line numbers and byte offsets across it and finds its place in
 *	the text again afterwards, so it never holds a freed line or segment.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

/* What to report. */
enum : int {
    TEXT_DUMP_TEXT = 0x01,
    TEXT_DUMP_MARK = 0x02,
    TEXT_DUMP_TAG = 0x04,
    TEXT_DUMP_WIN = 0x08,
    TEXT_DUMP_IMG = 0x10,
    TEXT_DUMP_ALL = 0x1f
};

/* One dump in progress. */
struct DumpState {
    TkText *textPtr;
    Tcl_Interp *interp;
    int what;			/* TEXT_DUMP_... flags. */
    Tcl_Obj *commandPtr;	/* Script, or NULL: items go to the result. */
    int scriptRan;		/* A script ran since the place was found. */
    Tcl_Obj *resultPtr;		/* Items without a script. */
    int line;			/* Widget line number of the item... */
    int charIndex;		/* ...and its character number. */
};

/* Whether the widget is gone or going. */
static bool
DumpWidgetGone(const TkText *textPtr)
{
    return (textPtr->flags & DESTROYED) || textPtr->tkwin == nullptr;
}

/*
 * DumpItem --
 *	Report one item: append it to the result, or run the script with it.
 *	A script error is reported in the background and the dump goes on.
 *	Changes: the interpreter result; whatever the script does.
 */
static void
DumpItem(DumpState *statePtr, const char *key, const char *value,
	int valueLength)
{
    Tcl_Interp *interp = statePtr->interp;
    char buf[TK_POS_CHARS];

    snprintf(buf, sizeof(buf), "%d.%d", statePtr->line + 1,
	    statePtr->charIndex);
    Tcl_Obj *elems[3] = {Tcl_NewStringObj(key, -1),
	    Tcl_NewStringObj(value, valueLength), Tcl_NewStringObj(buf, -1)};
    if (statePtr->commandPtr == nullptr) {
	Tcl_ListObjReplace(nullptr, statePtr->resultPtr, INT_MAX, 0, 3,
		elems);
	return;
    }

    TkTextObjRef scriptRef(Tcl_DuplicateObj(statePtr->commandPtr));
    Tcl_AppendToObj(scriptRef.get(), " ", 1);
    {
	TkTextObjRef listRef(Tcl_NewListObj(3, elems));
	Tcl_AppendObjToObj(scriptRef.get(), listRef.get());
    }
    statePtr->scriptRan = 1;
    int code = Tcl_EvalObjEx(interp, scriptRef.get(), 0);
    if (code != TCL_OK) {
	Tcl_BackgroundException(interp, code);
    }
    Tcl_ResetResult(interp);
}

/*
 * RoundToChar --
 *	A byte offset of the line moved forward to a character boundary: a
 *	script may have put text before the place the walk had reached.
 */
static int
RoundToChar(TkTextLine *linePtr, int byte)
{
    int offset = 0;

    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    offset += segPtr->size, segPtr = segPtr->nextPtr) {
	if (byte >= offset + segPtr->size) {
	    continue;
	}
	if (segPtr->typePtr != &tkTextCharType || byte <= offset) {
	    return byte;
	}
	const char *chars = TkTextSegChars(segPtr);
	const char *end = chars + segPtr->size;
	int pos = offset;
	while (pos < byte) {
	    pos += TkTextCharLength(chars + (pos - offset), end);
	}
	return pos;
    }
    return byte;
}

/* Index positions of bytes [from, to) of a segment: characters, or the
 * bytes of an embedded object. */
static int
SegmentUnits(TkTextSegment *segPtr, int from, int to)
{
    if (segPtr->typePtr != &tkTextCharType) {
	return to - from;
    }
    const char *chars = TkTextSegChars(segPtr);
    const char *end = chars + to;
    int count = 0;
    for (const char *p = chars + from; p < end; count++) {
	p += (static_cast<unsigned char>(*p) < 0xC0) ? 1
		: TkTextCharLength(p, chars + segPtr->size);
    }
    return count;
}

/*
 * DumpSegment --
 *	Report the segment at offset if it is wanted: the part of a character
 *	segment from `from` up to `to`, or a whole segment of another kind.
 *	Answers whether a script ran.
 */
static bool
DumpSegment(DumpState *statePtr, TkTextSegment *segPtr, int offset, int from,
	int to)
{
    const TkTextSegType *typePtr = segPtr->typePtr;
    int what = statePtr->what;
    int ran = statePtr->scriptRan;

    statePtr->scriptRan = 0;
    if (typePtr == &tkTextCharType) {
	if (what & TEXT_DUMP_TEXT) {
	    DumpItem(statePtr, "text", TkTextSegChars(segPtr) + (from - offset),
		    to - from);
	}
    } else if (typePtr == &tkTextToggleOnType
	    || typePtr == &tkTextToggleOffType) {
	if (what & TEXT_DUMP_TAG) {
	    DumpItem(statePtr, (typePtr == &tkTextToggleOnType) ? "tagon"
		    : "tagoff", segPtr->body.toggle.tagPtr->name, -1);
	}
    } else if (typePtr == &tkTextLeftMarkType
	    || typePtr == &tkTextRightMarkType) {
	const char *name = TkTextMarkName(statePtr->textPtr, segPtr);
	if ((what & TEXT_DUMP_MARK) && name != nullptr) {
	    DumpItem(statePtr, "mark", name, -1);
	}
    } else if (typePtr == &tkTextEmbImageType) {
	if (what & TEXT_DUMP_IMG) {
	    DumpItem(statePtr, "image", TkTextEmbName(statePtr->textPtr,
		    segPtr), -1);
	}
    } else if (typePtr == &tkTextEmbWindowType) {
	if (what & TEXT_DUMP_WIN) {
	    DumpItem(statePtr, "window", TkTextEmbName(statePtr->textPtr,
		    segPtr), -1);
	}
    }
    bool thisRan = statePtr->scriptRan != 0;
    statePtr->scriptRan = ran || thisRan;
    return thisRan;
}

/*
 * DumpRange --
 *	Report the items from (line, byte) up to (lastLine, lastByte), widget
 *	line numbers. After a script ran the line is found again by number
 *	and the place by byte offset, skipping the zero-size segments at that
 *	offset already reported; they are known by address, since a script
 *	may put new marks before them (a count of them would report them
 *	again, without end for a script that sets a mark per item). The
 *	walk ends when the widget is gone, the line no longer exists or the
 *	end is passed.
 *	Changes: the interpreter result; whatever the scripts do.
 */
static void
DumpRange(DumpState *statePtr, int line, int byte, int lastLine,
	int lastByte)
{
    TkText *textPtr = statePtr->textPtr;
    std::vector<const TkTextSegment *> passedAtByte;
				/* Zero-size segments at byte reported. */

    while (line <= lastLine) {
	int numLines = TkBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
	TkTextLine *linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree,
		textPtr, line);
	if (linePtr == nullptr) {
	    return;
	}
	int lineEnd = TkBTreeLineLength(linePtr);
	int end = (line == lastLine)
		? RoundToChar(linePtr, std::min(lastByte, lineEnd)) : lineEnd;
	byte = RoundToChar(linePtr, byte);

	/* The widget's final line holds no text of its own. */
	if (line >= numLines && (statePtr->what & TEXT_DUMP_TEXT)) {
	    return;
	}

	bool refind = false;
	int offset = 0;
	int chars = 0;		/* Index positions before offset. */
	statePtr->line = line;
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		offset += segPtr->size, chars += SegmentUnits(segPtr, 0,
		segPtr->size), segPtr = segPtr->nextPtr) {
	    int segEnd = offset + segPtr->size;
	    if (segPtr->size > 0 ? segEnd <= byte : offset < byte) {
		continue;
	    }
	    if (segPtr->size == 0 && offset == byte
		    && std::find(passedAtByte.begin(), passedAtByte.end(),
		    segPtr) != passedAtByte.end()) {
		continue;
	    }
	    if (offset >= end || (segPtr->size > 0 && byte >= end)) {
		break;
	    }
	    int from = (segPtr->typePtr == &tkTextCharType)
		    ? std::max(offset, byte) : offset;
	    int to = std::min(segEnd, end);
	    if (segPtr->size > 0) {
		byte = to;
		passedAtByte.clear();
	    } else {
		passedAtByte.push_back(segPtr);
	    }
	    statePtr->charIndex = chars + SegmentUnits(segPtr, 0, from - offset);
	    if (DumpSegment(statePtr, segPtr, offset, from, to)) {
		refind = true;
		break;
	    }
	}
	if (refind) {
	    if (DumpWidgetGone(textPtr)) {
		return;
	    }
	    continue;
	}
	line++;
	byte = 0;
	passedAtByte.clear();
    }
}

/*
 * TkTextDumpCmd --
 *	"dump ?-all -image -text -mark -tag -window? ?-command script? index
 *	?index2?": the items of [index, index2), or of the character at
 *	index. Changes: nothing itself; the script may change anything.
 */
int
TkTextDumpCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const optionNames[] = {
	"-all", "-command", "-image", "-mark", "-tag", "-text", "-window",
	nullptr
    };
    enum { OPT_ALL, OPT_CMD, OPT_IMAGE, OPT_MARK, OPT_TAG, OPT_TEXT,
	    OPT_WINDOW };
    static const int optionFlags[] = {
	TEXT_DUMP_ALL, 0, TEXT_DUMP_IMG, TEXT_DUMP_MARK, TEXT_DUMP_TAG,
	TEXT_DUMP_TEXT, TEXT_DUMP_WIN
    };

    DumpState state;
    state.textPtr = textPtr;
    state.interp = interp;
    state.what = 0;
    state.commandPtr = nullptr;
    state.scriptRan = 0;
    TkTextObjRef resultRef(Tcl_NewObj());
    state.resultPtr = resultRef.get();

    int i = 2;
    bool usage = false;
    for (; i < objc; i++) {
	if (Tcl_GetString(objv[i])[0] != '-') {
	    break;
	}
	int index;
	if (Tcl_GetIndexFromObj(interp, objv[i], optionNames, "option", 0,
		&index) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (index == OPT_CMD) {
	    if (i + 1 >= objc) {
		usage = true;
		break;
	    }
	    state.commandPtr = objv[++i];
	} else {
	    state.what |= optionFlags[index];
	}
    }
    if (usage || i >= objc || objc - i > 2) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("Usage: %s dump ?-all -image "
		"-text -mark -tag -window? ?-command script? index ?index2?",
		Tcl_GetString(objv[0])));
	return TCL_ERROR;
    }
    if (state.what == 0) {
	state.what = TEXT_DUMP_ALL;
    }

    TkTextIndex index1, index2;
    if (TkTextGetObjIndex(interp, textPtr, objv[i], &index1) != TCL_OK) {
	return TCL_ERROR;
    }
    bool atEnd = false;
    if (objc - i == 1) {
	TkTextIndexForwChars(textPtr, &index1, 1, &index2, COUNT_INDICES);
    } else {
	if (TkTextGetObjIndex(interp, textPtr, objv[i + 1], &index2)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	atEnd = strcmp(Tcl_GetString(objv[i + 1]), "end") == 0;
    }
    Tcl_ResetResult(interp);
    if (TkTextIndexCmp(&index1, &index2) >= 0) {
	return TCL_OK;
    }

    /* The script may hold the word: keep it alive while the dump runs. */
    TkTextObjRef commandRef(state.commandPtr);
    TkTextObjRef endWordRef((objc - i == 2) ? objv[i + 1] : nullptr);
    DumpRange(&state, TkBTreeLinesTo(textPtr, index1.linePtr),
	    index1.byteIndex, TkBTreeLinesTo(textPtr, index2.linePtr),
	    index2.byteIndex);
    if (atEnd && !DumpWidgetGone(textPtr)
	    && (state.what & ~TEXT_DUMP_TEXT) != 0) {
	if (TkTextGetObjIndex(interp, textPtr, endWordRef.get(), &index2)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	int line = TkBTreeLinesTo(textPtr, index2.linePtr);
	state.what &= ~TEXT_DUMP_TEXT;
	DumpRange(&state, line, 0, line, 1);
    }
    if (state.commandPtr != nullptr) {
	Tcl_ResetResult(interp);
    } else {
	Tcl_SetObjResult(interp, state.resultPtr);
    }
    return TCL_OK;
}
