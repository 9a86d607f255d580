/*
 * tkTextDisp.cpp --
 *
 *	Redisplay of a widget: the display record, the invalidation entry
 *	points, and an idle callback that keeps the list of display lines on
 *	screen up to date and draws what changed, copying unchanged lines by scrolling the window
 *	and drawing changed ones through a pixmap. Every pending callback
 *	(the redisplay, the two timers of tkTextView.cpp) holds a reference
 *	on the widget; the display lines on screen are always those of
 *	consecutive positions from the widget's topIndex on.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>

/* Source name carried by assertion reports. */

/* X limits rectangle sizes to 16 bits. */
constexpr int MAX_FILL_WIDTH = 32767;

static void DisplayText(ClientData clientData) noexcept;
static void TextInvalidateRegion(TkText *textPtr, TkTextRegion region);

/*
 * ----------------------------------------------------------------------
 * Small helpers.
 * ----------------------------------------------------------------------
 */

/* Keeps the interpreter alive while the redisplay runs scripts. */
class InterpHold {
public:
    explicit InterpHold(Tcl_Interp *interp) : interp(interp) {
	Tcl_Preserve(interp);
    }
    ~InterpHold() { Tcl_Release(interp); }
    InterpHold(const InterpHold &) = delete;
    InterpHold &operator=(const InterpHold &) = delete;
private:
    Tcl_Interp *interp;
};

/*
 * ----------------------------------------------------------------------
 * The display record.
 * ----------------------------------------------------------------------
 */

/* The GC with graphics exposures switched on or off. */
static GC
ExposureGC(TkText *textPtr, bool exposures)
{
    XGCValues gcValues;
    gcValues.graphics_exposures = exposures ? True : False;
    return Tk_GetGC(textPtr->tkwin, GCGraphicsExposures, &gcValues);
}

/*
 * TkTextCreateDInfo --
 *	Give a new widget its display record and start the background height
 *	update and the first view report, each holding a widget reference.
 *	The text area is set by the first TkTextRelayoutWindow.
 */

void
TkTextCreateDInfo(TkText *textPtr)
{
    TextDInfo *dInfoPtr = reinterpret_cast<TextDInfo *>(
	    ckalloc(sizeof(TextDInfo)));

    memset(dInfoPtr, 0, sizeof(TextDInfo));
    Tcl_InitHashTable(&dInfoPtr->styleTable,
	    static_cast<int>(sizeof(StyleValues) / sizeof(int)));
    dInfoPtr->scrollGC = ExposureGC(textPtr, true);
    dInfoPtr->copyGC = nullptr;
    dInfoPtr->xScrollFirst = dInfoPtr->xScrollLast = -1.0;
    dInfoPtr->yScrollFirst = dInfoPtr->yScrollLast = -1.0;
    dInfoPtr->flags = DINFO_OUT_OF_DATE;
    dInfoPtr->lineMetricUpdateEpoch = 1;
    dInfoPtr->currentMetricUpdateLine = -1;
    dInfoPtr->lastMetricUpdateLine = -1;
    dInfoPtr->metricEpoch = -1;
    dInfoPtr->metricIndex.textPtr = nullptr;
    dInfoPtr->metricIndex.linePtr = nullptr;
    dInfoPtr->lineUpdateTimer = nullptr;
    dInfoPtr->scrollbarTimer = nullptr;
    dInfoPtr->insertLineNum = -1;
    dInfoPtr->insertByteIndex = -1;
    textPtr->dInfoPtr = dInfoPtr;

    TkTextStartMetricTimer(textPtr, 0);
    TkTextStartScrollbarTimer(textPtr);
}

/*
 * TkTextFreeDInfo --
 *	Release the display record of a widget being destroyed: its lines,
 *	free lists, styles and GCs; cancel the pending redisplay and delete
 *	the two timers, dropping the references they held.
 */

void
TkTextFreeDInfo(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }

    TkTextFreeDLines(textPtr, dInfoPtr->dLinePtr, nullptr, DLINE_UNLINK);
    delete dInfoPtr->lineStartsPtr;
    int numDLines = 0, numChunks = 0, numCharInfos = 0;
    while (dInfoPtr->freeDLines != nullptr) {
	DLine *dlPtr = dInfoPtr->freeDLines;
	dInfoPtr->freeDLines = dlPtr->nextPtr;
	Tcl_DStringFree(&dlPtr->charBuffer);
	ckfree(dlPtr);
	numDLines++;
    }
    while (dInfoPtr->freeChunks != nullptr) {
	TkTextDispChunk *chunkPtr = dInfoPtr->freeChunks;
	dInfoPtr->freeChunks = chunkPtr->nextPtr;
	ckfree(chunkPtr);
	numChunks++;
    }
    while (dInfoPtr->freeCharInfos != nullptr) {
	CharInfo *ciPtr = dInfoPtr->freeCharInfos;
	dInfoPtr->freeCharInfos = ciPtr->nextPtr;
	ckfree(ciPtr);
	numCharInfos++;
    }

    /* Every style belongs to some chunk, and every chunk is gone. */
    TEXT_ASSERT(dInfoPtr->styleTable.numEntries == 0);
    Tcl_DeleteHashTable(&dInfoPtr->styleTable);
    if (dInfoPtr->copyGC != nullptr) {
	Tk_FreeGC(textPtr->display, dInfoPtr->copyGC);
    }
    Tk_FreeGC(textPtr->display, dInfoPtr->scrollGC);

    int references = 0;
    if (dInfoPtr->flags & REDRAW_PENDING) {
	Tcl_CancelIdleCall(DisplayText, textPtr);
	references++;
    }
    if (dInfoPtr->lineUpdateTimer != nullptr) {
	Tcl_DeleteTimerHandler(dInfoPtr->lineUpdateTimer);
	references++;
    }
    if (dInfoPtr->scrollbarTimer != nullptr) {
	Tcl_DeleteTimerHandler(dInfoPtr->scrollbarTimer);
	references++;
    }
    ckfree(dInfoPtr);
    textPtr->dInfoPtr = nullptr;

    /* The caller holds the creation reference: none of these frees. */
    textPtr->refCount -= references;

    TkTextDebug("TkTextFreeDInfo: freed %d DLines", numDLines);
    TkTextDebug("TkTextFreeDInfo: freed %d TkTextDispChunk", numChunks);
    TkTextDebug("TkTextFreeDInfo: freed %d CharInfo", numCharInfos);
}

/*
 * ----------------------------------------------------------------------
 * Asking for a redisplay.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextEventuallyRedisplay --
 *	Make sure DisplayText runs at idle time, once however often it is
 *	asked for; the pending call holds a widget reference.
 */

void
TkTextEventuallyRedisplay(TkText *textPtr)
{
    if (TkTextDisplayGone(textPtr)
	    || (textPtr->dInfoPtr->flags & REDRAW_PENDING)) {
	return;
    }
    textPtr->dInfoPtr->flags |= REDRAW_PENDING;
    textPtr->refCount++;
    Tcl_DoWhenIdle(DisplayText, textPtr);
}

/*
 * ChangedInPeer --
 *	The text from index1Ptr to index2Ptr changed in textPtr: the display
 *	lines of the logical lines involved are freed and a redisplay is
 *	scheduled.
 */

static void
ChangedInPeer(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    TkTextLayoutChanged(dInfoPtr);
    TkTextEventuallyRedisplay(textPtr);
    dInfoPtr->flags |= DINFO_OUT_OF_DATE | REPICK_NEEDED;

    TkTextIndex rounded = *index1Ptr;
    rounded.byteIndex = 0;
    DLine *firstPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &rounded);
    if (firstPtr == nullptr) {
	return;
    }
    /*
     * Every display line starting on a line up to index2's goes: with
     * elided newlines the one holding index2 may start on a line of the
     * range that a deletion is about to free.
     */

    int lastLine = TkBTreeLinesTo(nullptr, index2Ptr->linePtr);
    DLine *lastPtr = TkTextFindDLine(dInfoPtr->dLinePtr, index2Ptr);
    while (lastPtr != nullptr && (lastPtr->index.linePtr
	    == index2Ptr->linePtr || TkBTreeLinesTo(nullptr,
	    lastPtr->index.linePtr) <= lastLine)) {
	lastPtr = lastPtr->nextPtr;
    }
    TkTextFreeDLines(textPtr, firstPtr, lastPtr, DLINE_UNLINK);
}

