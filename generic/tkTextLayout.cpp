/*
 * tkTextLayout.cpp --
 *
 *	Layout of a widget's text: styles computed from the tags at an index
 *	and shared through the style table, tab stops, and the breaking of a
 *	logical line into display lines made of chunks, with the chunk
 *	procedures of characters and elided runs. Display line records and
 *	chunks come from free lists kept in the display record.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <cmath>

/* Pixels the end-of-line mark adds to the chunk holding a newline. */
constexpr int EOL_MARK_WIDTH = 8;

/* X limits rectangle sizes to 16 bits. */
constexpr int MAX_FILL_WIDTH = 32767;

/* Most bytes of a character segment one chunk takes. */
constexpr int CHUNK_WINDOW = 65536;

/* Tk's flag for measuring a run as if nothing followed it (its private
 * TK_ISOLATE_END); it matters only for fonts with kerning. */
constexpr int TEXT_ISOLATE_END = 32;

static TextStyle *GetStyle(TkText *textPtr, const TkTextIndex *indexPtr);
static void FreeStyle(TkText *textPtr, TextStyle *stylePtr);
static void CharDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int x, int y, int height, int baseline, Display *display,
	Drawable dst, int screenY);
static void CharUndisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr);
static int CharMeasureProc(TkTextDispChunk *chunkPtr, int x);
static void CharBboxProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int byteIndex, int y, int lineHeight, int baseline, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr);
static int ElideMeasureProc(TkTextDispChunk *chunkPtr, int x);
static void ElideBboxProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int byteIndex, int y, int lineHeight, int baseline, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr);
static int MeasureChars(Tk_Font tkfont, const char *source, int maxBytes,
	int rangeStart, int rangeLength, int startX, int maxX, int flags,
	int *nextXPtr);
static int CharChunkMeasureChars(TkTextDispChunk *chunkPtr,
	const char *chars, int charsLen, int start, int end, int startX,
	int maxX, int flags, int *nextXPtr);
static void AdjustForTab(TkText *textPtr, const TkTextTabArray *tabArrayPtr,
	int index, TkTextDispChunk *chunkPtr);

/*
 * ----------------------------------------------------------------------
 * Small helpers.
 * ----------------------------------------------------------------------
 */

/* Whether a segment is a tag toggle. */
static inline bool
IsToggle(const TkTextSegment *segPtr)
{
    return segPtr->typePtr == &tkTextToggleOnType
	    || segPtr->typePtr == &tkTextToggleOffType;
}

/* The widget's last line: its end line, or the document's final line. */
static TkTextLine *
WidgetLastLine(const TkText *textPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    return TkBTreeFindLine(tree, textPtr, TkBTreeNumLines(tree, textPtr));
}

/*
 * ----------------------------------------------------------------------
 * Styles.
 * ----------------------------------------------------------------------
 */

/* Slots of the per-value priorities kept while a style is computed. */
enum StyleSlot : int {
    SV_BORDER, SV_BORDER_WIDTH, SV_RELIEF, SV_BG_STIPPLE, SV_FG_COLOR,
    SV_FONT, SV_FG_STIPPLE, SV_JUSTIFY, SV_LMARGIN1, SV_LMARGIN2, SV_OFFSET,
    SV_OVERSTRIKE, SV_RMARGIN, SV_SPACING1, SV_SPACING2, SV_SPACING3,
    SV_TABS, SV_TAB_STYLE, SV_UNDERLINE, SV_ELIDE, SV_WRAP, SV_NUM_SLOTS
};
static_assert(SV_NUM_SLOTS == 21, "a style is made of 21 values");

/*
 * GetStyle --
 *	The style of the character at indexPtr: the widget's values, each
 *	overridden by the tag of highest priority that sets it; the lexer's
 *	style tag of the character counts as one more tag. Returns the
 *	shared style with one new reference. Changes: the style table, which
 *	may gain an entry with two GCs.
 */

static TextStyle *
GetStyle(TkText *textPtr, const TkTextIndex *indexPtr)
{
    TagInfo info;
    TkTextTag **tagPtrs = TkBTreeGetTags(indexPtr, textPtr, &info);
    int numTags = (tagPtrs != nullptr) ? info.numTags : 0;
    TkTextTag *styleTagPtr = TkTextGetStyleTag(
	    textPtr->sharedTextPtr->lexerPtr, indexPtr);
    int best[SV_NUM_SLOTS];
    StyleValues styleValues;

    std::fill(best, best + SV_NUM_SLOTS, -1);
    memset(&styleValues, 0, sizeof(styleValues));
    styleValues.relief = TK_RELIEF_FLAT;
    styleValues.fgColor = textPtr->fgColor;
    styleValues.tkfont = textPtr->tkfont;
    styleValues.justify = TK_JUSTIFY_LEFT;
    styleValues.spacing1 = textPtr->spacing1;
    styleValues.spacing2 = textPtr->spacing2;
    styleValues.spacing3 = textPtr->spacing3;
    styleValues.tabArrayPtr = textPtr->tabArrayPtr;
    styleValues.tabStyle = textPtr->tabStyle;
    styleValues.wrapMode = textPtr->wrapMode;

    for (int i = 0; i <= numTags; i++) {
	TkTextTag *tagPtr = (i < numTags) ? tagPtrs[i] : styleTagPtr;
	if (tagPtr == nullptr || (i == numTags && std::find(tagPtrs,
		tagPtrs + numTags, tagPtr) != tagPtrs + numTags)) {
	    continue;
	}
	int priority = tagPtr->priority;
	Tk_3DBorder border = tagPtr->border;

	/* An unfocused selection shows the inactive colour, or nothing. */
	if (tagPtr == textPtr->selTagPtr && !(textPtr->flags & GOT_FOCUS)) {
	    if (textPtr->inactiveSelBorder == nullptr) {
		continue;
	    }
	    border = textPtr->inactiveSelBorder;
	}
	auto take = [&best, priority](StyleSlot slot) {
	    if (priority > best[slot]) {
		best[slot] = priority;
		return true;
	    }
	    return false;
	};

	if (border != nullptr && take(SV_BORDER)) {
	    styleValues.border = border;
	}
	if (tagPtr->borderWidthPtr != nullptr
		&& Tcl_GetString(tagPtr->borderWidthPtr)[0] != '\0'
		&& take(SV_BORDER_WIDTH)) {
	    styleValues.borderWidth = tagPtr->borderWidth;
	}
	if (tagPtr->reliefString != nullptr && take(SV_RELIEF)) {
	    if (styleValues.border == nullptr) {
		styleValues.border = textPtr->border;
	    }
	    styleValues.relief = tagPtr->relief;
	}
	if (tagPtr->bgStipple != None && take(SV_BG_STIPPLE)) {
	    styleValues.bgStipple = tagPtr->bgStipple;
	}
	if (tagPtr->fgColor != nullptr && take(SV_FG_COLOR)) {
	    styleValues.fgColor = tagPtr->fgColor;
	}
	if (tagPtr->tkfont != nullptr && take(SV_FONT)) {
	    styleValues.tkfont = tagPtr->tkfont;
	}
	if (tagPtr->fgStipple != None && take(SV_FG_STIPPLE)) {
	    styleValues.fgStipple = tagPtr->fgStipple;
	}
	if (tagPtr->justifyString != nullptr && take(SV_JUSTIFY)) {
	    styleValues.justify = tagPtr->justify;
	}
	if (tagPtr->lMargin1String != nullptr && take(SV_LMARGIN1)) {
	    styleValues.lMargin1 = tagPtr->lMargin1;
	}
	if (tagPtr->lMargin2String != nullptr && take(SV_LMARGIN2)) {
	    styleValues.lMargin2 = tagPtr->lMargin2;
	}
	if (tagPtr->offsetString != nullptr && take(SV_OFFSET)) {
	    styleValues.offset = tagPtr->offset;
	}
	if (tagPtr->overstrikeString != nullptr && take(SV_OVERSTRIKE)) {
	    styleValues.overstrike = tagPtr->overstrike;
	}
	if (tagPtr->rMarginString != nullptr && take(SV_RMARGIN)) {
	    styleValues.rMargin = tagPtr->rMargin;
	}
	if (tagPtr->spacing1String != nullptr && take(SV_SPACING1)) {
	    styleValues.spacing1 = tagPtr->spacing1;
	}
	if (tagPtr->spacing2String != nullptr && take(SV_SPACING2)) {
	    styleValues.spacing2 = tagPtr->spacing2;
	}
	if (tagPtr->spacing3String != nullptr && take(SV_SPACING3)) {
	    styleValues.spacing3 = tagPtr->spacing3;
	}
	if (tagPtr->tabStringPtr != nullptr && take(SV_TABS)) {
	    styleValues.tabArrayPtr = tagPtr->tabArrayPtr;
	}
	if (tagPtr->tabStyle != TK_TEXT_TABSTYLE_NONE && take(SV_TAB_STYLE)) {
	    styleValues.tabStyle = tagPtr->tabStyle;
	}
	if (tagPtr->underlineString != nullptr && take(SV_UNDERLINE)) {
	    styleValues.underline = tagPtr->underline;
	}
	if (tagPtr->elideString != nullptr && take(SV_ELIDE)) {
	    styleValues.elide = tagPtr->elide;
	}
	if (tagPtr->wrapMode != TEXT_WRAPMODE_NULL && take(SV_WRAP)) {
	    styleValues.wrapMode = tagPtr->wrapMode;
	}
    }
    TkTextFreeTagInfo(&info);

    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&textPtr->dInfoPtr->styleTable,
	    reinterpret_cast<const char *>(&styleValues), &isNew);
    if (!isNew) {
	TextStyle *stylePtr = static_cast<TextStyle *>(Tcl_GetHashValue(hPtr));
	stylePtr->refCount++;
	return stylePtr;
    }

    TextStyle *stylePtr = reinterpret_cast<TextStyle *>(
	    ckalloc(sizeof(TextStyle)));
    XGCValues gcValues;
    unsigned long mask;

    stylePtr->refCount = 1;
    stylePtr->bgGC = nullptr;
    if (styleValues.border != nullptr) {
	gcValues.foreground = Tk_3DBorderColor(styleValues.border)->pixel;
	mask = GCForeground;
	if (styleValues.bgStipple != None) {
	    gcValues.stipple = styleValues.bgStipple;
	    gcValues.fill_style = FillStippled;
	    mask |= GCStipple | GCFillStyle;
	}
	stylePtr->bgGC = Tk_GetGC(textPtr->tkwin, mask, &gcValues);
    }
    gcValues.font = Tk_FontId(styleValues.tkfont);
    gcValues.foreground = styleValues.fgColor->pixel;
    mask = GCFont | GCForeground;
    if (styleValues.fgStipple != None) {
	gcValues.stipple = styleValues.fgStipple;
	gcValues.fill_style = FillStippled;
	mask |= GCStipple | GCFillStyle;
    }
    stylePtr->fgGC = Tk_GetGC(textPtr->tkwin, mask, &gcValues);
    stylePtr->sValuePtr = reinterpret_cast<StyleValues *>(
	    Tcl_GetHashKey(&textPtr->dInfoPtr->styleTable, hPtr));
    stylePtr->hPtr = hPtr;
    Tcl_SetHashValue(hPtr, stylePtr);
    return stylePtr;
}

