/*
 * tkTextView.cpp --
 *
 *	Line metrics and the view of a widget: the pixel height of every
 *	logical line, kept per widget in the line tree and brought up to date
 *	in the background by a timer working in bounded slices; the view
 *	fractions and the scroll commands; the xview, yview, scan and see
 *	subcommands; and the mapping between window points and indices. A
 *	stored height is current when its epoch equals the widget's
 *	lineMetricUpdateEpoch; the timer visits every line from
 *	currentMetricUpdateLine up to lastMetricUpdateLine, wrapping past the
 *	last line, and each pending timer holds a widget reference.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <cmath>

/* Work units of one background slice: a current line costs 1, every
 * display line measured 8. */
constexpr int METRIC_SLICE_BUDGET = 256;
constexpr int METRIC_COST_PER_DLINE = 8;

/* A very long line is measured in slices of this many display lines. */
constexpr int PARTIAL_DLINES = 50;

/* Milliseconds between slices, and before a view report. */
constexpr int METRIC_SLICE_DELAY = 1;
constexpr int SCROLLBAR_REPORT_DELAY = 200;

/* Kinds of scroll request (GetScrollInfo). */
enum : int {
    TKTEXT_SCROLL_MOVETO = 1, TKTEXT_SCROLL_PAGES = 2,
    TKTEXT_SCROLL_UNITS = 3, TKTEXT_SCROLL_ERROR = 4,
    TKTEXT_SCROLL_PIXELS = 5
};

static void AsyncUpdateLineMetrics(ClientData clientData) noexcept;
static void AsyncUpdateYScrollbar(ClientData clientData) noexcept;

/*
 * ----------------------------------------------------------------------
 * Small helpers.
 * ----------------------------------------------------------------------
 */

/* The index at byte 0 of linePtr, for the widget. */
static TkTextIndex
LineStart(TkText *textPtr, TkTextLine *linePtr)
{
    TkTextIndex index;
    index.tree = textPtr->sharedTextPtr->tree;
    index.linePtr = linePtr;
    index.byteIndex = 0;
    index.textPtr = textPtr;
    return index;
}

/* The widget's first index: line 0, byte 0 of its range. */
static TkTextIndex
FirstIndex(TkText *textPtr)
{
    TkTextIndex index;
    TkTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, 0, 0, &index);
    index.textPtr = textPtr;
    return index;
}

/* Whether linePtr is the widget's last line (its end or final line). */
static inline bool
IsLastLine(TkText *textPtr, TkTextLine *linePtr)
{
    return TkBTreeNextLine(textPtr, linePtr) == nullptr;
}

/* Bring the display lines up to date; false when the widget went away
 * meanwhile (lexing runs trace scripts). */
static bool
UpdateDisplay(TkText *textPtr)
{
    if (textPtr->dInfoPtr != nullptr
	    && (textPtr->dInfoPtr->flags & DINFO_OUT_OF_DATE)) {
	TkTextUpdateDisplayInfo(textPtr);
    }
    return !TkTextDisplayGone(textPtr);
}

/*
 * DLineByteOffset --
 *	How far into the display line dlPtr the index lies, in bytes; the
 *	line may run over several logical lines joined by elided newlines.
 *	A line standing for hidden lines has no chunks to find: an index in
 *	a later line counts as its start, so that no run is walked.
 */

static int
DLineByteOffset(TkText *textPtr, const DLine *dlPtr,
	const TkTextIndex *indexPtr)
{
    if (indexPtr->linePtr == dlPtr->index.linePtr) {
	return indexPtr->byteIndex - dlPtr->index.byteIndex;
    }
    if (dlPtr->flags & HIDDEN_LINES) {
	return 0;
    }
    long long count = TkBTreeLineLength(dlPtr->index.linePtr)
	    - dlPtr->index.byteIndex;
    for (TkTextLine *linePtr = TkBTreeNextLine(textPtr, dlPtr->index.linePtr);
	    linePtr != nullptr && linePtr != indexPtr->linePtr;
	    linePtr = TkBTreeNextLine(textPtr, linePtr)) {
	count += TkBTreeLineLength(linePtr);
    }
    return TkTextClampInt(count + indexPtr->byteIndex);
}

/* Whether the display line dlPtr (may be NULL) holds the index; one
 * standing for hidden lines holds those after it up to the next line
 * shown. */
static bool
DLineHolds(TkText *textPtr, const DLine *dlPtr, const TkTextIndex *indexPtr)
{
    if (dlPtr == nullptr || TkTextIndexCmp(&dlPtr->index, indexPtr) > 0) {
	return false;
    }
    if ((dlPtr->flags & HIDDEN_LINES)
	    && indexPtr->linePtr != dlPtr->index.linePtr) {
	TkTextIndex next;
	TkTextDLineNext(textPtr, dlPtr, &next);
	return TkTextIndexCmp(indexPtr, &next) < 0;
    }
    return DLineByteOffset(textPtr, dlPtr, indexPtr) < dlPtr->byteCount;
}

/*
 * FindChunk --
 *	The chunk of dlPtr holding the byte byteOffset bytes into the line,
 *	with *offsetPtr the offset within the chunk; NULL when the line
 *	ends first. Chunks of no bytes (the cursor) hold nothing.
 */

static TkTextDispChunk *
FindChunk(DLine *dlPtr, int byteOffset, int *offsetPtr)
{
    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	if (byteOffset < chunkPtr->numBytes) {
	    *offsetPtr = byteOffset;
	    return chunkPtr;
	}
	byteOffset -= chunkPtr->numBytes;
    }
    return nullptr;
}

/*
 * A widget record without a display (the line tree's unit tests build
 * such records) shows every logical line as one display line of
 * characters charWidth wide; the procedures below answer so for it.
 */

static inline bool
NoDisplay(const TkText *textPtr)
{
    return textPtr->dInfoPtr == nullptr && textPtr->sharedTextPtr != nullptr;
}

/* TkTextFindDisplayLineEnd without a display. */
static void
LineEndWithoutDisplay(TkText *textPtr, TkTextIndex *indexPtr, int end,
	int *xOffset)
{
    if (xOffset != nullptr) {
	TkTextIndex start = LineStart(textPtr, indexPtr->linePtr);
	*xOffset = TkTextClampInt(static_cast<long long>(TkTextIndexCount(textPtr,
		&start, indexPtr, COUNT_DISPLAY_INDICES))
		* std::max(textPtr->charWidth, 1));
    }
    indexPtr->byteIndex = (end && !IsLastLine(textPtr, indexPtr->linePtr))
	    ? TkBTreeLineLength(indexPtr->linePtr) - 1 : 0;
}

/* TkTextIndexOfX without a display. */
static void
IndexOfXWithoutDisplay(TkText *textPtr, int xOffset, TkTextIndex *indexPtr)
{
    TkTextIndex result;
    TkTextIndexForwChars(textPtr, indexPtr,
	    std::max(xOffset, 0) / std::max(textPtr->charWidth, 1), &result,
	    COUNT_DISPLAY_INDICES);
    if (result.linePtr == indexPtr->linePtr) {
	*indexPtr = result;
    } else if (!IsLastLine(textPtr, indexPtr->linePtr)) {
	indexPtr->byteIndex = TkBTreeLineLength(indexPtr->linePtr) - 1;
    }
}

/*
 * ----------------------------------------------------------------------
 * Timers.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextStartMetricTimer --
 *	Run the background height update after ms milliseconds, unless it is
 *	pending already; the timer holds a widget reference.
 */