/*
 * TkTextChanged --
 *	The text from index1Ptr to index2Ptr changed in the document: every
 *	peer frees the display lines involved and redisplays.
 */

void
TkTextChanged(TkSharedText *sharedTextPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	ChangedInPeer(peerPtr, index1Ptr, index2Ptr);
    }
}

/*
 * TkTextChangedInWidget --
 *	The text from index1Ptr to index2Ptr looks different in textPtr
 *	alone (its cursor, its private tags): only its display lines there
 *	are freed.
 */

void
TkTextChangedInWidget(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr)
{
    ChangedInPeer(textPtr, index1Ptr, index2Ptr);
}

/*
 * TkTextRedrawTagInWidget --
 *	The display options of tagPtr changed over index1Ptr..index2Ptr
 *	(NULL: the start or end of the text) in textPtr: heights are
 *	invalidated when the tag changes line geometry, and the display
 *	lines where the tag is on (withTag 1) or off (withTag 0, for a tag
 *	being added) are freed; a lexer style tag frees them all.
 */

void
TkTextRedrawTagInWidget(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, TkTextTag *tagPtr, int withTag)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    TkTextLayoutChanged(dInfoPtr);
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    if (tagPtr->affectsDisplayGeometry) {
	if (index1Ptr == nullptr && index2Ptr == nullptr) {
	    TkTextInvalidateLineMetricsInWidget(textPtr, nullptr, 0,
		    TK_TEXT_INVALIDATE_ONLY);
	} else {
	    TkTextLine *firstLinePtr = (index1Ptr != nullptr)
		    ? index1Ptr->linePtr : TkBTreeFindLine(tree, textPtr, 0);
	    int first = TkBTreeLinesTo(textPtr, firstLinePtr);
	    int last = (index2Ptr != nullptr)
		    ? TkBTreeLinesTo(textPtr, index2Ptr->linePtr)
		    : TkBTreeNumLines(tree, textPtr);
	    TkTextInvalidateLineMetricsInWidget(textPtr, firstLinePtr,
		    std::max(last - first, 0), TK_TEXT_INVALIDATE_ONLY);
	}
    }
    if (dInfoPtr->dLinePtr == nullptr) {
	return;
    }
    TkTextEventuallyRedisplay(textPtr);
    dInfoPtr->flags |= DINFO_OUT_OF_DATE | REPICK_NEEDED;
    TkTextLexer *lexerPtr = textPtr->sharedTextPtr->lexerPtr;
    if (lexerPtr != nullptr && TkTextIsStyleTag(lexerPtr, tagPtr)) {
	TkTextFreeDLines(textPtr, dInfoPtr->dLinePtr, nullptr,
		DLINE_UNLINK);
	return;
    }

    /* Only the toggles between the screen's first and last lines
     * matter. */
    TkTextIndex curIndex, endIndex;
    if (index1Ptr != nullptr) {
	curIndex = *index1Ptr;
    } else {
	TkTextMakeByteIndex(tree, textPtr, 0, 0, &curIndex);
    }
    if (index2Ptr != nullptr) {
	endIndex = *index2Ptr;
    } else {
	TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr),
		0, &endIndex);
    }
    if (TkTextIndexCmp(&curIndex, &dInfoPtr->dLinePtr->index) < 0) {
	curIndex = dInfoPtr->dLinePtr->index;
    }
    DLine *lastDlPtr = dInfoPtr->dLinePtr;
    while (lastDlPtr->nextPtr != nullptr) {
	lastDlPtr = lastDlPtr->nextPtr;
    }
    TkTextIndex screenEnd;
    TkTextDLineNext(textPtr, lastDlPtr, &screenEnd);
    if (TkTextIndexCmp(&endIndex, &screenEnd) > 0) {
	endIndex = screenEnd;
    }
    if (TkTextIndexCmp(&curIndex, &endIndex) >= 0) {
	return;
    }

    TkTextSearch search;
    TkBTreeStartSearch(&curIndex, &endIndex, tagPtr, &search);
    if (TkBTreeCharTagged(&curIndex, tagPtr) != (withTag != 0)) {
	if (!TkBTreeNextTag(&search)) {
	    return;
	}
	curIndex = search.curIndex;
    }
    for (;;) {
	TkTextIndex rangeEnd = endIndex;
	bool more = TkBTreeNextTag(&search);
	if (more) {
	    rangeEnd = search.curIndex;
	}
	TkTextIndex rangeStart = curIndex;
	if (rangeStart.byteIndex > 0) {
	    TkTextIndexBackBytes(textPtr, &rangeStart, 1, &rangeStart);
	}
	DLine *dlPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &rangeStart);
	if (dlPtr == nullptr) {
	    break;
	}
	DLine *endPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &rangeEnd);
	if (endPtr != nullptr && TkTextIndexCmp(&endPtr->index,
		&rangeEnd) < 0) {
	    endPtr = endPtr->nextPtr;
	}
	TkTextFreeDLines(textPtr, dlPtr, endPtr, DLINE_UNLINK);
	if (!more || dInfoPtr->dLinePtr == nullptr
		|| !TkBTreeNextTag(&search)) {
	    break;
	}
	curIndex = search.curIndex;
    }
}

/*
 * TkTextRedrawTag --
 *	The display options of tagPtr changed over index1Ptr..index2Ptr in
 *	the document: every peer redraws it (TkTextRedrawTagInWidget).
 */

void
TkTextRedrawTag(TkSharedText *sharedTextPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, TkTextTag *tagPtr, int withTag)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextRedrawTagInWidget(peerPtr, index1Ptr, index2Ptr, tagPtr,
		withTag);
    }
}

/*
 * TkTextEventuallyRepick --
 *	The character under the pointer may have changed: pick it again at
 *	the next redisplay.
 */

