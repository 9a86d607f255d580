/*
 * tkTextMargin.cpp --
 *
 *	The six margins beside the text: line numbers, the fold margin and
 *	four symbol margins that show line markers. Each widget owns its six
 *	margin records; marginOrder holds them in display order and the two
 *	side lists (leftMarginPtr, rightMarginPtr, linked by nextPtr) are
 *	always rebuilt from it. A margin's width is computed by the layout
 *	and lies in [0, MAX_MARGIN_WIDTH]; its x is set by the layout only.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

/* No margin is wider: widths are user pixel values and marker sizes, and
 * X coordinates are 16-bit. */
constexpr long long MAX_MARGIN_WIDTH = 32767;

/* The fold margin's box is this many pixels square. */
constexpr int FOLD_BOX_SIZE = 9;

/* Kinds of margin, the index into marginByKind. */
enum : int {
    MARGIN_NUMBER = 0, MARGIN_FOLD = 1, MARGIN_MARKER1 = 2
};

/* Change-mask bits of the margin options. */
enum : int {
    MARGIN_GEOMETRY = 0x01,	/* Widths or sides: relayout. */
    MARGIN_REDRAW = 0x02,	/* Draw every margin again. */
    MARGIN_ACTIVE_LINE = 0x04,	/* The active line may have moved. */
    MARGIN_GCS = 0x10,		/* The GCs must be made again. */
    MARGIN_BACKGROUND = 0x20	/* A background colour; drawn again. */
};

/* Values of -side. */
enum : int { MARGIN_SIDE_LEFT = 0, MARGIN_SIDE_RIGHT = 1 };

/* Symbols of the fold margin; 0 is none. The display compares them for
 * equality only. */
enum : int {
    FOLD_TOP_FOLDED = 1,	/* Box with plus. */
    FOLD_NESTED_FOLDED = 2,	/* Full line, box with plus. */
    FOLD_TOP_OPEN = 3,		/* Line from the middle down, box with
				 * minus. */
    FOLD_NESTED_OPEN = 4,	/* Full line, box with minus. */
    FOLD_BODY = 5,		/* Full line. */
    FOLD_NESTED_END = 6,	/* Full line and a tick. */
    FOLD_TOP_END = 7		/* Line from the top to the middle and a
				 * tick. */
};

/* Draws a margin's content beside one display line whose top is drawable
 * row 0, the margin's cell starting at drawable x. */
typedef void TkTextMarginDrawProc(TkText *textPtr, TkTextMargin *marginPtr,
	TkTextLine *linePtr, Drawable drawable, int x, int height,
	int baseline, int dlineFlags);
typedef void TkTextMarginWidthProc(TkText *textPtr, TkTextMargin *marginPtr);

/* One margin of a widget. */
struct TkTextMargin {
    const char *name;		/* "number", "fold", "marker1".."marker4". */
    Tk_OptionTable optionTable;
    int x;			/* Left edge in window coordinates, set by the
				 * layout and kept while hidden. */
    TkTextMargin *nextPtr;	/* Next margin on the same side. */
    GC activeFgGC;		/* For -activeforeground, or None. */
    GC fgGC;			/* For -foreground, or None before the
				 * first configuration. */
    int width;			/* Pixels, 0..MAX_MARGIN_WIDTH. */
    int markerMask;		/* Symbol margin k: 0x10000 << (k - 1), the
				 * per-line marker bit; 0 otherwise. */
    int markerIndex;		/* Symbol margin k: k - 1; -1 otherwise. */
    TkTextMarginDrawProc *drawProc;	/* Draws one line's cell. */
    TkTextMarginWidthProc *widthProc;	/* Computes width. */
    XColor *activeFgColor;	/* -activeforeground, or NULL. */
    XColor *activeBgColor;	/* -activebackground, or NULL. */
    TkTextLine *activeLinePtr;	/* -activeline, or NULL. */
    XColor *fgColor;		/* -foreground. */
    XColor *bgColor;		/* -background. */
    XColor *leftEdgeColor;	/* -leftedge, or NULL. */
    XColor *rightEdgeColor;	/* -rightedge, or NULL. */
    int justify;		/* -justify: Tk_Justify. */
    int padX;			/* -padx, never negative. */
    int side;			/* -side: MARGIN_SIDE_LEFT or _RIGHT. */
    int visible;		/* -visible. */
    Tcl_Obj *widthPtr;		/* -width as given; NULL: automatic. */
    int widthOption;		/* -width in pixels; negative n: -n
				 * characters. */
    TkText *textPtr;		/* The widget that owns the margin. */
    Tk_Font gcFont;		/* The font the GCs were made with. */
};

static const char *const marginNames[] = {
    "number", "fold", "marker1", "marker2", "marker3", "marker4", nullptr
};
static_assert(sizeof(marginNames) / sizeof(marginNames[0])
	== TEXT_NUM_MARGINS + 1, "marginNames lists every margin");

static const char *const sideStrings[] = {"left", "right", nullptr};

static int ActiveLineSetProc(ClientData clientData, Tcl_Interp *interp,
	Tk_Window tkwin, Tcl_Obj **valuePtr, char *widgRec, int internalOffset,
	char *saveInternalPtr, int flags) noexcept;
static Tcl_Obj *ActiveLineGetProc(ClientData clientData, Tk_Window tkwin,
	char *widgRec, int internalOffset) noexcept;
static void ActiveLineRestoreProc(ClientData clientData, Tk_Window tkwin,
	char *internalPtr, char *saveInternalPtr) noexcept;

static const Tk_ObjCustomOption activeLineOption = {
    "line",			/* name */
    ActiveLineSetProc,		/* setProc */
    ActiveLineGetProc,		/* getProc */
    ActiveLineRestoreProc,	/* restoreProc */
    nullptr,			/* freeProc */
    nullptr			/* clientData */
};

static const Tk_OptionSpec marginOptionSpecs[] = {
    {TK_OPTION_COLOR, "-activebackground", "activeBackground", "Background",
	nullptr, -1, offsetof(TkTextMargin, activeBgColor), TK_OPTION_NULL_OK,
	nullptr, MARGIN_REDRAW | MARGIN_BACKGROUND},
    {TK_OPTION_COLOR, "-activeforeground", "activeForeground", "Foreground",
	nullptr, -1, offsetof(TkTextMargin, activeFgColor), TK_OPTION_NULL_OK,
	nullptr, MARGIN_REDRAW | MARGIN_GCS},
    {TK_OPTION_CUSTOM, "-activeline", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextMargin, activeLinePtr), TK_OPTION_NULL_OK,
	&activeLineOption, MARGIN_ACTIVE_LINE},
    {TK_OPTION_COLOR, "-background", "background", "Background", "gray90",
	-1, offsetof(TkTextMargin, bgColor), 0, nullptr,
	MARGIN_REDRAW | MARGIN_BACKGROUND},
    {TK_OPTION_COLOR, "-foreground", "foreground", "Foreground", "black", -1,
	offsetof(TkTextMargin, fgColor), 0, nullptr,
	MARGIN_REDRAW | MARGIN_GCS},
    {TK_OPTION_JUSTIFY, "-justify", nullptr, nullptr, "right", -1,
	offsetof(TkTextMargin, justify), 0, nullptr, MARGIN_REDRAW},
    {TK_OPTION_COLOR, "-leftedge", "background", "Background", nullptr, -1,
	offsetof(TkTextMargin, leftEdgeColor), TK_OPTION_NULL_OK, nullptr,
	MARGIN_REDRAW},
    {TK_OPTION_PIXELS, "-padx", nullptr, nullptr, "3", -1,
	offsetof(TkTextMargin, padX), 0, nullptr, MARGIN_GEOMETRY},
    {TK_OPTION_COLOR, "-rightedge", "background", "Background", nullptr, -1,
	offsetof(TkTextMargin, rightEdgeColor), TK_OPTION_NULL_OK, nullptr,
	MARGIN_REDRAW},
    {TK_OPTION_STRING_TABLE, "-side", nullptr, nullptr, "left", -1,
	offsetof(TkTextMargin, side), 0, sideStrings, MARGIN_GEOMETRY},
    {TK_OPTION_BOOLEAN, "-visible", nullptr, nullptr, "0", -1,
	offsetof(TkTextMargin, visible), 0, nullptr, MARGIN_GEOMETRY},
    {TK_OPTION_PIXELS, "-width", nullptr, nullptr, nullptr,
	offsetof(TkTextMargin, widthPtr), offsetof(TkTextMargin, widthOption),
	TK_OPTION_NULL_OK, nullptr, MARGIN_GEOMETRY},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr,
	0}
};

/*
 * ----------------------------------------------------------------------
 * The -activeline option: a document line number counted from 1.
 * ----------------------------------------------------------------------
 */

/* The line a -activeline number names, or NULL: one past the last line
 * is the last line, any other number outside the document none. */