void
TkTextStartMetricTimer(TkText *textPtr, int ms)
{
    if (TkTextDisplayGone(textPtr)
	    || textPtr->dInfoPtr->lineUpdateTimer != nullptr) {
	return;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    textPtr->refCount++;
    dInfoPtr->lineUpdateTimer = Tcl_CreateTimerHandler(ms,
	    AsyncUpdateLineMetrics, textPtr);
}

/*
 * TkTextStartScrollbarTimer --
 *	Report the vertical view in 200 ms, unless a report is pending
 *	already; the timer holds a widget reference.
 */

void
TkTextStartScrollbarTimer(TkText *textPtr)
{
    if (TkTextDisplayGone(textPtr)
	    || textPtr->dInfoPtr->scrollbarTimer != nullptr) {
	return;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    textPtr->refCount++;
    dInfoPtr->scrollbarTimer = Tcl_CreateTimerHandler(SCROLLBAR_REPORT_DELAY,
	    AsyncUpdateYScrollbar, textPtr);
}

/*
 * AsyncUpdateYScrollbar --
 *	The view report timer: tell the vertical scroll command the view
 *	(its script may destroy the widget), then drop the timer's
 *	reference.
 */

static void
AsyncUpdateYScrollbar(ClientData clientData) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    TextHold hold(textPtr);
    TkTextTraceHold traceHold;

    if (textPtr->dInfoPtr != nullptr) {
	textPtr->dInfoPtr->scrollbarTimer = nullptr;
    }
    if (!TkTextDisplayGone(textPtr)) {
	TkTextGetYView(textPtr->interp, textPtr, 1);
    }
    TkTextRelease(textPtr);
}

/*
 * AsyncUpdateLineMetrics --
 *	The background height update: measure one slice of out-of-date lines
 *	and come back after 1 ms until the pending range is done. It stands
 *	aside while a redisplay is pending, which restarts it. Holds the
 *	timer's widget reference, passed on to the next slice.
 */

static void
AsyncUpdateLineMetrics(ClientData clientData) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    TextHold hold(textPtr);
    TkTextTraceHold traceHold;
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (dInfoPtr != nullptr) {
	dInfoPtr->lineUpdateTimer = nullptr;
    }
    if (TkTextDisplayGone(textPtr)) {
	TkTextRelease(textPtr);
	return;
    }
    if (dInfoPtr->flags & REDRAW_PENDING) {
	dInfoPtr->flags |= DINFO_UPDATE_METRICS;
	TkTextDebug("AsyncUpdateLineMetrics %s REDRAW_PENDING\n",
		Tk_PathName(textPtr->tkwin));
	TkTextRelease(textPtr);
	return;
    }
    if (dInfoPtr->currentMetricUpdateLine == -1) {
	dInfoPtr->lastMetricUpdateLine = 0;
    }
    int lineNum = TkTextUpdateLineMetrics(textPtr,
	    dInfoPtr->currentMetricUpdateLine, dInfoPtr->lastMetricUpdateLine,
	    METRIC_SLICE_BUDGET);
    if (TkTextDisplayGone(textPtr)) {
	TkTextRelease(textPtr);
	return;
    }
    if (tkTextDebug) {
	char buffer[2 * TCL_INTEGER_SPACE + 2];
	snprintf(buffer, sizeof(buffer), "%d %d", lineNum,
		dInfoPtr->lastMetricUpdateLine);
	TkTextDebugAppend(textPtr, "tk_textInvalidateLine", buffer);
    }
    if (dInfoPtr->metricEpoch == -1
	    && lineNum == dInfoPtr->lastMetricUpdateLine) {
	TkTextDebug("AsyncUpdateLineMetrics %s ended at lineNum %d\n",
		Tk_PathName(textPtr->tkwin), lineNum);
	TkTextRelease(textPtr);
	return;
    }
    dInfoPtr->currentMetricUpdateLine = lineNum;
    dInfoPtr->lineUpdateTimer = Tcl_CreateTimerHandler(METRIC_SLICE_DELAY,
	    AsyncUpdateLineMetrics, textPtr);
}

/*
 * ----------------------------------------------------------------------
 * Line metrics.
 * ----------------------------------------------------------------------
 */

/*
 * CalculateDisplayLineHeight --
 *	The height of the display line starting at indexPtr, with its byte
 *	count and the logical lines it joins; all 0 at the start of the
 *	widget's last line.
 */

static int
CalculateDisplayLineHeight(TkText *textPtr, const TkTextIndex *indexPtr,
	int *byteCountPtr, int *mergedLinePtr)
{
    int height = 0, byteCount = 0, merged = 0;

    if (indexPtr->byteIndex != 0 || !IsLastLine(textPtr, indexPtr->linePtr)) {
	DLine *dlPtr = TkTextLayoutDLine(textPtr, indexPtr);
	height = dlPtr->height;
	byteCount = dlPtr->byteCount;
	merged = dlPtr->logicalLinesMerged;
	TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
    }
    if (byteCountPtr != nullptr) {
	*byteCountPtr = byteCount;
    }
    if (mergedLinePtr != nullptr) {
	*mergedLinePtr = merged;
    }
    return height;
}

/*
 * StoreHeight --
 *	Give linePtr the measured height (its mergedLines followers 0) and
 *	note it: the debug trace, and a view report within 200 ms.
 */

static void
StoreHeight(TkText *textPtr, TkTextLine *linePtr, int pixelHeight,
	int mergedLines)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    if (tkTextDebug && TkBTreeLinesTo(textPtr, linePtr)
	    == TkBTreeNumLines(tree, textPtr)) {
	Tcl_Panic("Mustn't ever update line height of last artificial line");
    }
    long long total = TkBTreeSetLineHeight(textPtr, linePtr, pixelHeight,
	    mergedLines);
    if (tkTextDebug) {
	char buffer[3 * TCL_INTEGER_SPACE + 2];
	snprintf(buffer, sizeof(buffer), "%d %lld",
		TkBTreeLinesTo(textPtr, linePtr), total);
	TkTextDebugAppend(textPtr, "tk_textNumPixels", buffer);
    }
    TkTextStartScrollbarTimer(textPtr);
}

/*
 * TkTextUpdateOneLine --
 *	Measure the display lines of linePtr, from indexPtr with pixelHeight
 *	measured already, or from its start. With partial set, stop after
 *	more than 50 display lines (storing the height so far, epoch left
 *	alone; *indexPtr tells where to go on). A complete measurement makes
 *	the height current. Returns the display lines of positive height
 *	measured. Changes: the stored height and epochs, *indexPtr.
 */

int
TkTextUpdateOneLine(TkText *textPtr, TkTextLine *linePtr, int pixelHeight,
	TkTextIndex *indexPtr, int partial)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int ref = textPtr->pixelReference;
    TkTextIndex index;

    if (dInfoPtr == nullptr) {
	return 0;
    }
    if (indexPtr == nullptr) {
	index = LineStart(textPtr, linePtr);
	indexPtr = &index;
	pixelHeight = 0;
    }

    int displayLines = 0, mergedLines = 0;
    bool complete = false;
    for (;;) {
	int bytes, merged;
	int height = CalculateDisplayLineHeight(textPtr, indexPtr, &bytes,
		&merged);
	if (height > 0) {
	    pixelHeight = TkTextClampInt(static_cast<long long>(pixelHeight) + height);
	    displayLines++;
	}
	mergedLines += merged;
	if (bytes == 0
		|| TkTextIndexForwBytes(textPtr, indexPtr, bytes, indexPtr)) {
	    complete = !partial;
	    break;
	}
	if (merged == 0) {
	    if (indexPtr->linePtr != linePtr) {
		complete = true;
		break;
	    }
	} else if (indexPtr->byteIndex == 0) {
	    TkTextIndex prevIndex;
	    TkTextIndexBackBytes(textPtr, indexPtr, 1, &prevIndex);
	    if (!TkTextIsElided(textPtr, &prevIndex, nullptr)) {
		complete = true;
		break;
	    }
	}
	if (partial && displayLines > PARTIAL_DLINES && mergedLines == 0) {
	    break;
	}
    }

    if (!complete) {
	StoreHeight(textPtr, linePtr, pixelHeight, mergedLines);
	return displayLines;
    }

    int epoch = dInfoPtr->lineMetricUpdateEpoch;
    bool store = linePtr->clientData[ref].height != pixelHeight;
    linePtr->clientData[ref].epoch = epoch;
    TkTextLine *mergedPtr = linePtr;
    for (int i = 0; i < mergedLines; i++) {
	mergedPtr = TkBTreeNextLine(textPtr, mergedPtr);
	if (mergedPtr == nullptr) {
	    break;
	}
	mergedPtr->clientData[ref].epoch = epoch;
	store = store || mergedPtr->clientData[ref].height != 0;
    }
    dInfoPtr->metricEpoch = -1;
    if (store) {
	StoreHeight(textPtr, linePtr, pixelHeight, mergedLines);
    }
    return displayLines;
}

/*
 * TkTextUpdateLineMetrics --
 *	Measure the out-of-date lines from lineNum on, wrapping past the last
 *	line, until endLine is reached or, with doThisMuch not -1, that much
 *	work is done (a very long line may then be left half measured). With
 *	doThisMuch -1 everything is measured at once and the view reported to
 *	the scroll command, whose script may destroy the widget: the caller
 *	holds it. Returns the line reached. Changes: heights and epochs, the
 *	partial-line state of the display record.
 */