void
TkTextEventuallyRepick(TkText *textPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    textPtr->dInfoPtr->flags |= REPICK_NEEDED;
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TkTextEventuallyUpdate --
 *	The display lines are out of date (the lexer engine's styles or the
 *	folds changed): bring them up to date at the next redisplay, which
 *	first lexes the document's pending lines.
 */

void
TkTextEventuallyUpdate(TkText *textPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    TkTextLayoutChanged(textPtr->dInfoPtr);
    textPtr->dInfoPtr->flags |= DINFO_OUT_OF_DATE;
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TkTextRelayoutMargins --
 *	The margins' widths may have changed: the text area is computed
 *	again at the next update, the line heights only if its width
 *	changed.
 */

void
TkTextRelayoutMargins(TkText *textPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    textPtr->dInfoPtr->flags |= DINFO_RELAYOUT_WINDOW | DINFO_OUT_OF_DATE;
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TkTextRedrawLineMargins --
 *	Draw the margins of every display line of linePtr again.
 */

void
TkTextRedrawLineMargins(TkText *textPtr, TkTextLine *linePtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    for (DLine *dlPtr = textPtr->dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	if (dlPtr->index.linePtr == linePtr) {
	    dlPtr->flags |= MARGINS_INVALID;
	}
    }
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TkTextRedrawAllMargins --
 *	Draw the margins of every display line again.
 */

void
TkTextRedrawAllMargins(TkText *textPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    for (DLine *dlPtr = textPtr->dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	dlPtr->flags |= MARGINS_INVALID;
    }
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TextInvalidateRegion --
 *	The window area of region must be drawn again: the display lines in
 *	its band, the blank area below the last line and, if it reaches
 *	them, the border, highlight and padding.
 */

static void
TextInvalidateRegion(TkText *textPtr, TkTextRegion region)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    XRectangle rect;

    TkTextpClipBox(region, &rect);
    for (DLine *dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	if (dlPtr->height > 0 && TkTextpRectInRegion(region, rect.x, dlPtr->y,
		rect.width, static_cast<unsigned>(dlPtr->height))
		!= RectangleOut) {
	    dlPtr->flags |= OLD_Y_INVALID | MARGINS_INVALID;
	}
    }
    int bottom = rect.y + rect.height;
    if (dInfoPtr->topOfEof < bottom) {
	dInfoPtr->topOfEof = bottom;
    }

    int left, right;
    TkTextMarginWidths(textPtr, &left, &right);
    int inset = textPtr->highlightWidth + textPtr->borderWidth;
    if (rect.x < inset + left + textPtr->padX
	    || rect.y < inset + textPtr->padY
	    || rect.x + rect.width
	    > Tk_Width(textPtr->tkwin) - inset - right - textPtr->padX
	    || bottom > Tk_Height(textPtr->tkwin) - inset - textPtr->padY) {
	dInfoPtr->flags |= REDRAW_BORDERS;
    }
}

/*
 * TkTextRedrawRegion --
 *	Part of the window was exposed: draw it again at idle time.
 */

void
TkTextRedrawRegion(TkText *textPtr, int x, int y, int width, int height)
{
    if (textPtr->dInfoPtr == nullptr || width <= 0 || height <= 0) {
	return;
    }
    TkTextRegion region = TkTextpCreateRegion();
    XRectangle rect;

    rect.x = static_cast<short>(std::max(std::min(x, SHRT_MAX), SHRT_MIN));
    rect.y = static_cast<short>(std::max(std::min(y, SHRT_MAX), SHRT_MIN));
    rect.width = static_cast<unsigned short>(std::min(width, USHRT_MAX));
    rect.height = static_cast<unsigned short>(std::min(height, USHRT_MAX));
    TkTextpUnionRectWithRegion(&rect, region, region);
    TextInvalidateRegion(textPtr, region);
    TkTextpDestroyRegion(region);
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TkTextRelayoutWindow --
 *	The window's size or a widget option changed: compute the text area
 *	and the margins again, free every display line and redraw all, move
 *	the top to the start of its display line; with bit 1 of mask (line
 *	geometry changed), or when the text area's width changed, every
 *	stored height becomes out of date and the background update starts
 *	over.
 */

void
TkTextRelayoutWindow(TkText *textPtr, int mask)
{
    TkTextDebug("***** TkTextRelayoutWindow");
    if (TkTextDisplayGone(textPtr)) {
	return;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;

    TkTextEventuallyRedisplay(textPtr);
    dInfoPtr->flags |= DINFO_OUT_OF_DATE | REDRAW_BORDERS | REPICK_NEEDED;

    GC newGC = ExposureGC(textPtr, false);
    if (dInfoPtr->copyGC != nullptr) {
	Tk_FreeGC(textPtr->display, dInfoPtr->copyGC);
    }
    dInfoPtr->copyGC = newGC;

    TkTextFreeDLines(textPtr, dInfoPtr->dLinePtr, nullptr, DLINE_UNLINK);
    int oldAreaWidth = dInfoPtr->maxX - dInfoPtr->x;
    if (textPtr->highlightWidth < 0) {
	textPtr->highlightWidth = 0;
    }
    int inset = textPtr->highlightWidth + textPtr->borderWidth;
    dInfoPtr->x = inset + textPtr->padX;
    dInfoPtr->y = inset + textPtr->padY;
    dInfoPtr->maxX = Tk_Width(tkwin) - inset - textPtr->padX;

    int left, right;
    TkTextMarginsLayout(textPtr);
    TkTextMarginWidths(textPtr, &left, &right);
    dInfoPtr->x += left;
    dInfoPtr->maxX -= right;
    if (dInfoPtr->maxX <= dInfoPtr->x) {
	dInfoPtr->maxX = dInfoPtr->x + 1;
    }
    dInfoPtr->maxY = std::max(Tk_Height(tkwin) - inset - textPtr->padY,
	    dInfoPtr->y + 1);
    dInfoPtr->topOfEof = dInfoPtr->maxY;

    /* Lines wrap at the text area's width: margins that changed it
     * changed the heights. */
    if (dInfoPtr->maxX - dInfoPtr->x != oldAreaWidth) {
	mask |= TK_TEXT_LINE_GEOMETRY;
    }

    if (textPtr->topIndex.byteIndex != 0) {
	TkTextFindDisplayLineEnd(textPtr, &textPtr->topIndex, 0, nullptr);
    }
    dInfoPtr->xScrollFirst = dInfoPtr->xScrollLast = -1.0;
    dInfoPtr->yScrollFirst = dInfoPtr->yScrollLast = -1.0;

    if (mask & TK_TEXT_LINE_GEOMETRY) {
	dInfoPtr->lineMetricUpdateEpoch++;
	if (dInfoPtr->lineMetricUpdateEpoch == 0) {
	    dInfoPtr->lineMetricUpdateEpoch = 1;
	}
	dInfoPtr->currentMetricUpdateLine = -1;
	dInfoPtr->metricEpoch = -1;
	TkTextStartMetricTimer(textPtr, 1);
    }
}

/*
 * TkTextLineMetricEpoch --
 *	The epoch a stored line height must carry to be current.
 */

int
TkTextLineMetricEpoch(const TkText *textPtr)
{
    return (textPtr->dInfoPtr != nullptr)
	    ? textPtr->dInfoPtr->lineMetricUpdateEpoch : 1;
}

/*
 * ----------------------------------------------------------------------
 * Bringing the display lines up to date.
 * ----------------------------------------------------------------------
 */

/*
 * StoreLineHeight --
 *	The display lines of linePtr, with mergedLines lines joined to it,
 *	are pixelHeight high in all: store that, current, when it differs.
 */

static void
StoreLineHeight(TkText *textPtr, TkTextLine *linePtr, int pixelHeight,
	int mergedLines)
{
    int ref = textPtr->pixelReference;
    int epoch = textPtr->dInfoPtr->lineMetricUpdateEpoch;

    if (linePtr->clientData[ref].height != pixelHeight) {
	TkBTreeSetLineHeight(textPtr, linePtr, pixelHeight, mergedLines);
    }
    linePtr->clientData[ref].epoch = epoch;
    for (TkTextLine *mergedPtr = linePtr; mergedLines-- > 0;) {
	mergedPtr = TkBTreeNextLine(textPtr, mergedPtr);
	if (mergedPtr == nullptr) {
	    break;
	}
	mergedPtr->clientData[ref].epoch = epoch;
    }
}

/*
 * FillFromAbove --
 *	The display lines end spaceLeft pixels above the bottom of the text
 *	area: lay out the lines before the first one and put them on top
 *	until the area is full. Returns the space still left, negative when
 *	the new top line reaches above the window. Changes: the line list,
 *	stored heights of the lines laid out whole.
 */

static int
FillFromAbove(TkText *textPtr, int spaceLeft)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    DLine *firstPtr = dInfoPtr->dLinePtr;
    int lineNum, bytesToCount;

    if (firstPtr == nullptr) {
	/* The top sits on the widget's last line: fill from the one above. */
	lineNum = TkBTreeLinesTo(textPtr, textPtr->topIndex.linePtr) - 1;
	bytesToCount = INT_MAX;
    } else if (firstPtr->index.byteIndex == 0) {
	lineNum = TkBTreeLinesTo(textPtr, firstPtr->index.linePtr) - 1;
	bytesToCount = INT_MAX;
    } else {
	lineNum = TkBTreeLinesTo(textPtr, firstPtr->index.linePtr);
	bytesToCount = firstPtr->index.byteIndex;
    }

    for (; spaceLeft > 0 && lineNum >= 0; lineNum--) {
	TkTextLine *linePtr = TkTextFindLineUp(textPtr, &lineNum,
		bytesToCount == INT_MAX);
	if (linePtr == nullptr) {
	    break;
	}
	TkTextIndex index;
	index.tree = tree;
	index.linePtr = linePtr;
	index.byteIndex = 0;
	index.textPtr = textPtr;

	DLine *lowestPtr = nullptr;
	int totalHeight = 0, merged = 0;
	bool whole = false;
	do {
	    DLine *dlPtr = TkTextLayoutDLine(textPtr, &index);
	    dlPtr->nextPtr = lowestPtr;
	    lowestPtr = dlPtr;
	    totalHeight = TkTextClampInt(static_cast<long long>(totalHeight)
		    + dlPtr->height);
	    merged += dlPtr->logicalLinesMerged;
	    bytesToCount -= dlPtr->byteCount;
	    if (TkTextDLineNext(textPtr, dlPtr, &index)
		    || index.linePtr != linePtr || dlPtr->byteCount == 0) {
		whole = index.linePtr != linePtr;
		break;
	    }
	    if (dlPtr->length == 0 && dlPtr->height == 0) {
		break;
	    }
	} while (bytesToCount > 0);

	if (whole) {
	    StoreLineHeight(textPtr, linePtr, totalHeight, merged);
	} else if (totalHeight
		> linePtr->clientData[textPtr->pixelReference].height) {
	    TkBTreeSetLineHeight(textPtr, linePtr, totalHeight, merged);
	}
	while (lowestPtr != nullptr && spaceLeft > 0) {
	    DLine *dlPtr = lowestPtr;
	    lowestPtr = lowestPtr->nextPtr;
	    dlPtr->nextPtr = dInfoPtr->dLinePtr;
	    dInfoPtr->dLinePtr = dlPtr;
	    spaceLeft -= dlPtr->height;
	    TkTextDebugAppendIndex(textPtr, "tk_textRelayout", &dlPtr->index);
	}
	TkTextFreeDLines(textPtr, lowestPtr, nullptr, DLINE_FREE);
	bytesToCount = INT_MAX;
    }
    return spaceLeft;
}

/*
 * MarkRedrawNeeds --
 *	After the line list changed: lines whose bevels touched a line that
 *	is gone or moved, and lines whose margins or fold underline no
 *	longer match what was drawn, are marked for drawing; then the top
 *	and bottom lines are noted.
 */

static void
MarkRedrawNeeds(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *firstPtr = dInfoPtr->dLinePtr;
    int ref = textPtr->pixelReference;
    TkTextMargin *numberPtr = textPtr->marginByKind[0];
    TkTextMargin *foldPtr = textPtr->marginByKind[1];
    bool numbersShown = TkTextMarginShown(textPtr, numberPtr, nullptr,
	    nullptr);
    bool foldsShown = TkTextMarginShown(textPtr, foldPtr, nullptr, nullptr);

    if (firstPtr == nullptr) {
	return;
    }
    if ((firstPtr->flags & HAS_3D_BORDER) && !(firstPtr->flags & TOP_LINE)) {
	firstPtr->flags |= OLD_Y_INVALID;
    }
    DLine *lastPtr = firstPtr;
    for (DLine *dlPtr = firstPtr; dlPtr != nullptr; dlPtr = dlPtr->nextPtr) {
	if (dlPtr != firstPtr && (dlPtr->flags & TOP_LINE)
		&& ((dlPtr->flags & HAS_3D_BORDER)
		|| dInfoPtr->topPixelOffset != 0)) {
	    dlPtr->flags |= OLD_Y_INVALID;
	}
	if ((dlPtr->flags & BOTTOM_LINE) && dlPtr->nextPtr != nullptr
		&& (dlPtr->flags & HAS_3D_BORDER)) {
	    dlPtr->flags |= OLD_Y_INVALID;
	}
	if (dlPtr->nextPtr == nullptr && (dlPtr->flags & HAS_3D_BORDER)
		&& !(dlPtr->flags & BOTTOM_LINE)) {
	    dlPtr->flags |= OLD_Y_INVALID;
	}

	TkTextLine *linePtr = dlPtr->index.linePtr;
	int lineFlags = linePtr->clientData[ref].flags;
	bool underlined = (dlPtr->flags & LINE_END)
		&& (lineFlags & LINE_FOLDED);
	if (underlined != ((dlPtr->flags & FOLD_UNDERLINED) != 0)) {
	    dlPtr->flags |= OLD_Y_INVALID;
	}
	if (!(dlPtr->flags & MARGINS_INVALID)) {
	    if (numbersShown) {
		int number = (textPtr->lineNumberMode == 0)
			? TkBTreeLinesTo(nullptr, linePtr) + 1
			: TkBTreeLinesTo(textPtr, linePtr) + 1;
		if (number != dlPtr->lineNumberShown) {
		    dlPtr->flags |= MARGINS_INVALID;
		}
	    }
	    if (foldsShown && (TkTextMarginFoldSymbols(textPtr, linePtr,
		    dlPtr->flags) != dlPtr->foldSymbolShown
		    || ((lineFlags & LINE_FOLD_HIGHLIGHT) != 0)
		    != ((dlPtr->flags & FOLD_HIGHLIGHT) != 0))) {
		dlPtr->flags |= MARGINS_INVALID;
	    }
	}
	dlPtr->flags &= ~(TOP_LINE | BOTTOM_LINE);
	lastPtr = dlPtr;
    }
    lastPtr->flags |= BOTTOM_LINE;
    firstPtr->flags |= TOP_LINE;
}

/*
 * TkTextUpdateDisplayInfo --
 *	Bring the list of display lines on screen up to date: lex the
 *	document's pending lines first, then reuse the lines that still
 *	start where they did and lay out the others from the top index
 *	down, filling from above when the text ends early; store the heights
 *	of the logical lines laid out whole and clamp the horizontal scroll.
 *	Lexing may run trace scripts: a caller must check that the widget
 *	still lives afterwards. Changes: the line list, topIndex, the top
 *	and horizontal offsets, stored heights, UPDATE_SCROLLBARS.
 */

void
TkTextUpdateDisplayInfo(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (dInfoPtr == nullptr || !(dInfoPtr->flags & DINFO_OUT_OF_DATE)) {
	return;
    }
    if (dInfoPtr->flags & DINFO_RELAYOUT_WINDOW) {
	dInfoPtr->flags &= ~DINFO_RELAYOUT_WINDOW;
	TkTextDebug("DINFO_RELAYOUT_WINDOW %s", Tk_PathName(textPtr->tkwin));
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
	TkTextRelayoutWindow(textPtr, 0);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
    }
    TkTextLexForView(textPtr);
    if (TkTextDisplayGone(textPtr)) {
	return;
    }
    dInfoPtr = textPtr->dInfoPtr;
    dInfoPtr->flags &= ~DINFO_OUT_OF_DATE;

    TkTextIndex index = textPtr->topIndex;
    index.textPtr = textPtr;
    DLine *dlPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &index);
    if (dlPtr != nullptr && dlPtr != dInfoPtr->dLinePtr) {
	TkTextFreeDLines(textPtr, dInfoPtr->dLinePtr, dlPtr, DLINE_UNLINK);
    }

    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    TkTextLine *lastLinePtr = TkBTreeFindLine(tree, textPtr,
	    TkBTreeNumLines(tree, textPtr));
    int lineHeight = (index.byteIndex == 0) ? 0 : -1;
    int merged = 0;
    TkTextLine *curLinePtr = index.linePtr;
    int y = dInfoPtr->y - dInfoPtr->newTopPixelOffset;
    DLine *prevPtr = nullptr;

    dlPtr = dInfoPtr->dLinePtr;
    while (index.linePtr != lastLinePtr) {
	/* Old lines that start before the index can never be reused. */
	while (dlPtr != nullptr
		&& TkTextIndexCmp(&dlPtr->index, &index) < 0) {
	    DLine *nextPtr = dlPtr->nextPtr;
	    TkTextFreeDLines(textPtr, dlPtr, nextPtr, DLINE_UNLINK);
	    dlPtr = nextPtr;
	}
	if (dlPtr != nullptr && TkTextIndexCmp(&dlPtr->index, &index) == 0) {
	    if ((dlPtr->flags & HAS_3D_BORDER) && prevPtr != nullptr
		    && (prevPtr->flags & NEW_LAYOUT)) {
		dlPtr->flags |= OLD_Y_INVALID;
	    }
	} else {
	    DLine *newPtr = TkTextLayoutDLine(textPtr, &index);
	    TkTextDebugAppendIndex(textPtr, "tk_textRelayout", &index);
	    newPtr->nextPtr = dlPtr;
	    if (prevPtr == nullptr) {
		dInfoPtr->dLinePtr = newPtr;
	    } else {
		prevPtr->nextPtr = newPtr;
		if (prevPtr->flags & HAS_3D_BORDER) {
		    prevPtr->flags |= OLD_Y_INVALID;
		}
	    }
	    dlPtr = newPtr;
	}

	dlPtr->y = y;
	y += dlPtr->height;
	if (lineHeight != -1) {
	    lineHeight += dlPtr->height;
	}
	merged += dlPtr->logicalLinesMerged;
	bool atEnd = TkTextDLineNext(textPtr, dlPtr, &index)
		|| dlPtr->byteCount == 0;
	prevPtr = dlPtr;
	dlPtr = dlPtr->nextPtr;

	if (index.linePtr != curLinePtr) {
	    while (dlPtr != nullptr
		    && TkTextIndexCmp(&dlPtr->index, &index) < 0) {
		DLine *nextPtr = dlPtr->nextPtr;
		TkTextFreeDLines(textPtr, dlPtr, nextPtr, DLINE_UNLINK);
		dlPtr = nextPtr;
	    }
	    if (lineHeight != -1) {
		StoreLineHeight(textPtr, curLinePtr, lineHeight, merged);
	    }
	    lineHeight = 0;
	    merged = 0;
	    curLinePtr = index.linePtr;
	}
	if (y >= dInfoPtr->maxY || atEnd) {
	    break;
	}
    }
    TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_UNLINK);

    if (y < dInfoPtr->maxY) {
	int spaceLeft = dInfoPtr->maxY - y;
	if (spaceLeft <= dInfoPtr->newTopPixelOffset) {
	    dInfoPtr->newTopPixelOffset -= spaceLeft;
	} else {
	    y += dInfoPtr->newTopPixelOffset;
	    dInfoPtr->newTopPixelOffset = 0;
	    spaceLeft = FillFromAbove(textPtr, dInfoPtr->maxY - y);
	    if (spaceLeft < 0) {
		dInfoPtr->newTopPixelOffset = -spaceLeft;
		if (dInfoPtr->newTopPixelOffset >= dInfoPtr->dLinePtr->height) {
		    Tcl_Panic("Error in pixel height consistency while filling "
			    "in spacesLeft");
		}
	    }
	}
	if (dInfoPtr->dLinePtr != nullptr) {
	    textPtr->topIndex = dInfoPtr->dLinePtr->index;
	    y = dInfoPtr->y - dInfoPtr->newTopPixelOffset;
	    for (dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr;
		    dlPtr = dlPtr->nextPtr) {
		if (y > dInfoPtr->maxY) {
		    Tcl_Panic("Added too many new lines in UpdateDisplayInfo");
		}
		dlPtr->y = y;
		y += dlPtr->height;
	    }
	}
    }

    MarkRedrawNeeds(textPtr);
    dInfoPtr->topPixelOffset = dInfoPtr->newTopPixelOffset;
    textPtr->flags |= UPDATE_SCROLLBARS;

    int maxLength = 0;
    for (dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr; dlPtr = dlPtr->nextPtr) {
	maxLength = std::max(maxLength, dlPtr->length);
    }
    dInfoPtr->maxLength = maxLength;
    int maxOffset = maxLength - (dInfoPtr->maxX - dInfoPtr->x);
    int xPixelOffset = std::max(std::min(dInfoPtr->newXPixelOffset,
	    maxOffset), 0);

    /* Before the window has its size the text area means nothing yet. */
    if (Tk_IsMapped(textPtr->tkwin)) {
	dInfoPtr->newXPixelOffset = xPixelOffset;
    }
    if (xPixelOffset != dInfoPtr->curXPixelOffset) {
	dInfoPtr->curXPixelOffset = xPixelOffset;
	for (dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr;
		dlPtr = dlPtr->nextPtr) {
	    dlPtr->flags |= OLD_Y_INVALID | MARGINS_INVALID;
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * Drawing.
 * ----------------------------------------------------------------------
 */

/* Whether two styles paint the same background. */
static inline bool
SameBackground(const TextStyle *s1Ptr, const TextStyle *s2Ptr)
{
    const StyleValues *v1 = s1Ptr->sValuePtr, *v2 = s2Ptr->sValuePtr;
    return v1->border == v2->border && v1->borderWidth == v2->borderWidth
	    && v1->relief == v2->relief && v1->bgStipple == v2->bgStipple;
}

/*
 * Positions in the background passes are wide: chunks may reach far
 * beyond the window, and adding the scroll offset must not overflow.
 * What lies right of the text area is never drawn.
 */

/* The right end of a chunk; the last one of its line reaches right. */
static inline long long
ChunkRight(const TkTextDispChunk *chunkPtr, long long right)
{
    long long end = static_cast<long long>(chunkPtr->x) + chunkPtr->width;
    return (chunkPtr->nextPtr == nullptr && end < right) ? right : end;
}

/* rightX2 of a bevel pass: a's right end, or no limit for the last. */
static inline long long
NeighbourRight(const TkTextDispChunk *aPtr, long long right)
{
    return (aPtr == nullptr || aPtr->nextPtr == nullptr) ? LLONG_MAX
	    : ChunkRight(aPtr, right);
}

/*
 * BevelPass --
 *	Draw the horizontal bevels of dlPtr's bordered runs along its top
 *	(top true, against the line above) or bottom edge (against the line
 *	below, neighbourPtr), so that a border spanning several lines forms
 *	one outline: where the neighbour has the same background the edge is
 *	open, and short vertical bevels close the corners. The pixmap holds
 *	the line from its row sliceY on.
 */

static void
BevelPass(TkText *textPtr, DLine *dlPtr, DLine *neighbourPtr, Pixmap pixmap,
	int sliceY, bool top)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    long long xOffset = static_cast<long long>(dInfoPtr->x)
	    - dInfoPtr->curXPixelOffset;
    long long right = static_cast<long long>(dInfoPtr->curXPixelOffset)
	    + dInfoPtr->maxX - dInfoPtr->x;
    TkTextDispChunk *chunkPtr = dlPtr->chunkPtr;
    long long rightX = ChunkRight(chunkPtr, right);
    TkTextDispChunk *aPtr = (neighbourPtr != nullptr)
	    ? neighbourPtr->chunkPtr : nullptr;

    while (aPtr != nullptr && ChunkRight(aPtr, right) <= 0) {
	aPtr = aPtr->nextPtr;
    }
    long long rightX2 = NeighbourRight(aPtr, right);
    long long leftX = 0;
    int leftIn = top ? 1 : 0;
    int runEndRightIn = top ? 1 : 0;

    /* A bevel from x of the given width, cut to what can show. */
    auto horizontal = [&](const StyleValues *svPtr, long long x,
	    long long width, int y, int leftBevel, int rightBevel) {
	x += xOffset;
	if (x < -svPtr->borderWidth) {
	    width -= -svPtr->borderWidth - x;
	    x = -svPtr->borderWidth;
	}
	width = std::min<long long>(width, MAX_FILL_WIDTH);
	if (width > 0) {
	    Tk_3DHorizontalBevel(tkwin, pixmap, svPtr->border, TkTextClampInt(x), y,
		    static_cast<int>(width), svPtr->borderWidth, leftBevel,
		    rightBevel, top ? 1 : 0, svPtr->relief);
	}
    };
    auto vertical = [&](const StyleValues *svPtr, long long x, int y,
	    int leftBevel) {
	Tk_3DVerticalBevel(tkwin, pixmap, svPtr->border,
		TkTextClampInt(x + xOffset), y, svPtr->borderWidth,
		svPtr->borderWidth, leftBevel, svPtr->relief);
    };

    while (leftX < right) {
	const StyleValues *svPtr = chunkPtr->stylePtr->sValuePtr;
	int bw = svPtr->borderWidth;
	int y = (top ? 0 : dlPtr->height - bw) - sliceY;
	bool flat = svPtr->relief == TK_RELIEF_FLAT;
	bool matchLeft = aPtr != nullptr
		&& SameBackground(aPtr->stylePtr, chunkPtr->stylePtr);

	if (rightX <= rightX2) {
	    if (chunkPtr->nextPtr == nullptr
		    || !SameBackground(chunkPtr->nextPtr->stylePtr,
		    chunkPtr->stylePtr)) {
		if (!matchLeft && !flat && svPtr->border != nullptr) {
		    horizontal(svPtr, leftX, rightX - leftX, y, leftIn,
			    runEndRightIn);
		}
		leftX = rightX;
		leftIn = top ? 1 : 0;
		if (rightX == rightX2 && aPtr != nullptr) {
		    goto nextNeighbour;
		}
	    }
	    chunkPtr = chunkPtr->nextPtr;
	    if (chunkPtr == nullptr) {
		break;
	    }
	    rightX = ChunkRight(chunkPtr, right);
	    continue;
	}

	/* The neighbour's chunk ends inside this run. */
	{
	    bool matchRight = aPtr->nextPtr != nullptr
		    && SameBackground(aPtr->nextPtr->stylePtr,
		    chunkPtr->stylePtr);
	    if (matchLeft && !matchRight) {
		if (!flat && svPtr->border != nullptr) {
		    vertical(svPtr, rightX2 - bw, y, 0);
		}
		leftX = rightX2 - bw;
		leftIn = top ? 0 : 1;
	    } else if (!matchLeft && matchRight && !flat
		    && svPtr->border != nullptr) {
		vertical(svPtr, rightX2, y, 1);
		horizontal(svPtr, leftX, rightX2 + bw - leftX, y, leftIn,
			top ? 0 : 1);
	    }
	}

      nextNeighbour:
	aPtr = aPtr->nextPtr;
	rightX2 = NeighbourRight(aPtr, right);
    }
}

/*
 * DisplayLineBackground --
 *	Paint a display line's backgrounds into pixmap (the line's row
 *	sliceY at row 0): tag backgrounds and the selection with their vertical bevels,
 *	then the top and bottom bevels matched against the lines above
 *	(prevPtr) and below.
 */

static void
DisplayLineBackground(TkText *textPtr, DLine *dlPtr, DLine *prevPtr,
	Pixmap pixmap, int sliceY)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    Display *display = textPtr->display;
    long long xOffset = static_cast<long long>(dInfoPtr->x)
	    - dInfoPtr->curXPixelOffset;
    long long right = static_cast<long long>(dInfoPtr->curXPixelOffset)
	    + dInfoPtr->maxX - dInfoPtr->x;
    long long leftX = 0;
    bool bevels = false;

    /* A run of one background ends at the right edge at the latest, so
     * that a long line's chunks out of sight are not walked. */
    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr;
	    leftX < right && chunkPtr != nullptr; chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->nextPtr != nullptr && chunkPtr->nextPtr->x < right
		&& SameBackground(chunkPtr->nextPtr->stylePtr,
		chunkPtr->stylePtr)) {
	    continue;
	}
	const TextStyle *stylePtr = chunkPtr->stylePtr;
	const StyleValues *svPtr = stylePtr->sValuePtr;
	long long rightX = ChunkRight(chunkPtr, right);
	int bw = svPtr->borderWidth;
	if (svPtr->relief != TK_RELIEF_FLAT) {
	    bevels = true;
	}
	if (stylePtr->bgGC != nullptr && rightX + xOffset > 0) {
	    if (leftX + xOffset < -bw) {
		leftX = -bw - xOffset;
	    }
	    if (rightX - leftX > MAX_FILL_WIDTH) {
		rightX = leftX + MAX_FILL_WIDTH;
	    }
	    XFillRectangle(display, pixmap, stylePtr->bgGC,
		    TkTextClampInt(leftX + xOffset), -sliceY,
		    static_cast<unsigned>(rightX - leftX),
		    static_cast<unsigned>(dlPtr->height));
	    if (svPtr->relief != TK_RELIEF_FLAT && svPtr->border != nullptr) {
		Tk_3DVerticalBevel(tkwin, pixmap, svPtr->border,
			TkTextClampInt(leftX + xOffset), -sliceY, bw,
			dlPtr->height, 1, svPtr->relief);
		Tk_3DVerticalBevel(tkwin, pixmap, svPtr->border,
			TkTextClampInt(rightX - bw + xOffset), -sliceY, bw,
			dlPtr->height, 0, svPtr->relief);
	    }
	}
	leftX = rightX;
    }

    /* Without a relief anywhere the bevel passes would draw nothing. */
    if (!bevels && (prevPtr == nullptr || !(prevPtr->flags & HAS_3D_BORDER))
	    && (dlPtr->nextPtr == nullptr
	    || !(dlPtr->nextPtr->flags & HAS_3D_BORDER))) {
	return;
    }
    BevelPass(textPtr, dlPtr, prevPtr, pixmap, sliceY, true);
    BevelPass(textPtr, dlPtr, dlPtr->nextPtr, pixmap, sliceY, false);
}

/* The drawable x of a chunk, or -width when it lies outside. */
static inline int
ChunkDrawX(const TextDInfo *dInfoPtr, const TkTextDispChunk *chunkPtr)
{
    long long x = static_cast<long long>(chunkPtr->x) + dInfoPtr->x
	    - dInfoPtr->curXPixelOffset;
    if (x + chunkPtr->width <= 0 || x >= dInfoPtr->maxX) {
	x = -chunkPtr->width;
    }
    return TkTextClampInt(x);
}

/*
 * LineSlice --
 *	The rows of dlPtr inside the text area: from row *sliceYPtr of the
 *	line, *copyHeightPtr of them (0 or more), at *windowYPtr.
 */

static void
LineSlice(const TextDInfo *dInfoPtr, const DLine *dlPtr, int *sliceYPtr,
	int *windowYPtr, int *copyHeightPtr)
{
    *sliceYPtr = std::max(dInfoPtr->y - dlPtr->y, 0);
    *windowYPtr = dlPtr->y + *sliceYPtr;
    *copyHeightPtr = std::max(std::min(dlPtr->height - *sliceYPtr,
	    dInfoPtr->maxY - *windowYPtr), 0);
}

/*
 * DisplayDLine --
 *	Draw the part of one display line inside the text area into pixmap
 *	(its first row on screen at row 0: a line taller than the window
 *	needs no pixmap taller than the text area) and copy it to the
 *	window. Returns 0 when a chunk's display procedure changed the line
 *	list (the line may be gone), 1 otherwise. Changes: FOLD_UNDERLINED.
 */

static int
DisplayDLine(TkText *textPtr, DLine *dlPtr, DLine *prevPtr, Pixmap pixmap)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    Display *display = textPtr->display;
    int sliceY, windowY, copyHeight;
    LineSlice(dInfoPtr, dlPtr, &sliceY, &windowY, &copyHeight);

    Tk_Fill3DRectangle(tkwin, pixmap, textPtr->border, 0, 0, Tk_Width(tkwin),
	    copyHeight, 0, TK_RELIEF_FLAT);
    DisplayLineBackground(textPtr, dlPtr, prevPtr, pixmap, sliceY);

    if (textPtr->edgeColumn > 0) {
	int edgeX = TkTextClampInt(static_cast<long long>(dInfoPtr->x)
		- dInfoPtr->curXPixelOffset
		+ static_cast<long long>(textPtr->edgeColumn)
		* textPtr->charWidth);
	XFillRectangle(display, pixmap,
		Tk_GCForColor(textPtr->edgeColor, pixmap), edgeX, 0, 1,
		static_cast<unsigned>(copyHeight));
    }

    int y = dlPtr->spaceAbove - sliceY;
    int height = dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow;
    int baseline = dlPtr->baseline - dlPtr->spaceAbove;
    int screenY = dlPtr->y + dlPtr->spaceAbove;

    /* The cursor first, so that a wide one does not hide the character
     * on its left. The chunks are gathered in one walk: a long line has
     * many. */
    std::vector<TkTextDispChunk *> chunks;
    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->displayProc != nullptr) {
	    chunks.push_back(chunkPtr);
	}
    }
    for (int pass = 0; pass < 2; pass++) {
	for (TkTextDispChunk *chunkPtr : chunks) {
	    if ((chunkPtr->displayProc == TkTextInsertDisplayProc)
		    != (pass == 0)) {
		continue;
	    }
	    if (pass == 0 && textPtr->state != TEXT_STATE_NORMAL) {
		continue;
	    }
	    chunkPtr->displayProc(textPtr, chunkPtr,
		    ChunkDrawX(dInfoPtr, chunkPtr), y, height, baseline,
		    display, pixmap, screenY);
	    if (TkTextDisplayGone(textPtr) || dInfoPtr->dLinesInvalidated) {
		return 0;
	    }
	}
    }

    if ((dlPtr->flags & LINE_END) && (dlPtr->index.linePtr->clientData[
	    textPtr->pixelReference].flags & LINE_FOLDED)) {
	XFillRectangle(display, pixmap, Tk_GCForColor(textPtr->fgColor, pixmap),
		dInfoPtr->x - dInfoPtr->curXPixelOffset,
		dlPtr->height - 1 - sliceY,
		static_cast<unsigned>(dInfoPtr->maxX - dInfoPtr->x), 1);
	dlPtr->flags |= FOLD_UNDERLINED;
    } else {
	dlPtr->flags &= ~FOLD_UNDERLINED;
    }

    int copyX = dInfoPtr->x;
    if (copyHeight > 0) {
	XCopyArea(display, pixmap, Tk_WindowId(tkwin), dInfoPtr->copyGC,
		copyX, 0, static_cast<unsigned>(dInfoPtr->maxX - copyX),
		static_cast<unsigned>(copyHeight), copyX, windowY);
    }
    dInfoPtr->numLinesDrawn++;
    return 1;
}

