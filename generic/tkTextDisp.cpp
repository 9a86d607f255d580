/*
 * tkTextDisp.cpp --
 *
 *	The display of a widget: layout of display lines, redisplay at idle
 *	time, line metrics and the view. Until the window is drawn these entry
 *	points keep only the state that other parts of the widget read back
 *	(the top index); every request to redraw or re-measure is accepted and
 *	has nothing to act on.
 */

#include "orloInt.h"

/*
 * TkTextCreateDInfo --
 *	Give a new widget its display record. The widget has nothing drawn
 *	yet, so no record is needed and dInfoPtr stays NULL.
 */

void
TkTextCreateDInfo(TkText *textPtr)
{
    textPtr->dInfoPtr = nullptr;
}

/*
 * TkTextFreeDInfo --
 *	Release the display record of a widget being destroyed.
 */

void
TkTextFreeDInfo(TkText *textPtr)
{
    textPtr->dInfoPtr = nullptr;
}

/*
 * TkTextSetYView --
 *	Make indexPtr the index shown at the top of the window.
 *	Changes: the widget's topIndex.
 */

void
TkTextSetYView(TkText *textPtr, TkTextIndex *indexPtr, int /*pickPlace*/)
{
    textPtr->topIndex = *indexPtr;
}

/*
 * TkTextRelayoutWindow --
 *	The window's geometry or a widget-wide option changed: every display
 *	line must be laid out again. Nothing is laid out yet.
 */

void
TkTextRelayoutWindow(TkText * /*textPtr*/, int /*mask*/)
{
}

/*
 * TkTextRedrawRegion --
 *	Part of the window was exposed and must be drawn again.
 */

void
TkTextRedrawRegion(TkText * /*textPtr*/, int /*x*/, int /*y*/,
	int /*width*/, int /*height*/)
{
}

/*
 * TkTextChanged --
 *	The characters from index1Ptr to index2Ptr changed in one widget or,
 *	with textPtr NULL, in every peer of the document.
 */

void
TkTextChanged(TkSharedText * /*sharedTextPtr*/, TkText * /*textPtr*/,
	const TkTextIndex * /*index1Ptr*/, const TkTextIndex * /*index2Ptr*/)
{
}

/*
 * TkTextRedrawTag --
 *	The display options of tagPtr changed over a range (NULL indices mean
 *	the whole text).
 */

void
TkTextRedrawTag(TkSharedText * /*sharedTextPtr*/, TkText * /*textPtr*/,
	const TkTextIndex * /*index1Ptr*/, const TkTextIndex * /*index2Ptr*/,
	TkTextTag * /*tagPtr*/, int /*withTag*/)
{
}

/*
 * TkTextEventuallyRepick --
 *	The character under the pointer may have changed; pick it again after
 *	the next redisplay.
 */

void
TkTextEventuallyRepick(TkText * /*textPtr*/)
{
}

/*
 * TkTextEventuallyUpdate --
 *	The display information is out of date; bring it up to date at idle
 *	time. Its first step, lexing the document's pending lines, is
 *	scheduled here.
 */

void
TkTextEventuallyUpdate(TkText *textPtr)
{
    TkTextLexScheduleIdle(textPtr->sharedTextPtr);
}

/*
 * TkTextLineMetricEpoch --
 *	The widget's current line-metric epoch: a stored line height whose
 *	epoch equals it is up to date. No height is measured yet, so it is
 *	the first epoch.
 */

int
TkTextLineMetricEpoch(const TkText * /*textPtr*/)
{
    return 1;
}

/*
 * TkTextInvalidateLineMetrics --
 *	The heights of lineCount lines from linePtr on (or of every line with
 *	linePtr NULL) are out of date after an insertion, a deletion or a
 *	change of their look.
 */

void
TkTextInvalidateLineMetrics(TkSharedText * /*sharedTextPtr*/,
	TkText * /*textPtr*/, TkTextLine * /*linePtr*/, int /*lineCount*/,
	int /*action*/)
{
}