int
TkTextUpdateLineMetrics(TkText *textPtr, int lineNum, int endLine,
	int doThisMuch)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int ref = textPtr->pixelReference;
    int totalLines = TkBTreeNumLines(tree, textPtr);
    TkTextLine *linePtr = nullptr;
    int count = 0;
    bool fromStart = lineNum == -1;

    if (totalLines == 0 || dInfoPtr == nullptr) {
	return endLine;
    }
    for (;;) {
	/* Every move but a pass's first one, from -1, may end the pass. */
	if (lineNum == -1 || linePtr == nullptr) {
	    if (lineNum == -1) {
		lineNum = 0;
	    }
	    linePtr = TkBTreeFindLine(tree, textPtr, lineNum);
	} else {
	    lineNum++;
	    linePtr = TkBTreeNextLine(textPtr, linePtr);
	}
	if (!fromStart && dInfoPtr->metricEpoch == -1 && lineNum == endLine) {
	    break;
	}
	fromStart = false;

	if (lineNum < totalLines && linePtr != nullptr) {
	    if (tkTextDebug) {
		char buffer[4 * TCL_INTEGER_SPACE + 4];
		snprintf(buffer, sizeof(buffer), "%d %d %d %d", lineNum,
			endLine, totalLines, count);
		TkTextDebugAppend(textPtr, "tk_textInvalidateLine", buffer);
	    }
	    if (linePtr->clientData[ref].epoch
		    != dInfoPtr->lineMetricUpdateEpoch) {
		if (doThisMuch == -1) {
		    count += METRIC_COST_PER_DLINE * TkTextUpdateOneLine(textPtr,
			    linePtr, 0, nullptr, 0);
		} else {
		    int stateEpoch = textPtr->sharedTextPtr->stateEpoch;
		    TkTextIndex index;
		    TkTextIndex *indexPtr;
		    int pixelHeight;
		    if (dInfoPtr->metricEpoch != -1
			    && dInfoPtr->metricIndex.linePtr == linePtr
			    && dInfoPtr->metricEpoch == stateEpoch) {
			indexPtr = &dInfoPtr->metricIndex;
			pixelHeight = dInfoPtr->metricPixelHeight;
		    } else {
			dInfoPtr->metricEpoch = -1;
			index = LineStart(textPtr, linePtr);
			indexPtr = &index;
			pixelHeight = 0;
		    }
		    count += METRIC_COST_PER_DLINE * TkTextUpdateOneLine(textPtr,
			    linePtr, pixelHeight, indexPtr, 1);
		    if (indexPtr->linePtr == linePtr) {
			if (indexPtr == &index) {
			    dInfoPtr->metricIndex = index;
			}
			dInfoPtr->metricEpoch = stateEpoch;
			dInfoPtr->metricPixelHeight =
				linePtr->clientData[ref].height;
			break;
		    }
		    dInfoPtr->metricEpoch = -1;
		}
	    }
	    count++;
	    if (doThisMuch != -1 && count >= doThisMuch) {
		break;
	    }
	} else {
	    if (endLine >= totalLines) {
		lineNum = endLine;
		break;
	    }
	    count++;
	    lineNum = -1;
	    linePtr = nullptr;
	    if (doThisMuch != -1 && count >= doThisMuch) {
		break;
	    }
	}
    }
    if (doThisMuch == -1) {
	TkTextGetYView(textPtr->interp, textPtr, 1);
    }
    return lineNum;
}

/*
 * TkTextInvalidateLineMetricsInWidget --
 *	The heights of lineCount lines after linePtr (of every line with
 *	linePtr NULL) are out of date in textPtr: after an insertion
 *	(action 1) or deletion (2) of lineCount lines, or a change of their
 *	look (0). Their epochs become 0 and the background update takes them
 *	in. Changes: epochs, the update's range, its timer.
 */

void
TkTextInvalidateLineMetricsInWidget(TkText *textPtr, TkTextLine *linePtr,
	int lineCount, int action)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    TkTextLayoutChanged(dInfoPtr);
    if (linePtr == nullptr) {
	/* Every line is out of date: one pass from the first line does. */
	dInfoPtr->lineMetricUpdateEpoch++;
	if (dInfoPtr->lineMetricUpdateEpoch == 0) {
	    dInfoPtr->lineMetricUpdateEpoch = 1;
	}
	dInfoPtr->currentMetricUpdateLine = -1;
	dInfoPtr->lastMetricUpdateLine = -1;
	TkTextStartMetricTimer(textPtr, METRIC_SLICE_DELAY);
	return;
    }

    int lastLine = TkBTreeNumLines(tree, textPtr);
    if (textPtr->start == nullptr && textPtr->end == nullptr) {
	lastLine--;
    }
    int fromLine = TkBTreeLinesTo(textPtr, linePtr);
    long long toLine = static_cast<long long>(fromLine) + lineCount;
    if (toLine < 0 || fromLine > lastLine) {
	return;
    }
    if (fromLine < 0) {
	lineCount = TkTextClampInt(toLine);
	fromLine = 0;
	linePtr = TkBTreeFindLine(tree, textPtr, 0);
    }
    if (toLine > lastLine) {
	lineCount = TkTextClampInt(lineCount - (toLine - lastLine));
    }
    for (int i = 0; linePtr != nullptr && i <= lineCount; i++) {
	linePtr->clientData[textPtr->pixelReference].epoch = 0;
	linePtr = TkBTreeNextLine(textPtr, linePtr);
    }

    if (dInfoPtr->lineUpdateTimer == nullptr) {
	dInfoPtr->currentMetricUpdateLine = fromLine;
	dInfoPtr->lastMetricUpdateLine = TkTextClampInt(static_cast<long long>(fromLine)
		+ ((action == TK_TEXT_INVALIDATE_DELETE) ? 0 : lineCount) + 1);
	TkTextStartMetricTimer(textPtr, METRIC_SLICE_DELAY);
	return;
    }

    /*
     * Merge with the pending range [current, last), which wraps past the
     * last line when last is not above current. Both move with the lines
     * of the edit; the new range must end up inside. A pass from the first
     * line (current -1) covers everything already.
     */

    int current = dInfoPtr->currentMetricUpdateLine;
    int last = dInfoPtr->lastMetricUpdateLine;
    if (current == -1) {
	return;
    }
    bool wrapped = last <= current;
    auto shift = [fromLine, lineCount, action](int line) {
	if (line <= fromLine) {
	    return line;
	}
	if (action == TK_TEXT_INVALIDATE_INSERT) {
	    return TkTextClampInt(static_cast<long long>(line) + lineCount);
	}
	if (action == TK_TEXT_INVALIDATE_DELETE) {
	    return std::max(fromLine + 1, line - lineCount);
	}
	return line;
    };
    current = shift(current);
    last = shift(last);
    int end = TkTextClampInt(static_cast<long long>(fromLine)
	    + ((action == TK_TEXT_INVALIDATE_DELETE) ? 0 : lineCount) + 1);
    if (!wrapped) {
	current = std::min(current, fromLine);
	last = std::max(last, end);
    } else if (fromLine < current && end > last) {
	current = fromLine;
    }
    dInfoPtr->currentMetricUpdateLine = current;
    dInfoPtr->lastMetricUpdateLine = last;
}

/*
 * TkTextInvalidateLineMetrics --
 *	The heights of lineCount lines after linePtr are out of date in
 *	every peer of the document (TkTextInvalidateLineMetricsInWidget).
 */

void
TkTextInvalidateLineMetrics(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	int lineCount, int action)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextInvalidateLineMetricsInWidget(peerPtr, linePtr, lineCount,
		action);
    }
}

/*
 * TkTextIndexYPixels --
 *	Pixels from the top of the widget's text to the top of the display
 *	line holding indexPtr.
 */

long long
TkTextIndexYPixels(TkText *textPtr, const TkTextIndex *indexPtr)
{
    long long pixels = TkBTreePixelsTo(textPtr, indexPtr->linePtr);

    if (indexPtr->byteIndex == 0 || textPtr->dInfoPtr == nullptr) {
	return pixels;
    }
    TkTextIndex index = LineStart(textPtr, indexPtr->linePtr);
    for (;;) {
	int bytes;
	int height = CalculateDisplayLineHeight(textPtr, &index, &bytes,
		nullptr);
	TkTextIndex next;
	if (bytes == 0 || TkTextIndexForwBytes(textPtr, &index, bytes, &next)
		|| TkTextIndexCmp(&next, indexPtr) > 0) {
	    return pixels;
	}
	if (height > 0) {
	    pixels += height;
	}
	if (TkTextIndexCmp(&next, indexPtr) == 0) {
	    return pixels;
	}
	index = next;
    }
}

/*
 * ----------------------------------------------------------------------
 * View fractions and the scroll commands.
 * ----------------------------------------------------------------------
 */

/*
 * ReportView --
 *	Set the result to the two fractions, or, with report, call the scroll
 *	command with them when they moved by a third of a pixel or more.
 *	Scroll command errors become background errors; the interpreter's
 *	result is kept. Changes: the last reported fractions.
 */