/*
 * FreeStyle --
 *	Drop one reference on a style; the last one frees its GCs, its table
 *	entry and the record.
 */

static void
FreeStyle(TkText *textPtr, TextStyle *stylePtr)
{
    stylePtr->refCount--;
    if (stylePtr->refCount > 0) {
	return;
    }
    if (stylePtr->bgGC != nullptr) {
	Tk_FreeGC(textPtr->display, stylePtr->bgGC);
    }
    if (stylePtr->fgGC != nullptr) {
	Tk_FreeGC(textPtr->display, stylePtr->fgGC);
    }
    Tcl_DeleteHashEntry(stylePtr->hPtr);
    ckfree(stylePtr);
}

/*
 * ----------------------------------------------------------------------
 * Recycled records.
 * ----------------------------------------------------------------------
 */

/* A display line from the free list or the allocator, fields reset. */
static DLine *
AllocDLine(TextDInfo *dInfoPtr, const TkTextIndex *indexPtr)
{
    DLine *dlPtr = dInfoPtr->freeDLines;

    if (dlPtr != nullptr) {
	dInfoPtr->freeDLines = dlPtr->nextPtr;
	Tcl_DStringSetLength(&dlPtr->charBuffer, 0);
    } else {
	dlPtr = reinterpret_cast<DLine *>(ckalloc(sizeof(DLine)));
	Tcl_DStringInit(&dlPtr->charBuffer);
    }
    dlPtr->index = *indexPtr;
    dlPtr->byteCount = 0;
    dlPtr->logicalLinesMerged = 0;
    dlPtr->y = 0;
    dlPtr->oldY = 0;
    dlPtr->height = 0;
    dlPtr->baseline = 0;
    dlPtr->spaceAbove = 0;
    dlPtr->spaceBelow = 0;
    dlPtr->length = 0;
    dlPtr->chunkPtr = nullptr;
    dlPtr->nextPtr = nullptr;
    dlPtr->flags = NEW_LAYOUT | OLD_Y_INVALID | MARGINS_INVALID;
    dlPtr->lineNumberShown = -1;
    dlPtr->foldSymbolShown = 0;
    return dlPtr;
}

/* A chunk record from the free list or the allocator, links cleared. */
static TkTextDispChunk *
AllocChunk(TextDInfo *dInfoPtr)
{
    TkTextDispChunk *chunkPtr = dInfoPtr->freeChunks;

    if (chunkPtr != nullptr) {
	dInfoPtr->freeChunks = chunkPtr->nextPtr;
    } else {
	chunkPtr = reinterpret_cast<TkTextDispChunk *>(
		ckalloc(sizeof(TkTextDispChunk)));
    }
    memset(chunkPtr, 0, sizeof(TkTextDispChunk));
    return chunkPtr;
}

/* Put a chunk record, its style already released, on the free list. */
static inline void
RecycleChunk(TextDInfo *dInfoPtr, TkTextDispChunk *chunkPtr)
{
    chunkPtr->nextPtr = dInfoPtr->freeChunks;
    dInfoPtr->freeChunks = chunkPtr;
}

/* Discard one chunk: its undisplay procedure, its style, its record. */
static void
ReleaseChunk(TkText *textPtr, TkTextDispChunk *chunkPtr)
{
    if (chunkPtr->undisplayProc != nullptr) {
	chunkPtr->undisplayProc(textPtr, chunkPtr);
    }
    FreeStyle(textPtr, chunkPtr->stylePtr);
    RecycleChunk(textPtr->dInfoPtr, chunkPtr);
}

/*
 * RepairCharInfos --
 *	The line's charBuffer moved while it grew: point every character
 *	chunk's CharInfo at the new storage.
 */

