/*
 * tkTextConfig.cpp --
 *
 *	The widget options: their table, the "line" option type of
 *	-startline and -endline, the parser of -tabs, and the configuration
 *	of a widget with the geometry it asks for. A configuration that fails
 *	leaves the widget as it was: every value is checked before the first
 *	change is made outside the option record.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <X11/Xatom.h>

#include <cstdint>

static int SetLineStartEnd(ClientData clientData, Tcl_Interp *interp,
	Tk_Window tkwin, Tcl_Obj **value, char *recordPtr, int internalOffset,
	char *oldInternalPtr, int flags) noexcept;
static Tcl_Obj *GetLineStartEnd(ClientData clientData, Tk_Window tkwin,
	char *recordPtr, int internalOffset) noexcept;
static void RestoreLineStartEnd(ClientData clientData, Tk_Window tkwin,
	char *internalPtr, char *oldInternalPtr) noexcept;

/* -startline and -endline: a document line counted from 1, or empty. */
static const Tk_ObjCustomOption lineOption = {
    "line",			/* name */
    SetLineStartEnd,		/* setProc */
    GetLineStartEnd,		/* getProc */
    RestoreLineStartEnd,	/* restoreProc */
    nullptr,			/* freeProc */
    nullptr			/* clientData */
};

/* The words of the string-table options, in the order of their values. */
static const char *const lineNumberStrings[] = {
    "document", "relative", nullptr
};
static const char *const stateStrings[] = {
    "disabled", "normal", nullptr
};
static const char *const tabStyleStrings[] = {
    "tabular", "wordprocessor", nullptr
};
static const char *const wrapStrings[] = {
    "char", "none", "word", nullptr
};
static const char *const tabAlignStrings[] = {
    "left", "right", "center", "numeric", nullptr
};
static_assert(sizeof(wrapStrings) / sizeof(wrapStrings[0]) - 1
	== TEXT_WRAPMODE_NULL, "wrapStrings names every TkWrapMode, in order");
static_assert(sizeof(tabAlignStrings) / sizeof(tabAlignStrings[0]) - 1
	== TEXT_TAB_NUMERIC + 1,
	"tabAlignStrings names every TkTextTabAlign, in order");

/*
 * Defaults that name colours and fonts of the platform. Tk on Windows
 * knows the system names; elsewhere Tk's own defaults for text stand in.
 */

#ifdef _WIN32
static constexpr const char *defBackground = "SystemWindow";
static constexpr const char *defForeground = "SystemWindowText";
static constexpr const char *defHighlightBackground = "SystemButtonFace";
static constexpr const char *defHighlightColor = "SystemWindowFrame";
static constexpr const char *defSelectBackground = "SystemHighlight";
static constexpr const char *defSelectForeground = "SystemHighlightText";
static constexpr const char *defFont = "{MS Sans Serif} 8";
#else
static constexpr const char *defBackground = "#ffffff";
static constexpr const char *defForeground = "#000000";
static constexpr const char *defHighlightBackground = "#d9d9d9";
static constexpr const char *defHighlightColor = "#000000";
static constexpr const char *defSelectBackground = "#c3c3c3";
static constexpr const char *defSelectForeground = "#000000";
static constexpr const char *defFont = "TkFixedFont";
#endif

/* Monochrome defaults (the clientData of colour and border options). */
static const char monoBlack[] = "Black";
static const char monoWhite[] = "White";

/*
 * The widget options, in the order "configure" lists them. Each names its
 * change-mask bits: TkTextConfigureText reacts to those.
 */