/*
 * ScrollByCopying --
 *	Lines that moved as a block since they were drawn are moved in the
 *	window by one scroll each, margins included; lines that cannot be
 *	moved so are left to be drawn. Changes: oldY of the moved lines,
 *	OLD_Y_INVALID and MARGINS_INVALID of lines whose images are spoilt.
 */

static void
ScrollByCopying(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    int left, right;

    TkTextMarginWidths(textPtr, &left, &right);
    int inset = textPtr->highlightWidth + textPtr->borderWidth;
    int areaLeft = (left > 0) ? inset : dInfoPtr->x;
    int areaRight = (right > 0) ? Tk_Width(tkwin) - inset : dInfoPtr->maxX;
    int areaWidth = std::max(areaRight - areaLeft, 1);

    DLine *dlPtr = dInfoPtr->dLinePtr;
    while (dlPtr != nullptr) {
	if ((dlPtr->flags & OLD_Y_INVALID) || dlPtr->y == dlPtr->oldY
		|| (dlPtr->oldY + dlPtr->height > dInfoPtr->maxY
		&& dlPtr->y < dlPtr->oldY)
		|| (dlPtr->oldY < dInfoPtr->y && dlPtr->y > dlPtr->oldY)) {
	    if ((dlPtr->flags & OLD_Y_INVALID) || dlPtr->y != dlPtr->oldY) {
		dlPtr->flags |= MARGINS_INVALID;
	    }
	    dlPtr = dlPtr->nextPtr;
	    continue;
	}

	int offset = dlPtr->y - dlPtr->oldY;
	int height = dlPtr->height;
	DLine *endPtr = dlPtr->nextPtr;
	while (endPtr != nullptr && !(endPtr->flags & OLD_Y_INVALID)
		&& endPtr->oldY + offset == endPtr->y
		&& endPtr->oldY + endPtr->height <= dInfoPtr->maxY) {
	    height += endPtr->height;
	    endPtr = endPtr->nextPtr;
	}

	int y = dlPtr->y;
	int oldY = dlPtr->oldY;
	if (y + height > dInfoPtr->maxY) {
	    height = dInfoPtr->maxY - y;
	}
	if (y < dInfoPtr->y) {
	    int cut = dInfoPtr->y - y;
	    y += cut;
	    oldY += cut;
	    height -= cut;
	}
	for (DLine *runPtr = dlPtr; runPtr != endPtr;
		runPtr = runPtr->nextPtr) {
	    runPtr->oldY = runPtr->y;
	}
	for (DLine *laterPtr = endPtr; laterPtr != nullptr;
		laterPtr = laterPtr->nextPtr) {
	    if (laterPtr->oldY < y + height
		    && laterPtr->oldY + laterPtr->height > y) {
		laterPtr->flags |= OLD_Y_INVALID | MARGINS_INVALID;
	    }
	}
	if (height > 0) {
	    TkTextRegion damageRgn = TkTextpCreateRegion();
	    if (TkTextpScrollWindow(tkwin, dInfoPtr->scrollGC, areaLeft, oldY,
		    areaWidth, height, 0, y - oldY, damageRgn)) {
		TextInvalidateRegion(textPtr, damageRgn);
	    }
	    TkTextpDestroyRegion(damageRgn);
	    dInfoPtr->numCopies++;
	}
	dlPtr = endPtr;
    }
}