static void
ReportView(Tcl_Interp *interp, TkText *textPtr, int report, double first,
	double last, double total, double *firstPtr, double *lastPtr,
	const char *command, const char *errorInfo)
{
    if (!report) {
	Tcl_Obj *elems[2] = {Tcl_NewDoubleObj(first), Tcl_NewDoubleObj(last)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(2, elems));
	return;
    }
    if ((total + 1.0) * std::fabs(first - *firstPtr) < 0.3
	    && (total + 1.0) * std::fabs(last - *lastPtr) < 0.3) {
	return;
    }
    *firstPtr = first;
    *lastPtr = last;
    if (command == nullptr) {
	return;
    }

    char firstString[TCL_DOUBLE_SPACE], lastString[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, first, firstString);
    Tcl_PrintDouble(nullptr, last, lastString);
    TkTextDString script;
    Tcl_DStringAppend(script.get(), command, -1);
    Tcl_DStringAppend(script.get(), " ", 1);
    Tcl_DStringAppend(script.get(), firstString, -1);
    Tcl_DStringAppend(script.get(), " ", 1);
    Tcl_DStringAppend(script.get(), lastString, -1);

    TextHold hold(textPtr);
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    if (Tcl_EvalEx(interp, Tcl_DStringValue(script.get()), -1,
	    TCL_EVAL_GLOBAL) != TCL_OK) {
	Tcl_AddErrorInfo(interp, errorInfo);
	Tcl_BackgroundError(interp);
    }
    Tcl_RestoreInterpState(interp, state);
}

/*
 * TkTextGetXView --
 *	The horizontal view as fractions of the longest line on screen: as
 *	the result, or reported to -xscrollcommand (report 1).
 */

void
TkTextGetXView(Tcl_Interp *interp, TkText *textPtr, int report)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    double first = 0.0, last = 1.0;

    if (dInfoPtr->maxLength > 0) {
	first = static_cast<double>(dInfoPtr->curXPixelOffset)
		/ dInfoPtr->maxLength;
	last = (static_cast<double>(dInfoPtr->curXPixelOffset)
		+ dInfoPtr->maxX - dInfoPtr->x) / dInfoPtr->maxLength;
	last = std::min(last, 1.0);
    }
    ReportView(interp, textPtr, report, first, last, dInfoPtr->maxLength,
	    &dInfoPtr->xScrollFirst, &dInfoPtr->xScrollLast,
	    textPtr->xScrollCmd,
	    "\n    (horizontal scrolling command executed by text)");
}

/*
 * TkTextGetYView --
 *	The vertical view as fractions of the widget's total pixel height:
 *	as the result, or reported to -yscrollcommand (report 1). Nothing
 *	without display lines.
 */

void
TkTextGetYView(Tcl_Interp *interp, TkText *textPtr, int report)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *dlPtr = dInfoPtr->dLinePtr;

    if (dlPtr == nullptr) {
	return;
    }
    long long total = TkBTreeNumPixels(textPtr->sharedTextPtr->tree, textPtr);
    double first = 0.0, last = 1.0;

    if (total > 0) {
	TkTextLine *linePtr = dlPtr->index.linePtr;
	long long top = TkBTreePixelsTo(textPtr, linePtr);
	if (dlPtr->index.byteIndex != 0) {
	    /* Only the part of the logical line from this display line on
	     * lies below top. */
	    long long below = 0;
	    DLine *lastPtr = dlPtr;
	    for (DLine *p = dlPtr; p != nullptr && p->index.linePtr == linePtr;
		    p = p->nextPtr) {
		below += p->height;
		lastPtr = p;
	    }
	    TkTextIndex index;
	    bool atEnd = TkTextDLineNext(textPtr, lastPtr, &index);
	    while (!atEnd && index.linePtr == linePtr) {
		DLine *measurePtr = TkTextLayoutDLine(textPtr, &index);
		below += measurePtr->height;
		int bytes = measurePtr->byteCount;
		TkTextFreeDLines(textPtr, measurePtr, nullptr, DLINE_FREE_TEMP);
		atEnd = bytes == 0
			|| TkTextIndexForwBytes(textPtr, &index, bytes, &index);
	    }
	    top += linePtr->clientData[textPtr->pixelReference].height - below;
	}
	long long bottom = top;
	for (DLine *p = dlPtr; p != nullptr; p = p->nextPtr) {
	    if (p->y + p->height > dInfoPtr->maxY) {
		bottom += dInfoPtr->maxY - p->y;
		break;
	    }
	    bottom += p->height;
	}
	bottom = std::min(bottom, total);
	first = static_cast<double>(top + dInfoPtr->topPixelOffset) / total;
	last = static_cast<double>(bottom) / total;
    }
    ReportView(interp, textPtr, report, first, last,
	    static_cast<double>(total), &dInfoPtr->yScrollFirst,
	    &dInfoPtr->yScrollLast, textPtr->yScrollCmd,
	    "\n    (vertical scrolling command executed by text)");
}

/*
 * GetScrollInfo --
 *	Parse "moveto fraction" or "scroll number units|pages|pixels" of an
 *	xview or yview command. Returns the kind, with the fraction or the
 *	count stored; TKTEXT_SCROLL_ERROR with a message in interp.
 */

static int
GetScrollInfo(Tcl_Interp *interp, TkText *textPtr, int objc,
	Tcl_Obj *const objv[], double *dblPtr, int *intPtr)
{
    static const char *const subcommands[] = {"moveto", "scroll", nullptr};
    static const char *const units[] = {"units", "pages", "pixels", nullptr};
    int index;

    if (Tcl_GetIndexFromObj(interp, objv[2], subcommands, "option", 0,
	    &index) != TCL_OK) {
	return TKTEXT_SCROLL_ERROR;
    }
    if (index == 0) {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "fraction");
	    return TKTEXT_SCROLL_ERROR;
	}
	if (Tcl_GetDoubleFromObj(interp, objv[3], dblPtr) != TCL_OK) {
	    return TKTEXT_SCROLL_ERROR;
	}
	return TKTEXT_SCROLL_MOVETO;
    }
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "number units|pages|pixels");
	return TKTEXT_SCROLL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[4], units, "argument", 0, &index)
	    != TCL_OK) {
	return TKTEXT_SCROLL_ERROR;
    }
    switch (index) {
    case 0:
    case 1:
	if (Tcl_GetIntFromObj(interp, objv[3], intPtr) != TCL_OK) {
	    return TKTEXT_SCROLL_ERROR;
	}
	return (index == 0) ? TKTEXT_SCROLL_UNITS : TKTEXT_SCROLL_PAGES;
    case 2:
	if (Tk_GetPixelsFromObj(interp, textPtr->tkwin, objv[3], intPtr)
		!= TCL_OK) {
	    return TKTEXT_SCROLL_ERROR;
	}
	return TKTEXT_SCROLL_PIXELS;
    }
    Tcl_Panic("unexpected switch fallthrough");
    return TKTEXT_SCROLL_ERROR;		/* Tcl_Panic does not return. */
}

/*
 * ----------------------------------------------------------------------
 * Moving the view.
 * ----------------------------------------------------------------------
 */

/* Ask for the display lines to be laid out again from the new top. */
static void
ViewChanged(TkText *textPtr)
{
    TkTextEventuallyRedisplay(textPtr);
    textPtr->dInfoPtr->flags |= DINFO_OUT_OF_DATE | REPICK_NEEDED;
}

/*
 * LayoutLineUpTo --
 *	Lay out the display lines of linePtr from its start while they start
 *	within its first bytesToCount bytes. Returns them as a list from the
 *	lowest up (linked by nextPtr), for walking upward.
 */

static DLine *
LayoutLineUpTo(TkText *textPtr, TkTextLine *linePtr, int bytesToCount)
{
    TkTextIndex index = LineStart(textPtr, linePtr);
    DLine *lowestPtr = nullptr;

    do {
	DLine *dlPtr = TkTextLayoutDLine(textPtr, &index);
	dlPtr->nextPtr = lowestPtr;
	lowestPtr = dlPtr;
	bytesToCount -= dlPtr->byteCount;
	if (dlPtr->byteCount == 0 || TkTextIndexForwBytes(textPtr, &index,
		dlPtr->byteCount, &index)) {
	    break;
	}
    } while (bytesToCount > 0 && index.linePtr == linePtr);
    return lowestPtr;
}

/*
 * MeasureUp --
 *	Going up from the bottom of the display line holding srcPtr by
 *	distance pixels: the start of the display line reached, and in
 *	*overlapPtr how many of its pixels lie above that point. At the
 *	start of the text, the widget's first index with overlap 0.
 */

static void
MeasureUp(TkText *textPtr, const TkTextIndex *srcPtr, int distance,
	TkTextIndex *dstPtr, int *overlapPtr)
{
    int bytesToCount = srcPtr->byteIndex + 1;

    for (int lineNum = TkBTreeLinesTo(textPtr, srcPtr->linePtr);
	    lineNum >= 0; lineNum--) {
	TkTextLine *linePtr = TkTextFindLineUp(textPtr, &lineNum,
		bytesToCount == INT_MAX);
	if (linePtr == nullptr) {
	    break;
	}
	DLine *lowestPtr = LayoutLineUpTo(textPtr, linePtr, bytesToCount);
	for (DLine *dlPtr = lowestPtr; dlPtr != nullptr;
		dlPtr = dlPtr->nextPtr) {
	    distance -= dlPtr->height;
	    if (distance <= 0) {
		*dstPtr = dlPtr->index;
		if (overlapPtr != nullptr) {
		    *overlapPtr = -distance;
		}
		TkTextFreeDLines(textPtr, lowestPtr, nullptr, DLINE_FREE_TEMP);
		return;
	    }
	}
	TkTextFreeDLines(textPtr, lowestPtr, nullptr, DLINE_FREE_TEMP);
	bytesToCount = INT_MAX;
    }
    *dstPtr = FirstIndex(textPtr);
    if (overlapPtr != nullptr) {
	*overlapPtr = 0;
    }
}