static TkTextLine *
ActiveLineFromNumber(TkText *textPtr, Tcl_WideInt number)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int numLines = TkBTreeNumLines(tree, nullptr);
    if (number == static_cast<Tcl_WideInt>(numLines) + 1) {
	number = numLines;
    }
    if (number < 1 || number > numLines) {
	return nullptr;
    }
    return TkBTreeFindLine(tree, nullptr, static_cast<int>(number - 1));
}

/* Tk_ObjCustomOption setProc of -activeline: parse the number into the
 * line slot, keeping the old pointer for a restore. */
static int
ActiveLineSetProc(ClientData /*clientData*/, Tcl_Interp *interp,
	Tk_Window /*tkwin*/, Tcl_Obj **valuePtr, char *widgRec,
	int internalOffset, char *saveInternalPtr, int flags) noexcept
{
    TkTextMargin *marginPtr = reinterpret_cast<TkTextMargin *>(widgRec);
    TkTextLine *linePtr = nullptr;
    int length;

    Tcl_GetStringFromObj(*valuePtr, &length);
    if (length == 0 && (flags & TK_OPTION_NULL_OK)) {
	*valuePtr = nullptr;
    } else {
	Tcl_WideInt number;
	if (Tcl_GetWideIntFromObj(interp, *valuePtr, &number) != TCL_OK) {
	    return TCL_ERROR;
	}
	linePtr = ActiveLineFromNumber(marginPtr->textPtr, number);
    }
    TkTextLine **slotPtr = reinterpret_cast<TkTextLine **>(widgRec
	    + internalOffset);
    *reinterpret_cast<TkTextLine **>(saveInternalPtr) = *slotPtr;
    *slotPtr = linePtr;
    return TCL_OK;
}

/* Tk_ObjCustomOption getProc of -activeline: the document line number
 * plus 1, or an empty value. */
static Tcl_Obj *
ActiveLineGetProc(ClientData /*clientData*/, Tk_Window /*tkwin*/,
	char *widgRec, int internalOffset) noexcept
{
    TkTextLine *linePtr = *reinterpret_cast<TkTextLine **>(widgRec
	    + internalOffset);
    if (linePtr == nullptr) {
	return Tcl_NewObj();
    }
    return Tcl_NewIntObj(TkBTreeLinesTo(nullptr, linePtr) + 1);
}

/* Tk_ObjCustomOption restoreProc of -activeline: put the old line
 * back. */
static void
ActiveLineRestoreProc(ClientData /*clientData*/, Tk_Window /*tkwin*/,
	char *internalPtr, char *saveInternalPtr) noexcept
{
    *reinterpret_cast<TkTextLine **>(internalPtr)
	    = *reinterpret_cast<TkTextLine **>(saveInternalPtr);
}

/*
 * ----------------------------------------------------------------------
 * Widths.
 * ----------------------------------------------------------------------
 */

/* Set the margin's width: -width when given (pixels, or characters when
 * negative, then with the paddings), else content pixels and the
 * paddings; all in 64 bits, clamped to [0, MAX_MARGIN_WIDTH]. */
static void
SetMarginWidth(TkText *textPtr, TkTextMargin *marginPtr, long long content)
{
    long long pad = 2 * static_cast<long long>(marginPtr->padX);
    long long width;
    if (marginPtr->widthPtr != nullptr) {
	long long option = marginPtr->widthOption;
	width = (option >= 0) ? option : -option * textPtr->charWidth + pad;
    } else {
	width = content + pad;
    }
    marginPtr->width = static_cast<int>(std::clamp(width, 0LL,
	    MAX_MARGIN_WIDTH));
}

/* The number of decimal digits of n, at least 1. */
static int
NumDigits(long long n)
{
    int digits = 1;
    while (n >= 10) {
	n /= 10;
	digits++;
    }
    return digits;
}

/* widthProc of the number margin: the digits of the line count of the
 * numbering mode. */
static void
NumberMarginWidth(TkText *textPtr, TkTextMargin *marginPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int numLines = (textPtr->lineNumberMode == 0)
	    ? TkBTreeNumLines(tree, nullptr) : TkBTreeNumLines(tree, textPtr);
    SetMarginWidth(textPtr, marginPtr,
	    static_cast<long long>(NumDigits(numLines)) * textPtr->charWidth);
}

/* widthProc of the fold margin: room for the box. */
static void
FoldMarginWidth(TkText *textPtr, TkTextMargin *marginPtr)
{
    SetMarginWidth(textPtr, marginPtr, FOLD_BOX_SIZE);
}

/* widthProc of a symbol margin: the widest marker. */
static void
MarkerMarginWidth(TkText *textPtr, TkTextMargin *marginPtr)
{
    SetMarginWidth(textPtr, marginPtr, TkTextMaxMarkerWidth(textPtr));
}

/*
 * TkTextMaxMarkerWidth --
 *	The width of the widget's widest marker: its image, else its bitmap,
 *	else its text. Changes: maxMarkerWidth, the cache used while it is
 *	above 0.
 */

int
TkTextMaxMarkerWidth(TkText *textPtr)
{
    if (textPtr->maxMarkerWidth > 0) {
	return textPtr->maxMarkerWidth;
    }
    int maxWidth = 0;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&textPtr->markerTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	TkTextLineMarker *markerPtr = static_cast<TkTextLineMarker *>(
		Tcl_GetHashValue(hPtr));
	maxWidth = std::max(maxWidth,
		TkTextLineMarkerWidth(textPtr, markerPtr));
    }
    maxWidth = static_cast<int>(std::min<long long>(maxWidth,
	    MAX_MARGIN_WIDTH));
    textPtr->maxMarkerWidth = maxWidth;
    return maxWidth;
}

/*
 * ----------------------------------------------------------------------
 * Drawing.
 * ----------------------------------------------------------------------
 */

/* The GC for a margin's text or lines: the active one when wanted and
 * present. */
static GC
MarginGC(TkTextMargin *marginPtr, bool active)
{
    return (active && marginPtr->activeFgGC != None) ? marginPtr->activeFgGC
	    : marginPtr->fgGC;
}

/* The left edge of content w pixels wide in the margin's cell, whose left
 * edge is x in the drawable, by its -justify. */
static int
JustifiedX(TkTextMargin *marginPtr, int x, int w)
{
    long long left = x, width = marginPtr->width;
    switch (marginPtr->justify) {
    case TK_JUSTIFY_LEFT:
	return TkTextClampInt(left + marginPtr->padX);
    case TK_JUSTIFY_RIGHT:
	return TkTextClampInt(left + width - marginPtr->padX - w);
    case TK_JUSTIFY_CENTER:
	return TkTextClampInt(left + (width - w) / 2);
    default:
	return 0;
    }
}

/* The number the number margin shows beside linePtr. */
static int
LineNumber(TkText *textPtr, TkTextLine *linePtr)
{
    return TkBTreeLinesTo((textPtr->lineNumberMode == 0) ? nullptr : textPtr,
	    linePtr) + 1;
}

/* The decimal digits of number into digits; answers their count. */
static int
FormatNumber(int number, char (&digits)[TCL_INTEGER_SPACE])
{
    return snprintf(digits, sizeof(digits), "%d", number);
}

/* drawProc of the number margin: the line's number on its first display
 * line. */
static void
NumberMarginDraw(TkText *textPtr, TkTextMargin *marginPtr,
	TkTextLine *linePtr, Drawable drawable, int x, int /*height*/,
	int baseline, int dlineFlags)
{
    if (!(dlineFlags & LINE_START)) {
	return;
    }
    char digits[TCL_INTEGER_SPACE];
    int length = FormatNumber(LineNumber(textPtr, linePtr), digits);
    int textWidth = Tk_TextWidth(textPtr->tkfont, digits, length);
    Tk_DrawChars(textPtr->display, drawable,
	    MarginGC(marginPtr, linePtr == marginPtr->activeLinePtr),
	    textPtr->tkfont, digits, length,
	    JustifiedX(marginPtr, x, textWidth), baseline);
}

/*
 * TkTextMarginFoldSymbols --
 *	The fold symbol the fold margin shows for a display line of linePtr
 *	with the display-line flags given; 0: none.
 */

int
TkTextMarginFoldSymbols(TkText *textPtr, TkTextLine *linePtr,
	int dlineFlags)
{
    int level = TkTextLineGetFoldLevel(linePtr);
    bool header = TkTextLineIsFoldHeader(linePtr) != 0;
    TkTextLine *nextPtr = TkBTreeNextLine(nullptr, linePtr);
    int next = (nextPtr == nullptr) ? 0 : TkTextLineGetFoldLevel(nextPtr);
    bool folded = TkTextLineIsFolded(textPtr, linePtr) != 0;
    bool start = (dlineFlags & LINE_START) != 0;

    if (header) {
	if (start) {
	    if (folded) {
		return (level == 0) ? FOLD_TOP_FOLDED : FOLD_NESTED_FOLDED;
	    }
	    return (level == 0) ? FOLD_TOP_OPEN : FOLD_NESTED_OPEN;
	}
	return (level > 0 || !folded) ? FOLD_BODY : 0;
    }
    if (level == 0) {
	return 0;
    }
    if (next >= level) {
	return FOLD_BODY;
    }
    return (next > 0) ? FOLD_NESTED_END : FOLD_TOP_END;
}