static void
RepairCharInfos(DLine *dlPtr)
{
    const char *buffer = Tcl_DStringValue(&dlPtr->charBuffer);

    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->displayProc == CharDisplayProc) {
	    CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
	    ciPtr->chars = buffer + ciPtr->offset;
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * Tab stops.
 * ----------------------------------------------------------------------
 */

/* The width of one space in the widget's font. */
static int
SpaceWidth(const TkText *textPtr)
{
    return Tk_TextWidth(textPtr->tkfont, " ", 1);
}

/* Whether a tab array has no stops, so that the default stops apply. */
static inline bool
NoTabStops(const TkTextTabArray *tabArrayPtr)
{
    return tabArrayPtr == nullptr || tabArrayPtr->numTabs == 0;
}

/*
 * TabStopLocation --
 *	Location and alignment of stop i: a default stop, a stop of the
 *	array, or one extrapolated past the array's last stop.
 */

static int
TabStopLocation(const TkText *textPtr, const TkTextTabArray *tabArrayPtr,
	int i, TkTextTabAlign *alignPtr)
{
    if (NoTabStops(tabArrayPtr)) {
	*alignPtr = TEXT_TAB_LEFT;
	return TkTextClampInt(static_cast<long long>(TkTextDefaultTabWidth(textPtr))
		* (static_cast<long long>(i) + 1));
    }
    int numTabs = tabArrayPtr->numTabs;
    if (i < numTabs) {
	*alignPtr = tabArrayPtr->tabs[i].alignment;
	return tabArrayPtr->tabs[i].location;
    }
    *alignPtr = tabArrayPtr->tabs[numTabs - 1].alignment;
    double location = tabArrayPtr->lastTab + (static_cast<double>(i) + 1
	    - numTabs) * tabArrayPtr->tabIncrement + 0.5;
    return (location >= INT_MAX) ? INT_MAX
	    : (location <= INT_MIN) ? INT_MIN : static_cast<int>(location);
}

/*
 * FirstStopAfter --
 *	The index of the first stop from i on that lies right of x. Found by
 *	arithmetic, not by stepping, so that no tab width or stop list makes
 *	the search long; with stops that never pass x, i itself.
 */

static int
FirstStopAfter(const TkText *textPtr, const TkTextTabArray *tabArrayPtr,
	int i, int x)
{
    TkTextTabAlign align;

    if (NoTabStops(tabArrayPtr)) {
	int width = TkTextDefaultTabWidth(textPtr);
	/* width * (x / width + 1) is the first multiple right of x. */
	return std::max(i, (x >= 0) ? x / width : 0);
    }
    int numTabs = tabArrayPtr->numTabs;
    while (i < numTabs && tabArrayPtr->tabs[i].location <= x) {
	i++;
    }
    if (i < numTabs || tabArrayPtr->tabIncrement <= 0.0) {
	return i;
    }
    double steps = (x + 0.5 - tabArrayPtr->lastTab)
	    / tabArrayPtr->tabIncrement;
    double guess = numTabs - 1.0 + std::ceil(steps);
    int first = i;
    i = (guess >= INT_MAX - 1) ? INT_MAX - 1
	    : std::max(first, static_cast<int>(guess));

    /* Rounding may leave the guess one stop off either way. */
    while (i > first && TabStopLocation(textPtr, tabArrayPtr, i - 1, &align)
	    > x) {
	i--;
    }
    while (i < INT_MAX - 1 && TabStopLocation(textPtr, tabArrayPtr, i, &align)
	    <= x) {
	i++;
    }
    return i;
}

/*
 * NextTabStop --
 *	After a tab ending at x, find the stop the text after it goes to:
 *	the next stop in tabular style, the first one right of x in
 *	wordprocessor style. Stores its index in *tabIndexPtr and returns
 *	the room to reserve for the tab, at least one space.
 */

static int
NextTabStop(const TkText *textPtr, const TkTextTabArray *tabArrayPtr,
	int tabStyle, int x, int maxX, int *tabIndexPtr)
{
    int i = (*tabIndexPtr < INT_MAX - 1) ? *tabIndexPtr + 1 : INT_MAX - 1;
    TkTextTabAlign align;
    int stop = TabStopLocation(textPtr, tabArrayPtr, i, &align);

    if (tabStyle == TK_TEXT_TABSTYLE_WORDPROCESSOR && stop <= x) {
	i = FirstStopAfter(textPtr, tabArrayPtr, i, x);
	stop = TabStopLocation(textPtr, tabArrayPtr, i, &align);
    }
    *tabIndexPtr = i;

    long long tabSize = 0;
    switch (align) {
    case TEXT_TAB_CENTER:
	if (static_cast<long long>(maxX) - stop
		< static_cast<long long>(stop) - x) {
	    tabSize = 2LL * stop - x - maxX;
	}
	break;
    case TEXT_TAB_RIGHT:
	break;
    case TEXT_TAB_LEFT:
    case TEXT_TAB_NUMERIC:
	tabSize = std::max(0LL, static_cast<long long>(stop) - x);
	break;
    }
    return std::max(TkTextClampInt(tabSize), SpaceWidth(textPtr));
}

/*
 * NumericPoint --
 *	For a numeric stop: the x of the decimal point in the character
 *	chunks after chunkPtr, or INT_MIN when there is none. The point is
 *	the last "." or "," before the first non-digit after digits, or else
 *	that non-digit.
 */

static int
NumericPoint(TkTextDispChunk *chunkPtr)
{
    bool gotDigits = false;
    TkTextDispChunk *pointChunkPtr = nullptr;
    int pointOffset = 0;

    for (TkTextDispChunk *c = chunkPtr->nextPtr; c != nullptr;
	    c = c->nextPtr) {
	if (c->displayProc != CharDisplayProc) {
	    continue;
	}
	const CharInfo *ciPtr = static_cast<CharInfo *>(c->clientData);
	for (int i = 0; i < ciPtr->numBytes; i++) {
	    char ch = ciPtr->chars[i];
	    if (ch >= '0' && ch <= '9') {
		gotDigits = true;
	    } else if (ch == '.' || ch == ',') {
		pointChunkPtr = c;
		pointOffset = i;
	    } else if (gotDigits) {
		if (pointChunkPtr == nullptr) {
		    pointChunkPtr = c;
		    pointOffset = i;
		}
		goto found;
	    }
	}
    }
    if (pointChunkPtr == nullptr) {
	return INT_MIN;
    }

  found:
    int pointX;
    CharChunkMeasureChars(pointChunkPtr, nullptr, 0, 0, pointOffset,
	    pointChunkPtr->x, -1, 0, &pointX);
    return pointX;
}

/*
 * AdjustForTab --
 *	The chunks after chunkPtr, which ends with a tab, belong to stop
 *	index: move them right so that they sit as the stop's alignment
 *	says (at least one space), and widen the tab chunk by as much.
 */

static void
AdjustForTab(TkText *textPtr, const TkTextTabArray *tabArrayPtr, int index,
	TkTextDispChunk *chunkPtr)
{
    TkTextDispChunk *nextPtr = chunkPtr->nextPtr;
    if (nextPtr == nullptr) {
	return;
    }

    int x = nextPtr->x;
    long long desired;

    if (NoTabStops(tabArrayPtr)) {
	long long width = TkTextDefaultTabWidth(textPtr);
	if (textPtr->tabStyle == TK_TEXT_TABSTYLE_TABULAR) {
	    desired = width * (static_cast<long long>(index) + 1);
	} else {
	    long long rem = (x + width) % width;
	    if (rem < 0) {
		rem += width;
	    }
	    desired = x + width - rem;
	}
    } else {
	TkTextTabAlign align;
	int stop = TabStopLocation(textPtr, tabArrayPtr, index, &align);
	long long width = 0;
	for (TkTextDispChunk *c = nextPtr; c != nullptr; c = c->nextPtr) {
	    width += c->width;
	}
	int pointX = (align == TEXT_TAB_NUMERIC) ? NumericPoint(chunkPtr)
		: INT_MIN;
	switch (align) {
	case TEXT_TAB_LEFT:
	    desired = stop;
	    break;
	case TEXT_TAB_CENTER:
	    desired = stop - width / 2;
	    break;
	case TEXT_TAB_NUMERIC:
	    if (pointX != INT_MIN) {
		desired = static_cast<long long>(stop) - (pointX - x);
		break;
	    }
	    desired = stop - width;
	    break;
	case TEXT_TAB_RIGHT:
	default:
	    desired = stop - width;
	    break;
	}
    }

    int delta = std::max(TkTextClampInt(desired - x), SpaceWidth(textPtr));
    for (TkTextDispChunk *c = nextPtr; c != nullptr; c = c->nextPtr) {
	c->x = TkTextClampInt(static_cast<long long>(c->x) + delta);
    }
    chunkPtr->width = TkTextClampInt(static_cast<long long>(chunkPtr->width)
	    + delta);
}

/*
 * ----------------------------------------------------------------------
 * Laying out one display line.
 * ----------------------------------------------------------------------
 */

/*
 * ElideToggle --
 *	Count a toggle passed while moving forward into the elide state:
 *	a tag turning on at or above the deciding priority decides; the
 *	deciding tag turning off hands the decision to the highest tag of
 *	lower priority that is still on. An unfocused selection without an
 *	inactive colour never decides.
 */

static void
ElideToggle(const TkText *textPtr, TkTextElideInfo *infoPtr,
	TkTextTag *tagPtr, bool on)
{
    int priority = tagPtr->priority;
    if (priority >= infoPtr->numTags) {
	return;
    }
    infoPtr->tagCnts[priority]++;
    if (infoPtr->tagCnts[priority] & 1) {
	infoPtr->tagPtrs[priority] = tagPtr;
    }
    bool selHidden = !(textPtr->flags & GOT_FOCUS)
	    && textPtr->inactiveSelBorder == nullptr;
    if ((selHidden && tagPtr == textPtr->selTagPtr)
	    || priority < infoPtr->elidePriority) {
	return;
    }
    if (on) {
	infoPtr->elide = tagPtr->elide;
	infoPtr->elidePriority = priority;
	return;
    }
    if (priority != infoPtr->elidePriority) {
	Tcl_Panic("Bad tag priority being toggled off");
    }
    infoPtr->elide = 0;
    infoPtr->elidePriority = -1;
    for (int p = priority - 1; p >= 0; p--) {
	TkTextTag *lowerPtr = infoPtr->tagPtrs[p];
	if ((infoPtr->tagCnts[p] & 1) && lowerPtr != nullptr
		&& !(selHidden && lowerPtr == textPtr->selTagPtr)) {
	    infoPtr->elide = lowerPtr->elide;
	    infoPtr->elidePriority = p;
	    break;
	}
    }
}

/*
 * ZeroLineHeight --
 *	A line that is shown with no height (hidden, or elided as a whole)
 *	has a current height of 0 for the widget.
 */

static void
ZeroLineHeight(TkText *textPtr, TkTextLine *linePtr)
{
    LineClientData &data = linePtr->clientData[textPtr->pixelReference];

    data.epoch = textPtr->dInfoPtr->lineMetricUpdateEpoch;
    if (data.height != 0) {
	TkBTreeSetLineHeight(textPtr, linePtr, 0, 0);
    }
}

/*
 * WhollyElided --
 *	Whether everything from the start of indexPtr's line to its end is
 *	elided; then *bytesPtr is the line's byte count.
 */

static bool
WhollyElided(TkText *textPtr, const TkTextIndex *indexPtr, int *bytesPtr)
{
    TkTextElideInfo info;
    bool whole = false;

    if (TkTextIsElided(textPtr, indexPtr, &info)
	    && indexPtr->byteIndex == 0) {
	int total = 0;
	whole = true;
	for (TkTextSegment *segPtr = info.segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (IsToggle(segPtr)
		    && segPtr->body.toggle.tagPtr->elideString != nullptr) {
		ElideToggle(textPtr, &info, segPtr->body.toggle.tagPtr,
			segPtr->typePtr == &tkTextToggleOnType);
	    }
	    if (segPtr->size > 0) {
		if (!info.elide) {
		    whole = false;
		    break;
		}
		total += segPtr->size;
	    }
	}
	*bytesPtr = total;
    }
    TkTextFreeElideInfo(&info);
    return whole;
}

/* The working state of TkTextLayoutDLine. */
struct LayoutState {
    TkText *textPtr;
    DLine *dlPtr;
    TkTextIndex curIndex;	/* Start of the next chunk. */
    TkTextSegment *segPtr;	/* Segment holding it... */
    int byteOffset;		/* ...and the offset in that segment. */
    bool elide;			/* The current text is elided. */
    TkTextLine *lastLinePtr;	/* The widget's last line, once needed. */
    int curStyle;		/* Lexer style byte of the current run. */
    bool plainStyles[256];	/* Style bytes whose style tag changes no
				 * look: runs of them make one chunk. */

    /* Line settings, taken from the first visible chunk's style. */
    const TkTextTabArray *tabArrayPtr;
    int tabStyle;
    int justify;
    int rMargin;
    int wrapMode;
    int x;			/* Where the next chunk starts. */
    int maxX;			/* Right limit of chunks, -1: none. */

    /* Chunks made so far, with the places the line may break. */
    TkTextDispChunk *lastChunkPtr;
    TkTextDispChunk *lastCharChunkPtr;	/* Last one with visible bytes. */
    TkTextDispChunk *breakChunkPtr;	/* Holds the last break point. */
    TkTextDispChunk *tabChunkPtr;	/* Ends in the pending tab. */
    TkTextIndex lastChunkIndex, lastCharChunkIndex, breakIndex;
    int breakByteOffset;	/* Break point within breakChunkPtr. */
    int tabIndex;		/* The pending tab's stop, -1: none. */
    int tabSize;		/* Room the pending tab needs. */
    bool noCharsYet;		/* No visible bytes in the line yet. */
    bool wholeLine;		/* The line ends with its logical line. */
};

/*
 * AdvanceLayout --
 *	Move the layout position numBytes forward within its segment, to the
 *	next segment when it is used up and, in elided text, across the end
 *	of the logical line into the next one (not into the widget's last
 *	line).
 */

static void
AdvanceLayout(LayoutState *statePtr, int numBytes)
{
    statePtr->curIndex.byteIndex += numBytes;
    statePtr->byteOffset += numBytes;
    if (statePtr->byteOffset < statePtr->segPtr->size) {
	return;
    }
    statePtr->byteOffset = 0;
    statePtr->segPtr = statePtr->segPtr->nextPtr;
    if (statePtr->segPtr != nullptr || !statePtr->elide) {
	return;
    }
    TkTextLine *nextPtr = TkBTreeNextLine(statePtr->textPtr,
	    statePtr->curIndex.linePtr);
    if (statePtr->lastLinePtr == nullptr) {
	statePtr->lastLinePtr = WidgetLastLine(statePtr->textPtr);
    }
    if (nextPtr == nullptr || nextPtr == statePtr->lastLinePtr) {
	return;
    }
    statePtr->dlPtr->logicalLinesMerged++;
    statePtr->curIndex.linePtr = nextPtr;
    statePtr->curIndex.byteIndex = 0;
    statePtr->segPtr = nextPtr->segPtr;
}

/*
 * CharSegmentLimit --
 *	How many bytes of a character segment from offset one chunk may
 *	take: up to and including the first tab (left-justified lines only,
 *	*gotTabPtr then set), never across a change of the lexer's style
 *	byte, but for one between two plain styles, and never more than
 *	window bytes, whole characters always. Changes: *curStylePtr.
 */

static int
CharSegmentLimit(TkTextSegment *segPtr, int offset, int maxBytes, int window,
	bool leftJustified, const bool plainStyles[256], int *curStylePtr,
	bool *gotTabPtr)
{
    const char *chars = TkTextSegChars(segPtr) + offset;
    const unsigned char *styles = TkTextSegStyles(segPtr) + offset;

    /* The run and the tab are looked for in the window only: a search to
     * the end of the segment for each chunk would make a long line
     * quadratic, whether it has many style runs or wraps many times. */
    int limit = std::min(maxBytes, window);
    int i = 0;
    if (*curStylePtr >= 0 && plainStyles[*curStylePtr]) {
	while (i < limit && plainStyles[styles[i]]) {
	    i++;
	}
    } else {
	while (i < limit && styles[i] == *curStylePtr) {
	    i++;
	}
    }
    if (leftJustified && i > 0) {
	const void *tabPtr = memchr(chars, '\t', static_cast<std::size_t>(i));
	if (tabPtr != nullptr) {
	    *gotTabPtr = true;
	    return static_cast<int>(static_cast<const char *>(tabPtr)
		    - chars) + 1;
	}
    }
    if (i == maxBytes) {
	return maxBytes;
    }
    if (i < limit) {
	*curStylePtr = styles[i];
    }
    while (i > 0 && (static_cast<unsigned char>(chars[i]) & 0xC0) == 0x80) {
	i--;
    }
    if (i > 0) {
	*gotTabPtr = false;
	return i;
    }
    *gotTabPtr = chars[0] == '\t' && (leftJustified || *gotTabPtr);
    return TkTextCharLength(chars, chars + maxBytes);
}

/*
 * StartLayout --
 *	Set up the layout state of a display line starting at indexPtr:
 *	the segment and offset there, the lexer style of its first byte,
 *	and the widget's settings until a chunk's style gives the line's.
 */

static void
StartLayout(LayoutState *statePtr, TkText *textPtr, DLine *dlPtr,
	const TkTextIndex *indexPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    statePtr->textPtr = textPtr;
    statePtr->dlPtr = dlPtr;
    statePtr->curIndex = *indexPtr;
    statePtr->elide = false;
    statePtr->lastLinePtr = nullptr;
    statePtr->segPtr = indexPtr->linePtr->segPtr;
    statePtr->byteOffset = indexPtr->byteIndex;
    while (statePtr->byteOffset > 0
	    && statePtr->byteOffset >= statePtr->segPtr->size) {
	statePtr->byteOffset -= statePtr->segPtr->size;
	statePtr->segPtr = statePtr->segPtr->nextPtr;
    }

    /* A style byte no tag gives a look to draws as no style does. */
    const TkTextLexer *lexerPtr = textPtr->sharedTextPtr->lexerPtr;
    bool styled = lexerPtr != nullptr && lexerPtr->enable
	    && lexerPtr->styleTags != nullptr;
    for (int style = 0; style < 256; style++) {
	statePtr->plainStyles[style] = !styled || style >= lexerPtr->numStyles
		|| !lexerPtr->styleTags[style]->affectsDisplay;
    }

    statePtr->curStyle = -1;
    int offset;
    TkTextSegment *charSegPtr = TkTextIndexToSeg(indexPtr, &offset);
    if (charSegPtr->typePtr == &tkTextCharType) {
	statePtr->curStyle = TkTextSegStyles(charSegPtr)[offset];
    }

    statePtr->tabArrayPtr = textPtr->tabArrayPtr;
    statePtr->tabStyle = textPtr->tabStyle;
    statePtr->justify = TK_JUSTIFY_LEFT;
    statePtr->rMargin = 0;
    statePtr->wrapMode = textPtr->wrapMode;
    statePtr->x = 0;
    statePtr->maxX = (statePtr->wrapMode == TEXT_WRAPMODE_NONE) ? -1
	    : std::max(dInfoPtr->maxX - dInfoPtr->x, 0);

    statePtr->lastChunkPtr = statePtr->lastCharChunkPtr = nullptr;
    statePtr->breakChunkPtr = statePtr->tabChunkPtr = nullptr;
    statePtr->lastChunkIndex = statePtr->lastCharChunkIndex = *indexPtr;
    statePtr->breakIndex = *indexPtr;
    statePtr->breakByteOffset = 0;
    statePtr->tabIndex = -1;
    statePtr->tabSize = 0;
    statePtr->noCharsYet = true;
    statePtr->wholeLine = true;
}

/*
 * JoinElided --
 *	With elided text following an elided chunk, add the current
 *	segment's bytes to that chunk (or pass a zero-size segment, noting
 *	where elide toggles) and step on. Answers whether it did.
 */

static bool
JoinElided(LayoutState *statePtr)
{
    TkTextDispChunk *lastPtr = statePtr->lastChunkPtr;
    TkTextSegment *segPtr = statePtr->segPtr;

    if (!statePtr->elide || lastPtr == nullptr
	    || lastPtr->measureProc != ElideMeasureProc) {
	return false;
    }
    if (segPtr->size > statePtr->byteOffset) {
	lastPtr->numBytes += segPtr->size - statePtr->byteOffset;
	lastPtr->breakIndex = lastPtr->numBytes;
	statePtr->breakChunkPtr = lastPtr;
	statePtr->breakIndex = statePtr->lastChunkIndex;
	statePtr->breakByteOffset = lastPtr->numBytes;
	AdvanceLayout(statePtr, segPtr->size - statePtr->byteOffset);
    } else {
	if (IsToggle(segPtr)
		&& segPtr->body.toggle.tagPtr->elideString != nullptr) {
	    statePtr->elide = (segPtr->typePtr == &tkTextToggleOffType)
		    ^ (segPtr->body.toggle.tagPtr->elide != 0);
	}
	AdvanceLayout(statePtr, 0);
    }
    return true;
}

/*
 * TakeLineSettings --
 *	Take the line's tabs, justification, margins and wrap mode from the
 *	style of its first visible chunk.
 */

static void
TakeLineSettings(LayoutState *statePtr, const StyleValues *svPtr,
	const TkTextIndex *indexPtr)
{
    TextDInfo *dInfoPtr = statePtr->textPtr->dInfoPtr;

    statePtr->tabArrayPtr = svPtr->tabArrayPtr;
    statePtr->tabStyle = svPtr->tabStyle;
    statePtr->justify = svPtr->justify;
    statePtr->rMargin = svPtr->rMargin;
    statePtr->wrapMode = svPtr->wrapMode;
    statePtr->x = (indexPtr->byteIndex == 0) ? svPtr->lMargin1
	    : svPtr->lMargin2;
    if (statePtr->wrapMode == TEXT_WRAPMODE_NONE) {
	statePtr->maxX = -1;
    } else {
	statePtr->maxX = std::max(dInfoPtr->maxX - dInfoPtr->x
		- statePtr->rMargin, statePtr->x);
    }
}

/*
 * CallLayoutProc --
 *	Run the layout procedure of segPtr for a chunk; character chunks
 *	keep their bytes in the line's buffer, whose chunk pointers are
 *	mended when it moved. Answers what the procedure answers.
 */

static int
CallLayoutProc(TkText *textPtr, DLine *dlPtr, TkTextIndex *indexPtr,
	TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
	int noCharsYet, int wrapMode, TkTextDispChunk *chunkPtr)
{
    if (segPtr->typePtr == &tkTextCharType) {
	chunkPtr->clientData = &dlPtr->charBuffer;
    }
    const char *oldBuffer = Tcl_DStringValue(&dlPtr->charBuffer);
    int code = segPtr->typePtr->layoutProc(textPtr, indexPtr, segPtr, offset,
	    maxX, maxBytes, noCharsYet, static_cast<TkWrapMode>(wrapMode),
	    chunkPtr);
    if (Tcl_DStringValue(&dlPtr->charBuffer) != oldBuffer) {
	RepairCharInfos(dlPtr);
    }
    return code;
}

/*
 * AppendChunk --
 *	Link a finished chunk at the end of the line and move x past it,
 *	noting it as the last visible chunk and as the last break point
 *	where it is one.
 */

static void
AppendChunk(LayoutState *statePtr, TkTextDispChunk *chunkPtr)
{
    if (!statePtr->elide && chunkPtr->numBytes > 0) {
	statePtr->lastCharChunkPtr = chunkPtr;
	statePtr->lastCharChunkIndex = statePtr->curIndex;
	statePtr->noCharsYet = false;
    }
    if (statePtr->lastChunkPtr == nullptr) {
	statePtr->dlPtr->chunkPtr = chunkPtr;
    } else {
	statePtr->lastChunkPtr->nextPtr = chunkPtr;
    }
    statePtr->lastChunkPtr = chunkPtr;
    statePtr->lastChunkIndex = statePtr->curIndex;
    statePtr->x = TkTextClampInt(static_cast<long long>(statePtr->x)
	    + chunkPtr->width);
    if (chunkPtr->breakIndex > 0) {
	statePtr->breakChunkPtr = chunkPtr;
	statePtr->breakIndex = statePtr->curIndex;
	statePtr->breakByteOffset = chunkPtr->breakIndex;
    }
}

/*
 * LayOutChunks --
 *	Make chunks segment by segment until the line is full or its
 *	logical line (with the lines elided newlines join to it) ends.
 *	Changes: wholeLine when the line stops early.
 */

static void
LayOutChunks(LayoutState *statePtr, const TkTextIndex *indexPtr)
{
    TkText *textPtr = statePtr->textPtr;
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *dlPtr = statePtr->dlPtr;
    TkTextDispChunk *chunkPtr = nullptr;

    while (statePtr->segPtr != nullptr) {
	TkTextSegment *segPtr = statePtr->segPtr;

	if (JoinElided(statePtr)) {
	    continue;
	}
	if (segPtr->typePtr->layoutProc == nullptr) {
	    AdvanceLayout(statePtr, 0);
	    continue;
	}

	if (chunkPtr == nullptr) {
	    chunkPtr = AllocChunk(dInfoPtr);
	} else {
	    memset(chunkPtr, 0, sizeof(TkTextDispChunk));
	}
	chunkPtr->stylePtr = GetStyle(textPtr, &statePtr->curIndex);
	const StyleValues *svPtr = chunkPtr->stylePtr->sValuePtr;
	statePtr->elide = svPtr->elide != 0;
	if (statePtr->noCharsYet && !statePtr->elide) {
	    TakeLineSettings(statePtr, svPtr, indexPtr);
	}

	int maxBytes = segPtr->size - statePtr->byteOffset;
	bool gotTab = false;
	if (segPtr->typePtr == &tkTextCharType && !statePtr->elide) {
	    /* No character is drawn narrower than a pixel in four bytes:
	     * more than what fits is never looked at; should it not suffice,
	     * the next chunk goes on in the same display line. */
	    int window = (statePtr->maxX < 0) ? CHUNK_WINDOW
		    : static_cast<int>(std::clamp<long long>(4LL
		    * (static_cast<long long>(statePtr->maxX) - statePtr->x)
		    + 64, 64, CHUNK_WINDOW));
	    maxBytes = CharSegmentLimit(segPtr, statePtr->byteOffset,
		    maxBytes, window, statePtr->justify == TK_JUSTIFY_LEFT,
		    statePtr->plainStyles, &statePtr->curStyle, &gotTab);
	}

	chunkPtr->x = statePtr->x;
	if (statePtr->elide) {
	    chunkPtr->numBytes = maxBytes;
	    chunkPtr->breakIndex = maxBytes;
	    chunkPtr->measureProc = ElideMeasureProc;
	    chunkPtr->bboxProc = ElideBboxProc;
	} else {
	    int code = CallLayoutProc(textPtr, dlPtr, &statePtr->curIndex,
		    segPtr, statePtr->byteOffset,
		    statePtr->maxX - statePtr->tabSize, maxBytes,
		    statePtr->noCharsYet, statePtr->wrapMode, chunkPtr);
	    if (code <= 0) {
		FreeStyle(textPtr, chunkPtr->stylePtr);
		if (code < 0) {
		    AdvanceLayout(statePtr,
			    segPtr->size - statePtr->byteOffset);
		    continue;
		}
		statePtr->wholeLine = false;
		break;
	    }
	}

	TkTextDispChunk *thisPtr = chunkPtr;
	chunkPtr = nullptr;
	AppendChunk(statePtr, thisPtr);
	if (thisPtr->numBytes < maxBytes) {
	    statePtr->wholeLine = false;
	    break;
	}
	if (gotTab) {
	    if (statePtr->tabIndex >= 0) {
		AdjustForTab(textPtr, statePtr->tabArrayPtr,
			statePtr->tabIndex, statePtr->tabChunkPtr);
		statePtr->x = TkTextClampInt(static_cast<long long>(thisPtr->x)
			+ thisPtr->width);
	    }
	    statePtr->tabChunkPtr = thisPtr;
	    statePtr->tabSize = NextTabStop(textPtr, statePtr->tabArrayPtr,
		    statePtr->tabStyle, statePtr->x, statePtr->maxX,
		    &statePtr->tabIndex);
	    if (statePtr->maxX >= 0 && static_cast<long long>(statePtr->maxX)
		    - statePtr->x <= statePtr->tabSize) {
		statePtr->wholeLine = false;
		break;
	    }
	}
	AdvanceLayout(statePtr, thisPtr->numBytes);
    }
    if (chunkPtr != nullptr) {
	RecycleChunk(dInfoPtr, chunkPtr);
    }
}

/*
 * BreakAtLastBreakPoint --
 *	Drop the chunks after the line's last break point (the end of its
 *	last visible chunk when there is none) and lay the chunk holding it
 *	out again up to the break. Changes: wholeLine, lastChunkPtr.
 */

static void
BreakAtLastBreakPoint(LayoutState *statePtr)
{
    TkText *textPtr = statePtr->textPtr;

    if (statePtr->breakChunkPtr == nullptr) {
	statePtr->breakChunkPtr = statePtr->lastCharChunkPtr;
	statePtr->breakIndex = statePtr->lastCharChunkIndex;
	statePtr->breakByteOffset = statePtr->lastCharChunkPtr->numBytes;
    }
    TkTextDispChunk *breakChunkPtr = statePtr->breakChunkPtr;
    if (breakChunkPtr == statePtr->lastChunkPtr
	    && statePtr->breakByteOffset == breakChunkPtr->numBytes) {
	return;
    }
    TkTextDispChunk *nextPtr;
    for (TkTextDispChunk *c = breakChunkPtr->nextPtr; c != nullptr;
	    c = nextPtr) {
	nextPtr = c->nextPtr;
	if (c == statePtr->tabChunkPtr) {
	    statePtr->tabChunkPtr = nullptr;
	}
	ReleaseChunk(textPtr, c);
    }
    breakChunkPtr->nextPtr = nullptr;
    if (statePtr->breakByteOffset < breakChunkPtr->numBytes) {
	int offset;
	TkTextSegment *segPtr = TkTextIndexToSeg(&statePtr->breakIndex,
		&offset);
	if (breakChunkPtr->undisplayProc != nullptr) {
	    breakChunkPtr->undisplayProc(textPtr, breakChunkPtr);
	}
	CallLayoutProc(textPtr, statePtr->dlPtr, &statePtr->breakIndex,
		segPtr, offset, statePtr->maxX, statePtr->breakByteOffset, 0,
		statePtr->wrapMode, breakChunkPtr);
    }
    statePtr->lastChunkPtr = breakChunkPtr;
    statePtr->wholeLine = false;
}

/*
 * FinishLine --
 *	Justify the line's chunks and give the line its byte count, height,
 *	baseline, spacing, length and flags.
 */

static void
FinishLine(LayoutState *statePtr, const TkTextIndex *indexPtr)
{
    TkText *textPtr = statePtr->textPtr;
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *dlPtr = statePtr->dlPtr;
    TkTextDispChunk *lastChunkPtr = statePtr->lastChunkPtr;
    int maxX = statePtr->maxX;

    if (statePtr->wrapMode == TEXT_WRAPMODE_NONE) {
	maxX = dInfoPtr->maxX - dInfoPtr->x - statePtr->rMargin;
    }
    long long length = static_cast<long long>(lastChunkPtr->x)
	    + lastChunkPtr->width;
    int indent = 0;
    if (statePtr->justify == TK_JUSTIFY_RIGHT) {
	indent = TkTextClampInt(maxX - length);
    } else if (statePtr->justify == TK_JUSTIFY_CENTER) {
	indent = TkTextClampInt((maxX - length) / 2);
    }

    int ascent = 0, descent = 0, minHeight = 0;
    for (TkTextDispChunk *c = dlPtr->chunkPtr; c != nullptr; c = c->nextPtr) {
	c->x = TkTextClampInt(static_cast<long long>(c->x) + indent);
	dlPtr->byteCount += c->numBytes;
	ascent = std::max(ascent, c->minAscent);
	descent = std::max(descent, c->minDescent);
	minHeight = std::max(minHeight, c->minHeight);
	const StyleValues *svPtr = c->stylePtr->sValuePtr;
	if (svPtr->borderWidth > 0 && svPtr->border != nullptr) {
	    dlPtr->flags |= HAS_3D_BORDER;
	}
    }
    dlPtr->height = minHeight;
    if (dlPtr->height < ascent + descent) {
	dlPtr->height = ascent + descent;
	dlPtr->baseline = ascent;
    } else {
	dlPtr->baseline = ascent + (dlPtr->height - ascent - descent) / 2;
    }

    const StyleValues *svPtr = dlPtr->chunkPtr->stylePtr->sValuePtr;
    dlPtr->spaceAbove = (indexPtr->byteIndex == 0) ? svPtr->spacing1
	    : svPtr->spacing2 - svPtr->spacing2 / 2;
    dlPtr->spaceBelow = statePtr->wholeLine ? svPtr->spacing3
	    : svPtr->spacing2 / 2;
    /* The spaces give way first when the line would be taller than X can
     * draw. */
    int room = TK_TEXT_MAX_PIXELS - std::min(dlPtr->height,
	    TK_TEXT_MAX_PIXELS);
    dlPtr->spaceAbove = std::min(std::max(dlPtr->spaceAbove, 0), room);
    dlPtr->spaceBelow = std::min(std::max(dlPtr->spaceBelow, 0),
	    room - dlPtr->spaceAbove);
    dlPtr->height = std::min(dlPtr->height, TK_TEXT_MAX_PIXELS);
    dlPtr->baseline = std::min(dlPtr->baseline, dlPtr->height);
    dlPtr->baseline += dlPtr->spaceAbove;
    dlPtr->height += dlPtr->spaceAbove + dlPtr->spaceBelow;

    dlPtr->length = TkTextClampInt(static_cast<long long>(lastChunkPtr->x)
	    + lastChunkPtr->width);
    dlPtr->length = std::max(dlPtr->length, TkTextClampInt(
	    static_cast<long long>(textPtr->edgeColumn) * textPtr->charWidth));
    if (indexPtr->byteIndex == 0) {
	dlPtr->flags |= LINE_START;
    }
    if (statePtr->wholeLine) {
	dlPtr->flags |= LINE_END;
    }
}

/*
 * TkTextLayoutDLine --
 *	Lay out the display line that starts at indexPtr: a hidden or
 *	wholly elided logical line becomes one line of height 0 (a hidden
 *	one marked HIDDEN_LINES, which lets walks skip the hidden lines
 *	after it through TkTextDLineNext); otherwise
 *	chunks are made segment by segment until the line is full, broken
 *	at the last break point, justified and measured. Returns a new line
 *	linked nowhere, every chunk holding a style reference. Changes: the
 *	stored height of a line shown with height 0.
 */

DLine *
TkTextLayoutDLine(TkText *textPtr, const TkTextIndex *indexPtr)
{
    DLine *dlPtr = AllocDLine(textPtr->dInfoPtr, indexPtr);
    TkTextLine *linePtr = indexPtr->linePtr;

    dlPtr->index.textPtr = textPtr;
    if (!TkTextIsLineVisible(textPtr, linePtr)) {
	dlPtr->byteCount = TkBTreeLineLength(linePtr) - indexPtr->byteIndex;
	dlPtr->flags |= HIDDEN_LINES;
	ZeroLineHeight(textPtr, linePtr);
	return dlPtr;
    }
    int elidedBytes;
    if (WhollyElided(textPtr, indexPtr, &elidedBytes)) {
	dlPtr->byteCount = elidedBytes;
	ZeroLineHeight(textPtr, linePtr);
	return dlPtr;
    }

    LayoutState state;
    StartLayout(&state, textPtr, dlPtr, indexPtr);
    LayOutChunks(&state, indexPtr);
    if (state.noCharsYet) {
	/* Nothing but elided text up to the end: still cover its bytes. */
	for (TkTextDispChunk *c = dlPtr->chunkPtr; c != nullptr;
		c = c->nextPtr) {
	    dlPtr->byteCount += c->numBytes;
	}
	return dlPtr;
    }
    BreakAtLastBreakPoint(&state);
    if (state.tabChunkPtr != nullptr && state.tabIndex >= 0) {
	AdjustForTab(textPtr, state.tabArrayPtr, state.tabIndex,
		state.tabChunkPtr);
    }
    FinishLine(&state, indexPtr);
    return dlPtr;
}

/*
 * ----------------------------------------------------------------------
 * Character chunks.
 * ----------------------------------------------------------------------
 */

/* Whether a byte is white space for word wrapping. */
static inline bool
IsWrapSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f'
	    || ch == '\r';
}