/*
 * NearestVisibleLine --
 *	linePtr when the widget shows it, else the nearer of the visible
 *	lines before and after it within the widget's range (the one after
 *	on a tie), or NULL when there is none.
 */

static TkTextLine *
NearestVisibleLine(TkText *textPtr, TkTextLine *linePtr)
{
    if (TkTextIsLineVisible(textPtr, linePtr)) {
	return linePtr;
    }
    int lineNum = TkBTreeLinesTo(textPtr, linePtr);
    TkTextLine *prevPtr = TkBTreePreviousVisibleLine(textPtr, linePtr);
    TkTextLine *nextPtr = TkBTreeNextVisibleLine(textPtr, linePtr);
    int prevNum = (prevPtr != nullptr) ? TkBTreeLinesTo(textPtr, prevPtr) : -1;
    int nextNum = (nextPtr != nullptr) ? TkBTreeLinesTo(textPtr, nextPtr) : -1;
    int numLines = TkBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);

    if (prevNum < 0) {
	prevPtr = nullptr;
    }
    if (nextNum < 0 || nextNum > numLines) {
	nextPtr = nullptr;
    }
    TkTextLine *resultPtr;
    if (prevPtr == nullptr) {
	resultPtr = nextPtr;
    } else if (nextPtr == nullptr) {
	resultPtr = prevPtr;
    } else {
	resultPtr = (nextNum - lineNum <= lineNum - prevNum) ? nextPtr : prevPtr;
    }
    if (resultPtr == nullptr) {
	TkTextDebug("nearest visible line to line %d is NONE\n", lineNum + 1);
    } else {
	TkTextDebug("nearest visible line to line %d is %d\n", lineNum + 1,
		TkBTreeLinesTo(textPtr, resultPtr) + 1);
    }
    return resultPtr;
}

/*
 * TkTextSetYView --
 *	Arrange for indexPtr to be shown: at the top of the window with the
 *	given pixel offset (mode >= 0), keeping the top offset when the top
 *	stays (TK_TEXT_NOPIXELADJUST), or with as little movement as is
 *	sensible (TK_TEXT_PICKPLACE). A hidden line is replaced by the
 *	nearest visible one. With no visible line at all (an empty line
 *	range, every line folded away) the index itself becomes the top.
 *	The trace of that replacement may run scripts; the caller holds the
 *	widget. Changes: topIndex, newTopPixelOffset.
 */

void
TkTextSetYView(TkText *textPtr, TkTextIndex *indexPtr, int mode)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    if (dInfoPtr == nullptr) {
	if (NoDisplay(textPtr)) {
	    textPtr->topIndex = *indexPtr;
	}
	return;
    }
    if (TkBTreeNumVisibleLines(tree, textPtr) == 0) {
	/*
	 * The top must still name a line of the range: a new peer has no
	 * top yet, and the old one may lie outside a range just narrowed.
	 */

	textPtr->topIndex = *indexPtr;
	textPtr->topIndex.textPtr = textPtr;
	dInfoPtr->newTopPixelOffset = 0;
	ViewChanged(textPtr);
	return;
    }
    TkTextIndex index = *indexPtr;
    index.textPtr = textPtr;
    if (!TkTextIsLineVisible(textPtr, index.linePtr)) {
	TkTextLine *visiblePtr = NearestVisibleLine(textPtr,
		index.linePtr);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
	if (visiblePtr == nullptr) {
	    ViewChanged(textPtr);
	    return;
	}
	index = LineStart(textPtr, visiblePtr);
    }
    if (IsLastLine(textPtr, index.linePtr)) {
	TkTextIndexBackChars(textPtr, &index, 1, &index, COUNT_INDICES);
    }

    if (mode == TK_TEXT_NOPIXELADJUST) {
	mode = (TkTextIndexCmp(&index, &textPtr->topIndex) == 0)
		? dInfoPtr->newTopPixelOffset : 0;
    }
    if (mode >= 0) {
	if (index.byteIndex != 0) {
	    TkTextFindDisplayLineEnd(textPtr, &index, 0, nullptr);
	}
	textPtr->topIndex = index;
	dInfoPtr->newTopPixelOffset = mode;
	ViewChanged(textPtr);
	return;
    }

    if (!UpdateDisplay(textPtr)) {
	return;
    }
    DLine *dlPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &index);

    /*
     * The last display line on screen of a wrapped line starts before an
     * index further down that line, below the window, without holding it.
     */

    bool above = dlPtr != nullptr
	    && TkTextIndexCmp(&dlPtr->index, &index) > 0;
    bool contains = DLineHolds(textPtr, dlPtr, &index);
    if (contains && dlPtr->y + dlPtr->height <= dInfoPtr->maxY) {
	if (dlPtr == dInfoPtr->dLinePtr && dInfoPtr->topPixelOffset != 0) {
	    dInfoPtr->newTopPixelOffset = 0;
	    ViewChanged(textPtr);
	}
	return;
    }

    int lineHeight;
    if (contains) {
	lineHeight = dlPtr->height;
    } else {
	TkTextIndex start = index;
	TkTextFindDisplayLineEnd(textPtr, &start, 0, nullptr);
	DLine *measurePtr = TkTextLayoutDLine(textPtr, &start);
	lineHeight = measurePtr->height;
	TkTextFreeDLines(textPtr, measurePtr, nullptr, DLINE_FREE_TEMP);
    }
    /*
     * A window with no room for the line (not laid out yet, or lower than
     * the line) shows it from its top, rather than cut at a half line that
     * would stay once the window gets its size.
     */

    if (dInfoPtr->maxY - dInfoPtr->y < lineHeight) {
	TkTextIndex start = index;
	TkTextFindDisplayLineEnd(textPtr, &start, 0, nullptr);
	textPtr->topIndex = start;
	dInfoPtr->newTopPixelOffset = 0;
	ViewChanged(textPtr);
	return;
    }

    int charHeight = textPtr->charHeight;
    int bottomY = (dInfoPtr->y + dInfoPtr->maxY + lineHeight) / 2;
    int close = std::max((dInfoPtr->maxY - dInfoPtr->y) / 3, 3 * charHeight);

    if (above) {
	/* Above the screen: scroll to it when it is close above. */
	TkTextIndex tmp;
	MeasureUp(textPtr, &textPtr->topIndex, close + charHeight / 2, &tmp,
		nullptr);
	if (TkTextIndexCmp(&tmp, &index) <= 0) {
	    TkTextIndex start = index;
	    TkTextFindDisplayLineEnd(textPtr, &start, 0, nullptr);
	    textPtr->topIndex = start;
	    dInfoPtr->newTopPixelOffset = 0;
	} else {
	    MeasureUp(textPtr, &index, bottomY, &textPtr->topIndex,
		    &dInfoPtr->newTopPixelOffset);
	}
    } else {
	/* Below it, or cut at its bottom: a line just below goes to the
	 * bottom, others to the middle. */
	TkTextIndex tmp;
	MeasureUp(textPtr, &index, lineHeight + close - charHeight / 2, &tmp,
		nullptr);
	if (DLineHolds(textPtr, TkTextFindDLine(dInfoPtr->dLinePtr, &tmp),
		&tmp)) {
	    bottomY = dInfoPtr->maxY - dInfoPtr->y;
	}
	MeasureUp(textPtr, &index, bottomY, &textPtr->topIndex,
		&dInfoPtr->newTopPixelOffset);
    }
    ViewChanged(textPtr);
}

/*
 * YScrollByPixels --
 *	Scroll the view by offset pixels: up when negative, down when
 *	positive, never past the widget's last display line.
 */

static void
YScrollByPixels(TkText *textPtr, int offset)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (offset < 0) {
	DLine *dlPtr = TkTextLayoutDLine(textPtr, &textPtr->topIndex);
	long long distance = static_cast<long long>(dlPtr->height)
		- dInfoPtr->newTopPixelOffset - offset;
	TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
	TkTextIndex top = textPtr->topIndex;
	MeasureUp(textPtr, &top, TkTextClampInt(distance), &textPtr->topIndex,
		&dInfoPtr->newTopPixelOffset);
    } else if (offset > 0) {
	long long remaining = static_cast<long long>(offset)
		+ dInfoPtr->newTopPixelOffset;
	dInfoPtr->newTopPixelOffset = 0;
	for (;;) {
	    DLine *dlPtr = TkTextLayoutDLine(textPtr, &textPtr->topIndex);
	    int height = dlPtr->height;
	    TkTextIndex next = textPtr->topIndex;
	    bool atEnd = dlPtr->byteCount == 0
		    || TkTextDLineNext(textPtr, dlPtr, &next);
	    TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
	    if (remaining < height) {
		dInfoPtr->newTopPixelOffset = static_cast<int>(remaining);
		break;
	    }
	    remaining -= height;
	    if (atEnd || IsLastLine(textPtr, next.linePtr)) {
		break;
	    }
	    textPtr->topIndex = next;
	}
    } else {
	return;
    }
    ViewChanged(textPtr);
}