const Tk_OptionSpec tkTextOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-autoseparators", "autoSeparators",
	"AutoSeparators", "1", -1, offsetof(TkText, autoSeparators), 0,
	nullptr, TK_TEXT_AUTOSEP_ONLY},
    {TK_OPTION_BORDER, "-background", "background", "Background",
	defBackground, -1, offsetof(TkText, border), 0, monoWhite, 0},
    {TK_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0,
	"-borderwidth", 0},
    {TK_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0,
	"-background", 0},
    {TK_OPTION_BOOLEAN, "-blockcursor", "blockCursor", "BlockCursor", "0",
	-1, offsetof(TkText, insertCursorType), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "2",
	-1, offsetof(TkText, borderWidth), 0, nullptr,
	TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "xterm", -1,
	offsetof(TkText, cursor), TK_OPTION_NULL_OK, nullptr,
	TK_TEXT_CURSOR_ONLY},
    {TK_OPTION_INT, "-edgecolumn", nullptr, nullptr, "0", -1,
	offsetof(TkText, edgeColumn), 0, nullptr, 0},
    {TK_OPTION_COLOR, "-edgecolor", nullptr, nullptr, "gray", -1,
	offsetof(TkText, edgeColor), 0, nullptr, 0},
    {TK_OPTION_CUSTOM, "-endline", nullptr, nullptr, nullptr, -1,
	offsetof(TkText, end), TK_OPTION_NULL_OK, &lineOption,
	TK_TEXT_LINE_RANGE},
    {TK_OPTION_BOOLEAN, "-exportselection", "exportSelection",
	"ExportSelection", "1", -1, offsetof(TkText, exportSelection), 0,
	nullptr, 0},
    {TK_OPTION_SYNONYM, "-fg", "foreground", nullptr, nullptr, 0, -1, 0,
	"-foreground", 0},
    {TK_OPTION_FONT, "-font", "font", "Font", defFont, -1,
	offsetof(TkText, tkfont), 0, nullptr, TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_COLOR, "-foreground", "foreground", "Foreground",
	defForeground, -1, offsetof(TkText, fgColor), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-height", "height", "Height", "24", -1,
	offsetof(TkText, height), 0, nullptr, 0},
    {TK_OPTION_COLOR, "-highlightbackground", "highlightBackground",
	"HighlightBackground", defHighlightBackground, -1,
	offsetof(TkText, highlightBgColorPtr), 0, nullptr, 0},
    {TK_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor",
	defHighlightColor, -1, offsetof(TkText, highlightColorPtr), 0,
	nullptr, 0},
    {TK_OPTION_PIXELS, "-highlightthickness", "highlightThickness",
	"HighlightThickness", "0", -1, offsetof(TkText, highlightWidth), 0,
	nullptr, TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_BORDER, "-inactiveselectbackground", "inactiveSelectBackground",
	"Foreground", nullptr, -1, offsetof(TkText, inactiveSelBorder),
	TK_OPTION_NULL_OK, monoBlack, 0},
    {TK_OPTION_BORDER, "-insertbackground", "insertBackground", "Foreground",
	defForeground, -1, offsetof(TkText, insertBorder), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-insertborderwidth", "insertBorderWidth",
	"BorderWidth", "0", -1, offsetof(TkText, insertBorderWidth), 0,
	nullptr, 0},
    {TK_OPTION_INT, "-insertofftime", "insertOffTime", "OffTime", "300", -1,
	offsetof(TkText, insertOffTime), 0, nullptr, 0},
    {TK_OPTION_INT, "-insertontime", "insertOnTime", "OnTime", "600", -1,
	offsetof(TkText, insertOnTime), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-insertwidth", "insertWidth", "InsertWidth", "2", -1,
	offsetof(TkText, insertWidth), 0, nullptr, 0},
    {TK_OPTION_STRING_TABLE, "-linenumbers", nullptr, nullptr, "document",
	-1, offsetof(TkText, lineNumberMode), 0, lineNumberStrings, 0},
    {TK_OPTION_INT, "-maxundo", "maxUndo", "MaxUndo", "0", -1,
	offsetof(TkText, maxUndo), 0, nullptr, TK_TEXT_UNDO_OPTIONS},
    {TK_OPTION_PIXELS, "-padx", "padX", "Pad", "1", -1,
	offsetof(TkText, padX), 0, nullptr, TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_PIXELS, "-pady", "padY", "Pad", "1", -1,
	offsetof(TkText, padY), 0, nullptr, 0},
    {TK_OPTION_RELIEF, "-relief", "relief", "Relief", "sunken", -1,
	offsetof(TkText, relief), 0, nullptr, 0},
    {TK_OPTION_BORDER, "-selectbackground", "selectBackground", "Foreground",
	defSelectBackground, -1, offsetof(TkText, selBorder), 0, monoBlack,
	0},
    {TK_OPTION_PIXELS, "-selectborderwidth", "selectBorderWidth",
	"BorderWidth", "0", offsetof(TkText, selBorderWidthPtr),
	offsetof(TkText, selBorderWidth), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_COLOR, "-selectforeground", "selectForeground", "Background",
	defSelectForeground, -1, offsetof(TkText, selFgColorPtr), 0,
	monoWhite, 0},
    {TK_OPTION_BOOLEAN, "-setgrid", "setGrid", "SetGrid", "0", -1,
	offsetof(TkText, setGrid), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-showeol", nullptr, nullptr, "0", -1,
	offsetof(TkText, showEol), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-showtabs", nullptr, nullptr, "0", -1,
	offsetof(TkText, showTabs), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-spacing1", "spacing1", "Spacing", "0", -1,
	offsetof(TkText, spacing1), TK_OPTION_DONT_SET_DEFAULT, nullptr,
	TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_PIXELS, "-spacing2", "spacing2", "Spacing", "0", -1,
	offsetof(TkText, spacing2), TK_OPTION_DONT_SET_DEFAULT, nullptr,
	TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_PIXELS, "-spacing3", "spacing3", "Spacing", "0", -1,
	offsetof(TkText, spacing3), TK_OPTION_DONT_SET_DEFAULT, nullptr,
	TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_CUSTOM, "-startline", nullptr, nullptr, nullptr, -1,
	offsetof(TkText, start), TK_OPTION_NULL_OK, &lineOption,
	TK_TEXT_LINE_RANGE},
    {TK_OPTION_STRING_TABLE, "-state", "state", "State", "normal", -1,
	offsetof(TkText, state), 0, stateStrings, 0},
    {TK_OPTION_STRING, "-tabs", "tabs", "Tabs", "",
	offsetof(TkText, tabOptionPtr), -1, TK_OPTION_NULL_OK, nullptr,
	TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_STRING_TABLE, "-tabstyle", "tabStyle", "TabStyle", "tabular",
	-1, offsetof(TkText, tabStyle), 0, tabStyleStrings,
	TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_INT, "-tabwidth", "tabWidth", "TabWidth", "8", -1,
	offsetof(TkText, tabWidth), 0, nullptr, 0},
    {TK_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr, -1,
	offsetof(TkText, takeFocus), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-undo", "undo", "Undo", "0", -1,
	offsetof(TkText, undo), 0, nullptr, TK_TEXT_UNDO_OPTIONS},
    {TK_OPTION_COLOR, "-whitespaceforeground", nullptr, nullptr, "gray", -1,
	offsetof(TkText, whitespaceColor), 0, nullptr, 0},
    {TK_OPTION_INT, "-width", "width", "Width", "80", -1,
	offsetof(TkText, width), 0, nullptr, TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_STRING_TABLE, "-wrap", "wrap", "Wrap", "char", -1,
	offsetof(TkText, wrapMode), 0, wrapStrings, TK_TEXT_LINE_GEOMETRY},
    {TK_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand",
	"", -1, offsetof(TkText, xScrollCmd), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-yscrollcommand", "yScrollCommand", "ScrollCommand",
	"", -1, offsetof(TkText, yScrollCmd), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0}
};

