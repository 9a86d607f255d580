/*
 * tkTextFold.cpp --
 *
 *	The fold state of lines. Fold levels and header flags come from the
 *	lexer and are shared by all widgets of a document; whether a header is
 *	folded and whether a line is hidden is kept per widget, in the line's
 *	client data, so each peer folds on its own. A fold block is a header
 *	with the lines after it whose level is higher than the header's.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

/* A widget's client data for a line. */
static inline LineClientData &
LineData(const TkText *textPtr, TkTextLine *linePtr)
{
    return linePtr->pixels[textPtr->pixelReference];
}

/*
 * TkTextLineIsFolded --
 *	Whether the line is a contracted header in the widget.
 */

int
TkTextLineIsFolded(const TkText *textPtr, const TkTextLine *linePtr)
{
    if (textPtr->pixelReference < 0) {
	return 0;
    }
    return (linePtr->pixels[textPtr->pixelReference].flags & LINE_FOLDED) != 0;
}

/* Ask the widget to lay its lines out again and to pick the character
 * under the pointer anew. */
static void
RequestRedisplay(TkText *textPtr)
{
    TkTextEventuallyUpdate(textPtr);
    TkTextEventuallyRepick(textPtr);
}

/*
 * TkTextLineSetFolded --
 *	Mark the line folded or unfolded in the widget; answers the old state.
 *	No line is hidden or shown. Changes: LINE_FOLDED; a redisplay.
 */

int
TkTextLineSetFolded(TkText *textPtr, TkTextLine *linePtr, int folded)
{
    int old = TkTextLineIsFolded(textPtr, linePtr);
    if (textPtr->pixelReference < 0 || old == (folded != 0)) {
	return old;
    }
    LineData(textPtr, linePtr).flags ^= LINE_FOLDED;
    RequestRedisplay(textPtr);
    return old;
}

/*
 * TkTextLineSetVisible --
 *	Show or hide a line in the widget; answers whether it was visible.
 *	Inside the widget's range the line is redrawn and its height follows:
 *	0 while hidden, measured anew when shown. Changes: LINE_HIDDEN, the
 *	tree's visible-line counts, the line's height and epoch.
 */

int
TkTextLineSetVisible(TkText *textPtr, TkTextLine *linePtr, int visible)
{
    if (textPtr->pixelReference < 0) {
	return 1;
    }
    LineClientData &data = LineData(textPtr, linePtr);
    int old = !(data.flags & LINE_HIDDEN);
    visible = (visible != 0);
    if (visible == old) {
	return old;
    }

    int n = TkBTreeLinesTo(nullptr, linePtr);
    bool inRange = (textPtr->start == nullptr
	    || n >= TkBTreeLinesTo(nullptr, textPtr->start))
	    && (textPtr->end == nullptr
	    || n < TkBTreeLinesTo(nullptr, textPtr->end));

    if (inRange) {
	TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
	TkTextIndex first, last;
	TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, n, 0, &first);
	TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, n + 1, 0, &last);
	TkTextChanged(sharedTextPtr, textPtr, &first, &last);
	if (!visible) {
	    data.epoch = TkTextLineMetricEpoch(textPtr);
	    if (data.height != 0) {
		TkBTreeSetLineHeight(textPtr, linePtr, 0, 0);
	    }
	} else {
	    TkTextInvalidateLineMetrics(sharedTextPtr, textPtr, linePtr, 0,
		    TK_TEXT_INVALIDATE_ONLY);
	    if (data.height != textPtr->charHeight) {
		TkBTreeSetLineHeight(textPtr, linePtr, textPtr->charHeight, 0);
	    }
	}
    }
    data.flags ^= LINE_HIDDEN;
    TkBTreeVisibilityChanged(textPtr, linePtr);
    if (inRange) {
	RequestRedisplay(textPtr);
    }
    return old;
}

/*
 * TkTextFoldParent --
 *	The nearest header before the line whose level is lower than the
 *	line's, or NULL.
 */

TkTextLine *
TkTextFoldParent(TkSharedText * /*sharedTextPtr*/, TkTextLine *linePtr)
{
    int level = TkTextLineGetFoldLevel(linePtr);
    if (level == 0) {
	return nullptr;
    }
    for (TkTextLine *prevPtr = TkBTreePreviousLine(nullptr, linePtr);
	    prevPtr != nullptr;
	    prevPtr = TkBTreePreviousLine(nullptr, prevPtr)) {
	if (TkTextLineIsFoldHeader(prevPtr)
		&& TkTextLineGetFoldLevel(prevPtr) < level) {
	    return prevPtr;
	}
    }
    return nullptr;
}

/*
 * TkTextFoldLastLine --
 *	The last line of the block of linePtr: the lines after it stay in the
 *	block while their level is higher (linePtr itself when the next line
 *	is not deeper).
 */

TkTextLine *
TkTextFoldLastLine(TkSharedText * /*sharedTextPtr*/, TkTextLine *linePtr)
{
    int level = TkTextLineGetFoldLevel(linePtr);
    TkTextLine *lastPtr = linePtr;
    for (TkTextLine *nextPtr = TkBTreeNextLine(nullptr, linePtr);
	    nextPtr != nullptr && TkTextLineGetFoldLevel(nextPtr) > level;
	    nextPtr = TkBTreeNextLine(nullptr, nextPtr)) {
	lastPtr = nextPtr;
    }
    return lastPtr;
}