/*
 * TkTextCharLayoutProc --
 *	Layout procedure of character segments: fill chunkPtr with as many
 *	of maxBytes bytes from offset as fit left of maxX (one character
 *	anyway at the start of a line; a trailing space, tab or newline
 *	always), copying them to the display line's charBuffer, which
 *	chunkPtr->clientData points at on entry. Returns 1, or 0 when
 *	nothing fits. Changes: the charBuffer.
 */

int
TkTextCharLayoutProc(TkText *textPtr, TkTextIndex * /*indexPtr*/,
	TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr)
{
    const char *p = TkTextSegChars(segPtr) + offset;
    Tk_Font tkfont = chunkPtr->stylePtr->sValuePtr->tkfont;
    int nextX;
    int bytesThatFit = CharChunkMeasureChars(chunkPtr, p, maxBytes, 0,
	    maxBytes, chunkPtr->x, maxX, TEXT_ISOLATE_END, &nextX);

    if (bytesThatFit < maxBytes) {
	if (bytesThatFit == 0 && noCharsYet) {
	    int charLength = TkTextCharLength(p, p + maxBytes);
	    bytesThatFit = CharChunkMeasureChars(chunkPtr, p, charLength, 0,
		    charLength, chunkPtr->x, -1, 0, &nextX);
	}
	if (bytesThatFit < maxBytes && nextX < maxX
		&& (p[bytesThatFit] == ' ' || p[bytesThatFit] == '\t')) {
	    nextX = maxX;
	    bytesThatFit++;
	}
	if (bytesThatFit < maxBytes && p[bytesThatFit] == '\n') {
	    bytesThatFit++;
	}
	if (bytesThatFit == 0) {
	    return 0;
	}
    }

    Tk_FontMetrics fm;
    Tk_GetFontMetrics(tkfont, &fm);
    int rise = chunkPtr->stylePtr->sValuePtr->offset;

    chunkPtr->displayProc = CharDisplayProc;
    chunkPtr->undisplayProc = CharUndisplayProc;
    chunkPtr->measureProc = CharMeasureProc;
    chunkPtr->bboxProc = CharBboxProc;
    chunkPtr->numBytes = bytesThatFit;
    chunkPtr->minAscent = fm.ascent + rise;
    chunkPtr->minDescent = fm.descent - rise;
    chunkPtr->minHeight = 0;
    chunkPtr->width = nextX - chunkPtr->x;
    chunkPtr->breakIndex = -1;

    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    CharInfo *ciPtr = dInfoPtr->freeCharInfos;
    if (ciPtr != nullptr) {
	dInfoPtr->freeCharInfos = ciPtr->nextPtr;
    } else {
	ciPtr = reinterpret_cast<CharInfo *>(ckalloc(sizeof(CharInfo)));
    }
    Tcl_DString *bufferPtr = static_cast<Tcl_DString *>(chunkPtr->clientData);
    ciPtr->offset = Tcl_DStringLength(bufferPtr);
    Tcl_DStringAppend(bufferPtr, p, bytesThatFit);
    ciPtr->chars = Tcl_DStringValue(bufferPtr) + ciPtr->offset;
    ciPtr->nextPtr = nullptr;
    ciPtr->numBytes = bytesThatFit;
    ciPtr->drawEol = 0;
    ciPtr->textDrawn = false;
    if (p[bytesThatFit - 1] == '\n') {
	ciPtr->numBytes--;
	if (textPtr->showEol) {
	    ciPtr->drawEol = 1;
	    chunkPtr->width += EOL_MARK_WIDTH;
	}
    }
    chunkPtr->clientData = ciPtr;

    if (wrapMode != TEXT_WRAPMODE_WORD) {
	chunkPtr->breakIndex = chunkPtr->numBytes;
	return 1;
    }
    for (int i = bytesThatFit - 1; i >= 0; i--) {
	if (IsWrapSpace(p[i])) {
	    chunkPtr->breakIndex = i + 1;
	    break;
	}
    }
    if (offset + bytesThatFit == segPtr->size) {
	TkTextSegment *nextPtr = segPtr->nextPtr;
	while (nextPtr != nullptr && nextPtr->size == 0) {
	    nextPtr = nextPtr->nextPtr;
	}
	if (nextPtr != nullptr && nextPtr->typePtr != &tkTextCharType) {
	    chunkPtr->breakIndex = chunkPtr->numBytes;
	}
    }
    return 1;
}