/*
 * SetLineStartEnd --
 *	Set -startline or -endline: empty gives NULL (no limit), an integer n
 *	the document's line n (counted from 1), or NULL when the document has
 *	no such line. Changes: the field; its old value goes to
 *	oldInternalPtr.
 */

static int
SetLineStartEnd(ClientData /*clientData*/, Tcl_Interp *interp,
	Tk_Window /*tkwin*/, Tcl_Obj **value, char *recordPtr,
	int internalOffset, char *oldInternalPtr, int /*flags*/) noexcept
{
    TkText *textPtr = reinterpret_cast<TkText *>(recordPtr);
    TkTextLine **fieldPtr = reinterpret_cast<TkTextLine **>(
	    recordPtr + internalOffset);
    TkTextLine *linePtr = nullptr;
    int length = 0;

    if (*value != nullptr) {
	Tcl_GetStringFromObj(*value, &length);
    }
    if (length > 0) {
	Tcl_WideInt lineNum;
	if (Tcl_GetWideIntFromObj(interp, *value, &lineNum) != TCL_OK) {
	    return TCL_ERROR;
	}

	/* Numbers far outside the document mean "no limit", as near ones do. */
	if (lineNum >= 1 && lineNum <= INT_MAX) {
	    linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree, nullptr,
		    static_cast<int>(lineNum - 1));
	}
    }
    *reinterpret_cast<TkTextLine **>(oldInternalPtr) = *fieldPtr;
    *fieldPtr = linePtr;
    return TCL_OK;
}