/*
 * YScrollByLines --
 *	Scroll the view by count display lines; lines of no height do not
 *	count, and the view stops at either end of the text.
 */

static void
YScrollByLines(TkText *textPtr, int count)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (count < 0) {
	long long remaining = -static_cast<long long>(count);
	int bytesToCount = textPtr->topIndex.byteIndex;
	bool found = false;
	for (int lineNum = TkBTreeLinesTo(textPtr, textPtr->topIndex.linePtr);
		lineNum >= 0 && !found; lineNum--) {
	    TkTextLine *linePtr = TkTextFindLineUp(textPtr, &lineNum,
		    bytesToCount == INT_MAX);
	    if (linePtr == nullptr) {
		break;
	    }
	    if (bytesToCount > 0) {
		DLine *lowestPtr = LayoutLineUpTo(textPtr, linePtr,
			bytesToCount);
		for (DLine *dlPtr = lowestPtr; dlPtr != nullptr;
			dlPtr = dlPtr->nextPtr) {
		    if (dlPtr->height == 0 && dlPtr->length == 0) {
			continue;
		    }
		    if (--remaining == 0) {
			textPtr->topIndex = dlPtr->index;
			found = true;
			break;
		    }
		}
		TkTextFreeDLines(textPtr, lowestPtr, nullptr, DLINE_FREE_TEMP);
	    }
	    bytesToCount = INT_MAX;
	}
	if (!found) {
	    textPtr->topIndex = FirstIndex(textPtr);
	}
	dInfoPtr->newTopPixelOffset = 0;
    } else if (count > 0) {
	int remaining = count;
	while (remaining > 0) {
	    DLine *dlPtr = TkTextLayoutDLine(textPtr, &textPtr->topIndex);
	    bool counts = dlPtr->length != 0 || dlPtr->height != 0;
	    TkTextIndex next = textPtr->topIndex;
	    bool atEnd = dlPtr->byteCount == 0
		    || TkTextDLineNext(textPtr, dlPtr, &next);
	    TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
	    if (atEnd || IsLastLine(textPtr, next.linePtr)) {
		break;
	    }
	    textPtr->topIndex = next;
	    if (counts) {
		remaining--;
	    }
	}
	dInfoPtr->newTopPixelOffset = 0;
    } else {
	return;
    }
    ViewChanged(textPtr);
}

/*
 * TkTextXviewCmd --
 *	"xview ?moveto fraction? ?scroll number units|pages|pixels?": the
 *	horizontal fractions, or a new horizontal scroll (clamped at the
 *	next update).
 */

int
TkTextXviewCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (!UpdateDisplay(textPtr)) {
	return TCL_OK;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (objc == 2) {
	TkTextGetXView(interp, textPtr, 0);
	return TCL_OK;
    }

    double fraction;
    int count;
    long long newOffset = dInfoPtr->newXPixelOffset;
    switch (GetScrollInfo(interp, textPtr, objc, objv, &fraction,
	    &count)) {
    case TKTEXT_SCROLL_ERROR:
	return TCL_ERROR;
    case TKTEXT_SCROLL_MOVETO:
	fraction = std::max(0.0, std::min(fraction, 1.0));
	newOffset = static_cast<long long>(fraction * dInfoPtr->maxLength
		+ 0.5);
	break;
    case TKTEXT_SCROLL_PAGES: {
	long long page = static_cast<long long>(dInfoPtr->maxX) - dInfoPtr->x
		- 2LL * textPtr->charWidth;
	newOffset += static_cast<long long>(count) * ((page > 0) ? page : 1);
	break;
    }
    case TKTEXT_SCROLL_UNITS:
	newOffset += static_cast<long long>(count) * textPtr->charWidth;
	break;
    case TKTEXT_SCROLL_PIXELS:
	newOffset += count;
	break;
    }
    dInfoPtr->newXPixelOffset = TkTextClampInt(newOffset);
    dInfoPtr->flags |= DINFO_OUT_OF_DATE;
    TkTextEventuallyRedisplay(textPtr);
    return TCL_OK;
}

/*
 * TkTextYviewCmd --
 *	"yview" with no words (the fractions), the old forms "yview
 *	?-pickplace? lineNum|index", or moveto and scroll forms.
 */

int
TkTextYviewCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (!UpdateDisplay(textPtr)) {
	return TCL_OK;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    if (objc == 2) {
	TkTextGetYView(interp, textPtr, 0);
	return TCL_OK;
    }

    bool pickPlace = false;
    {
	int length;
	const char *word = Tcl_GetStringFromObj(objv[2], &length);
	if (word[0] == '-' && length >= 2
		&& strncmp(word, "-pickplace", length) == 0) {
	    pickPlace = true;
	    if (objc != 4) {
		Tcl_WrongNumArgs(interp, 3, objv, "lineNum|index");
		return TCL_ERROR;
	    }
	}
    }
    if (pickPlace || objc == 3) {
	Tcl_Obj *argPtr = objv[pickPlace ? 3 : 2];
	int lineNum;
	TkTextIndex index;
	if (Tcl_GetIntFromObj(nullptr, argPtr, &lineNum) == TCL_OK) {
	    TkTextMakeByteIndex(tree, textPtr, lineNum, 0, &index);
	    TkTextSetYView(textPtr, &index, 0);
	    return TCL_OK;
	}
	if (TkTextGetObjIndex(interp, textPtr, argPtr, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	TkTextSetYView(textPtr, &index, pickPlace ? TK_TEXT_PICKPLACE : 0);
	return TCL_OK;
    }

    double fraction;
    int count;
    switch (GetScrollInfo(interp, textPtr, objc, objv, &fraction,
	    &count)) {
    case TKTEXT_SCROLL_ERROR:
	return TCL_ERROR;
    case TKTEXT_SCROLL_MOVETO: {
	long long total = TkBTreeNumPixels(tree, textPtr);
	if (total == 0) {
	    return TCL_OK;
	}
	fraction = std::max(0.0, std::min(fraction, 1.0));
	long long pixels = static_cast<long long>(fraction * total + 0.5);
	pixels = std::min<long long>(pixels, total - 1);
	TkTextIndex index;
	int offset = TkTextMakePixelIndex(textPtr, pixels, &index);
	TkTextSetYView(textPtr, &index, offset);
	break;
    }
    case TKTEXT_SCROLL_PAGES: {
	long long height = static_cast<long long>(dInfoPtr->maxY)
		- dInfoPtr->y;
	long long charHeight = textPtr->charHeight;
	long long pixels;
	if (4 * charHeight < height) {
	    pixels = height - 2 * charHeight;
	} else {
	    pixels = height * 3 / 4;
	    pixels = std::max(pixels, std::min(charHeight, height));
	}
	YScrollByPixels(textPtr, TkTextClampInt(count * pixels));
	break;
    }
    case TKTEXT_SCROLL_PIXELS:
	YScrollByPixels(textPtr, count);
	break;
    case TKTEXT_SCROLL_UNITS:
	YScrollByLines(textPtr, count);
	break;
    }
    return TCL_OK;
}

/*
 * TkTextScanCmd --
 *	"scan mark x y" and "scan dragto x y ?gain?": drag the view by the
 *	pointer's travel times gain, stopping at the ends and restarting the
 *	drag from there.
 */

int
TkTextScanCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 5 && objc != 6) {
	Tcl_WrongNumArgs(interp, 2, objv, "mark x y");
	Tcl_AppendResult(interp, " or \"", Tcl_GetString(objv[0]),
		" scan dragto x y ?gain?\"", nullptr);
	return TCL_ERROR;
    }
    int x, y, gain = 10;
    if (Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &y) != TCL_OK
	    || (objc == 6
	    && Tcl_GetIntFromObj(interp, objv[5], &gain) != TCL_OK)) {
	return TCL_ERROR;
    }
    int length;
    const char *option = Tcl_GetStringFromObj(objv[2], &length);
    bool dragto = option[0] == 'd' && strncmp(option, "dragto", length) == 0;
    bool mark = option[0] == 'm' && strncmp(option, "mark", length) == 0;
    if (!dragto && !mark) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"bad scan option \"%s\": must be mark or dragto", option));
	return TCL_ERROR;
    }

    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (mark) {
	dInfoPtr->scanMarkXPixel = dInfoPtr->newXPixelOffset;
	dInfoPtr->scanMarkX = x;
	dInfoPtr->scanTotalYScroll = 0;
	dInfoPtr->scanMarkY = y;
	return TCL_OK;
    }

    long long newX = dInfoPtr->scanMarkXPixel
	    + static_cast<long long>(gain)
	    * (static_cast<long long>(dInfoPtr->scanMarkX) - x);
    long long limit = static_cast<long long>(dInfoPtr->maxLength)
	    - (dInfoPtr->maxX - dInfoPtr->x) + 1;
    if (newX < 0) {
	newX = 0;
	dInfoPtr->scanMarkXPixel = 0;
	dInfoPtr->scanMarkX = x;
    } else if (newX > limit) {
	newX = limit;
	dInfoPtr->scanMarkXPixel = TkTextClampInt(limit);
	dInfoPtr->scanMarkX = x;
    }
    dInfoPtr->newXPixelOffset = TkTextClampInt(newX);

    int totalY = TkTextClampInt(static_cast<long long>(gain)
	    * (static_cast<long long>(dInfoPtr->scanMarkY) - y));
    if (totalY != dInfoPtr->scanTotalYScroll) {
	TkTextIndex oldTop = textPtr->topIndex;
	YScrollByPixels(textPtr, TkTextClampInt(static_cast<long long>(totalY)
		- dInfoPtr->scanTotalYScroll));
	dInfoPtr->scanTotalYScroll = totalY;
	if (TkTextIndexCmp(&oldTop, &textPtr->topIndex) == 0) {
	    dInfoPtr->scanTotalYScroll = 0;
	    dInfoPtr->scanMarkY = y;
	}
    }
    dInfoPtr->flags |= DINFO_OUT_OF_DATE;
    TkTextEventuallyRedisplay(textPtr);
    return TCL_OK;
}