/*
 * MeasureChars --
 *	Measure the bytes [rangeStart, rangeStart + rangeLength) of source
 *	in tkfont starting at startX, up to maxX (-1: no limit). A tab counts
 *	as zero width and a newline ends the measuring. Returns the bytes
 *	that fit; *nextXPtr gets the x after them.
 */

static int
MeasureChars(Tk_Font tkfont, const char *source, int /*maxBytes*/,
	int rangeStart, int rangeLength, int startX, int maxX, int flags,
	int *nextXPtr)
{
    const char *start = source + rangeStart;
    const char *end = start + rangeLength;
    const char *special = start;
    int curX = startX;

    while (start < end) {
	if (special <= start) {
	    for (special = start; special < end; special++) {
		if (*special == '\t' || *special == '\n') {
		    break;
		}
	    }
	}
	if (maxX >= 0 && curX >= maxX) {
	    break;
	}
	int mustMeasure = static_cast<int>(special - start);
	if (mustMeasure > 0) {
	    int width;
	    int limit = (maxX >= 0) ? maxX - curX : -1;
	    int bytesThatFit = Tk_MeasureChars(tkfont, start, mustMeasure,
		    limit, flags, &width);
	    curX = TkTextClampInt(static_cast<long long>(curX) + width);
	    start += bytesThatFit;
	    if (bytesThatFit < mustMeasure) {
		break;
	    }
	}
	if (start >= end || *start != '\t') {
	    break;
	}
	start++;
    }
    *nextXPtr = curX;
    return static_cast<int>(start - (source + rangeStart));
}