/*
 * GetLineStartEnd --
 *	The value of -startline or -endline: the document line number counted
 *	from 1, or an empty object for no limit.
 */

static Tcl_Obj *
GetLineStartEnd(ClientData /*clientData*/, Tk_Window /*tkwin*/,
	char *recordPtr, int internalOffset) noexcept
{
    TkTextLine *linePtr = *reinterpret_cast<TkTextLine **>(
	    recordPtr + internalOffset);

    if (linePtr == nullptr) {
	return Tcl_NewObj();
    }
    return Tcl_NewIntObj(TkBTreeLinesTo(nullptr, linePtr) + 1);
}

/*
 * RestoreLineStartEnd --
 *	Put back the line of -startline or -endline that a failed
 *	configuration replaced.
 */

static void
RestoreLineStartEnd(ClientData /*clientData*/, Tk_Window /*tkwin*/,
	char *internalPtr, char *oldInternalPtr) noexcept
{
    *reinterpret_cast<TkTextLine **>(internalPtr) =
	    *reinterpret_cast<TkTextLine **>(oldInternalPtr);
}

/*
 * FontCharWidth --
 *	The width of the digit "0" in tkfont, at least 1.
 */

static int
FontCharWidth(Tk_Font tkfont)
{
    int width = Tk_TextWidth(tkfont, "0", 1);
    return (width > 0) ? width : 1;
}

/*
 * FontLineHeight --
 *	The line space of tkfont, at least 1.
 */

static int
FontLineHeight(Tk_Font tkfont)
{
    Tk_FontMetrics fm;

    Tk_GetFontMetrics(tkfont, &fm);
    return (fm.linespace > 0) ? fm.linespace : 1;
}

/*
 * ParseTabs --
 *	Parse a -tabs list for the screen of tkwin; a stop that does not lie
 *	right of the one before it moves to charWidth pixels right of it.
 *	Returns a new array, or NULL with a message in interp.
 */

static TkTextTabArray *
ParseTabs(Tcl_Interp *interp, Tk_Window tkwin, Tcl_Obj *listPtr,
	int charWidth)
{
    int objc;
    Tcl_Obj **objv;

    if (Tcl_ListObjGetElements(interp, listPtr, &objc, &objv) != TCL_OK) {
	return nullptr;
    }

    /*
     * Room for one stop per element: counting only the elements that do
     * not look like alignment words would be too few for a list whose
     * distances start with such a letter.
     */

    std::size_t size = offsetof(TkTextTabArray, tabs)
	    + sizeof(TkTextTab) * static_cast<std::size_t>(objc > 0 ? objc : 1);
    TkTextTabArray *tabArrayPtr = reinterpret_cast<TkTextTabArray *>(
	    ckalloc(size));
    tabArrayPtr->numTabs = 0;

    Screen *screenPtr = Tk_Screen(tkwin);
    double pixelsPerMM = static_cast<double>(WidthOfScreen(screenPtr))
	    / WidthMMOfScreen(screenPtr);
    double prevStop = 0.0, lastStop = 0.0;
    int step = (charWidth > 0) ? charWidth : 8;

    for (int i = 0; i < objc; i++) {
	int location;
	double mm;

	if (Tk_GetPixelsFromObj(interp, tkwin, objv[i], &location) != TCL_OK) {
	    ckfree(tabArrayPtr);
	    return nullptr;
	}
	if (location <= 0) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		    "tab stop \"%s\" is not at a positive distance",
		    Tcl_GetString(objv[i])));
	    ckfree(tabArrayPtr);
	    return nullptr;
	}
	prevStop = lastStop;
	if (Tk_GetMMFromObj(interp, tkwin, objv[i], &mm) != TCL_OK) {
	    ckfree(tabArrayPtr);
	    return nullptr;
	}
	double exact = mm * pixelsPerMM;

	TkTextTab *tabPtr = &tabArrayPtr->tabs[tabArrayPtr->numTabs];
	if (tabArrayPtr->numTabs > 0 && location <= tabPtr[-1].location) {
	    location = TkTextClampInt(
		    static_cast<std::int64_t>(tabPtr[-1].location) + step);
	    exact = location;
	}
	tabArrayPtr->numTabs++;
	lastStop = exact;
	tabPtr->location = location;
	tabPtr->alignment = TEXT_TAB_LEFT;

	if (i + 1 < objc) {
	    Tcl_UniChar ch = 0;
	    Tcl_UtfToUniChar(Tcl_GetString(objv[i + 1]), &ch);
	    if (Tcl_UniCharIsAlpha(ch)) {
		int index;
		if (Tcl_GetIndexFromObj(interp, objv[i + 1], tabAlignStrings,
			"tab alignment", 0, &index) != TCL_OK) {
		    ckfree(tabArrayPtr);
		    return nullptr;
		}
		tabPtr->alignment = static_cast<TkTextTabAlign>(index);
		i++;
	    }
	}
    }
    tabArrayPtr->lastTab = lastStop;
    tabArrayPtr->tabIncrement = lastStop - prevStop;
    return tabArrayPtr;
}