/* A filled rectangle, skipped when empty. */
static void
FillRect(Display *display, Drawable drawable, GC gc, int x, int y,
	int width, int height)
{
    if (width > 0 && height > 0) {
	XFillRectangle(display, drawable, gc, x, y,
		static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
}

/* The fold symbols of many lines, gathered by the GC they are drawn with
 * (index 1: the active foreground inside the highlighted block), each
 * kind drawn by one request per GC in the order a single symbol needs:
 * the lines, then the boxes that cover them, then the boxes' outlines
 * and bars. Symbols of different lines never overlap. */
struct FoldRects {
    std::vector<XRectangle> strokes[2];	/* Vertical lines and ticks. */
    std::vector<XRectangle> boxes;	/* Box insides, in the border's
					 * colour. */
    std::vector<XRectangle> outlines[2];	/* Box outlines. */
    std::vector<XRectangle> bars[2];	/* Minus and plus bars. */
};

/* Append a rectangle to rects, skipped when empty. */
static void
AddRect(std::vector<XRectangle> &rects, int x, int y, int width, int height)
{
    if (width > 0 && height > 0) {
	rects.push_back({static_cast<short>(x), static_cast<short>(y),
		static_cast<unsigned short>(width),
		static_cast<unsigned short>(height)});
    }
}

/* Gather the parts of one fold symbol: the cell's left edge is x, the
 * line's top row y. */
static void
AddFoldSymbol(FoldRects &rects, TkTextMargin *marginPtr, int symbol,
	bool highlighted, int x, int y, int height)
{
    int g = (highlighted && marginPtr->activeFgGC != None) ? 1 : 0;
    int w = marginPtr->width;
    int cx = x + (w - 1) / 2, cy = y + (height - 1) / 2;
    int bx = x + (w - FOLD_BOX_SIZE) / 2, by = y + (height - FOLD_BOX_SIZE) / 2;

    switch (symbol) {
    case FOLD_NESTED_FOLDED:
    case FOLD_NESTED_OPEN:
    case FOLD_BODY:
    case FOLD_NESTED_END:
	AddRect(rects.strokes[g], cx, y, 1, height);
	break;
    case FOLD_TOP_OPEN:
	AddRect(rects.strokes[g], cx, cy, 1, y + height - cy);
	break;
    case FOLD_TOP_END:
	AddRect(rects.strokes[g], cx, y, 1, cy - y + 1);
	break;
    default:
	break;
    }
    if (symbol == FOLD_NESTED_END || symbol == FOLD_TOP_END) {
	AddRect(rects.strokes[g], cx, cy, bx + FOLD_BOX_SIZE - cx, 1);
    }
    if (symbol == FOLD_BODY || symbol == FOLD_NESTED_END
	    || symbol == FOLD_TOP_END) {
	return;
    }
    AddRect(rects.boxes, bx + 1, by + 1, FOLD_BOX_SIZE - 1, FOLD_BOX_SIZE - 1);
    AddRect(rects.outlines[g], bx, by, FOLD_BOX_SIZE - 1, FOLD_BOX_SIZE - 1);
    AddRect(rects.bars[g], bx + 2, cy, 5, 1);
    if (symbol == FOLD_TOP_FOLDED || symbol == FOLD_NESTED_FOLDED) {
	AddRect(rects.bars[g], cx, by + 2, 1, 5);
    }
}

/* Draw the gathered fold symbols into drawable and empty rects. */
static void
DrawFoldRects(TkText *textPtr, TkTextMargin *marginPtr, FoldRects &rects,
	Drawable drawable)
{
    Display *display = textPtr->display;
    GC gcs[2] = {marginPtr->fgGC, marginPtr->activeFgGC};
    auto fill = [&](GC gc, std::vector<XRectangle> &list) {
	if (!list.empty()) {
	    XFillRectangles(display, drawable, gc, list.data(),
		    static_cast<int>(list.size()));
	    list.clear();
	}
    };

    for (int g = 0; g < 2; g++) {
	fill(gcs[g], rects.strokes[g]);
    }
    fill(Tk_3DBorderGC(textPtr->tkwin, textPtr->border, TK_3D_FLAT_GC),
	    rects.boxes);
    for (int g = 0; g < 2; g++) {
	if (!rects.outlines[g].empty()) {
	    XDrawRectangles(display, drawable, gcs[g],
		    rects.outlines[g].data(),
		    static_cast<int>(rects.outlines[g].size()));
	    rects.outlines[g].clear();
	}
    }
    for (int g = 0; g < 2; g++) {
	fill(gcs[g], rects.bars[g]);
    }
}

/* Whether the fold margin shows linePtr inside the highlighted block. */
static bool
FoldHighlighted(TkText *textPtr, TkTextLine *linePtr)
{
    return textPtr->pixelReference >= 0
	    && (linePtr->clientData[textPtr->pixelReference].flags
	    & LINE_FOLD_HIGHLIGHT);
}

/* drawProc of the fold margin: the line's fold symbol, in the active
 * colour inside the highlighted block. */
static void
FoldMarginDraw(TkText *textPtr, TkTextMargin *marginPtr,
	TkTextLine *linePtr, Drawable drawable, int x, int height,
	int /*baseline*/, int dlineFlags)
{
    int symbol = TkTextMarginFoldSymbols(textPtr, linePtr, dlineFlags);
    if (symbol != 0) {
	FoldRects rects;
	AddFoldSymbol(rects, marginPtr, symbol,
		FoldHighlighted(textPtr, linePtr), x, 0, height);
	DrawFoldRects(textPtr, marginPtr, rects, drawable);
    }
}

/* drawProc of a symbol margin: the marker the widget places on the line,
 * on its first display line. */
static void
MarkerMarginDraw(TkText *textPtr, TkTextMargin *marginPtr,
	TkTextLine *linePtr, Drawable drawable, int x, int height,
	int baseline, int dlineFlags)
{
    if (!(dlineFlags & LINE_START) || textPtr->pixelReference < 0
	    || !(linePtr->clientData[textPtr->pixelReference].flags
	    & marginPtr->markerMask)) {
	return;
    }
    TkTextLineMarker *markerPtr = TkTextLineMarkerAt(textPtr,
	    marginPtr->markerIndex, linePtr);
    TEXT_ASSERT(markerPtr != nullptr);
    TkTextDrawLineMarker(textPtr, markerPtr, linePtr, drawable,
	    MarginGC(marginPtr, linePtr == marginPtr->activeLinePtr),
	    marginPtr->justify, marginPtr->padX, x, marginPtr->width, height,
	    baseline);
}

/*
 * TkTextMarginShown --
 *	Whether the margin exists, is visible and has width; its x and width
 *	go to the pointers that are not NULL.
 */

int
TkTextMarginShown(TkText * /*textPtr*/, TkTextMargin *marginPtr, int *xPtr,
	int *widthPtr)
{
    if (marginPtr == nullptr || !marginPtr->visible || marginPtr->width <= 0) {
	return 0;
    }
    if (xPtr != nullptr) {
	*xPtr = marginPtr->x;
    }
    if (widthPtr != nullptr) {
	*widthPtr = marginPtr->width;
    }
    return 1;
}

/* The background of a margin beside a line (NULL: any line but the
 * active one): the active one for the margin's active line, when it has
 * one. */
static XColor *
MarginBackground(TkTextMargin *marginPtr, TkTextLine *linePtr)
{
    return (linePtr != nullptr && linePtr == marginPtr->activeLinePtr
	    && marginPtr->activeBgColor != nullptr)
	    ? marginPtr->activeBgColor : marginPtr->bgColor;
}

/*
 * ----------------------------------------------------------------------
 * Drawing the margins of a redisplay. The shown margins of both sides
 * are drawn into one pixmap, the "column", the left side's margins then
 * the right side's side by side, a row for every window row from the
 * first line to draw to the last; each run of adjacent lines is then
 * copied to the window by one request per side. Backgrounds and edges
 * are filled once down the column, the fold symbols of all lines drawn
 * by a few requests, and the line numbers and text markers drawn by one
 * text request per colour into a strip and copied from there line by
 * line. A line whose margins could spill out of its own rows or cell (an
 * image or bitmap marker, an active line, a number or marker wider than
 * its cell, a fold box taller or wider than the line or the margin) is
 * drawn alone, at its window x into a pixmap as wide as the
 * window and its own height, and copied in, as are all lines of a
 * redisplay of too few lines to gain from the column (those straight to
 * the window). The pixmaps are kept from one redisplay to the next.
 * ----------------------------------------------------------------------
 */

/* A pixmap kept from one redisplay to the next. */
struct MarginPixmap {
    Pixmap pixmap;		/* None: not made yet. */
    int width, height;
};

/* The pixmaps the margins are drawn through: the column, the strip of
 * numbers, and one as wide as the window for a line drawn alone. */
struct TkTextMarginPixmaps {
    MarginPixmap column;
    MarginPixmap strip;
    MarginPixmap alone;
};

/* Fewer lines to draw than this are drawn one by one. */
constexpr int MIN_COLUMN_LINES = 4;

/* What separates texts in a strip; a text's copy reaches into it a
 * quarter of its width on either side, so that glyphs spilling past
 * their advance by less than that are kept. */
static const char STRIP_GAP[] = "  ";

/* A strip longer than this is drawn and emptied before it takes more. */
constexpr int MAX_STRIP_LENGTH = 16384;

/* A display line whose margins are to be drawn. */
struct MarginLine {
    TkTextLine *linePtr;
    int y, height, baseline;	/* Window top, pixels, baseline from the
				 * top. */
    int flags;			/* DLine flags. */
    int number;			/* Shown number, or -1: none. */
    int foldSymbol;		/* Shown fold symbol; 0: none. */
    int numberX, numberWidth;	/* Column x and advance of the number's
				 * digits, once placed. */
    bool alone;			/* Drawn by itself. */
};

/* A text waiting in a strip. */
struct StripText {
    int stripX;			/* Left of its characters in the strip. */
    int width;			/* Their advance. */
    int x, y;			/* Where they go in the column, the line's
				 * top row. */
    int before, after;		/* Pixels copied left and right of them. */
    int height, baseline;	/* The line's. */
};

/* Texts of one colour on one background for the lines drawn in the
 * column, as one text. */
struct TextStrip {
    GC gc;
    XColor *bgColor;
    std::string chars;		/* STRIP_GAP, then each text and
				 * STRIP_GAP. */
    std::vector<StripText> texts;
    int length;			/* Advance of chars. */
    int gapWidth;		/* Advance of STRIP_GAP. */
};

/* The placement of the shown margins of one side in the column. */
struct MarginSide {
    TkTextMargin *headPtr;
    int left, right;		/* Window x of the shown margins' extent;
				 * left == right: none. */
    int columnX;		/* Column x of left. */
};

/* The column x of a margin's cell. */
static int
ColumnX(const MarginSide &side, TkTextMargin *marginPtr)
{
    return marginPtr->x - side.left + side.columnX;
}

/* Copy window rows top .. bottom - 1, as far as they lie in the text
 * area, of each side from drawable, whose row 0 is window row y0 and
 * where side s lies dx[s] right of its column x, to the window. */
static void
CopyToWindow(TkText *textPtr, const MarginSide sides[2], Drawable drawable,
	const int dx[2], int y0, int top, int bottom)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    top = std::max(top, dInfoPtr->y);
    bottom = std::min(bottom, dInfoPtr->maxY);
    if (top >= bottom) {
	return;
    }
    for (int s = 0; s < 2; s++) {
	if (sides[s].left < sides[s].right) {
	    XCopyArea(textPtr->display, drawable, Tk_WindowId(textPtr->tkwin),
		    dInfoPtr->copyGC, dx[s] + sides[s].columnX, top - y0,
		    static_cast<unsigned>(sides[s].right - sides[s].left),
		    static_cast<unsigned>(bottom - top), sides[s].left, top);
	}
    }
}

/* Fill a margin's edges, height rows from y, its cell starting at x. */
static void
FillEdges(TkText *textPtr, TkTextMargin *marginPtr, Drawable drawable,
	int x, int y, int height)
{
    Display *display = textPtr->display;
    if (marginPtr->leftEdgeColor != nullptr) {
	FillRect(display, drawable,
		Tk_GCForColor(marginPtr->leftEdgeColor, drawable), x, y, 1,
		height);
    }
    if (marginPtr->rightEdgeColor != nullptr) {
	FillRect(display, drawable,
		Tk_GCForColor(marginPtr->rightEdgeColor, drawable),
		x + marginPtr->width - 1, y, 1, height);
    }
}

/* Fill height rows from y of both sides' cells, side s lying dx[s] right
 * of its column x, with their backgrounds for linePtr (neighbours of one
 * colour at once), and with their edges when edges is set. */
static void
FillCells(TkText *textPtr, const MarginSide sides[2], TkTextLine *linePtr,
	Drawable drawable, const int dx[2], int y, int height, bool edges)
{
    Display *display = textPtr->display;
    for (int s = 0; s < 2; s++) {
	XColor *fillColor = nullptr;
	int fillX = 0, fillEnd = 0;
	for (TkTextMargin *marginPtr = sides[s].headPtr;
		marginPtr != nullptr; marginPtr = marginPtr->nextPtr) {
	    if (!TkTextMarginShown(textPtr, marginPtr, nullptr, nullptr)) {
		continue;
	    }
	    int x = dx[s] + ColumnX(sides[s], marginPtr);
	    XColor *bgColor = MarginBackground(marginPtr, linePtr);
	    if (bgColor != fillColor || x != fillEnd) {
		if (fillColor != nullptr) {
		    FillRect(display, drawable,
			    Tk_GCForColor(fillColor, drawable), fillX, y,
			    fillEnd - fillX, height);
		}
		fillColor = bgColor;
		fillX = x;
	    }
	    fillEnd = x + marginPtr->width;
	}
	if (fillColor != nullptr) {
	    FillRect(display, drawable, Tk_GCForColor(fillColor, drawable),
		    fillX, y, fillEnd - fillX, height);
	}
	for (TkTextMargin *marginPtr = sides[s].headPtr;
		edges && marginPtr != nullptr; marginPtr = marginPtr->nextPtr) {
	    if (TkTextMarginShown(textPtr, marginPtr, nullptr, nullptr)) {
		FillEdges(textPtr, marginPtr, drawable,
			dx[s] + ColumnX(sides[s], marginPtr), y, height);
	    }
	}
    }
}

/* Draw every shown margin of one line into drawable, as wide as the
 * window, at their window x and the line's top at row 0 (what spills out
 * of a cell lands where it would in the window): the backgrounds, then
 * each margin's edges and content in display order. */
static void
DrawLineAlone(TkText *textPtr, const MarginSide sides[2],
	const MarginLine &line, Drawable drawable)
{
    const int dx[2] = {sides[0].left - sides[0].columnX,
	sides[1].left - sides[1].columnX};
    FillCells(textPtr, sides, line.linePtr, drawable, dx, 0, line.height,
	    false);
    for (int s = 0; s < 2; s++) {
	for (TkTextMargin *marginPtr = sides[s].headPtr;
		marginPtr != nullptr; marginPtr = marginPtr->nextPtr) {
	    if (TkTextMarginShown(textPtr, marginPtr, nullptr, nullptr)) {
		int x = dx[s] + ColumnX(sides[s], marginPtr);
		FillEdges(textPtr, marginPtr, drawable, x, 0, line.height);
		marginPtr->drawProc(textPtr, marginPtr, line.linePtr, drawable,
			x, line.height, line.baseline, line.flags);
	    }
	}
    }
}

/* The pixmap of kept at least width by height pixels, made again (its
 * contents lost) when it is smaller. Changes: kept. */
static Pixmap
KeptPixmap(TkText *textPtr, MarginPixmap &kept, int width, int height)
{
    if (kept.pixmap != None && kept.width >= width && kept.height >= height) {
	return kept.pixmap;
    }
    if (kept.pixmap != None) {
	Tk_FreePixmap(textPtr->display, kept.pixmap);
    }
    kept.width = std::max(kept.width, width);
    kept.height = std::max(kept.height, height);
    kept.pixmap = Tk_GetPixmap(textPtr->display, Tk_WindowId(textPtr->tkwin),
	    kept.width, kept.height, Tk_Depth(textPtr->tkwin));
    return kept.pixmap;
}

/* Draw the strip's texts into a pixmap as tall as the tallest line
 * above and below the baseline, and copy each to the column. */
static void
DrawStrip(TkText *textPtr, const TextStrip &strip, Drawable column,
	int ascent, int descent)
{
    Display *display = textPtr->display;
    Pixmap pixmap = KeptPixmap(textPtr, textPtr->marginPixmapsPtr->strip,
	    strip.length, ascent + descent);
    FillRect(display, pixmap, Tk_GCForColor(strip.bgColor, pixmap), 0, 0,
	    strip.length, ascent + descent);
    Tk_DrawChars(display, pixmap, strip.gc, textPtr->tkfont,
	    strip.chars.data(), static_cast<int>(strip.chars.size()), 0,
	    ascent);
    for (const StripText &text : strip.texts) {
	XCopyArea(display, pixmap, column, textPtr->dInfoPtr->copyGC,
		text.stripX - text.before, ascent - text.baseline,
		static_cast<unsigned>(text.before + text.width + text.after),
		static_cast<unsigned>(text.height), text.x - text.before,
		text.y);
    }
}

/* Draw the strip's texts with one text request into a pixmap of its
 * background and copy each to its place in the column; the strip is
 * emptied. */
static void
FlushStrip(TkText *textPtr, TextStrip &strip, Drawable column)
{
    if (strip.texts.empty()) {
	return;
    }
    int ascent = 0, descent = 0;
    for (const StripText &text : strip.texts) {
	ascent = std::max(ascent, text.baseline);
	descent = std::max(descent, text.height - text.baseline);
    }
    if (ascent + descent > 0) {
	DrawStrip(textPtr, strip, column, ascent, descent);
    }
    strip.chars.assign(STRIP_GAP);
    strip.texts.clear();
    strip.length = strip.gapWidth;
}

/* The strip of gc on bgColor in strips, added when missing. strips holds
 * room for one per margin, so that none moves. */
static TextStrip &
StripFor(TkText *textPtr, std::vector<TextStrip> &strips, GC gc,
	XColor *bgColor)
{
    for (TextStrip &strip : strips) {
	if (strip.gc == gc && strip.bgColor == bgColor) {
	    return strip;
	}
    }
    int gapWidth = Tk_TextWidth(textPtr->tkfont, STRIP_GAP,
	    static_cast<int>(sizeof(STRIP_GAP) - 1));
    strips.push_back({gc, bgColor, STRIP_GAP, {}, gapWidth, gapWidth});
    return strips.back();
}

/* The interior of a margin's cell starting at x, between its edges:
 * the first column and one past the last, into *leftPtr and *rightPtr. */
static void
CellInterior(TkTextMargin *marginPtr, int x, long long *leftPtr,
	long long *rightPtr)
{
    *leftPtr = static_cast<long long>(x)
	    + (marginPtr->leftEdgeColor != nullptr);
    *rightPtr = static_cast<long long>(x) + marginPtr->width
	    - (marginPtr->rightEdgeColor != nullptr);
}

/* Whether text at textX of the given advance lies inside the margin's
 * cell starting at x, between its edges, and is short enough for a
 * strip. */
static bool
TextFits(TkTextMargin *marginPtr, int x, int textX, int advance)
{
    long long inLeft, inRight;
    CellInterior(marginPtr, x, &inLeft, &inRight);
    return advance <= MAX_STRIP_LENGTH / 4 && textX >= inLeft
	    && static_cast<long long>(textX) + advance <= inRight;
}

/* Measure a line's number for the number margin's cell starting at x:
 * the advance and left edge of its digits go to the line. Answers whether
 * they lie inside the cell between its edges. */
static bool
PlaceNumber(TkText *textPtr, TkTextMargin *marginPtr, MarginLine &line,
	int x)
{
    char digits[TCL_INTEGER_SPACE];
    int length = FormatNumber(line.number, digits);
    line.numberWidth = Tk_TextWidth(textPtr->tkfont, digits, length);
    line.numberX = JustifiedX(marginPtr, x, line.numberWidth);
    return TextFits(marginPtr, x, line.numberX, line.numberWidth);
}

/* Put numBytes of chars, of the given advance, placed at textX inside the
 * margin's cell starting at x, into the strip for the column at the
 * line's top row y. */
static void
AddStripText(TkText *textPtr, TkTextMargin *marginPtr, TextStrip &strip,
	Drawable column, const MarginLine &line, int x, int y,
	const char *chars, int numBytes, int textX, int advance)
{
    long long inLeft, inRight;
    CellInterior(marginPtr, x, &inLeft, &inRight);
    if (strip.length + advance + strip.gapWidth > MAX_STRIP_LENGTH) {
	FlushStrip(textPtr, strip, column);
    }
    int reach = strip.gapWidth / 4;
    strip.texts.push_back({strip.length, advance, textX, y,
	    static_cast<int>(std::min<long long>(reach, textX - inLeft)),
	    static_cast<int>(std::min<long long>(reach,
	    inRight - textX - advance)), line.height, line.baseline});
    strip.chars.append(chars, static_cast<size_t>(numBytes));
    strip.chars.append(STRIP_GAP);
    strip.length += advance + strip.gapWidth;
}

/* The marker a shown symbol margin shows beside a line, placed in its
 * cell starting at x: answers 0 for none, 1 for text that lies inside
 * the cell between its edges, -1 for a marker to draw alone (an image, a
 * bitmap, text that spills). */
static int
PlaceMarker(TkText *textPtr, TkTextMargin *marginPtr, const MarginLine &line,
	int x, TkTextMarkerPlace *placePtr)
{
    if (!(line.flags & LINE_START) || textPtr->pixelReference < 0
	    || !(line.linePtr->clientData[textPtr->pixelReference].flags
	    & marginPtr->markerMask)) {
	return 0;
    }
    TkTextLineMarker *markerPtr = TkTextLineMarkerAt(textPtr,
	    marginPtr->markerIndex, line.linePtr);
    if (!TkTextPlaceLineMarker(textPtr, markerPtr, marginPtr->justify,
	    marginPtr->padX, x, marginPtr->width, placePtr)) {
	return 0;
    }
    return (placePtr->numBytes > 0
	    && TextFits(marginPtr, x, placePtr->x, placePtr->advance)) ? 1 : -1;
}

/* Whether a line's margins must be drawn by themselves: an active line's
 * own colours, a marker that is no text inside its cell, a fold box that
 * does not fit in the line's rows and the margin's cell. */
static bool
MustDrawAlone(TkText *textPtr, const MarginSide sides[2],
	const MarginLine &line)
{
    TkTextMargin *foldPtr = textPtr->marginByKind[MARGIN_FOLD];
    for (int s = 0; s < 2; s++) {
	const MarginSide &side = sides[s];
	for (TkTextMargin *marginPtr = side.headPtr; marginPtr != nullptr;
		marginPtr = marginPtr->nextPtr) {
	    if (!TkTextMarginShown(textPtr, marginPtr, nullptr, nullptr)) {
		continue;
	    }
	    TkTextMarkerPlace place;
	    if (line.linePtr == marginPtr->activeLinePtr
		    || (marginPtr->markerIndex >= 0 && PlaceMarker(textPtr,
		    marginPtr, line, ColumnX(side, marginPtr), &place) < 0)) {
		return true;
	    }
	}
    }
    return line.foldSymbol != 0 && (line.height < FOLD_BOX_SIZE
	    || foldPtr->width < FOLD_BOX_SIZE);
}

/* Put the text markers the shown symbol margins show beside a line
 * drawn in the column into the strips, at the line's top row y. */
static void
AddMarkerTexts(TkText *textPtr, const MarginSide sides[2],
	std::vector<TextStrip> &strips, Drawable column,
	const MarginLine &line, int y)
{
    for (int s = 0; s < 2; s++) {
	const MarginSide &side = sides[s];
	for (TkTextMargin *marginPtr = side.headPtr; marginPtr != nullptr;
		marginPtr = marginPtr->nextPtr) {
	    TkTextMarkerPlace place;
	    int x = ColumnX(side, marginPtr);
	    if (marginPtr->markerIndex >= 0
		    && TkTextMarginShown(textPtr, marginPtr, nullptr, nullptr)
		    && PlaceMarker(textPtr, marginPtr, line, x, &place) > 0) {
		AddStripText(textPtr, marginPtr, StripFor(textPtr, strips,
			marginPtr->fgGC, marginPtr->bgColor), column, line, x,
			y, place.string, place.numBytes, place.x,
			place.advance);
	    }
	}
    }
}

/*
 * TkTextDrawMargins --
 *	Draw the margins of every display line that has text, starts above
 *	the text area's bottom and is marked MARGINS_INVALID, straight to
 *	the window. Changes: those lines' MARGINS_INVALID, lineNumberShown,
 *	foldSymbolShown and FOLD_HIGHLIGHT.
 */

void
TkTextDrawMargins(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Display *display = textPtr->display;
    TkTextMargin *numberPtr = textPtr->marginByKind[MARGIN_NUMBER];
    TkTextMargin *foldPtr = textPtr->marginByKind[MARGIN_FOLD];
    bool numbersShown = TkTextMarginShown(textPtr, numberPtr, nullptr,
	    nullptr);
    bool foldsShown = TkTextMarginShown(textPtr, foldPtr, nullptr, nullptr);

    /* The lines, and where each run of adjacent ones ends. */
    std::vector<MarginLine> lines;
    std::vector<size_t> runEnds;
    DLine *prevPtr = nullptr;
    for (DLine *dlPtr = dInfoPtr->dLinePtr;
	    dlPtr != nullptr && dlPtr->y < dInfoPtr->maxY;
	    dlPtr = dlPtr->nextPtr) {
	if (dlPtr->chunkPtr == nullptr || !(dlPtr->flags & MARGINS_INVALID)) {
	    continue;
	}
	TkTextLine *linePtr = dlPtr->index.linePtr;
	MarginLine line = {linePtr, dlPtr->y, dlPtr->height, dlPtr->baseline,
		dlPtr->flags, -1, 0, 0, 0, false};
	dlPtr->flags &= ~MARGINS_INVALID;
	if (numbersShown) {
	    dlPtr->lineNumberShown = LineNumber(textPtr, linePtr);
	    if (dlPtr->flags & LINE_START) {
		line.number = dlPtr->lineNumberShown;
	    }
	}
	if (foldsShown) {
	    line.foldSymbol = dlPtr->foldSymbolShown
		    = TkTextMarginFoldSymbols(textPtr, linePtr, dlPtr->flags);
	    if (FoldHighlighted(textPtr, linePtr)) {
		dlPtr->flags |= FOLD_HIGHLIGHT;
	    } else {
		dlPtr->flags &= ~FOLD_HIGHLIGHT;
	    }
	}
	if (!lines.empty() && (prevPtr == nullptr
		|| prevPtr->nextPtr != dlPtr)) {
	    runEnds.push_back(lines.size());
	}
	lines.push_back(line);
	prevPtr = dlPtr;
    }
    runEnds.push_back(lines.size());

    MarginSide sides[2] = {
	{textPtr->leftMarginPtr, INT_MAX, INT_MIN, 0},
	{textPtr->rightMarginPtr, INT_MAX, INT_MIN, 0}
    };
    for (MarginSide &side : sides) {
	for (TkTextMargin *marginPtr = side.headPtr; marginPtr != nullptr;
		marginPtr = marginPtr->nextPtr) {
	    int x, width;
	    if (TkTextMarginShown(textPtr, marginPtr, &x, &width)) {
		side.left = std::min(side.left, x);
		side.right = std::max(side.right, x + width);
	    }
	}
	/* Only what lies in the window is drawn. */
	side.left = std::max(side.left, 0);
	side.right = std::min(side.right, Tk_Width(textPtr->tkwin));
	if (side.left >= side.right) {
	    side.left = side.right = 0;
	}
    }
    sides[1].columnX = sides[0].right - sides[0].left;
    int columnWidth = sides[1].columnX + sides[1].right - sides[1].left;
    if (lines.empty() || columnWidth <= 0) {
	return;
    }
    int top = std::max(lines.front().y, dInfoPtr->y);
    int bottom = std::min(lines.back().y + lines.back().height,
	    dInfoPtr->maxY);
    if (bottom <= top) {
	return;
    }

    bool useColumn = lines.size() >= MIN_COLUMN_LINES
	    && Tk_TextWidth(textPtr->tkfont, STRIP_GAP,
	    static_cast<int>(sizeof(STRIP_GAP) - 1)) >= 4;
    int aloneHeight = 0;
    int numberX = numbersShown ? ColumnX(sides[numberPtr->side], numberPtr)
	    : 0;
    for (MarginLine &line : lines) {
	line.alone = !useColumn || MustDrawAlone(textPtr, sides, line);
	if (!line.alone && line.number >= 0) {
	    line.alone = !PlaceNumber(textPtr, numberPtr, line, numberX);
	}
	if (line.alone) {
	    /* Rows below the text area are never shown. */
	    aloneHeight = std::max(aloneHeight,
		    std::min(line.height, dInfoPtr->maxY - line.y));
	}
    }

    if (textPtr->marginPixmapsPtr == nullptr) {
	textPtr->marginPixmapsPtr = reinterpret_cast<TkTextMarginPixmaps *>(
		ckalloc(sizeof(TkTextMarginPixmaps)));
	memset(textPtr->marginPixmapsPtr, 0, sizeof(TkTextMarginPixmaps));
    }
    TkTextMarginPixmaps *pixmapsPtr = textPtr->marginPixmapsPtr;
    static const int inColumn[2] = {0, 0};
    const int inWindow[2] = {sides[0].left - sides[0].columnX,
	sides[1].left - sides[1].columnX};
    FoldRects foldRects;
    Pixmap column = None;
    if (useColumn) {
	column = KeptPixmap(textPtr, pixmapsPtr->column, columnWidth,
		bottom - top);
	FillCells(textPtr, sides, nullptr, column, inColumn, 0, bottom - top,
		true);
	std::vector<TextStrip> strips;
	strips.reserve(TEXT_NUM_MARGINS);
	for (const MarginLine &line : lines) {
	    if (line.alone) {
		continue;
	    }
	    if (line.number >= 0) {
		char digits[TCL_INTEGER_SPACE];
		int length = FormatNumber(line.number, digits);
		AddStripText(textPtr, numberPtr, StripFor(textPtr, strips,
			numberPtr->fgGC, numberPtr->bgColor), column, line,
			numberX, line.y - top, digits, length, line.numberX,
			line.numberWidth);
	    }
	    AddMarkerTexts(textPtr, sides, strips, column, line,
		    line.y - top);
	    if (line.foldSymbol != 0) {
		AddFoldSymbol(foldRects, foldPtr, line.foldSymbol,
			FoldHighlighted(textPtr, line.linePtr),
			ColumnX(sides[foldPtr->side], foldPtr), line.y - top,
			line.height);
	    }
	}
	for (TextStrip &strip : strips) {
	    FlushStrip(textPtr, strip, column);
	}
	if (foldsShown) {
	    DrawFoldRects(textPtr, foldPtr, foldRects, column);
	}
    }

    Pixmap lonePixmap = (aloneHeight > 0) ? KeptPixmap(textPtr,
	    pixmapsPtr->alone, Tk_Width(textPtr->tkwin), aloneHeight) : None;
    for (const MarginLine &line : lines) {
	if (!line.alone) {
	    continue;
	}
	DrawLineAlone(textPtr, sides, line, lonePixmap);
	if (!useColumn) {
	    CopyToWindow(textPtr, sides, lonePixmap, inWindow, line.y, line.y,
		    line.y + line.height);
	    continue;
	}
	for (const MarginSide &side : sides) {
	    if (side.left < side.right) {
		XCopyArea(display, lonePixmap, column, dInfoPtr->copyGC,
			side.left, 0, static_cast<unsigned>(side.right
			- side.left), static_cast<unsigned>(line.height),
			side.columnX, line.y - top);
	    }
	}
    }

    if (useColumn) {
	size_t first = 0;
	for (size_t end : runEnds) {
	    const MarginLine &last = lines[end - 1];
	    CopyToWindow(textPtr, sides, column, inColumn, top,
		    lines[first].y, last.y + last.height);
	    first = end;
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * Configuration and layout.
 * ----------------------------------------------------------------------
 */

/* Rebuild the two side lists from marginOrder, in display order. */
static void
RebuildSideLists(TkText *textPtr)
{
    TkTextMargin **leftTailPtr = &textPtr->leftMarginPtr;
    TkTextMargin **rightTailPtr = &textPtr->rightMarginPtr;

    for (TkTextMargin *marginPtr : textPtr->marginOrder) {
	if (marginPtr == nullptr) {
	    continue;
	}
	TkTextMargin ***tailPtrPtr = (marginPtr->side == MARGIN_SIDE_RIGHT)
		? &rightTailPtr : &leftTailPtr;
	**tailPtrPtr = marginPtr;
	*tailPtrPtr = &marginPtr->nextPtr;
    }
    *leftTailPtr = nullptr;
    *rightTailPtr = nullptr;
}

/* Make the margin's GCs for its colours in the widget font. Changes:
 * fgGC, activeFgGC, gcFont. */
static void
MakeMarginGCs(TkText *textPtr, TkTextMargin *marginPtr)
{
    Display *display = textPtr->display;
    XGCValues gcValues;
    unsigned long mask = GCForeground | GCFont | GCLineWidth;

    if (marginPtr->activeFgGC != None) {
	Tk_FreeGC(display, marginPtr->activeFgGC);
	marginPtr->activeFgGC = None;
    }
    if (marginPtr->fgGC != None) {
	Tk_FreeGC(display, marginPtr->fgGC);
    }
    gcValues.font = Tk_FontId(textPtr->tkfont);
    gcValues.line_width = 1;
    if (marginPtr->activeFgColor != nullptr) {
	gcValues.foreground = marginPtr->activeFgColor->pixel;
	marginPtr->activeFgGC = Tk_GetGC(textPtr->tkwin, mask, &gcValues);
    }
    gcValues.foreground = marginPtr->fgColor->pixel;
    marginPtr->fgGC = Tk_GetGC(textPtr->tkwin, mask, &gcValues);
    marginPtr->gcFont = textPtr->tkfont;
}

/*
 * ConfigureMargin --
 *	Apply option/value words to a margin (init: its first configuration)
 *	and react to what changed: GCs, the count of automatic symbol
 *	margins, relayout or redraw. On failure the margin keeps its
 *	previous configuration and the interpreter holds Tk's message.
 */

static int
ConfigureMargin(TkText *textPtr, TkTextMargin *marginPtr, int objc,
	Tcl_Obj *const objv[], bool init)
{
    TkTextLine *oldActivePtr = marginPtr->activeLinePtr;
    bool wasAuto = !init && marginPtr->widthPtr == nullptr;
    Tk_SavedOptions savedOptions;
    int mask = 0;

    if (Tk_SetOptions(textPtr->interp, reinterpret_cast<char *>(marginPtr),
	    marginPtr->optionTable, objc, objv, textPtr->tkwin, &savedOptions,
	    &mask) != TCL_OK) {
	return TCL_ERROR;
    }
    Tk_FreeSavedOptions(&savedOptions);
    marginPtr->padX = std::max(marginPtr->padX, 0);
    if (init || marginPtr->gcFont != textPtr->tkfont) {
	mask |= MARGIN_GCS;
    }
    if (mask & MARGIN_GCS) {
	MakeMarginGCs(textPtr, marginPtr);
    }
    if (marginPtr->markerIndex >= 0) {
	textPtr->numAutoMarkerMargins += (marginPtr->widthPtr == nullptr)
		- wasAuto;
    }

    if (mask & MARGIN_GEOMETRY) {
	RebuildSideLists(textPtr);
	TkTextRelayoutMargins(textPtr);
    } else if (mask & MARGIN_REDRAW) {
	TkTextRedrawAllMargins(textPtr);
    } else if ((mask & MARGIN_ACTIVE_LINE)
	    && oldActivePtr != marginPtr->activeLinePtr) {
	if (oldActivePtr != nullptr) {
	    TkTextRedrawLineMargins(textPtr, oldActivePtr);
	}
	if (marginPtr->activeLinePtr != nullptr) {
	    TkTextRedrawLineMargins(textPtr, marginPtr->activeLinePtr);
	}
    }
    return TCL_OK;
}

/* Free one margin: its options, GCs and record. */
static void
FreeMargin(TkText *textPtr, TkTextMargin *marginPtr)
{
    Tk_FreeConfigOptions(reinterpret_cast<char *>(marginPtr),
	    marginPtr->optionTable, textPtr->tkwin);
    if (marginPtr->activeFgGC != None) {
	Tk_FreeGC(textPtr->display, marginPtr->activeFgGC);
    }
    if (marginPtr->fgGC != None) {
	Tk_FreeGC(textPtr->display, marginPtr->fgGC);
    }
    ckfree(reinterpret_cast<char *>(marginPtr));
}

/*
 * TkTextCreateMargins --
 *	Give a new widget its six margins, invisible, on the left, in kind
 *	order. Only a bad value in the option database can make a margin
 *	fail; then the margins made so far are freed and the interpreter
 *	holds Tk's message. Changes: the margin fields of the widget.
 */

int
TkTextCreateMargins(TkText *textPtr)
{
    static TkTextMarginDrawProc *const drawProcs[] = {
	NumberMarginDraw, FoldMarginDraw
    };
    static TkTextMarginWidthProc *const widthProcs[] = {
	NumberMarginWidth, FoldMarginWidth
    };
    Tcl_Interp *interp = textPtr->interp;

    textPtr->numAutoMarkerMargins = 0;
    textPtr->maxMarkerWidth = -1;
    for (int kind = 0; kind < TEXT_NUM_MARGINS; kind++) {
	TkTextMargin *marginPtr = reinterpret_cast<TkTextMargin *>(
		ckalloc(sizeof(TkTextMargin)));
	memset(marginPtr, 0, sizeof(TkTextMargin));
	marginPtr->name = marginNames[kind];
	marginPtr->textPtr = textPtr;
	marginPtr->optionTable = Tk_CreateOptionTable(interp,
		marginOptionSpecs);
	marginPtr->markerIndex = -1;
	if (kind >= MARGIN_MARKER1) {
	    marginPtr->markerIndex = kind - MARGIN_MARKER1;
	    marginPtr->markerMask = 0x10000 << marginPtr->markerIndex;
	    marginPtr->drawProc = MarkerMarginDraw;
	    marginPtr->widthProc = MarkerMarginWidth;
	} else {
	    marginPtr->drawProc = drawProcs[kind];
	    marginPtr->widthProc = widthProcs[kind];
	}
	if (Tk_InitOptions(interp, reinterpret_cast<char *>(marginPtr),
		marginPtr->optionTable, textPtr->tkwin) != TCL_OK) {
	    FreeMargin(textPtr, marginPtr);
	    TkTextFreeMargins(textPtr);
	    return TCL_ERROR;
	}
	ConfigureMargin(textPtr, marginPtr, 0, nullptr, true);
	marginPtr->widthProc(textPtr, marginPtr);
	textPtr->marginOrder[kind] = textPtr->marginByKind[kind] = marginPtr;
    }
    RebuildSideLists(textPtr);
    return TCL_OK;
}

/*
 * TkTextFreeMargins --
 *	Release the margins of a widget being destroyed and the pixmaps they
 *	were drawn through; a widget whose margins were never made has
 *	nothing to free.
 */

void
TkTextFreeMargins(TkText *textPtr)
{
    for (int kind = 0; kind < TEXT_NUM_MARGINS; kind++) {
	if (textPtr->marginByKind[kind] != nullptr) {
	    FreeMargin(textPtr, textPtr->marginByKind[kind]);
	}
	textPtr->marginByKind[kind] = textPtr->marginOrder[kind] = nullptr;
    }
    textPtr->leftMarginPtr = textPtr->rightMarginPtr = nullptr;
    TkTextMarginPixmaps *pixmapsPtr = textPtr->marginPixmapsPtr;
    if (pixmapsPtr != nullptr) {
	for (MarginPixmap *keptPtr : {&pixmapsPtr->column, &pixmapsPtr->strip,
		&pixmapsPtr->alone}) {
	    if (keptPtr->pixmap != None) {
		Tk_FreePixmap(textPtr->display, keptPtr->pixmap);
	    }
	}
	ckfree(reinterpret_cast<char *>(pixmapsPtr));
	textPtr->marginPixmapsPtr = nullptr;
    }
}

/* Measure the margins of one side list and place the visible ones side
 * by side from position on (GCs made again after a font change); answers
 * the position after the last. */
static long long
PlaceSide(TkText *textPtr, TkTextMargin *headPtr, long long position)
{
    for (TkTextMargin *marginPtr = headPtr; marginPtr != nullptr;
	    marginPtr = marginPtr->nextPtr) {
	if (marginPtr->gcFont != textPtr->tkfont) {
	    MakeMarginGCs(textPtr, marginPtr);
	}
	marginPtr->widthProc(textPtr, marginPtr);
	if (marginPtr->visible) {
	    marginPtr->x = TkTextClampInt(position);
	    position += marginPtr->width;
	}
    }
    return position;
}

/*
 * TkTextMarginsLayout --
 *	Compute the margins' widths and the x of the visible ones: left
 *	margins from the inner edge of the left border rightwards, right
 *	margins ending at the inner edge of the right border. Changes:
 *	width, x, the GCs after a font change, maxMarkerWidth.
 */

void
TkTextMarginsLayout(TkText *textPtr)
{
    if (textPtr->marginByKind[0] == nullptr) {
	return;
    }
    textPtr->maxMarkerWidth = -1;
    long long inset = static_cast<long long>(textPtr->highlightWidth)
	    + textPtr->borderWidth;
    PlaceSide(textPtr, textPtr->leftMarginPtr, inset);
    long long rightWidth = PlaceSide(textPtr, textPtr->rightMarginPtr, 0);
    long long shift = static_cast<long long>(Tk_Width(textPtr->tkwin))
	    - inset - rightWidth;
    for (TkTextMargin *marginPtr = textPtr->rightMarginPtr;
	    marginPtr != nullptr; marginPtr = marginPtr->nextPtr) {
	if (marginPtr->visible) {
	    marginPtr->x = TkTextClampInt(marginPtr->x + shift);
	}
    }
}

/* The total width of the visible margins of one side list. */
static int
SideWidth(TkTextMargin *headPtr)
{
    int width = 0;
    for (TkTextMargin *marginPtr = headPtr; marginPtr != nullptr;
	    marginPtr = marginPtr->nextPtr) {
	width += marginPtr->visible ? marginPtr->width : 0;
    }
    return width;
}

/*
 * TkTextMarginWidths --
 *	The total width of the visible margins left and right of the text.
 */

void
TkTextMarginWidths(TkText *textPtr, int *leftPtr, int *rightPtr)
{
    *leftPtr = SideWidth(textPtr->leftMarginPtr);
    *rightPtr = SideWidth(textPtr->rightMarginPtr);
}

/*
 * TkTextMarginAt --
 *	The visible margin whose columns hold window x (left side first),
 *	or NULL.
 */

TkTextMargin *
TkTextMarginAt(TkText *textPtr, int x)
{
    for (TkTextMargin *headPtr : {textPtr->leftMarginPtr,
	    textPtr->rightMarginPtr}) {
	for (TkTextMargin *marginPtr = headPtr; marginPtr != nullptr;
		marginPtr = marginPtr->nextPtr) {
	    int left, width;
	    if (TkTextMarginShown(textPtr, marginPtr, &left, &width)
		    && x >= left && static_cast<long long>(x) < static_cast<
		    long long>(left) + width) {
		return marginPtr;
	    }
	}
    }
    return nullptr;
}

/*
 * TkTextMarginLineCountChanged --
 *	count lines were inserted or deleted: a visible number margin of
 *	automatic width measures itself again and relays the window out only
 *	when its width changed (the count of digits). Changes: its width.
 */

void
TkTextMarginLineCountChanged(TkText *textPtr, int count)
{
    TkTextMargin *marginPtr = textPtr->marginByKind[MARGIN_NUMBER];
    if (marginPtr == nullptr || !marginPtr->visible
	    || marginPtr->widthPtr != nullptr) {
	return;
    }
    int oldWidth = marginPtr->width;
    marginPtr->widthProc(textPtr, marginPtr);
    if (marginPtr->width != oldWidth) {
	TkTextDebug("TkTextMarginLineCountChanged: %+d lines, relayout whole "
		"window", count);
	TkTextRelayoutMargins(textPtr);
    }
}

/*
 * TkTextMarginsForgetActiveLine --
 *	Text is about to be deleted: no margin keeps pointing at a line.
 *	Changes: activeLinePtr of every margin; the old lines' margins are
 *	drawn again.
 */

void
TkTextMarginsForgetActiveLine(TkText *textPtr)
{
    for (TkTextMargin *marginPtr : textPtr->marginByKind) {
	if (marginPtr != nullptr && marginPtr->activeLinePtr != nullptr) {
	    TkTextRedrawLineMargins(textPtr, marginPtr->activeLinePtr);
	    marginPtr->activeLinePtr = nullptr;
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * The margin and identify subcommands.
 * ----------------------------------------------------------------------
 */

/* Look up a margin name word ("margin name" in the error). */
static int
GetMarginFromObj(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *objPtr,
	TkTextMargin **marginPtrPtr)
{
    int kind;
    if (Tcl_GetIndexFromObj(interp, objPtr, marginNames, "margin name", 0,
	    &kind) != TCL_OK) {
	return TCL_ERROR;
    }
    *marginPtrPtr = textPtr->marginByKind[kind];
    return TCL_OK;
}

/* "margin order ?list?": the display order, or a new one with the named
 * margins first and the others after them in kind order. */
static int
MarginOrderCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc == 3) {
	Tcl_ResetResult(interp);
	for (TkTextMargin *marginPtr : textPtr->marginOrder) {
	    Tcl_AppendElement(interp, marginPtr->name);
	}
	return TCL_OK;
    }
    if (objc > 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "?list?");
	return TCL_ERROR;
    }
    int numNames;
    Tcl_Obj **nameObjs;
    if (Tcl_ListObjGetElements(interp, objv[3], &numNames, &nameObjs)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextMargin *order[TEXT_NUM_MARGINS];
    bool placed[TEXT_NUM_MARGINS] = {};
    int numPlaced = 0;
    for (int i = 0; i < numNames; i++) {
	int kind;
	if (Tcl_GetIndexFromObj(interp, nameObjs[i], marginNames,
		"margin name", 0, &kind) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (!placed[kind]) {
	    placed[kind] = true;
	    order[numPlaced++] = textPtr->marginByKind[kind];
	}
    }
    for (int kind = 0; kind < TEXT_NUM_MARGINS; kind++) {
	if (!placed[kind]) {
	    order[numPlaced++] = textPtr->marginByKind[kind];
	}
    }
    std::copy(order, order + TEXT_NUM_MARGINS, textPtr->marginOrder);
    RebuildSideLists(textPtr);
    TkTextRelayoutMargins(textPtr);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/*
 * TkTextMarginCmd --
 *	"margin cget|configure|names|order ...": query and configure the
 *	margins and their order.
 */

int
TkTextMarginCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const marginOptions[] = {
	"cget", "configure", "names", "order", nullptr
    };
    enum { MARGIN_CGET, MARGIN_CONFIGURE, MARGIN_NAMES, MARGIN_ORDER };
    int index;

    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[2], marginOptions, "option", 0,
	    &index) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextMargin *marginPtr;
    switch (index) {
    case MARGIN_CGET: {
	if (objc != 5) {
	    Tcl_WrongNumArgs(interp, 3, objv, "margin option");
	    return TCL_ERROR;
	}
	if (GetMarginFromObj(interp, textPtr, objv[3], &marginPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_Obj *valuePtr = Tk_GetOptionValue(interp,
		reinterpret_cast<char *>(marginPtr), marginPtr->optionTable,
		objv[4], textPtr->tkwin);
	if (valuePtr == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, valuePtr);
	return TCL_OK;
    }
    case MARGIN_CONFIGURE: {
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "margin ?option value ...?");
	    return TCL_ERROR;
	}
	if (GetMarginFromObj(interp, textPtr, objv[3], &marginPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (objc <= 5) {
	    Tcl_Obj *infoPtr = Tk_GetOptionInfo(interp,
		    reinterpret_cast<char *>(marginPtr), marginPtr->optionTable,
		    (objc == 5) ? objv[4] : nullptr, textPtr->tkwin);
	    if (infoPtr == nullptr) {
		return TCL_ERROR;
	    }
	    Tcl_SetObjResult(interp, infoPtr);
	    return TCL_OK;
	}
	if (ConfigureMargin(textPtr, marginPtr, objc - 4, objv + 4, false)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    case MARGIN_NAMES:
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"fold number marker1 marker2 marker3 marker4", -1));
	return TCL_OK;
    default:
	return MarginOrderCmd(textPtr, interp, objc, objv);
    }
}

/* The index of the character under text-area x of a display line, into
 * indexPtr; answers 0 when x lies past the line's last chunk. */
static int
IdentifyIndex(TkText *textPtr, DLine *dlPtr, int x, TkTextIndex *indexPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    long long textX = static_cast<long long>(x) - dInfoPtr->x
	    + dInfoPtr->curXPixelOffset;
    long long numBytes = 0;
    TkTextDispChunk *chunkPtr = dlPtr->chunkPtr;

    while (chunkPtr != nullptr
	    && textX >= static_cast<long long>(chunkPtr->x) + chunkPtr->width) {
	numBytes += chunkPtr->numBytes;
	chunkPtr = chunkPtr->nextPtr;
    }
    if (chunkPtr == nullptr) {
	return 0;
    }
    if (chunkPtr->numBytes > 1 && chunkPtr->measureProc != nullptr) {
	numBytes += chunkPtr->measureProc(chunkPtr, TkTextClampInt(textX));
    }
    TkTextIndexForwBytes(textPtr, &dlPtr->index, TkTextClampInt(numBytes),
	    indexPtr);
    return 1;
}

/*
 * TkTextIdentifyCmd --
 *	"identify x y": "margin NAME line N" over a margin beside a line
 *	(without the line where none is), "index L.C" over a character of
 *	the text area, empty anywhere else. Brings the display lines up to
 *	date first, which may lex and run trace scripts.
 */

int
TkTextIdentifyCmd(TkText *textPtr, int x, int y)
{
    Tcl_Interp *interp = textPtr->interp;

    if (TkTextDisplayGone(textPtr)) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    if (textPtr->dInfoPtr->flags & DINFO_OUT_OF_DATE) {
	TkTextUpdateDisplayInfo(textPtr);
    }
    Tcl_ResetResult(interp);
    if (TkTextDisplayGone(textPtr)) {
	return TCL_OK;
    }
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    long long inset = static_cast<long long>(textPtr->highlightWidth)
	    + textPtr->borderWidth;
    if (y < dInfoPtr->y || y >= dInfoPtr->maxY || x < inset
	    || x >= Tk_Width(textPtr->tkwin) - inset) {
	return TCL_OK;
    }

    DLine *dlPtr = dInfoPtr->dLinePtr;
    while (dlPtr != nullptr
	    && static_cast<long long>(dlPtr->y) + dlPtr->height <= y) {
	dlPtr = dlPtr->nextPtr;
    }
    int lineNumber = (dlPtr == nullptr) ? 0
	    : TkBTreeLinesTo(textPtr, dlPtr->index.linePtr) + 1;

    TkTextMargin *marginPtr = TkTextMarginAt(textPtr, x);
    if (marginPtr != nullptr) {
	Tcl_Obj *resultPtr = Tcl_ObjPrintf("margin %s", marginPtr->name);
	if (lineNumber > 0) {
	    Tcl_AppendPrintfToObj(resultPtr, " line %d", lineNumber);
	}
	Tcl_SetObjResult(interp, resultPtr);
	return TCL_OK;
    }
    TkTextIndex index;
    if (lineNumber > 0 && x >= dInfoPtr->x
	    && IdentifyIndex(textPtr, dlPtr, x, &index)) {
	char string[TK_POS_CHARS];
	TkTextPrintIndex(textPtr, &index, string);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("index %s", string));
    }
    return TCL_OK;
}