/*
 * CharChunkMeasureChars --
 *	MeasureChars in the chunk's font over chars (the chunk's own
 *	characters when chars is NULL) from start to end (-1: all).
 */

static int
CharChunkMeasureChars(TkTextDispChunk *chunkPtr, const char *chars,
	int charsLen, int start, int end, int startX, int maxX, int flags,
	int *nextXPtr)
{
    Tk_Font tkfont = chunkPtr->stylePtr->sValuePtr->tkfont;

    if (chars == nullptr) {
	const CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
	chars = ciPtr->chars;
	charsLen = ciPtr->numBytes;
    }
    if (end == -1) {
	end = charsLen;
    }
    return MeasureChars(tkfont, chars, charsLen, start, end - start, startX,
	    maxX, flags, nextXPtr);
}

/*
 * CharIsBlank --
 *	Whether the chunk's text is spaces only: they leave no ink in any
 *	colour, so the chunk needs no drawing call of its own.
 */

static bool
CharIsBlank(const CharInfo *ciPtr)
{
    for (int i = 0; i < ciPtr->numBytes; i++) {
	if (ciPtr->chars[i] != ' ') {
	    return false;
	}
    }
    return true;
}

/*
 * CharJoinsRun --
 *	Whether chunkPtr's text can be drawn by the same call as the run
 *	before it, which ends with prevPtr and draws with *gcPtr (None while
 *	the run is all blanks): the next in place and in the line's buffer,
 *	the same font, rise and lines, and a foreground GC that agrees with
 *	the run's unless one side is blank. Changes: *gcPtr.
 */