/*
 * TkTextGetTabs --
 *	Parse a -tabs list (of the widget or of one of its tags) with the
 *	widget's character width. Returns a new array owned by the caller,
 *	or NULL with a message in interp.
 */

TkTextTabArray *
TkTextGetTabs(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *stringPtr)
{
    return ParseTabs(interp, textPtr->tkwin, stringPtr, textPtr->charWidth);
}

/*
 * TkTextDefaultTabWidth --
 *	The distance in pixels of the widget's default tab stops: -tabwidth
 *	digit widths, at least 1 and at most INT_MAX.
 */

int
TkTextDefaultTabWidth(const TkText *textPtr)
{
    std::int64_t width = static_cast<std::int64_t>(textPtr->tabWidth)
	    * textPtr->charWidth;
    return (width < 1) ? 1 : TkTextClampInt(width);
}

/*
 * CheckLineRange --
 *	Compute the document line numbers of the widget's -startline and
 *	-endline (0 and the document's line count for no limit) and check
 *	their order. Returns TCL_ERROR with a message when start lies after
 *	end.
 */

static int
CheckLineRange(Tcl_Interp *interp, const TkText *textPtr, int *startPtr,
	int *endPtr)
{
    *startPtr = (textPtr->start != nullptr)
	    ? TkBTreeLinesTo(nullptr, textPtr->start) : 0;
    *endPtr = (textPtr->end != nullptr)
	    ? TkBTreeLinesTo(nullptr, textPtr->end)
	    : TkBTreeNumLines(textPtr->sharedTextPtr->tree, nullptr);
    if (*startPtr > *endPtr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"-startline must be less than or equal to -endline", -1));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * PositionOutside --
 *	Whether the position at byteIndex of document line lineNum lies
 *	outside the range of lines start..end; the end line belongs to the
 *	range only with its first byte, the widget's "end".
 */

static int
PositionOutside(int lineNum, int byteIndex, int start, int end)
{
    return lineNum < start || lineNum > end
	    || (lineNum == end && byteIndex > 0);
}

/*
 * KeepMarkInRange --
 *	Move one of the widget's own marks that the new line range left
 *	outside to the nearer end of the range. Changes: the mark.
 */

static void
KeepMarkInRange(TkText *textPtr, const char *name, TkTextSegment *markPtr,
	int start, int end)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    TkTextIndex index;

    TkTextMarkSegToIndex(textPtr, markPtr, &index);
    int lineNum = TkBTreeLinesTo(nullptr, index.linePtr);
    if (!PositionOutside(lineNum, index.byteIndex, start, end)) {
	return;
    }
    if (lineNum < start) {
	TkTextMakeByteIndex(tree, textPtr, 0, 0, &index);
    } else {
	TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
		&index);
    }
    TkTextSetMark(textPtr, name, &index);
}

/*
 * SelectionOutside --
 *	Whether some character of the widget's "sel" tag lies outside the
 *	document lines start..end.
 */

static int
SelectionOutside(TkText *textPtr, int start, int end)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    TkTextTag *selTagPtr = textPtr->selTagPtr;
    TkTextIndex first, last;
    TkTextSearch search;

    TkTextMakeByteIndex(tree, nullptr, 0, 0, &first);
    TkTextMakeByteIndex(tree, nullptr, TkBTreeNumLines(tree, nullptr), 0,
	    &last);
    TkBTreeStartSearch(&first, &last, selTagPtr, &search);

    TkTextIndex rangeStart = first;
    if (!TkBTreeCharTagged(&first, selTagPtr)) {
	if (!TkBTreeNextTag(&search)) {
	    return 0;
	}
	rangeStart = search.curIndex;
    }
    if (TkBTreeLinesTo(nullptr, rangeStart.linePtr) < start) {
	return 1;
    }

    /*
     * The last toggle ends the last range. A backward search would miss
     * one standing at the document's end, so walk forward to it.
     */

    TkTextIndex rangeEnd = last;
    while (TkBTreeNextTag(&search)) {
	rangeEnd = search.curIndex;
    }
    return PositionOutside(TkBTreeLinesTo(nullptr, rangeEnd.linePtr),
	    rangeEnd.byteIndex, start, end);
}

