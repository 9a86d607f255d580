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

#include <algorithm>
#include <vector>

/* A widget's client data for a line. */
static inline LineClientData &
LineData(const TkText *textPtr, TkTextLine *linePtr)
{
    return linePtr->clientData[textPtr->pixelReference];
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
    return (linePtr->clientData[textPtr->pixelReference].flags
	    & LINE_FOLDED) != 0;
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
    textPtr->numFoldedLines += folded ? 1 : -1;
    RequestRedisplay(textPtr);
    return old;
}

/* Whether document line n lies in the widget's range. */
static bool
InRange(const TkText *textPtr, int n)
{
    return (textPtr->start == nullptr
	    || n >= TkBTreeLinesTo(nullptr, textPtr->start))
	    && (textPtr->end == nullptr
	    || n < TkBTreeLinesTo(nullptr, textPtr->end));
}

/* Have the widget lay out again its lines of first .. last (document
 * line numbers), as far as they lie in its range. */
static void
RedrawLines(TkText *textPtr, int first, int last)
{
    if (textPtr->start != nullptr) {
	first = std::max(first, TkBTreeLinesTo(nullptr, textPtr->start));
    }
    if (textPtr->end != nullptr) {
	last = std::min(last, TkBTreeLinesTo(nullptr, textPtr->end) - 1);
    }
    if (first > last) {
	return;
    }
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextIndex index1, index2;
    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, first, 0, &index1);
    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, last + 1, 0, &index2);
    TkTextChangedInWidget(textPtr, &index1, &index2);
}

/* Show or hide a line as TkTextLineSetVisible does, with the line's
 * layout left to the caller when redraw is false: a block walk asks for
 * its lines once. Answers whether the visibility changed. */