/*
 * DrawBorders --
 *	Draw the 3-D border, the focus highlight and the padding.
 */

static void
DrawBorders(TkText *textPtr)
{
    Tk_Window tkwin = textPtr->tkwin;
    Drawable window = Tk_WindowId(tkwin);
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int width = Tk_Width(tkwin), height = Tk_Height(tkwin);
    int hw = textPtr->highlightWidth;
    int inset = hw + textPtr->borderWidth;

    TkTextDebugAppend(textPtr, "tk_textRedraw", "borders");
    if (width - 2 * hw > 0 && height - 2 * hw > 0) {
	Tk_Draw3DRectangle(tkwin, window, textPtr->border, hw, hw,
		width - 2 * hw, height - 2 * hw, textPtr->borderWidth,
		textPtr->relief);
    }
    if (hw > 0) {
	GC bgGC = Tk_GCForColor(textPtr->highlightBgColorPtr, window);
	GC fgGC = (textPtr->flags & GOT_FOCUS)
		? Tk_GCForColor(textPtr->highlightColorPtr, window) : bgGC;
	TkTextpDrawHighlightBorder(tkwin, fgGC, bgGC, hw, window);
    }
    int innerWidth = width - 2 * inset;
    int sideHeight = height - 2 * inset - 2 * textPtr->padY;
    if (innerWidth > 0 && textPtr->padY > 0) {
	Tk_Fill3DRectangle(tkwin, window, textPtr->border, inset, inset,
		innerWidth, textPtr->padY, 0, TK_RELIEF_FLAT);
	Tk_Fill3DRectangle(tkwin, window, textPtr->border, inset,
		height - inset - textPtr->padY, innerWidth, textPtr->padY, 0,
		TK_RELIEF_FLAT);
    }
    if (sideHeight > 0 && textPtr->padX > 0) {
	int top = inset + textPtr->padY;
	Tk_Fill3DRectangle(tkwin, window, textPtr->border,
		dInfoPtr->x - textPtr->padX, top, textPtr->padX, sideHeight, 0,
		TK_RELIEF_FLAT);
	Tk_Fill3DRectangle(tkwin, window, textPtr->border, dInfoPtr->maxX, top,
		textPtr->padX, sideHeight, 0, TK_RELIEF_FLAT);
    }
    dInfoPtr->flags &= ~REDRAW_BORDERS;
}