/*
 * ApplyLineRange --
 *	Give the widget its new, checked line range start..end (document
 *	lines). Changes: the widget's client data in the tree (folds and
 *	the fold highlight reset, markers kept), the document's stateEpoch (cached indices count
 *	lines from the old start), the view and the "insert" and "current"
 *	marks when the range left them outside, and abortSelections. Returns
 *	1 when selected text now lies outside the range, so <<Selection>> is
 *	due.
 */

static int
ApplyLineRange(TkText *textPtr, int start, int end)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    TkBTreeSetClientRange(textPtr, textPtr->charHeight);
    TkTextForgetFoldHighlight(textPtr);
    sharedTextPtr->stateEpoch++;

    int topLine = TkBTreeLinesTo(nullptr, textPtr->topIndex.linePtr);
    if (PositionOutside(topLine, textPtr->topIndex.byteIndex, start, end)) {
	TkTextIndex index;
	TkTextMakeByteIndex(sharedTextPtr->tree, textPtr, 0, 0, &index);
	TkTextSetYView(textPtr, &index, 0);
    }
    KeepMarkInRange(textPtr, "current", textPtr->currentMarkPtr, start, end);
    KeepMarkInRange(textPtr, "insert", textPtr->insertMarkPtr, start, end);

    if (!SelectionOutside(textPtr, start, end)) {
	return 0;
    }
    textPtr->abortSelections = 1;
    return 1;
}

/*
 * RangeHasSelection --
 *	Whether some character inside the widget's line range carries its
 *	"sel" tag.
 */

static int
RangeHasSelection(TkText *textPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    TkTextIndex first, last;
    TkTextSearch search;

    TkTextMakeByteIndex(tree, textPtr, 0, 0, &first);
    TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
	    &last);
    if (TkTextIndexCmp(&first, &last) >= 0) {
	return 0;
    }
    if (TkBTreeCharTagged(&first, textPtr->selTagPtr)) {
	return 1;
    }
    TkBTreeStartSearch(&first, &last, textPtr->selTagPtr, &search);
    return TkBTreeNextTag(&search)
	    && search.segPtr->typePtr == &tkTextToggleOnType
	    && TkTextIndexCmp(&search.curIndex, &last) < 0;
}

/*
 * CopySelectionOptions --
 *	The widget's selection options become those of its "sel" tag, whose
 *	derived flags follow, and the tag's ranges are redrawn. The values
 *	are shared, not copied: the tag releases them.
 */

static void
CopySelectionOptions(TkText *textPtr)
{
    TkTextTag *tagPtr = textPtr->selTagPtr;

    tagPtr->border = textPtr->selBorder;
    if (tagPtr->borderWidthPtr != textPtr->selBorderWidthPtr) {
	tagPtr->borderWidthPtr = textPtr->selBorderWidthPtr;
	tagPtr->borderWidth = textPtr->selBorderWidth;
    }
    tagPtr->fgColor = textPtr->selFgColorPtr;
    TkTextUpdateTagFlags(tagPtr);
    TkTextRedrawTagInWidget(textPtr, nullptr, nullptr, tagPtr, 1);
}

/*
 * RestartBlink --
 *	A focused widget starts its cursor cycle afresh, with the new blink
 *	times and cursor shape. Changes: the blink timer, INSERT_ON.
 */

static void
RestartBlink(TkText *textPtr)
{
    /* TkTextBlinkProc drops one reference: the pending timer's, or a new
     * one when no timer was pending. */
    if (textPtr->insertBlinkHandler != nullptr) {
	Tcl_DeleteTimerHandler(textPtr->insertBlinkHandler);
	textPtr->insertBlinkHandler = nullptr;
    } else {
	textPtr->refCount++;
    }
    TkTextBlinkProc(textPtr);
}