/*
 * TkTextSeeCmd --
 *	"see index": scroll so that the character at the index is visible,
 *	vertically with as little movement as is sensible and horizontally
 *	when the lines are wider than the text area.
 */

int
TkTextSeeCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index");
	return TCL_ERROR;
    }
    TkTextIndex index;
    if (TkTextGetObjIndex(interp, textPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (IsLastLine(textPtr, index.linePtr)) {
	TkTextIndexBackChars(textPtr, &index, 1, &index, COUNT_INDICES);
    }
    TkTextSetYView(textPtr, &index, TK_TEXT_PICKPLACE);
    if (!UpdateDisplay(textPtr)) {
	return TCL_OK;
    }

    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int width = dInfoPtr->maxX - dInfoPtr->x;
    if (dInfoPtr->maxLength < width) {
	return TCL_OK;
    }
    DLine *dlPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &index);
    if (dlPtr == nullptr || TkTextIndexCmp(&dlPtr->index, &index) > 0) {
	return TCL_OK;
    }
    int offset;
    TkTextDispChunk *chunkPtr = FindChunk(dlPtr,
	    DLineByteOffset(textPtr, dlPtr, &index), &offset);
    if (chunkPtr == nullptr || chunkPtr->bboxProc == nullptr) {
	return TCL_OK;
    }
    int x, y, boxWidth, boxHeight;
    chunkPtr->bboxProc(textPtr, chunkPtr, offset,
	    dlPtr->y + dlPtr->spaceAbove,
	    dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow,
	    dlPtr->baseline - dlPtr->spaceAbove, &x, &y, &boxWidth, &boxHeight);

    long long delta = static_cast<long long>(x) - dInfoPtr->curXPixelOffset;
    long long newOffset = dInfoPtr->newXPixelOffset;
    if (delta < 0) {
	newOffset = (delta < -width / 3) ? x - width / 2 : newOffset + delta;
    } else {
	delta += boxWidth - width;
	if (delta <= 0) {
	    return TCL_OK;
	}
	newOffset = (delta > width / 3) ? x - width / 2 : newOffset + delta;
    }
    dInfoPtr->newXPixelOffset = TkTextClampInt(newOffset);
    dInfoPtr->flags |= DINFO_OUT_OF_DATE;
    TkTextEventuallyRedisplay(textPtr);
    return TCL_OK;
}

/*
 * ----------------------------------------------------------------------
 * Pixel lookup and geometry.
 * ----------------------------------------------------------------------
 */

/*
 * DlineIndexOfX --
 *	The index of the character at window x within the display line
 *	dlPtr; right of its end, its last character (the final newline
 *	itself on the text's last line).
 */

static void
DlineIndexOfX(TkText *textPtr, DLine *dlPtr, int x, TkTextIndex *indexPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    *indexPtr = dlPtr->index;
    indexPtr->textPtr = textPtr;
    x = TkTextClampInt(static_cast<long long>(x) - dInfoPtr->x
	    + dInfoPtr->curXPixelOffset);
    TkTextDispChunk *chunkPtr = dlPtr->chunkPtr;
    if (chunkPtr == nullptr || x == 0) {
	return;
    }
    while (x >= static_cast<long long>(chunkPtr->x) + chunkPtr->width) {
	if (TkTextIndexForwBytes(textPtr, indexPtr, chunkPtr->numBytes,
		indexPtr)) {
	    return;
	}
	chunkPtr = chunkPtr->nextPtr;
	if (chunkPtr == nullptr) {
	    TkTextIndexBackChars(textPtr, indexPtr, 1, indexPtr,
		    COUNT_INDICES);
	    return;
	}
    }
    if (chunkPtr->numBytes > 1) {
	TkTextIndexForwBytes(textPtr, indexPtr,
		chunkPtr->measureProc(chunkPtr, x), indexPtr);
    }
}

/*
 * TkTextPixelIndex --
 *	The index of the character at window point x, y; *nearest (when not
 *	NULL) says whether the point lay outside the text, so that the index
 *	is only the nearest one.
 */

void
TkTextPixelIndex(TkText *textPtr, int x, int y, TkTextIndex *indexPtr,
	int *nearest)
{
    bool nearby = false;

    if (NoDisplay(textPtr)) {
	*indexPtr = FirstIndex(textPtr);
	if (nearest != nullptr) {
	    *nearest = 1;
	}
	return;
    }
    if (!UpdateDisplay(textPtr)) {
	*indexPtr = textPtr->topIndex;
	if (nearest != nullptr) {
	    *nearest = 1;
	}
	return;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (y < dInfoPtr->y) {
	y = dInfoPtr->y;
	x = dInfoPtr->x;
	nearby = true;
    }
    if (x >= dInfoPtr->maxX) {
	x = dInfoPtr->maxX - 1;
	nearby = true;
    }
    if (x < dInfoPtr->x) {
	x = dInfoPtr->x;
	nearby = true;
    }

    DLine *dlPtr = dInfoPtr->dLinePtr;
    if (dlPtr == nullptr) {
	*indexPtr = textPtr->topIndex;
	indexPtr->textPtr = textPtr;
	if (nearest != nullptr) {
	    *nearest = 1;
	}
	return;
    }
    DLine *withChunksPtr = (dlPtr->chunkPtr != nullptr) ? dlPtr : nullptr;
    while (y >= dlPtr->y + dlPtr->height) {
	if (dlPtr->nextPtr == nullptr) {
	    nearby = true;
	    break;
	}
	dlPtr = dlPtr->nextPtr;
	if (dlPtr->chunkPtr != nullptr) {
	    withChunksPtr = dlPtr;
	}
    }
    if (dlPtr->chunkPtr == nullptr && withChunksPtr != nullptr) {
	dlPtr = withChunksPtr;
    }
    if (nearest != nullptr) {
	*nearest = nearby;
    }
    DlineIndexOfX(textPtr, dlPtr, x, indexPtr);
}

/*
 * TkTextIndexOfX --
 *	Move indexPtr, the start of a display line, to the character at
 *	xOffset pixels from the text area's left edge in that line.
 */

void
TkTextIndexOfX(TkText *textPtr, int xOffset, TkTextIndex *indexPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	IndexOfXWithoutDisplay(textPtr, xOffset, indexPtr);
	return;
    }
    DLine *dlPtr = TkTextLayoutDLine(textPtr, indexPtr);

    DlineIndexOfX(textPtr, dlPtr, TkTextClampInt(static_cast<long long>(xOffset)
	    + dInfoPtr->x - dInfoPtr->curXPixelOffset), indexPtr);
    TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
}

/*
 * TkTextDisplayLineAtOffset --
 *	Move indexPtr, at the start of a logical line, to the start of the
 *	display line pixelOffset pixels below the line's top, and return
 *	the offset left within that display line. Stops at the widget's last
 *	line.
 */