/*
 * TkTextIndexBbox --
 *	The bounding box of the character at indexPtr and its width. Answers
 *	-1: nothing is on screen before the window is drawn.
 */

int
TkTextIndexBbox(TkText * /*textPtr*/, const TkTextIndex * /*indexPtr*/,
	int * /*xPtr*/, int * /*yPtr*/, int * /*widthPtr*/,
	int * /*heightPtr*/, int * /*charWidthPtr*/)
{
    return -1;
}

/*
 * TkTextDLineInfo --
 *	The geometry of the display line holding indexPtr. Answers -1: no
 *	display line is on screen before the window is drawn.
 */

int
TkTextDLineInfo(TkText * /*textPtr*/, const TkTextIndex * /*indexPtr*/,
	int * /*xPtr*/, int * /*yPtr*/, int * /*widthPtr*/,
	int * /*heightPtr*/, int * /*basePtr*/)
{
    return -1;
}

/*
 * TkTextPixelIndex --
 *	The index nearest to the window point x, y. Until lines are laid out
 *	no point lies on text: the answer is the start of the widget's first
 *	line, marked as nearest.
 */

void
TkTextPixelIndex(TkText *textPtr, int /*x*/, int /*y*/,
	TkTextIndex *indexPtr, int *nearest)
{
    TkTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, 0, 0,
	    indexPtr);
    indexPtr->textPtr = textPtr;
    if (nearest != nullptr) {
	*nearest = 1;
    }
}

/*
 * TkTextFindDisplayLineEnd --
 *	Move the index to the first byte (end 0) or the last byte (end 1) of
 *	its display line, reporting in *xOffset how far right of the line's
 *	start the given index lay. Until lines are laid out each logical line
 *	is one display line and every shown character one "0" wide.
 *	Changes: *dlineIndexPtr.
 */

void
TkTextFindDisplayLineEnd(TkText *textPtr, TkTextIndex *dlineIndexPtr,
	int end, int *xOffset)
{
    if (xOffset != nullptr) {
	TkTextIndex lineStart = *dlineIndexPtr;

	lineStart.byteIndex = 0;
	*xOffset = TkTextIndexCount(textPtr, &lineStart, dlineIndexPtr,
		COUNT_DISPLAY_INDICES)
		* ((textPtr->charWidth > 0) ? textPtr->charWidth : 1);
    }
    if (end && dlineIndexPtr->linePtr != textPtr->end) {
	dlineIndexPtr->byteIndex = TkBTreeLineLength(dlineIndexPtr->linePtr) - 1;
    } else {
	dlineIndexPtr->byteIndex = 0;
    }
}

/*
 * TkTextIndexOfX --
 *	Move the index, the start of a display line, to the character at
 *	xOffset pixels from that start; beyond the line's end, its last
 *	character. Measured as TkTextFindDisplayLineEnd measures.
 *	Changes: *indexPtr.
 */

void
TkTextIndexOfX(TkText *textPtr, int xOffset, TkTextIndex *indexPtr)
{
    TkTextIndex result;
    int charWidth = (textPtr->charWidth > 0) ? textPtr->charWidth : 1;

    TkTextIndexForwChars(textPtr, indexPtr,
	    (xOffset > 0) ? xOffset / charWidth : 0, &result,
	    COUNT_DISPLAY_INDICES);
    if (result.linePtr == indexPtr->linePtr) {
	*indexPtr = result;
    } else if (indexPtr->linePtr != textPtr->end) {
	indexPtr->byteIndex = TkBTreeLineLength(indexPtr->linePtr) - 1;
    }
}

/*
 * TkTextDisplayLineAtOffset --
 *	Move the index, at the start of a logical line, to the start of that
 *	line's display line at pixelOffset below its top, and answer the
 *	offset left within that display line. Until lines are laid out a
 *	logical line is one display line: nothing moves.
 */

int
TkTextDisplayLineAtOffset(TkText * /*textPtr*/, TkTextIndex * /*indexPtr*/,
	int pixelOffset)
{
    return pixelOffset;
}