/*
 * TkTextConfigureText --
 *	Apply the option/value words of objv, at creation (newWidget 1) or
 *	for "configure". On failure the widget is left exactly as it was:
 *	the line range and the tab stops are checked before anything outside
 *	the option record changes. Changes: the options; when given, the
 *	undo options of the document and every peer, and the undo depth; the
 *	line range, tab array, whitespace GC, the "sel" tag's options, the
 *	blink cycle, the geometry request; may claim the PRIMARY selection and
 *	send <<Selection>>, whose scripts may destroy the widget.
 */

int
TkTextConfigureText(Tcl_Interp *interp, TkText *textPtr, int objc,
	Tcl_Obj *const objv[], int newWidget)
{
    TextHold hold(textPtr);
    Tk_SavedOptions savedOptions;
    int oldExport = textPtr->exportSelection;
    TkTextLine *oldStart = textPtr->start, *oldEnd = textPtr->end;
    int mask = 0;

    if (Tk_SetOptions(interp, reinterpret_cast<char *>(textPtr),
	    textPtr->optionTable, objc, objv, textPtr->tkwin, &savedOptions,
	    &mask) != TCL_OK) {
	return TCL_ERROR;
    }

    /* Toggling separators or changing the cursor needs no relayout. */
    if (!newWidget && objc == 2) {
	if (mask & TK_TEXT_AUTOSEP_ONLY) {
	    TkTextShareUndoOptions(textPtr);
	    Tk_FreeSavedOptions(&savedOptions);
	    return TCL_OK;
	}
	if (mask & TK_TEXT_CURSOR_ONLY) {
	    Tk_FreeSavedOptions(&savedOptions);
	    return TCL_OK;
	}
    }

    int start = 0, end = 0;
    if ((mask & TK_TEXT_LINE_RANGE)
	    && CheckLineRange(interp, textPtr, &start, &end) != TCL_OK) {
	Tk_RestoreSavedOptions(&savedOptions);
	return TCL_ERROR;
    }

    /* The stops are parsed with the new font, which may have changed in
     * this very call (or is being set for the first time). */
    TkTextTabArray *tabArrayPtr = nullptr;
    if (textPtr->tabOptionPtr != nullptr) {
	tabArrayPtr = ParseTabs(interp, textPtr->tkwin, textPtr->tabOptionPtr,
		FontCharWidth(textPtr->tkfont));
	if (tabArrayPtr == nullptr) {
	    Tcl_AddErrorInfo(interp, "\n    (while processing -tabs option)");
	    Tk_RestoreSavedOptions(&savedOptions);
	    return TCL_ERROR;
	}
    }

    /*
     * Every value is good; from here on nothing fails. The undo settings
     * reach the document only when they were given: an undo or a replace
     * in progress holds the document's own values, which a binding that
     * configures something else must not overwrite.
     */
    if (newWidget
	    || (mask & (TK_TEXT_UNDO_OPTIONS | TK_TEXT_AUTOSEP_ONLY))) {
	TkTextShareUndoOptions(textPtr);
    }

    Tk_SetWindowBackground(textPtr->tkwin,
	    Tk_3DBorderColor(textPtr->border)->pixel);

    /* Giving the range it has already must not unfold everything. */
    bool rangeChanged = (mask & TK_TEXT_LINE_RANGE)
	    && (textPtr->start != oldStart || textPtr->end != oldEnd);

    /*
     * A new widget's lines stand at the font's line space until the display
     * measures them: with no height at all, the view and pixel counts
     * would take the whole text for empty before the first layout.
     */

    if (newWidget) {
	textPtr->charHeight = FontLineHeight(textPtr->tkfont);
	if (!rangeChanged) {
	    TkBTreeSetClientRange(textPtr, textPtr->charHeight);
	}
    }

    int selectionLeft = 0;
    if (rangeChanged) {
	selectionLeft = ApplyLineRange(textPtr, start, end);

	/* The client data of every line was reset to a default height. */
	mask |= TK_TEXT_LINE_GEOMETRY;
    }

    /* Sizes beyond what X can draw show nothing more and overflow sums. */
    for (int *valuePtr : {&textPtr->spacing1, &textPtr->spacing2,
	    &textPtr->spacing3, &textPtr->borderWidth, &textPtr->padX,
	    &textPtr->padY, &textPtr->highlightWidth, &textPtr->insertWidth,
	    &textPtr->insertBorderWidth, &textPtr->selBorderWidth}) {
	*valuePtr = std::min(std::max(*valuePtr, 0), TK_TEXT_MAX_PIXELS);
    }

    if (textPtr->tabArrayPtr != nullptr) {
	ckfree(textPtr->tabArrayPtr);
    }
    textPtr->tabArrayPtr = tabArrayPtr;

    XGCValues gcValues;
    gcValues.foreground = textPtr->whitespaceColor->pixel;
    gcValues.line_width = 1;
    GC newGC = Tk_GetGC(textPtr->tkwin, GCForeground | GCLineWidth,
	    &gcValues);
    if (textPtr->whitespaceGC != nullptr) {
	Tk_FreeGC(textPtr->display, textPtr->whitespaceGC);
    }
    textPtr->whitespaceGC = newGC;

    CopySelectionOptions(textPtr);

    if (textPtr->flags & GOT_FOCUS) {
	RestartBlink(textPtr);
    }

    if (textPtr->width < 1) {
	textPtr->width = 1;
    }
    if (textPtr->height < 1) {
	textPtr->height = 1;
    }

    Tk_FreeSavedOptions(&savedOptions);
    TkTextWorldChanged(textPtr, mask);

    /*
     * Last, because both may run scripts: taking the selection calls the
     * previous owner's handler, and <<Selection>> runs bindings. Either
     * may destroy this widget; the hold keeps the record.
     */

    if (textPtr->exportSelection && !oldExport && RangeHasSelection(textPtr)) {
	Tk_OwnSelection(textPtr->tkwin, XA_PRIMARY, TkTextLostSelection,
		textPtr);
	textPtr->flags |= GOT_SELECTION;
    }
    if (selectionLeft) {
	TkTextSelectionEvent(textPtr);
    }
    return TCL_OK;
}