static bool
CharJoinsRun(const TkTextDispChunk *prevPtr, const TkTextDispChunk *chunkPtr,
	GC *gcPtr)
{
    if (chunkPtr->displayProc != CharDisplayProc || chunkPtr->x
	    != static_cast<long long>(prevPtr->x) + prevPtr->width) {
	return false;
    }
    const CharInfo *prevInfoPtr = static_cast<CharInfo *>(prevPtr->clientData);
    const CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
    if (prevInfoPtr->drawEol || prevInfoPtr->numBytes <= 0
	    || prevInfoPtr->chars[prevInfoPtr->numBytes - 1] == '\t'
	    || ciPtr->numBytes <= 0
	    || ciPtr->chars != prevInfoPtr->chars + prevInfoPtr->numBytes) {
	return false;
    }
    const TextStyle *prevStylePtr = prevPtr->stylePtr;
    const TextStyle *stylePtr = chunkPtr->stylePtr;
    const StyleValues *a = prevStylePtr->sValuePtr;
    const StyleValues *b = stylePtr->sValuePtr;
    if (stylePtr->fgGC == nullptr || a->elide || b->elide
	    || a->tkfont != b->tkfont || a->offset != b->offset
	    || a->underline != b->underline || a->overstrike != b->overstrike) {
	return false;
    }
    bool blank = !a->underline && !a->overstrike && CharIsBlank(ciPtr);
    if (blank || *gcPtr == stylePtr->fgGC) {
	return true;
    }
    if (*gcPtr == None) {
	*gcPtr = stylePtr->fgGC;
	return true;
    }
    return false;
}

/*
 * CharDisplayProc --
 *	Draw a character chunk: its text (less a final tab), the underline
 *	and overstrike, the tab arrow of -showtabs and the end-of-line mark
 *	of -showeol. The text of the chunks after it that would draw alike
 *	goes out in the same call, and they are marked as drawn; a chunk
 *	so marked draws only its marks and clears the mark. Changes:
 *	textDrawn of those chunks' CharInfos.
 */

static void
CharDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr, int x, int y,
	int height, int baseline, Display *display, Drawable dst,
	int /*screenY*/)
{
    CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
    const TextStyle *stylePtr = chunkPtr->stylePtr;
    const StyleValues *svPtr = stylePtr->sValuePtr;
    bool textDrawn = ciPtr->textDrawn;

    ciPtr->textDrawn = false;
    if (static_cast<long long>(x) + chunkPtr->width <= 0) {
	return;
    }
    int offsetX = x;
    int offsetBytes = 0;
    if (x < 0) {
	offsetBytes = CharChunkMeasureChars(chunkPtr, nullptr, 0, 0, -1, x, 0,
		0, &offsetX);
    }
    int midY = y + height / 2;
    if (ciPtr->drawEol && !svPtr->elide && textPtr->whitespaceGC != nullptr) {
	int eolX;
	CharChunkMeasureChars(chunkPtr, nullptr, 0, 0, -1, x, -1, 0, &eolX);
	XDrawLine(display, dst, textPtr->whitespaceGC, eolX + 1, midY,
		eolX + EOL_MARK_WIDTH, midY);
	XDrawLine(display, dst, textPtr->whitespaceGC, eolX + EOL_MARK_WIDTH,
		midY, eolX + EOL_MARK_WIDTH, midY + 4);
    }
    if (svPtr->elide || ciPtr->numBytes <= offsetBytes
	    || stylePtr->fgGC == nullptr) {
	return;
    }

    const char *string = ciPtr->chars + offsetBytes;
    int numBytes = ciPtr->numBytes - offsetBytes;
    if (string[numBytes - 1] == '\t') {
	numBytes--;
	if (textPtr->showTabs && chunkPtr->nextPtr != nullptr
		&& textPtr->whitespaceGC != nullptr) {
	    int textEnd;
	    MeasureChars(svPtr->tkfont, string, numBytes, 0, numBytes,
		    offsetX, -1, 0, &textEnd);
	    /* X coordinates are 16 bits; the pixmap is a window wide. */
	    int x1 = textEnd + 1;
	    int x2 = static_cast<int>(std::min<long long>(static_cast<long long>(x)
		    + chunkPtr->nextPtr->x - chunkPtr->x - 1, MAX_FILL_WIDTH));
	    int r = (height - 8) / 2;
	    int t = x2 - r - 1;
	    if (t <= x1) {
		r = r - (x1 - t) + 1;
		t = x1 - 1;
	    }
	    GC gc = textPtr->whitespaceGC;
	    XDrawLine(display, dst, gc, x1, midY, x2, midY);
	    XDrawLine(display, dst, gc, t, midY - r, x2 - 1, midY);
	    XDrawLine(display, dst, gc, t, midY + r, x2 - 1, midY);
	}
    }
    if (textDrawn || numBytes <= 0) {
	return;
    }

    /* Each drawing call costs X requests: a page of coloured code has
     * many runs, and neighbours often draw alike. */
    bool blank = !svPtr->underline && !svPtr->overstrike && CharIsBlank(ciPtr);
    GC gc = blank ? None : stylePtr->fgGC;
    const TkTextDispChunk *lastPtr = chunkPtr;
    long long rightX = std::min<long long>(textPtr->dInfoPtr->maxX,
	    static_cast<long long>(x) + MAX_FILL_WIDTH);
    while (lastPtr->nextPtr != nullptr && static_cast<long long>(x)
	    + lastPtr->nextPtr->x - chunkPtr->x < rightX
	    && CharJoinsRun(lastPtr, lastPtr->nextPtr, &gc)) {
	lastPtr = lastPtr->nextPtr;
	const CharInfo *lastInfoPtr =
		static_cast<CharInfo *>(lastPtr->clientData);
	numBytes = static_cast<int>(lastInfoPtr->chars + lastInfoPtr->numBytes
		- string);
	if (string[numBytes - 1] == '\t') {
	    numBytes--;
	}
    }
    for (TkTextDispChunk *joinedPtr = chunkPtr->nextPtr;
	    joinedPtr != lastPtr->nextPtr; joinedPtr = joinedPtr->nextPtr) {
	static_cast<CharInfo *>(joinedPtr->clientData)->textDrawn = true;
    }
    if (gc == None || numBytes <= 0) {
	return;
    }
    int baselineY = y + baseline - svPtr->offset;
    Tk_DrawChars(display, dst, gc, svPtr->tkfont, string, numBytes, offsetX,
	    baselineY);
    if (svPtr->underline) {
	Tk_UnderlineChars(display, dst, gc, svPtr->tkfont, string, offsetX,
		baselineY, 0, numBytes);
    }
    if (svPtr->overstrike) {
	Tk_FontMetrics fm;
	Tk_GetFontMetrics(svPtr->tkfont, &fm);
	Tk_UnderlineChars(display, dst, gc, svPtr->tkfont, string, offsetX,
		baselineY - fm.descent - (fm.ascent * 3) / 10, 0, numBytes);
    }
}

/*
 * CharUndisplayProc --
 *	The chunk is discarded: its CharInfo goes back to the free list.
 */

static void
CharUndisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr)
{
    CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (ciPtr == nullptr) {
	return;
    }
    ciPtr->nextPtr = dInfoPtr->freeCharInfos;
    dInfoPtr->freeCharInfos = ciPtr;
    chunkPtr->clientData = nullptr;
}

/*
 * CharMeasureProc --
 *	The byte offset within the chunk of the character at x: the bytes
 *	of the chunk's characters that fit between the chunk's left edge
 *	and x, never past the start of its last character.
 */

static int
CharMeasureProc(TkTextDispChunk *chunkPtr, int x)
{
    const CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
    int limit = (chunkPtr->numBytes > 0) ? TkTextPrevChar(ciPtr->chars,
	    chunkPtr->numBytes, chunkPtr->numBytes) : 0;
    int endX;

    if (limit <= 0) {
	return 0;
    }
    return CharChunkMeasureChars(chunkPtr, ciPtr->chars, ciPtr->numBytes, 0,
	    std::min(limit, ciPtr->numBytes), chunkPtr->x, x, 0, &endX);
}

/*
 * CharBboxProc --
 *	Bounding box of the character at byteIndex of the chunk. The line's
 *	newline, and a tab that ends the chunk, reach to the chunk's right
 *	edge.
 */

static void
CharBboxProc(TkText * /*textPtr*/, TkTextDispChunk *chunkPtr, int byteIndex,
	int y, int /*lineHeight*/, int baseline, int *xPtr, int *yPtr,
	int *widthPtr, int *heightPtr)
{
    const CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
    int maxX = TkTextClampInt(static_cast<long long>(chunkPtr->x) + chunkPtr->width);

    CharChunkMeasureChars(chunkPtr, nullptr, 0, 0,
	    std::min(byteIndex, ciPtr->numBytes), chunkPtr->x, -1, 0, xPtr);
    if (byteIndex >= ciPtr->numBytes || (ciPtr->chars[byteIndex] == '\t'
	    && byteIndex == ciPtr->numBytes - 1)) {
	*widthPtr = maxX - *xPtr;
    } else {
	const char *charPtr = ciPtr->chars + byteIndex;
	int charLength = TkTextCharLength(charPtr,
		ciPtr->chars + ciPtr->numBytes);
	int endX;
	CharChunkMeasureChars(chunkPtr, nullptr, 0, byteIndex,
		byteIndex + charLength, *xPtr, -1, 0, &endX);
	*widthPtr = std::min(endX, maxX) - *xPtr;
    }
    *yPtr = y + baseline - chunkPtr->minAscent;
    *heightPtr = chunkPtr->minAscent + chunkPtr->minDescent;
}