/*
 * PlaceWindows --
 *	A line moved by copying or left as it was: its embedded windows are
 *	placed where it now is, since copying moves only the pixels. Returns
 *	0 when a window's bindings changed the line list or the widget.
 */

static int
PlaceWindows(TkText *textPtr, DLine *dlPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int height = dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow;
    int baseline = dlPtr->baseline - dlPtr->spaceAbove;

    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->displayProc != TkTextEmbWinDisplayProc) {
	    continue;
	}
	chunkPtr->displayProc(textPtr, chunkPtr,
		ChunkDrawX(dInfoPtr, chunkPtr), dlPtr->spaceAbove, height,
		baseline, nullptr, None, dlPtr->y + dlPtr->spaceAbove);
	if (TkTextDisplayGone(textPtr) || dInfoPtr->dLinesInvalidated) {
	    return 0;
	}
    }
    return 1;
}

/*
 * DrawLines --
 *	Draw the margins of the lines that need them, then, through one
 *	pixmap, every display line whose image is spoilt or that moved.
 *	Returns 0 when a display procedure changed the line list and the
 *	redisplay must stop, 1 otherwise.
 */

static int
DrawLines(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    int maxHeight = 0;

    for (DLine *dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	if ((dlPtr->flags & (OLD_Y_INVALID | MARGINS_INVALID))
		|| dlPtr->y != dlPtr->oldY) {
	    maxHeight = std::max(maxHeight, dlPtr->height);
	}
    }
    /* Each line is drawn from its first row on screen: no more than the
     * text area's height is needed. */
    maxHeight = std::min(maxHeight, dInfoPtr->maxY - dInfoPtr->y);
    if (maxHeight <= 0) {
	return 1;
    }

    TkTextDrawMargins(textPtr);

    /* A window wider than X can address shows nothing beyond. */
    Pixmap pixmap = Tk_GetPixmap(textPtr->display, Tk_WindowId(tkwin),
	    std::min(Tk_Width(tkwin), TK_TEXT_MAX_PIXELS), maxHeight,
	    Tk_Depth(tkwin));
    DLine *prevPtr = nullptr;

    for (DLine *dlPtr = dInfoPtr->dLinePtr;
	    dlPtr != nullptr && dlPtr->y < dInfoPtr->maxY;
	    prevPtr = dlPtr, dlPtr = dlPtr->nextPtr) {
	if (dlPtr->chunkPtr == nullptr) {
	    continue;
	}
	if ((dlPtr->flags & OLD_Y_INVALID) || dlPtr->y != dlPtr->oldY) {
	    TkTextDebugAppendIndex(textPtr, "tk_textRedraw", &dlPtr->index);
	    if (!DisplayDLine(textPtr, dlPtr, prevPtr, pixmap)) {
		Tk_FreePixmap(textPtr->display, pixmap);
		return 0;
	    }
	    dlPtr->oldY = dlPtr->y;
	    dlPtr->flags &= ~(NEW_LAYOUT | OLD_Y_INVALID);
	} else if (!PlaceWindows(textPtr, dlPtr)) {
	    Tk_FreePixmap(textPtr->display, pixmap);
	    return 0;
	}
    }
    Tk_FreePixmap(textPtr->display, pixmap);
    return 1;
}