int
TkTextDisplayLineAtOffset(TkText *textPtr, TkTextIndex *indexPtr,
	int pixelOffset)
{
    while (textPtr->dInfoPtr != nullptr
	    && !IsLastLine(textPtr, indexPtr->linePtr)) {
	DLine *dlPtr = TkTextLayoutDLine(textPtr, indexPtr);
	int height = dlPtr->height;
	TkTextIndex next = *indexPtr;
	bool atEnd = dlPtr->byteCount == 0
		|| TkTextDLineNext(textPtr, dlPtr, &next);
	TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
	if (pixelOffset < height) {
	    return pixelOffset;
	}
	pixelOffset -= height;
	*indexPtr = next;
	if (atEnd) {
	    break;
	}
    }
    return pixelOffset;
}

/* Whether the display-line starts were found under the current layout. */
static bool
LineStartsCurrent(const TkText *textPtr, const TextLineStarts *startsPtr)
{
    return startsPtr->layoutEpoch == textPtr->dInfoPtr->layoutEpoch
	    && startsPtr->treeEpoch
	    == TkBTreeEpoch(textPtr->sharedTextPtr->tree);
}

/*
 * LineStartsOf --
 *	The widget's display-line starts, made those of the line opening at
 *	startPtr: kept when still current for that line, else started over
 *	with startPtr alone. Changes: textPtr's lineStartsPtr.
 */
static TextLineStarts *
LineStartsOf(TkText *textPtr, const TkTextIndex *startPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr->lineStartsPtr == nullptr) {
	dInfoPtr->lineStartsPtr = new TextLineStarts();
    }
    TextLineStarts *startsPtr = dInfoPtr->lineStartsPtr;
    if (startsPtr->starts.empty() || !LineStartsCurrent(textPtr, startsPtr)
	    || startsPtr->starts[0].linePtr != startPtr->linePtr) {
	startsPtr->layoutEpoch = dInfoPtr->layoutEpoch;
	startsPtr->treeEpoch = TkBTreeEpoch(textPtr->sharedTextPtr->tree);
	startsPtr->starts.assign(1, *startPtr);
    }
    return startsPtr;
}

/*
 * TkTextFindDisplayLineEnd --
 *	Move indexPtr to the first byte (end 0) or the last byte (end 1) of
 *	its display line; *xOffset (when not NULL) gets the x of the given
 *	index within that line.
 */

void
TkTextFindDisplayLineEnd(TkText *textPtr, TkTextIndex *indexPtr, int end,
	int *xOffset)
{
    if (textPtr->dInfoPtr == nullptr) {
	LineEndWithoutDisplay(textPtr, indexPtr, end, xOffset);
	return;
    }
    if (!end && indexPtr->byteIndex == 0) {
	if (xOffset != nullptr) {
	    *xOffset = 0;
	}
	return;
    }

    /* A display line may start in an earlier logical line joined to this
     * one by elided newlines. */
    TkTextIndex index = LineStart(textPtr, indexPtr->linePtr);
    for (;;) {
	TkTextIndex prev;
	if (TkTextIndexBackBytes(textPtr, &index, 1, &prev)
		|| !TkTextIsElided(textPtr, &prev, nullptr)) {
	    break;
	}
	index = LineStart(textPtr, prev.linePtr);
    }

    TextLineStarts *startsPtr = LineStartsOf(textPtr, &index);
    std::size_t slot = std::upper_bound(startsPtr->starts.begin(),
	    startsPtr->starts.end(), *indexPtr,
	    [](const TkTextIndex &a, const TkTextIndex &b) {
		return TkTextIndexCmp(&a, &b) < 0;
	    }) - startsPtr->starts.begin() - 1;
    index = startsPtr->starts[slot];
    for (;;) {
	DLine *dlPtr = TkTextLayoutDLine(textPtr, &index);
	TkTextIndex next;
	bool atEnd = dlPtr->byteCount == 0 || TkTextIndexForwBytes(textPtr,
		&index, dlPtr->byteCount, &next);
	if (!LineStartsCurrent(textPtr, startsPtr)) {
	    startsPtr->starts.resize(1);
	    slot = 0;
	} else if (!atEnd && ++slot == startsPtr->starts.size()) {
	    startsPtr->starts.push_back(next);
	}
	if (atEnd || TkTextIndexCmp(&next, indexPtr) > 0) {
	    if (xOffset != nullptr) {
		int offset, y, width, height;
		TkTextDispChunk *chunkPtr = FindChunk(dlPtr,
			DLineByteOffset(textPtr, dlPtr, indexPtr), &offset);
		*xOffset = 0;
		if (chunkPtr != nullptr && chunkPtr->bboxProc != nullptr) {
		    chunkPtr->bboxProc(textPtr, chunkPtr, offset, 0,
			    dlPtr->height, dlPtr->baseline, xOffset, &y, &width,
			    &height);
		} else {
		    for (TkTextDispChunk *c = dlPtr->chunkPtr; c != nullptr;
			    c = c->nextPtr) {
			*xOffset = TkTextClampInt(static_cast<long long>(c->x)
				+ c->width);
		    }
		}
	    }
	    if (!end) {
		*indexPtr = index;
	    } else if (atEnd) {
		TkTextIndexForwBytes(textPtr, &index,
			std::max(dlPtr->byteCount - 1, 0), indexPtr);
	    } else {
		TkTextIndexBackBytes(textPtr, &next, 1, indexPtr);
	    }
	    TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
	    return;
	}
	TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
	index = next;
    }
}

/*
 * TkTextIndexBbox --
 *	The box of the character at indexPtr in window coordinates, cut at
 *	the text area, and its width (*charWidthPtr, when not NULL); the
 *	end of a display line reaches to the right edge. Returns -1 when
 *	the character is not on screen, 0 otherwise.
 */

int
TkTextIndexBbox(TkText *textPtr, const TkTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *charWidthPtr)
{
    if (!UpdateDisplay(textPtr)) {
	return -1;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *dlPtr = TkTextFindDLine(dInfoPtr->dLinePtr, indexPtr);
    if (dlPtr == nullptr || TkTextIndexCmp(&dlPtr->index, indexPtr) > 0) {
	return -1;
    }
    int offset;
    TkTextDispChunk *chunkPtr = FindChunk(dlPtr,
	    DLineByteOffset(textPtr, dlPtr, indexPtr), &offset);
    if (chunkPtr == nullptr || chunkPtr->bboxProc == nullptr) {
	return -1;
    }
    chunkPtr->bboxProc(textPtr, chunkPtr, offset,
	    dlPtr->y + dlPtr->spaceAbove,
	    dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow,
	    dlPtr->baseline - dlPtr->spaceAbove, xPtr, yPtr, widthPtr,
	    heightPtr);
    *xPtr = TkTextClampInt(static_cast<long long>(*xPtr) + dInfoPtr->x
	    - dInfoPtr->curXPixelOffset);
    if (charWidthPtr != nullptr) {
	*charWidthPtr = *widthPtr;
    }
    if (offset == chunkPtr->numBytes - 1 && chunkPtr->nextPtr == nullptr) {
	*xPtr = std::min(*xPtr, dInfoPtr->maxX);
	*widthPtr = dInfoPtr->maxX - *xPtr;
	if (charWidthPtr != nullptr) {
	    *charWidthPtr = *widthPtr;
	}
    }
    if (*widthPtr == 0 ? *xPtr < dInfoPtr->x
	    : *xPtr + *widthPtr <= dInfoPtr->x) {
	return -1;
    }
    if (*xPtr + *widthPtr > dInfoPtr->maxX) {
	*widthPtr = dInfoPtr->maxX - *xPtr;
	if (*widthPtr <= 0) {
	    return -1;
	}
    }
    if (*yPtr + *heightPtr > dInfoPtr->maxY) {
	*heightPtr = dInfoPtr->maxY - *yPtr;
	if (*heightPtr <= 0) {
	    return -1;
	}
    }
    return 0;
}

/*
 * TkTextDLineInfo --
 *	The geometry of the display line holding indexPtr: x, y, width,
 *	height (cut at the text area's bottom) and baseline. Returns -1
 *	when the line is not on screen, 0 otherwise.
 */

int
TkTextDLineInfo(TkText *textPtr, const TkTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *basePtr)
{
    if (!UpdateDisplay(textPtr)) {
	return -1;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *dlPtr = TkTextFindDLine(dInfoPtr->dLinePtr, indexPtr);
    if (dlPtr == nullptr || TkTextIndexCmp(&dlPtr->index, indexPtr) > 0) {
	return -1;
    }
    int chunkX = (dlPtr->chunkPtr != nullptr) ? dlPtr->chunkPtr->x : 0;
    *xPtr = TkTextClampInt(static_cast<long long>(dInfoPtr->x) + chunkX
	    - dInfoPtr->curXPixelOffset);
    *yPtr = dlPtr->y;
    *widthPtr = dlPtr->length - chunkX;
    *heightPtr = dlPtr->height;
    if (dlPtr->y + dlPtr->height > dInfoPtr->maxY) {
	*heightPtr = dInfoPtr->maxY - dlPtr->y;
    }
    *basePtr = dlPtr->baseline;
    return 0;
}