/*
 * ElideMeasureProc --
 *	An elided chunk has no width: every x lies at its start.
 */

static int
ElideMeasureProc(TkTextDispChunk * /*chunkPtr*/, int /*x*/)
{
    return 0;
}

/*
 * ElideBboxProc --
 *	An elided chunk's box is empty, at its left edge.
 */

static void
ElideBboxProc(TkText * /*textPtr*/, TkTextDispChunk *chunkPtr,
	int /*byteIndex*/, int y, int /*lineHeight*/, int /*baseline*/,
	int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    *xPtr = chunkPtr->x;
    *yPtr = y;
    *widthPtr = *heightPtr = 0;
}

/*
 * ----------------------------------------------------------------------
 * Lists of display lines.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextDLineNext --
 *	The index just after the display line dlPtr: for a line marked
 *	HIDDEN_LINES the start of the next line the widget shows (its last
 *	line when none follows in its range), so that a run of hidden lines
 *	costs one step. Answers 1 when the line runs off the end of the
 *	text, as TkTextIndexForwBytes does.
 */

int
TkTextDLineNext(TkText *textPtr, const DLine *dlPtr, TkTextIndex *nextPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int lastNum = TkBTreeNumLines(tree, textPtr);

    if (!(dlPtr->flags & HIDDEN_LINES)
	    || TkBTreeLinesTo(textPtr, dlPtr->index.linePtr) >= lastNum) {
	return TkTextIndexForwBytes(textPtr, &dlPtr->index, dlPtr->byteCount,
		nextPtr);
    }
    TkTextLine *linePtr = TkTextShownLineAfter(textPtr, dlPtr->index.linePtr);
    if (linePtr == nullptr) {
	linePtr = TkBTreeFindLine(tree, textPtr, lastNum);
    }
    *nextPtr = dlPtr->index;
    nextPtr->linePtr = linePtr;
    nextPtr->byteIndex = 0;
    return 0;
}

/*
 * TkTextFindLineUp --
 *	For walks upward by line number: the widget's line *lineNumPtr, or
 *	NULL past its lines. With wholeLine set (the walk takes the line
 *	whole), a hidden line gives way to the first line of its run of
 *	hidden lines (the line after the previous line shown, or the
 *	widget's first line), where the walk down starts the run's display
 *	line; *lineNumPtr moves there. Changes: *lineNumPtr.
 */

TkTextLine *
TkTextFindLineUp(TkText *textPtr, int *lineNumPtr, int wholeLine)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    TkTextLine *linePtr = TkBTreeFindLine(tree, textPtr, *lineNumPtr);

    if (linePtr == nullptr || !wholeLine || *lineNumPtr == 0
	    || TkTextIsLineVisible(textPtr, linePtr)) {
	return linePtr;
    }
    TkTextLine *prevPtr = TkTextShownLineBefore(textPtr, linePtr);
    TkTextLine *startPtr = (prevPtr == nullptr)
	    ? TkBTreeFindLine(tree, textPtr, 0)
	    : TkBTreeNextLine(textPtr, prevPtr);
    *lineNumPtr = TkBTreeLinesTo(textPtr, startPtr);
    return startPtr;
}

/*
 * TkTextFindDLine --
 *	In the list from dlPtr: the display line holding indexPtr (also when
 *	the index lies in a logical line joined to an earlier display line
 *	by elided newlines, or in a hidden line after a HIDDEN_LINES line);
 *	the first line when the index lies before the list's first logical
 *	line; the first line after the index when no display line shows it;
 *	NULL when the index lies after every line.
 */

DLine *
TkTextFindDLine(DLine *dlPtr, const TkTextIndex *indexPtr)
{
    if (dlPtr == nullptr) {
	return nullptr;
    }
    TkTextLine *linePtr = indexPtr->linePtr;
    if (dlPtr->index.linePtr != linePtr
	    && TkBTreeLinesTo(nullptr, linePtr)
	    < TkBTreeLinesTo(nullptr, dlPtr->index.linePtr)) {
	return dlPtr;
    }

    /* Lines are stepped in document order: after a change of the line
     * range, lines on screen may lie outside the widget's range. A run of
     * hidden lines is passed by comparing line numbers instead. */
    DLine *prevPtr = nullptr;
    while (dlPtr->index.linePtr != linePtr) {
	TkTextLine *curPtr = dlPtr->index.linePtr;
	DLine *lastPtr = dlPtr;
	while (lastPtr->nextPtr != nullptr
		&& lastPtr->nextPtr->index.linePtr == curPtr) {
	    lastPtr = lastPtr->nextPtr;
	}
	DLine *nextPtr = lastPtr->nextPtr;
	if (lastPtr->flags & HIDDEN_LINES) {
	    TkText *textPtr = lastPtr->index.textPtr;
	    TkTextIndex end;
	    if (nextPtr != nullptr) {
		end = nextPtr->index;
	    } else if (TkTextDLineNext(textPtr, lastPtr, &end)) {
		return nullptr;
	    }
	    int target = TkBTreeLinesTo(nullptr, linePtr);
	    int endNum = TkBTreeLinesTo(nullptr, end.linePtr);
	    if (endNum <= TkBTreeLinesTo(nullptr, curPtr)) {
		Tcl_Panic("FindDLine reached end of text");
	    }
	    if (target < endNum) {
		return !TkTextIsLineVisible(textPtr, linePtr) ? lastPtr
			: nextPtr;
	    }
	    if (nextPtr == nullptr) {
		return nullptr;
	    }
	} else if (nextPtr == nullptr) {
	    /* Only lines joined to the last display line may still hold it. */
	    TkTextLine *stepPtr = curPtr;
	    for (int step = 0; step < lastPtr->logicalLinesMerged; step++) {
		stepPtr = TkBTreeNextLine(nullptr, stepPtr);
		if (stepPtr == linePtr) {
		    return lastPtr;
		}
		if (stepPtr == nullptr) {
		    break;
		}
	    }
	    return nullptr;
	} else {
	    int step = 0;
	    for (TkTextLine *stepPtr = TkBTreeNextLine(nullptr, curPtr);
		    stepPtr != nextPtr->index.linePtr;
		    stepPtr = TkBTreeNextLine(nullptr, stepPtr)) {
		if (stepPtr == nullptr) {
		    Tcl_Panic("FindDLine reached end of text");
		}
		step++;
		if (stepPtr == linePtr) {
		    return (step <= lastPtr->logicalLinesMerged) ? lastPtr
			    : nextPtr;
		}
	    }
	}
	prevPtr = lastPtr;
	dlPtr = nextPtr;
    }

    /* The line's first display line may start after a part joined to the
     * display line above. */
    if (dlPtr->index.byteIndex > indexPtr->byteIndex && prevPtr != nullptr
	    && prevPtr->logicalLinesMerged > 0) {
	return prevPtr;
    }
    while (dlPtr->nextPtr != nullptr && dlPtr->nextPtr->index.linePtr == linePtr
	    && dlPtr->nextPtr->index.byteIndex <= indexPtr->byteIndex) {
	dlPtr = dlPtr->nextPtr;
    }
    return dlPtr;
}

/*
 * TkTextFreeDLines --
 *	Free the lines from firstPtr up to, not including, lastPtr: their
 *	chunks are undisplayed and release their styles, and all records go
 *	back to the free lists. DLINE_UNLINK first removes them from the
 *	on-screen list; DLINE_FREE_TEMP counts lines laid out only to be
 *	measured. Changes: dLinesInvalidated (except for DLINE_FREE_TEMP).
 */

void
TkTextFreeDLines(TkText *textPtr, DLine *firstPtr, DLine *lastPtr,
	int action)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (action == DLINE_FREE_TEMP) {
	if (firstPtr != nullptr) {
	    dInfoPtr->numMeasured++;
	    TkTextDebugAppendIndex(textPtr, "tk_textHeightCalc",
		    &firstPtr->index);
	}
    } else if (action == DLINE_UNLINK) {
	if (dInfoPtr->dLinePtr == firstPtr) {
	    dInfoPtr->dLinePtr = lastPtr;
	} else {
	    DLine *prevPtr = dInfoPtr->dLinePtr;
	    while (prevPtr != nullptr && prevPtr->nextPtr != firstPtr) {
		prevPtr = prevPtr->nextPtr;
	    }
	    if (prevPtr != nullptr) {
		prevPtr->nextPtr = lastPtr;
	    }
	}
    }
    while (firstPtr != lastPtr && firstPtr != nullptr) {
	DLine *nextPtr = firstPtr->nextPtr;
	TkTextDispChunk *chunkNextPtr;
	for (TkTextDispChunk *chunkPtr = firstPtr->chunkPtr;
		chunkPtr != nullptr; chunkPtr = chunkNextPtr) {
	    chunkNextPtr = chunkPtr->nextPtr;
	    ReleaseChunk(textPtr, chunkPtr);
	}
	firstPtr->chunkPtr = nullptr;
	firstPtr->nextPtr = dInfoPtr->freeDLines;
	dInfoPtr->freeDLines = firstPtr;
	firstPtr = nextPtr;
    }
    if (action != DLINE_FREE_TEMP) {
	dInfoPtr->dLinesInvalidated = 1;
	TkTextLayoutChanged(dInfoPtr);
    }
}