static bool
SetVisibility(TkText *textPtr, TkTextLine *linePtr, int visible, bool redraw)
{
    LineClientData &data = LineData(textPtr, linePtr);
    if (visible == !(data.flags & LINE_HIDDEN)) {
	return false;
    }
    int n = TkBTreeLinesTo(nullptr, linePtr);
    bool inRange = InRange(textPtr, n);

    if (inRange) {
	if (redraw) {
	    RedrawLines(textPtr, n, n);
	}
	if (!visible) {
	    data.epoch = TkTextLineMetricEpoch(textPtr);
	    if (data.height != 0) {
		TkBTreeSetLineHeight(textPtr, linePtr, 0, 0);
	    }
	} else {
	    TkTextInvalidateLineMetricsInWidget(textPtr,
		    linePtr, 0, TK_TEXT_INVALIDATE_ONLY);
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
    return true;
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
    int old = TkTextIsLineVisible(textPtr, linePtr);
    SetVisibility(textPtr, linePtr, visible != 0, true);
    return old;
}

/*
 * Lines whose visibility a block walk changed, laid out again together
 * when the walk is done: one redraw of the span instead of one search of
 * the display lines per line.
 */

class ChangedSpan {
public:
    explicit ChangedSpan(TkText *textPtr) : textPtr(textPtr) {}
    ~ChangedSpan() {
	if (firstPtr != nullptr) {
	    int first = TkBTreeLinesTo(nullptr, firstPtr);
	    int last = TkBTreeLinesTo(nullptr, lastPtr);
	    RedrawLines(textPtr, std::min(first, last), std::max(first, last));
	}
    }
    ChangedSpan(const ChangedSpan &) = delete;
    ChangedSpan &operator=(const ChangedSpan &) = delete;

    /* Show or hide the line, noting it when it changed. */
    void Set(TkTextLine *linePtr, int visible) {
	if (SetVisibility(textPtr, linePtr, visible, false)) {
	    if (firstPtr == nullptr) {
		firstPtr = linePtr;
	    }
	    lastPtr = linePtr;
	}
    }

private:
    TkText *textPtr;
    TkTextLine *firstPtr = nullptr;	/* First line changed, or NULL. */
    TkTextLine *lastPtr = nullptr;	/* Last line changed. */
};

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
 *	is not deeper). The document's final line, the empty one after the
 *	last newline, belongs to no block, so a folded block never takes the
 *	last line a widget can show.
 */

TkTextLine *
TkTextFoldLastLine(TkSharedText * /*sharedTextPtr*/, TkTextLine *linePtr)
{
    int level = TkTextLineGetFoldLevel(linePtr);
    TkTextLine *lastPtr = linePtr;
    for (TkTextLine *nextPtr = TkBTreeNextLine(nullptr, linePtr);
	    nextPtr != nullptr && TkBTreeNextLine(nullptr, nextPtr) != nullptr
	    && TkTextLineGetFoldLevel(nextPtr) > level;
	    nextPtr = TkBTreeNextLine(nullptr, nextPtr)) {
	lastPtr = nextPtr;
    }
    return lastPtr;
}

/*
 * TkTextShowFoldBlock --
 *	Walk the block of headerPtr; with show set, make its lines visible
 *	except those inside a sub-block whose header is folded in the widget.
 *	Answers the line after the block. Changes: LINE_HIDDEN of the lines
 *	shown.
 */

TkTextLine *
TkTextShowFoldBlock(TkText *textPtr, TkTextLine *headerPtr, int show)
{
    /* The blocks entered and not yet left, innermost last, each with its
     * header's level and whether its lines are shown. A line leaves every
     * block whose level it does not exceed; the walk ends with the first
     * line that leaves the outermost, or at the document's final line,
     * where TkTextFoldLastLine ends every block. */
    struct Block {
	int level;
	bool show;
    };
    std::vector<Block> blocks{{TkTextLineGetFoldLevel(headerPtr), show != 0}};
    ChangedSpan changed(textPtr);
    TkTextLine *linePtr = TkBTreeNextLine(nullptr, headerPtr);

    for (; linePtr != nullptr; linePtr = TkBTreeNextLine(nullptr, linePtr)) {
	TkTextLine *nextPtr = TkBTreeNextLine(nullptr, linePtr);
	int level = TkTextLineGetFoldLevel(linePtr);
	if (nextPtr == nullptr || level <= blocks.front().level) {
	    break;
	}
	while (level <= blocks.back().level) {
	    blocks.pop_back();
	}
	bool shown = blocks.back().show;
	if (shown) {
	    changed.Set(linePtr, 1);
	}
	if (TkTextLineIsFoldHeader(linePtr)
		&& TkBTreeNextLine(nullptr, nextPtr) != nullptr
		&& TkTextLineGetFoldLevel(nextPtr) > level) {
	    blocks.push_back({level,
		    shown && !TkTextLineIsFolded(textPtr, linePtr)});
	}
    }
    return linePtr;
}

/*
 * TkTextRevealLine --
 *	Unfold, outermost first, the folded headers that keep linePtr hidden
 *	in the widget. Changes: LINE_FOLDED of those headers, LINE_HIDDEN of
 *	the lines of their blocks.
 */

void
TkTextRevealLine(TkText *textPtr, TkTextLine *linePtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    std::vector<TkTextLine *> parents;

    for (TkTextLine *p = linePtr; !TkTextIsLineVisible(textPtr, p);) {
	p = TkTextFoldParent(sharedTextPtr, p);
	if (p == nullptr) {
	    break;
	}
	parents.push_back(p);
    }
    for (std::size_t i = parents.size(); i-- > 0;) {
	if (TkTextLineIsFolded(textPtr, parents[i])) {
	    TkTextLineSetFolded(textPtr, parents[i], 0);
	    TkTextShowFoldBlock(textPtr, parents[i], 1);
	}
    }
}

/*
 * TkTextToggleContraction --
 *	Fold or unfold the block of linePtr in the widget: its own when it is
 *	a header, else its fold parent's; nothing outside every block.
 *	Unfolding shows again what the folded sub-blocks do not keep hidden.
 *	Changes: LINE_FOLDED of the header, LINE_HIDDEN of the block's lines.
 */

void
TkTextToggleContraction(TkText *textPtr, TkTextLine *linePtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    if (textPtr->pixelReference < 0) {
	return;
    }
    if (!TkTextLineIsFoldHeader(linePtr)) {
	linePtr = TkTextFoldParent(sharedTextPtr, linePtr);
	if (linePtr == nullptr) {
	    return;
	}
    }
    if (TkTextLineIsFolded(textPtr, linePtr)) {
	TkTextRevealLine(textPtr, linePtr);
	TkTextLineSetFolded(textPtr, linePtr, 0);
	TkTextShowFoldBlock(textPtr, linePtr, 1);
	return;
    }
    TkTextLineSetFolded(textPtr, linePtr, 1);
    ChangedSpan changed(textPtr);
    for (TkTextLine *p = TkTextFoldLastLine(sharedTextPtr, linePtr);
	    p != linePtr; p = TkBTreePreviousLine(nullptr, p)) {
	changed.Set(p, 0);
    }
}

/*
 * TkTextLineTakeFoldState --
 *	The text that fromPtr held moves to linePtr's record (a deletion kept
 *	the first line's record but none of its text, or text was inserted
 *	with newlines at a line's start): in every peer linePtr takes
 *	fromPtr's visibility, and the fold flag moves over. Changes:
 *	LINE_FOLDED of both lines and LINE_HIDDEN of linePtr; a redisplay
 *	where they change.
 */

void
TkTextLineTakeFoldState(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	TkTextLine *fromPtr)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	if (peerPtr->pixelReference < 0) {
	    continue;
	}
	TkTextLineSetFolded(peerPtr, linePtr,
		TkTextLineSetFolded(peerPtr, fromPtr, 0));
	TkTextLineSetVisible(peerPtr, linePtr,
		TkTextIsLineVisible(peerPtr, fromPtr));
    }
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
 * widget's end line. With the same end line, clearing a range visits
 * exactly the lines that marking it did. */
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
 *	linePtr NULL. The lines highlighted before are cleared as they were
 *	marked, whatever the fold levels say now: a relex between the two
 *	calls may have moved the block's end. Changes: LINE_FOLD_HIGHLIGHT
 *	of the old and the new block, foldHighlightLine and the remembered
 *	range; a redisplay.
 */