/* The block a line highlights: its own when it is a header, else its fold
 * parent's (itself without one). */
static void
HighlightRange(TkText *textPtr, TkTextLine *linePtr, TkTextLine **firstPtr,
	TkTextLine **lastPtr)
{
    *firstPtr = *lastPtr = nullptr;
    if (linePtr == nullptr) {
	return;
    }
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    if (!TkTextLineIsFoldHeader(linePtr)) {
	TkTextLine *parentPtr = TkTextFoldParent(sharedTextPtr, linePtr);
	if (parentPtr != nullptr) {
	    linePtr = parentPtr;
	}
    }
    *firstPtr = linePtr;
    *lastPtr = TkTextFoldLastLine(sharedTextPtr, linePtr);
}

/* Set or clear LINE_FOLD_HIGHLIGHT from first to last, stopping at the
 * widget's end line. */
static void
MarkHighlight(TkText *textPtr, TkTextLine *firstPtr, TkTextLine *lastPtr,
	bool on)
{
    for (TkTextLine *linePtr = firstPtr;
	    linePtr != nullptr && linePtr != textPtr->end;
	    linePtr = TkBTreeNextLine(nullptr, linePtr)) {
	if (on) {
	    LineData(textPtr, linePtr).flags |= LINE_FOLD_HIGHLIGHT;
	} else {
	    LineData(textPtr, linePtr).flags &= ~LINE_FOLD_HIGHLIGHT;
	}
	if (linePtr == lastPtr) {
	    break;
	}
    }
}

/*
 * TkTextSetFoldHighlight --
 *	Highlight the fold block of linePtr in the widget, or none with
 *	linePtr NULL. Changes: LINE_FOLD_HIGHLIGHT of the old and the new
 *	block, foldHighlightLine; a redisplay.
 */

void
TkTextSetFoldHighlight(TkText *textPtr, TkTextLine *linePtr)
{
    TkTextLine *oldFirst, *oldLast, *newFirst, *newLast;

    HighlightRange(textPtr, textPtr->foldHighlightLine, &oldFirst, &oldLast);
    HighlightRange(textPtr, linePtr, &newFirst, &newLast);
    if (oldFirst == newFirst && oldLast == newLast) {
	return;
    }
    if (textPtr->pixelReference >= 0) {
	if (oldFirst != nullptr) {
	    MarkHighlight(textPtr, oldFirst, oldLast, false);
	}
	if (newFirst != nullptr) {
	    MarkHighlight(textPtr, newFirst, newLast, true);
	}
    }
    textPtr->foldHighlightLine = linePtr;
    TkTextEventuallyUpdate(textPtr);
}

/*
 * ----------------------------------------------------------------------
 * The line subcommands.
 * ----------------------------------------------------------------------
 */

/* The line of the index objPtr names; NULL after a parse error. */
static TkTextLine *
IndexLine(TkText *textPtr, Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    TkTextIndex index;
    if (TkTextGetObjIndex(interp, textPtr, objPtr, &index) != TCL_OK) {
	return nullptr;
    }
    return index.linePtr;
}

/*
 * TkTextLineFoldableCmd --
 *	"linefoldable index": whether the line is a fold header.
 */

int
TkTextLineFoldableCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "linefoldable index");
	return TCL_ERROR;
    }
    /* A level may hang on lines far below: all of them are brought up. */
    if (TkTextLexThrough(textPtr, interp, objv[0], INT_MAX) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextLine *linePtr = IndexLine(textPtr, interp, objv[2]);
    if (linePtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp,
	    Tcl_NewBooleanObj(TkTextLineIsFoldHeader(linePtr)));
    return TCL_OK;
}

/*
 * TkTextLineFoldLevelCmd --
 *	"linefoldlevel index": the line's fold level.
 */

int
TkTextLineFoldLevelCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "linefoldlevel index");
	return TCL_ERROR;
    }
    /* A level may hang on lines far below: all of them are brought up. */
    if (TkTextLexThrough(textPtr, interp, objv[0], INT_MAX) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextLine *linePtr = IndexLine(textPtr, interp, objv[2]);
    if (linePtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(TkTextLineGetFoldLevel(linePtr)));
    return TCL_OK;
}

/*
 * TkTextLineVisibleCmd --
 *	"linevisible index ?boolean?": whether the line shows in the widget;
 *	with a boolean, show or hide it and answer the old visibility. The
 *	document's final line always shows.
 */

int
TkTextLineVisibleCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3 || objc > 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "linevisible index ?boolean?");
	return TCL_ERROR;
    }
    TkTextLine *linePtr = IndexLine(textPtr, interp, objv[2]);
    if (linePtr == nullptr) {
	return TCL_ERROR;
    }
    int visible = TkTextIsLineVisible(textPtr, linePtr);
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(visible));
	return TCL_OK;
    }
    int value;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &value) != TCL_OK) {
	return TCL_ERROR;
    }
    if (value == visible || TkBTreeNextLine(nullptr, linePtr) == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(value));
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(
	    TkTextLineSetVisible(textPtr, linePtr, value)));
    return TCL_OK;
}