/*
 * FillBelowText --
 *	Fill the area between the last line's bottom and topOfEof with the
 *	background, once: topOfEof becomes that bottom.
 */

static void
FillBelowText(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    int bottom = dInfoPtr->y;

    for (DLine *dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	if (dlPtr->nextPtr == nullptr) {
	    bottom = dlPtr->y + dlPtr->height;
	}
    }
    if (dInfoPtr->topOfEof > dInfoPtr->maxY) {
	dInfoPtr->topOfEof = dInfoPtr->maxY;
    }
    if (bottom < dInfoPtr->topOfEof) {
	int inset = textPtr->highlightWidth + textPtr->borderWidth;
	TkTextDebugAppend(textPtr, "tk_textRedraw", "eof");
	if (Tk_Width(tkwin) - 2 * inset > 0) {
	    Tk_Fill3DRectangle(tkwin, Tk_WindowId(tkwin), textPtr->border,
		    inset, bottom, Tk_Width(tkwin) - 2 * inset,
		    dInfoPtr->topOfEof - bottom, 0, TK_RELIEF_FLAT);
	}
    }
    dInfoPtr->topOfEof = bottom;
}

/* The redisplay is no longer pending: drop the reference it held. */
static void
ClearRedrawPending(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (dInfoPtr->flags & REDRAW_PENDING) {
	dInfoPtr->flags &= ~REDRAW_PENDING;
	TkTextRelease(textPtr);
    }
}