/*
 * TkTextWorldChanged --
 *	Measure the font again and ask for the geometry that -width, -height,
 *	the line spacing, padding, border and highlight make; set the
 *	internal border and the grid; relayout with mask. Changes:
 *	charWidth, charHeight, the window's geometry request, internal
 *	border and grid.
 */

void
TkTextWorldChanged(TkText *textPtr, int mask)
{
    Tk_Window tkwin = textPtr->tkwin;

    textPtr->charWidth = FontCharWidth(textPtr->tkfont);
    textPtr->charHeight = FontLineHeight(textPtr->tkfont);

    std::int64_t border = static_cast<std::int64_t>(textPtr->borderWidth)
	    + textPtr->highlightWidth;
    std::int64_t padX = textPtr->padX, padY = textPtr->padY;
    std::int64_t lineHeight = static_cast<std::int64_t>(textPtr->charHeight)
	    + textPtr->spacing1 + textPtr->spacing3;

    /* No window may be larger than X can make, counted in grid units too. */
    std::int64_t insideX = std::max<std::int64_t>(TK_TEXT_MAX_PIXELS
	    - 2 * padX - 2 * border, 0);
    std::int64_t insideY = std::max<std::int64_t>(TK_TEXT_MAX_PIXELS
	    - 2 * padY - 2 * border, 0);
    int gridWidth = static_cast<int>(std::min<std::int64_t>(textPtr->width,
	    insideX / textPtr->charWidth));
    int gridHeight = static_cast<int>(std::min<std::int64_t>(textPtr->height,
	    insideY / std::max<std::int64_t>(lineHeight, 1)));
    Tk_GeometryRequest(tkwin,
	    std::min<std::int64_t>(static_cast<std::int64_t>(textPtr->width)
		    * textPtr->charWidth + 2 * padX + 2 * border,
		    TK_TEXT_MAX_PIXELS),
	    std::min<std::int64_t>(textPtr->height * lineHeight + 2 * padY
		    + 2 * border, TK_TEXT_MAX_PIXELS));
    Tk_SetInternalBorderEx(tkwin, TkTextClampInt(border + padX),
	    TkTextClampInt(border + padX), TkTextClampInt(border + padY),
	    TkTextClampInt(border + padY));
    if (textPtr->setGrid) {
	Tk_SetGrid(tkwin, gridWidth, gridHeight, textPtr->charWidth,
		textPtr->charHeight);
    } else {
	Tk_UnsetGrid(tkwin);
    }
    TkTextRelayoutWindow(textPtr, mask);
}