void
TkTextSetFoldHighlight(TkText *textPtr, TkTextLine *linePtr)
{
    TkTextLine *newFirst, *newLast;

    if (textPtr->pixelReference < 0) {
	return;
    }
    HighlightRange(textPtr, linePtr, &newFirst, &newLast);
    if (newFirst == textPtr->foldHighlightFirst
	    && newLast == textPtr->foldHighlightLast) {
	return;
    }
    if (textPtr->foldHighlightFirst != nullptr) {
	MarkHighlight(textPtr, textPtr->foldHighlightFirst,
		textPtr->foldHighlightLast, false);
    }
    if (newFirst != nullptr) {
	MarkHighlight(textPtr, newFirst, newLast, true);
    }
    textPtr->foldHighlightFirst = newFirst;
    textPtr->foldHighlightLast = newLast;
    textPtr->foldHighlightLine = linePtr;
    TkTextEventuallyUpdate(textPtr);
}

/*
 * TkTextForgetFoldHighlight --
 *	The widget's line flags were reset (a new line range): no line is
 *	highlighted any more. Changes: foldHighlightLine and its range.
 */

void
TkTextForgetFoldHighlight(TkText *textPtr)
{
    textPtr->foldHighlightLine = nullptr;
    textPtr->foldHighlightFirst = textPtr->foldHighlightLast = nullptr;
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

/*
 * TkTextLineFoldedCmd --
 *	"linefolded index ?boolean?": whether the line is folded in the
 *	widget; with a boolean, set the flag alone and answer the old value.
 */

int
TkTextLineFoldedCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkTextLine *linePtr = IndexLine(textPtr, interp, objv[2]);
    if (linePtr == nullptr) {
	return TCL_ERROR;
    }
    int folded = TkTextLineIsFolded(textPtr, linePtr);
    if (objc == 4) {
	int value;
	if (Tcl_GetBooleanFromObj(interp, objv[3], &value) != TCL_OK) {
	    return TCL_ERROR;
	}
	folded = TkTextLineSetFolded(textPtr, linePtr, value);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(folded));
    return TCL_OK;
}

/*
 * TkTextLineFoldHighlightCmd --
 *	"linefoldhighlight ?index?": move the fold highlight to the block of
 *	the index's line, or drop it for an empty index; answers the line
 *	last given, counted in the widget, or empty.
 */

int
TkTextLineFoldHighlightCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc == 3) {
	TkTextLine *linePtr = nullptr;
	int length;
	Tcl_GetStringFromObj(objv[2], &length);
	/* The block's extent needs the levels below it. */
	if (TkTextLexThrough(textPtr, interp, objv[0], INT_MAX) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (length > 0) {
	    linePtr = IndexLine(textPtr, interp, objv[2]);
	    if (linePtr == nullptr) {
		return TCL_ERROR;
	    }
	}
	TkTextSetFoldHighlight(textPtr, linePtr);
    }
    Tcl_ResetResult(interp);
    if (textPtr->foldHighlightLine != nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d.0",
		TkBTreeLinesTo(textPtr, textPtr->foldHighlightLine) + 1));
    }
    return TCL_OK;
}

/*
 * TkTextToggleContractionCmd --
 *	"togglecontraction index": fold or unfold the block at the line.
 */

int
TkTextToggleContractionCmd(TkText *textPtr, Tcl_Interp *interp,
	int /*objc*/, Tcl_Obj *const objv[])
{
    /* The block's extent needs the levels below it. */
    if (TkTextLexThrough(textPtr, interp, objv[0], INT_MAX) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextLine *linePtr = IndexLine(textPtr, interp, objv[2]);
    if (linePtr == nullptr) {
	return TCL_ERROR;
    }
    TkTextToggleContraction(textPtr, linePtr);
    Tcl_ResetResult(interp);
    return TCL_OK;
}