/*
 * FinishRedisplay --
 *	The end of every redisplay: restart a height update that gave way
 *	to it and tell the scroll commands the view. The scroll commands may
 *	destroy the widget.
 */

static void
FinishRedisplay(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (dInfoPtr->flags & DINFO_UPDATE_METRICS) {
	dInfoPtr->flags &= ~DINFO_UPDATE_METRICS;
	if (dInfoPtr->lineUpdateTimer == nullptr) {
	    TkTextDebug("DINFO_UPDATE_METRICS %s",
		    Tk_PathName(textPtr->tkwin));
	    if (TkTextDisplayGone(textPtr)) {
		return;
	    }
	    TkTextStartMetricTimer(textPtr, 1);
	}
    }
    if (textPtr->flags & UPDATE_SCROLLBARS) {
	textPtr->flags &= ~UPDATE_SCROLLBARS;
	if (textPtr->yScrollCmd != nullptr) {
	    TkTextGetYView(textPtr->interp, textPtr, 1);
	    if (TkTextDisplayGone(textPtr)) {
		return;
	    }
	}
	if (textPtr->xScrollCmd != nullptr) {
	    TkTextGetXView(textPtr->interp, textPtr, 1);
	}
    }
}

/*
 * DisplayText --
 *	The idle callback of the redisplay: tell bindings that the cursor
 *	moved, pick the current character, bring the display lines up to
 *	date, move unchanged lines by scrolling, draw the border and the
 *	changed lines, blank the area below the text and report the view.
 *	Holds the widget for its whole run and stops as soon as a script it
 *	ran destroyed it. Nothing is drawn while the window is unmapped.
 */

static void
DisplayText(ClientData clientData) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    TextHold hold(textPtr);
    TkTextTraceHold traceHold;

    if (TkTextDisplayGone(textPtr)) {
	return;
    }
    Tcl_Interp *interp = textPtr->interp;
    InterpHold interpHold(interp);

    TkTextDebugReset(textPtr, "tk_textRelayout");
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (!Tk_IsMapped(textPtr->tkwin) || dInfoPtr->maxX <= dInfoPtr->x
	    || dInfoPtr->maxY <= dInfoPtr->y) {
	TkTextUpdateDisplayInfo(textPtr);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
	ClearRedrawPending(textPtr);
	FinishRedisplay(textPtr);
	return;
    }
    dInfoPtr->numRedisplays++;
    TkTextDebugReset(textPtr, "tk_textRedraw");

    TkTextIndex index;
    TkTextMarkSegToIndex(textPtr, textPtr->insertMarkPtr, &index);
    int lineNum = TkBTreeLinesTo(textPtr, index.linePtr);
    dInfoPtr = textPtr->dInfoPtr;
    if (lineNum != dInfoPtr->insertLineNum
	    || index.byteIndex != dInfoPtr->insertByteIndex) {
	dInfoPtr->insertLineNum = lineNum;
	dInfoPtr->insertByteIndex = index.byteIndex;
	TkTextSendVirtualEvent(textPtr, "TextInsertionCursorMoved");
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
    }
    while (textPtr->dInfoPtr->flags & REPICK_NEEDED) {
	textPtr->dInfoPtr->flags &= ~REPICK_NEEDED;
	TkTextPickCurrent(textPtr, &textPtr->pickEvent);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
    }

    TkTextUpdateDisplayInfo(textPtr);
    if (TkTextDisplayGone(textPtr)) {
	return;
    }
    dInfoPtr = textPtr->dInfoPtr;
    dInfoPtr->dLinesInvalidated = 0;
    ScrollByCopying(textPtr);
    ClearRedrawPending(textPtr);
    if (dInfoPtr->flags & REDRAW_BORDERS) {
	DrawBorders(textPtr);
    }
    if (!DrawLines(textPtr)) {
	return;
    }
    FillBelowText(textPtr);
    FinishRedisplay(textPtr);
}

/*
 * ----------------------------------------------------------------------
 * The insertion cursor.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextInsertDisplayProc --
 *	Display procedure of the "insert" mark's chunk: place the input
 *	method's caret and, in the cursor's on phase, draw it as a bar of
 *	-insertwidth or, with -blockcursor, as a block over the character.
 *	In the off phase a cursor as coloured as the selection is painted
 *	over with the background, so that it does not stay visible there.
 */

void
TkTextInsertDisplayProc(TkText *textPtr, TkTextDispChunk * /*chunkPtr*/,
	int x, int y, int height, int /*baseline*/, Display * /*display*/,
	Drawable dst, int screenY)
{
    int halfWidth = textPtr->insertWidth / 2;
    int charWidth = 0;

    if (textPtr->insertCursorType
	    && !(textPtr->dInfoPtr->flags & DINFO_OUT_OF_DATE)) {
	TkTextIndex index;
	int ix, iy, iw, ih;
	TkTextMarkSegToIndex(textPtr, textPtr->insertMarkPtr, &index);
	if (TkTextIndexBbox(textPtr, &index, &ix, &iy, &iw, &ih, &charWidth)
		!= 0) {
	    charWidth = 0;
	}
    }
    long long rightEdge = static_cast<long long>(x) + halfWidth
	    + (textPtr->insertCursorType ? charWidth : 0);
    if (rightEdge < 0) {
	Tk_SetCaretPos(textPtr->tkwin, 0, 0, height);
	return;
    }
    Tk_SetCaretPos(textPtr->tkwin, x - halfWidth, screenY, height);
    int width = TkTextClampInt(static_cast<long long>(charWidth)
	    + textPtr->insertWidth);
    if (width <= 0 || height <= 0) {
	return;
    }
    if (textPtr->flags & INSERT_ON) {
	Tk_Fill3DRectangle(textPtr->tkwin, dst, textPtr->insertBorder,
		x - halfWidth, y, width, height, textPtr->insertBorderWidth,
		TK_RELIEF_RAISED);
    } else if (textPtr->selBorder == textPtr->insertBorder) {
	Tk_Fill3DRectangle(textPtr->tkwin, dst, textPtr->border,
		x - halfWidth, y, width, height, 0, TK_RELIEF_FLAT);
    }
}
