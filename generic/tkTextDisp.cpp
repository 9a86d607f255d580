/*
 * tkTextDisp.cpp --
 *
 *	Layout and redisplay of a widget: logical lines are broken into
 *	display lines made of chunks with shared styles, and an idle
 *	callback keeps the list of display lines on screen up to date and
 *	draws what changed, copying unchanged lines by scrolling the window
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
static const char dispSourceName[] = "generic/tkTextDisp.cpp";

/* Pixels the end-of-line mark adds to the chunk holding a newline. */
constexpr int EOL_MARK_WIDTH = 8;

/* X limits rectangle sizes to 16 bits. */
constexpr int MAX_FILL_WIDTH = 32767;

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
static void DisplayText(ClientData clientData) noexcept;
static void TextInvalidateRegion(TkText *textPtr, TkTextRegion region);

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
 * TkTextDebugAppend --
 *	With the display debug switch on, append element to the global list
 *	variable varName.
 */

void
TkTextDebugAppend(TkText *textPtr, const char *varName, const char *element)
{
    if (tkTextDebug) {
	Tcl_SetVar2(textPtr->interp, varName, nullptr, element,
		TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
    }
}

/*
 * TkTextDebugAppendIndex --
 *	With the display debug switch on, append the printed index to the
 *	global list variable varName.
 */

void
TkTextDebugAppendIndex(TkText *textPtr, const char *varName,
	const TkTextIndex *indexPtr)
{
    if (tkTextDebug) {
	char buffer[TK_POS_CHARS];
	TkTextPrintIndex(textPtr, indexPtr, buffer);
	TkTextDebugAppend(textPtr, varName, buffer);
    }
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
	*alignPtr = LEFT;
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
    case CENTER:
	if (static_cast<long long>(maxX) - stop
		< static_cast<long long>(stop) - x) {
	    tabSize = 2LL * stop - x - maxX;
	}
	break;
    case RIGHT:
	break;
    case LEFT:
    case NUMERIC:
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
	int pointX = (align == NUMERIC) ? NumericPoint(chunkPtr) : INT_MIN;
	switch (align) {
	case LEFT:
	    desired = stop;
	    break;
	case CENTER:
	    desired = stop - width / 2;
	    break;
	case NUMERIC:
	    if (pointX != INT_MIN) {
		desired = static_cast<long long>(stop) - (pointX - x);
		break;
	    }
	    desired = stop - width;
	    break;
	case RIGHT:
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
    LineClientData &data = linePtr->pixels[textPtr->pixelReference];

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
 *	*gotTabPtr then set) and never across a change of the lexer's style
 *	byte, whole characters always. Changes: *curStylePtr.
 */

static int
CharSegmentLimit(TkTextSegment *segPtr, int offset, int maxBytes,
	bool leftJustified, int *curStylePtr, bool *gotTabPtr)
{
    const char *chars = TkTextSegChars(segPtr) + offset;
    const unsigned char *styles = TkTextSegStyles(segPtr) + offset;

    if (leftJustified) {
	const void *tabPtr = memchr(chars, '\t', maxBytes);
	if (tabPtr != nullptr) {
	    maxBytes = static_cast<int>(static_cast<const char *>(tabPtr)
		    - chars) + 1;
	    *gotTabPtr = true;
	}
    }
    for (int i = 0; i < maxBytes; i++) {
	if (styles[i] == *curStylePtr) {
	    continue;
	}
	*curStylePtr = styles[i];
	while (i > 0 && (static_cast<unsigned char>(chars[i]) & 0xC0) == 0x80) {
	    i--;
	}
	if (i > 0) {
	    *gotTabPtr = false;
	    return i;
	}
	int charLength = static_cast<int>(Tcl_UtfNext(chars) - chars);
	if (charLength < 1 || charLength > maxBytes) {
	    charLength = std::min(1, maxBytes);
	}
	*gotTabPtr = *gotTabPtr && chars[0] == '\t';
	return charLength;
    }
    return maxBytes;
}

/*
 * TkTextLayoutDLine --
 *	Lay out the display line that starts at indexPtr: a hidden or
 *	wholly elided logical line becomes one line of height 0; otherwise
 *	chunks are made segment by segment until the line is full, broken
 *	at the last break point, justified and measured. Returns a new line
 *	linked nowhere, every chunk holding a style reference. Changes: the
 *	stored height of a line shown with height 0.
 */

DLine *
TkTextLayoutDLine(TkText *textPtr, const TkTextIndex *indexPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    DLine *dlPtr = AllocDLine(dInfoPtr, indexPtr);
    TkTextLine *linePtr = indexPtr->linePtr;

    dlPtr->index.textPtr = textPtr;
    if (!TkTextIsLineVisible(textPtr, linePtr)) {
	dlPtr->byteCount = TkBTreeLineLength(linePtr) - indexPtr->byteIndex;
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
    state.textPtr = textPtr;
    state.dlPtr = dlPtr;
    state.curIndex = *indexPtr;
    state.elide = false;
    state.lastLinePtr = nullptr;
    state.segPtr = linePtr->segPtr;
    state.byteOffset = indexPtr->byteIndex;
    while (state.byteOffset > 0 && state.byteOffset >= state.segPtr->size) {
	state.byteOffset -= state.segPtr->size;
	state.segPtr = state.segPtr->nextPtr;
    }

    int curStyle = -1;
    {
	int offset;
	TkTextSegment *charSegPtr = TkTextIndexToSeg(indexPtr, &offset);
	if (charSegPtr->typePtr == &tkTextCharType) {
	    curStyle = TkTextSegStyles(charSegPtr)[offset];
	}
    }

    /* Line settings, taken from the first visible chunk's style. */
    const TkTextTabArray *tabArrayPtr = textPtr->tabArrayPtr;
    int tabStyle = textPtr->tabStyle;
    int justify = TK_JUSTIFY_LEFT;
    int rMargin = 0;
    int wrapMode = textPtr->wrapMode;
    int x = 0;
    int maxX = (wrapMode == TEXT_WRAPMODE_NONE) ? -1
	    : std::max(dInfoPtr->maxX - dInfoPtr->x, 0);

    TkTextDispChunk *lastChunkPtr = nullptr, *lastCharChunkPtr = nullptr;
    TkTextDispChunk *breakChunkPtr = nullptr, *tabChunkPtr = nullptr;
    TkTextDispChunk *chunkPtr = nullptr;
    TkTextIndex lastChunkIndex = *indexPtr, lastCharChunkIndex = *indexPtr;
    TkTextIndex breakIndex = *indexPtr;
    int breakByteOffset = 0;
    int tabIndex = -1, tabSize = 0;
    bool noCharsYet = true;
    bool wholeLine = true;

    while (state.segPtr != nullptr) {
	TkTextSegment *segPtr = state.segPtr;

	/* Elided text after an elided chunk just joins that chunk. */
	if (state.elide && lastChunkPtr != nullptr
		&& lastChunkPtr->measureProc == ElideMeasureProc) {
	    if (segPtr->size > state.byteOffset) {
		lastChunkPtr->numBytes += segPtr->size - state.byteOffset;
		lastChunkPtr->breakIndex = lastChunkPtr->numBytes;
		breakChunkPtr = lastChunkPtr;
		breakIndex = lastChunkIndex;
		breakByteOffset = lastChunkPtr->numBytes;
		AdvanceLayout(&state, segPtr->size - state.byteOffset);
	    } else {
		if (IsToggle(segPtr)
			&& segPtr->body.toggle.tagPtr->elideString != nullptr) {
		    state.elide = (segPtr->typePtr == &tkTextToggleOffType)
			    ^ (segPtr->body.toggle.tagPtr->elide != 0);
		}
		AdvanceLayout(&state, 0);
	    }
	    continue;
	}
	if (segPtr->typePtr->layoutProc == nullptr) {
	    AdvanceLayout(&state, 0);
	    continue;
	}

	if (chunkPtr == nullptr) {
	    chunkPtr = AllocChunk(dInfoPtr);
	} else {
	    memset(chunkPtr, 0, sizeof(TkTextDispChunk));
	}
	chunkPtr->stylePtr = GetStyle(textPtr, &state.curIndex);
	const StyleValues *svPtr = chunkPtr->stylePtr->sValuePtr;
	state.elide = svPtr->elide != 0;

	if (noCharsYet && !state.elide) {
	    tabArrayPtr = svPtr->tabArrayPtr;
	    tabStyle = svPtr->tabStyle;
	    justify = svPtr->justify;
	    rMargin = svPtr->rMargin;
	    wrapMode = svPtr->wrapMode;
	    x = (indexPtr->byteIndex == 0) ? svPtr->lMargin1 : svPtr->lMargin2;
	    if (wrapMode == TEXT_WRAPMODE_NONE) {
		maxX = -1;
	    } else {
		maxX = std::max(dInfoPtr->maxX - dInfoPtr->x - rMargin, x);
	    }
	}

	int maxBytes = segPtr->size - state.byteOffset;
	bool gotTab = false;
	bool isChars = segPtr->typePtr == &tkTextCharType;
	if (isChars && !state.elide) {
	    maxBytes = CharSegmentLimit(segPtr, state.byteOffset, maxBytes,
		    justify == TK_JUSTIFY_LEFT, &curStyle, &gotTab);
	}

	chunkPtr->x = x;
	if (state.elide) {
	    chunkPtr->numBytes = maxBytes;
	    chunkPtr->breakIndex = maxBytes;
	    chunkPtr->measureProc = ElideMeasureProc;
	    chunkPtr->bboxProc = ElideBboxProc;
	} else {
	    if (isChars) {
		chunkPtr->clientData = &dlPtr->charBuffer;
	    }
	    const char *oldBuffer = Tcl_DStringValue(&dlPtr->charBuffer);
	    int code = segPtr->typePtr->layoutProc(textPtr, &state.curIndex,
		    segPtr, state.byteOffset, maxX - tabSize, maxBytes,
		    noCharsYet, static_cast<TkWrapMode>(wrapMode), chunkPtr);
	    if (Tcl_DStringValue(&dlPtr->charBuffer) != oldBuffer) {
		RepairCharInfos(dlPtr);
	    }
	    if (code <= 0) {
		FreeStyle(textPtr, chunkPtr->stylePtr);
		if (code < 0) {
		    AdvanceLayout(&state, segPtr->size - state.byteOffset);
		    continue;
		}
		RecycleChunk(dInfoPtr, chunkPtr);
		chunkPtr = nullptr;
		wholeLine = false;
		break;
	    }
	}

	TkTextDispChunk *thisPtr = chunkPtr;
	chunkPtr = nullptr;
	if (!state.elide && thisPtr->numBytes > 0) {
	    lastCharChunkPtr = thisPtr;
	    lastCharChunkIndex = state.curIndex;
	    noCharsYet = false;
	}
	if (lastChunkPtr == nullptr) {
	    dlPtr->chunkPtr = thisPtr;
	} else {
	    lastChunkPtr->nextPtr = thisPtr;
	}
	lastChunkPtr = thisPtr;
	lastChunkIndex = state.curIndex;
	x = TkTextClampInt(static_cast<long long>(x) + thisPtr->width);
	if (thisPtr->breakIndex > 0) {
	    breakChunkPtr = thisPtr;
	    breakIndex = state.curIndex;
	    breakByteOffset = thisPtr->breakIndex;
	}
	if (thisPtr->numBytes < maxBytes) {
	    wholeLine = false;
	    break;
	}
	if (gotTab) {
	    if (tabIndex >= 0) {
		AdjustForTab(textPtr, tabArrayPtr, tabIndex, tabChunkPtr);
		x = thisPtr->x + thisPtr->width;
	    }
	    tabChunkPtr = thisPtr;
	    tabSize = NextTabStop(textPtr, tabArrayPtr, tabStyle, x, maxX,
		    &tabIndex);
	    if (maxX >= 0 && static_cast<long long>(maxX) - x <= tabSize) {
		wholeLine = false;
		break;
	    }
	}
	AdvanceLayout(&state, thisPtr->numBytes);
    }
    if (chunkPtr != nullptr) {
	RecycleChunk(dInfoPtr, chunkPtr);
    }

    if (noCharsYet) {
	/* Nothing but elided text up to the end: still cover its bytes. */
	for (TkTextDispChunk *c = dlPtr->chunkPtr; c != nullptr;
		c = c->nextPtr) {
	    dlPtr->byteCount += c->numBytes;
	}
	return dlPtr;
    }

    /* Break the line after its last break point. */
    if (breakChunkPtr == nullptr) {
	breakChunkPtr = lastCharChunkPtr;
	breakIndex = lastCharChunkIndex;
	breakByteOffset = lastCharChunkPtr->numBytes;
    }
    if (breakChunkPtr != lastChunkPtr
	    || breakByteOffset != lastChunkPtr->numBytes) {
	TkTextDispChunk *nextPtr;
	for (TkTextDispChunk *c = breakChunkPtr->nextPtr; c != nullptr;
		c = nextPtr) {
	    nextPtr = c->nextPtr;
	    if (c == tabChunkPtr) {
		tabChunkPtr = nullptr;
	    }
	    ReleaseChunk(textPtr, c);
	}
	breakChunkPtr->nextPtr = nullptr;
	if (breakByteOffset < breakChunkPtr->numBytes) {
	    int offset;
	    TkTextSegment *segPtr = TkTextIndexToSeg(&breakIndex, &offset);
	    if (breakChunkPtr->undisplayProc != nullptr) {
		breakChunkPtr->undisplayProc(textPtr, breakChunkPtr);
	    }
	    if (segPtr->typePtr == &tkTextCharType) {
		breakChunkPtr->clientData = &dlPtr->charBuffer;
	    }
	    const char *oldBuffer = Tcl_DStringValue(&dlPtr->charBuffer);
	    segPtr->typePtr->layoutProc(textPtr, &breakIndex, segPtr, offset,
		    maxX, breakByteOffset, 0,
		    static_cast<TkWrapMode>(wrapMode), breakChunkPtr);
	    if (Tcl_DStringValue(&dlPtr->charBuffer) != oldBuffer) {
		RepairCharInfos(dlPtr);
	    }
	}
	lastChunkPtr = breakChunkPtr;
	wholeLine = false;
    }
    if (tabChunkPtr != nullptr && tabIndex >= 0) {
	AdjustForTab(textPtr, tabArrayPtr, tabIndex, tabChunkPtr);
    }
    if (wrapMode == TEXT_WRAPMODE_NONE) {
	maxX = dInfoPtr->maxX - dInfoPtr->x - rMargin;
    }

    long long length = static_cast<long long>(lastChunkPtr->x)
	    + lastChunkPtr->width;
    int indent = 0;
    if (justify == TK_JUSTIFY_RIGHT) {
	indent = TkTextClampInt(maxX - length);
    } else if (justify == TK_JUSTIFY_CENTER) {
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
    dlPtr->spaceBelow = wholeLine ? svPtr->spacing3 : svPtr->spacing2 / 2;
    dlPtr->baseline += dlPtr->spaceAbove;
    dlPtr->height += dlPtr->spaceAbove + dlPtr->spaceBelow;

    dlPtr->length = TkTextClampInt(static_cast<long long>(lastChunkPtr->x)
	    + lastChunkPtr->width);
    dlPtr->length = std::max(dlPtr->length, TkTextClampInt(
	    static_cast<long long>(textPtr->edgeColumn) * textPtr->charWidth));
    if (indexPtr->byteIndex == 0) {
	dlPtr->flags |= LINE_START;
    }
    if (wholeLine) {
	dlPtr->flags |= LINE_END;
    }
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
	    int charLength = static_cast<int>(Tcl_UtfNext(p) - p);
	    if (charLength < 1 || charLength > maxBytes) {
		charLength = 1;
	    }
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
 * CharDisplayProc --
 *	Draw a character chunk: its text (less a final tab), the underline
 *	and overstrike, the tab arrow of -showtabs and the end-of-line mark
 *	of -showeol.
 */

static void
CharDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr, int x, int y,
	int height, int baseline, Display *display, Drawable dst,
	int /*screenY*/)
{
    const CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
    const TextStyle *stylePtr = chunkPtr->stylePtr;
    const StyleValues *svPtr = stylePtr->sValuePtr;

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
    if (numBytes <= 0) {
	return;
    }
    int baselineY = y + baseline - svPtr->offset;
    Tk_DrawChars(display, dst, stylePtr->fgGC, svPtr->tkfont, string,
	    numBytes, offsetX, baselineY);
    if (svPtr->underline) {
	Tk_UnderlineChars(display, dst, stylePtr->fgGC, svPtr->tkfont, string,
		offsetX, baselineY, 0, numBytes);
    }
    if (svPtr->overstrike) {
	Tk_FontMetrics fm;
	Tk_GetFontMetrics(svPtr->tkfont, &fm);
	Tk_UnderlineChars(display, dst, stylePtr->fgGC, svPtr->tkfont, string,
		offsetX, baselineY - fm.descent - (fm.ascent * 3) / 10, 0,
		numBytes);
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
    const char *lastPtr = Tcl_UtfPrev(ciPtr->chars + chunkPtr->numBytes,
	    ciPtr->chars);
    int limit = static_cast<int>(lastPtr - ciPtr->chars);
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
	int charLength = static_cast<int>(Tcl_UtfNext(charPtr) - charPtr);
	charLength = std::max(1, std::min(charLength,
		ciPtr->numBytes - byteIndex));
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
 * TkTextFindDLine --
 *	In the list from dlPtr: the display line holding indexPtr (also when
 *	the index lies in a logical line joined to an earlier display line
 *	by elided newlines); the first line when the index lies before the
 *	list's first logical line; the first line after the index when no
 *	display line shows it; NULL when the index lies after every line.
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
     * range, lines on screen may lie outside the widget's range. */
    DLine *prevPtr = nullptr;
    while (dlPtr->index.linePtr != linePtr) {
	TkTextLine *curPtr = dlPtr->index.linePtr;
	DLine *lastPtr = dlPtr;
	while (lastPtr->nextPtr != nullptr
		&& lastPtr->nextPtr->index.linePtr == curPtr) {
	    lastPtr = lastPtr->nextPtr;
	}
	DLine *nextPtr = lastPtr->nextPtr;
	if (nextPtr == nullptr) {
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
	}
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
    }
}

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
    TEXT_ASSERT_MSG(dInfoPtr->styleTable.numEntries == 0,
	    "dInfoPtr->styleTable.numEntries == 0", dispSourceName);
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
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;

    if (dInfoPtr == nullptr || (dInfoPtr->flags & REDRAW_PENDING)
	    || (textPtr->flags & DESTROYED)) {
	return;
    }
    dInfoPtr->flags |= REDRAW_PENDING;
    textPtr->refCount++;
    Tcl_DoWhenIdle(DisplayText, textPtr);
}

/*
 * TkTextChanged --
 *	The text from index1Ptr to index2Ptr changed, in one widget or, with
 *	a document, in every peer: the display lines of the logical lines
 *	involved are freed and a redisplay is scheduled.
 */

void
TkTextChanged(TkSharedText *sharedTextPtr, TkText *textPtr,
	const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr)
{
    TkText *peerPtr = (sharedTextPtr != nullptr) ? sharedTextPtr->peers
	    : textPtr;

    for (; peerPtr != nullptr;
	    peerPtr = (sharedTextPtr != nullptr) ? peerPtr->next : nullptr) {
	TextDInfo *dInfoPtr = peerPtr->dInfoPtr;
	if (dInfoPtr == nullptr) {
	    continue;
	}
	TkTextEventuallyRedisplay(peerPtr);
	dInfoPtr->flags |= DINFO_OUT_OF_DATE | REPICK_NEEDED;

	TkTextIndex rounded = *index1Ptr;
	rounded.byteIndex = 0;
	DLine *firstPtr = TkTextFindDLine(dInfoPtr->dLinePtr, &rounded);
	if (firstPtr == nullptr) {
	    continue;
	}
	DLine *lastPtr = TkTextFindDLine(dInfoPtr->dLinePtr, index2Ptr);
	while (lastPtr != nullptr
		&& lastPtr->index.linePtr == index2Ptr->linePtr) {
	    lastPtr = lastPtr->nextPtr;
	}
	TkTextFreeDLines(peerPtr, firstPtr, lastPtr, DLINE_UNLINK);
    }
}

/*
 * TkTextRedrawTag --
 *	The display options of tagPtr changed over index1Ptr..index2Ptr
 *	(NULL: the start or end of the text), in one widget or in every
 *	peer: heights are invalidated when the tag changes line geometry,
 *	and the display lines where the tag is on (withTag 1) or off
 *	(withTag 0, for a tag being added) are freed; a lexer style tag
 *	frees them all.
 */

void
TkTextRedrawTag(TkSharedText *sharedTextPtr, TkText *textPtr,
	const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, int withTag)
{
    TkText *peerPtr = (sharedTextPtr != nullptr) ? sharedTextPtr->peers
	    : textPtr;

    for (; peerPtr != nullptr;
	    peerPtr = (sharedTextPtr != nullptr) ? peerPtr->next : nullptr) {
	TextDInfo *dInfoPtr = peerPtr->dInfoPtr;
	if (dInfoPtr == nullptr) {
	    continue;
	}
	TkTextBTree tree = peerPtr->sharedTextPtr->tree;

	if (tagPtr->affectsDisplayGeometry) {
	    if (index1Ptr == nullptr && index2Ptr == nullptr) {
		TkTextInvalidateLineMetrics(nullptr, peerPtr, nullptr, 0,
			TK_TEXT_INVALIDATE_ONLY);
	    } else {
		TkTextLine *firstLinePtr = (index1Ptr != nullptr)
			? index1Ptr->linePtr : TkBTreeFindLine(tree, peerPtr, 0);
		int first = TkBTreeLinesTo(peerPtr, firstLinePtr);
		int last = (index2Ptr != nullptr)
			? TkBTreeLinesTo(peerPtr, index2Ptr->linePtr)
			: TkBTreeNumLines(tree, peerPtr);
		TkTextInvalidateLineMetrics(nullptr, peerPtr, firstLinePtr,
			std::max(last - first, 0), TK_TEXT_INVALIDATE_ONLY);
	    }
	}
	if (dInfoPtr->dLinePtr == nullptr) {
	    continue;
	}
	TkTextEventuallyRedisplay(peerPtr);
	dInfoPtr->flags |= DINFO_OUT_OF_DATE | REPICK_NEEDED;
	TkTextLexer *lexerPtr = peerPtr->sharedTextPtr->lexerPtr;
	if (lexerPtr != nullptr && TkTextIsStyleTag(lexerPtr, tagPtr)) {
	    TkTextFreeDLines(peerPtr, dInfoPtr->dLinePtr, nullptr,
		    DLINE_UNLINK);
	    continue;
	}

	/* Only the toggles between the screen's first and last lines
	 * matter. */
	TkTextIndex curIndex, endIndex;
	if (index1Ptr != nullptr) {
	    curIndex = *index1Ptr;
	} else {
	    TkTextMakeByteIndex(tree, peerPtr, 0, 0, &curIndex);
	}
	if (index2Ptr != nullptr) {
	    endIndex = *index2Ptr;
	} else {
	    TkTextMakeByteIndex(tree, peerPtr, TkBTreeNumLines(tree, peerPtr),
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
	TkTextIndexForwBytes(peerPtr, &lastDlPtr->index, lastDlPtr->byteCount,
		&screenEnd);
	if (TkTextIndexCmp(&endIndex, &screenEnd) > 0) {
	    endIndex = screenEnd;
	}
	if (TkTextIndexCmp(&curIndex, &endIndex) >= 0) {
	    continue;
	}

	TkTextSearch search;
	TkBTreeStartSearch(&curIndex, &endIndex, tagPtr, &search);
	if (TkBTreeCharTagged(&curIndex, tagPtr) != (withTag != 0)) {
	    if (!TkBTreeNextTag(&search)) {
		continue;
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
		TkTextIndexBackBytes(peerPtr, &rangeStart, 1, &rangeStart);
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
	    TkTextFreeDLines(peerPtr, dlPtr, endPtr, DLINE_UNLINK);
	    if (!more || dInfoPtr->dLinePtr == nullptr
		    || !TkBTreeNextTag(&search)) {
		break;
	    }
	    curIndex = search.curIndex;
	}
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
    textPtr->dInfoPtr->flags |= DINFO_OUT_OF_DATE;
    TkTextEventuallyRedisplay(textPtr);
}

/*
 * TkTextRelayoutMargins --
 *	The margins' widths changed: the text area is computed again at the
 *	next update.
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
 *	geometry changed) every stored height becomes out of date and the
 *	background update starts over.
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

    if (linePtr->pixels[ref].height != pixelHeight) {
	TkBTreeSetLineHeight(textPtr, linePtr, pixelHeight, mergedLines);
    }
    linePtr->pixels[ref].epoch = epoch;
    for (TkTextLine *mergedPtr = linePtr; mergedLines-- > 0;) {
	mergedPtr = TkBTreeNextLine(textPtr, mergedPtr);
	if (mergedPtr == nullptr) {
	    break;
	}
	mergedPtr->pixels[ref].epoch = epoch;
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
	TkTextLine *linePtr = TkBTreeFindLine(tree, textPtr, lineNum);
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
	    totalHeight += dlPtr->height;
	    merged += dlPtr->logicalLinesMerged;
	    bytesToCount -= dlPtr->byteCount;
	    if (TkTextIndexForwBytes(textPtr, &index, dlPtr->byteCount, &index)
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
		> linePtr->pixels[textPtr->pixelReference].height) {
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
	int lineFlags = linePtr->pixels[ref].flags;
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
	TkTextRelayoutWindow(textPtr, TK_TEXT_LINE_GEOMETRY);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
    }
    TkTextLexPending(textPtr->sharedTextPtr);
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

    TkTextLine *lastLinePtr = WidgetLastLine(textPtr);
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
	bool atEnd = TkTextIndexForwBytes(textPtr, &index, dlPtr->byteCount,
		&index) || dlPtr->byteCount == 0;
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
 *	open, and short vertical bevels close the corners.
 */

static void
BevelPass(TkText *textPtr, DLine *dlPtr, DLine *neighbourPtr, Pixmap pixmap,
	bool top)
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
	int y = top ? 0 : dlPtr->height - bw;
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
 *	Paint a display line's backgrounds into pixmap (the line's top at row
 *	0): tag backgrounds and the selection with their vertical bevels,
 *	then the top and bottom bevels matched against the lines above
 *	(prevPtr) and below.
 */

static void
DisplayLineBackground(TkText *textPtr, DLine *dlPtr, DLine *prevPtr,
	Pixmap pixmap)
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

    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr;
	    leftX < right && chunkPtr != nullptr; chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->nextPtr != nullptr && SameBackground(
		chunkPtr->nextPtr->stylePtr, chunkPtr->stylePtr)) {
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
		    TkTextClampInt(leftX + xOffset), 0,
		    static_cast<unsigned>(rightX - leftX),
		    static_cast<unsigned>(dlPtr->height));
	    if (svPtr->relief != TK_RELIEF_FLAT && svPtr->border != nullptr) {
		Tk_3DVerticalBevel(tkwin, pixmap, svPtr->border,
			TkTextClampInt(leftX + xOffset), 0, bw, dlPtr->height, 1,
			svPtr->relief);
		Tk_3DVerticalBevel(tkwin, pixmap, svPtr->border,
			TkTextClampInt(rightX - bw + xOffset), 0, bw, dlPtr->height,
			0, svPtr->relief);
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
    BevelPass(textPtr, dlPtr, prevPtr, pixmap, true);
    BevelPass(textPtr, dlPtr, dlPtr->nextPtr, pixmap, false);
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
 * DisplayDLine --
 *	Draw one display line into pixmap (its top at row 0) and copy its
 *	part inside the text area to the window. Returns 0 when a chunk's
 *	display procedure changed the line list (the line may be gone), 1
 *	otherwise. Changes: FOLD_UNDERLINED.
 */

static int
DisplayDLine(TkText *textPtr, DLine *dlPtr, DLine *prevPtr, Pixmap pixmap)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tk_Window tkwin = textPtr->tkwin;
    Display *display = textPtr->display;

    Tk_Fill3DRectangle(tkwin, pixmap, textPtr->border, 0, 0, Tk_Width(tkwin),
	    dlPtr->height, 0, TK_RELIEF_FLAT);
    DisplayLineBackground(textPtr, dlPtr, prevPtr, pixmap);

    if (textPtr->edgeColumn > 0) {
	int edgeX = TkTextClampInt(static_cast<long long>(dInfoPtr->x)
		- dInfoPtr->curXPixelOffset
		+ static_cast<long long>(textPtr->edgeColumn)
		* textPtr->charWidth);
	XFillRectangle(display, pixmap,
		Tk_GCForColor(textPtr->edgeColor, pixmap), edgeX, 0, 1,
		static_cast<unsigned>(dlPtr->height));
    }

    int y = dlPtr->spaceAbove;
    int height = dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow;
    int baseline = dlPtr->baseline - dlPtr->spaceAbove;
    int screenY = dlPtr->y + dlPtr->spaceAbove;

    /* The cursor first, so that a wide one does not hide the character
     * on its left. */
    for (int pass = 0; pass < 2; pass++) {
	for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
		chunkPtr = chunkPtr->nextPtr) {
	    if (chunkPtr->displayProc == nullptr
		    || (chunkPtr->displayProc == TkTextInsertDisplayProc)
		    != (pass == 0)) {
		continue;
	    }
	    if (pass == 0 && textPtr->state != TEXT_STATE_NORMAL) {
		continue;
	    }
	    chunkPtr->displayProc(textPtr, chunkPtr,
		    ChunkDrawX(dInfoPtr, chunkPtr), y, height, baseline,
		    display, pixmap, screenY);
	    if (dInfoPtr->dLinesInvalidated) {
		return 0;
	    }
	}
    }

    if ((dlPtr->flags & LINE_END) && (dlPtr->index.linePtr->pixels[
	    textPtr->pixelReference].flags & LINE_FOLDED)) {
	XFillRectangle(display, pixmap, Tk_GCForColor(textPtr->fgColor, pixmap),
		dInfoPtr->x - dInfoPtr->curXPixelOffset, dlPtr->height - 1,
		static_cast<unsigned>(dInfoPtr->maxX - dInfoPtr->x), 1);
	dlPtr->flags |= FOLD_UNDERLINED;
    } else {
	dlPtr->flags &= ~FOLD_UNDERLINED;
    }

    int srcY = 0;
    int windowY = dlPtr->y;
    int copyHeight = dlPtr->height;
    if (windowY < dInfoPtr->y) {
	srcY = dInfoPtr->y - windowY;
	copyHeight -= srcY;
	windowY = dInfoPtr->y;
    }
    if (windowY + copyHeight > dInfoPtr->maxY) {
	copyHeight = dInfoPtr->maxY - windowY;
    }
    if (copyHeight > 0) {
	XCopyArea(display, pixmap, Tk_WindowId(tkwin), dInfoPtr->copyGC,
		dInfoPtr->x, srcY,
		static_cast<unsigned>(dInfoPtr->maxX - dInfoPtr->x),
		static_cast<unsigned>(copyHeight), dInfoPtr->x, windowY);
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
 * DrawLines --
 *	Draw, through one pixmap, every display line whose image is spoilt
 *	or that moved, and the margins of the lines that need them. Returns
 *	0 when a display procedure changed the line list and the redisplay
 *	must stop, 1 otherwise.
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
    maxHeight = std::min(maxHeight, dInfoPtr->maxY + dInfoPtr->topPixelOffset);
    if (maxHeight <= 0) {
	return 1;
    }

    Pixmap pixmap = Tk_GetPixmap(textPtr->display, Tk_WindowId(tkwin),
	    Tk_Width(tkwin), maxHeight, Tk_Depth(tkwin));
    TkTextMargin *numberPtr = textPtr->marginByKind[0];
    TkTextMargin *foldPtr = textPtr->marginByKind[1];
    int ref = textPtr->pixelReference;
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
	}
	if (dlPtr->flags & MARGINS_INVALID) {
	    TkTextLine *linePtr = dlPtr->index.linePtr;
	    TkTextDrawLineMargins(textPtr, linePtr, pixmap, dInfoPtr->copyGC,
		    dlPtr->y, dlPtr->height, dlPtr->baseline, dlPtr->flags);
	    dlPtr->flags &= ~MARGINS_INVALID;
	    if (TkTextMarginShown(textPtr, numberPtr, nullptr, nullptr)) {
		dlPtr->lineNumberShown = (textPtr->lineNumberMode == 0)
			? TkBTreeLinesTo(nullptr, linePtr) + 1
			: TkBTreeLinesTo(textPtr, linePtr) + 1;
	    }
	    if (TkTextMarginShown(textPtr, foldPtr, nullptr, nullptr)) {
		dlPtr->foldSymbolShown = TkTextMarginFoldSymbols(textPtr,
			linePtr, dlPtr->flags);
		if (linePtr->pixels[ref].flags & LINE_FOLD_HIGHLIGHT) {
		    dlPtr->flags |= FOLD_HIGHLIGHT;
		} else {
		    dlPtr->flags &= ~FOLD_HIGHLIGHT;
		}
	    }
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

    if (TkTextDisplayGone(textPtr)) {
	return;
    }
    Tcl_Interp *interp = textPtr->interp;
    InterpHold interpHold(interp);

    if (tkTextDebug) {
	Tcl_SetVar2(interp, "tk_textRelayout", nullptr, "", TCL_GLOBAL_ONLY);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
    }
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
    if (tkTextDebug) {
	Tcl_SetVar2(interp, "tk_textRedraw", nullptr, "", TCL_GLOBAL_ONLY);
	if (TkTextDisplayGone(textPtr)) {
	    return;
	}
    }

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
