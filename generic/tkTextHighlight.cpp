/*
 * tkTextHighlight.cpp --
 *
 *	The highlighting engine: line states, styles and fold levels, the
 *	accessor a lexer scans with, and the run of a lexer's colouriser and
 *	folder over the lines waiting to be lexed. Edits only widen the
 *	pending range; a redisplay lexes the lines it shows, timer slices of
 *	bounded length the rest, and a query the lines it reads. A scan stops
 *	at the first line after the range whose results did not change, and
 *	only the lines whose styles changed are drawn again.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "tkTextLex.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/* Source name carried by the assertion reports of this file. */

/* Placeholder style of a line byte the colouriser has not reached; no lexer
 * produces it, so TkTextLexStoreStyles notices a byte left out. */
constexpr unsigned char LEX_UNSET_STYLE = 127;

static void ScheduleLexing(TkSharedText *sharedTextPtr);
static void LexPendingSlice(TkSharedText *sharedTextPtr, int floorLine,
	long long budget);
static void WidenPending(TkSharedText *sharedTextPtr, int firstLine,
	int numLines);

/*
 * Lines whose style bytes a colouriser run changed, as runs of
 * neighbouring line numbers in the order the scan stored them.
 */

struct TkTextLexChanges {
    std::vector<std::pair<int, int>> runs;	/* First and last line. */

    /* The styles of line lineIndex changed. */
    void Add(int lineIndex) {
	if (!runs.empty() && lineIndex >= runs.back().first
		&& lineIndex <= runs.back().second + 1) {
	    runs.back().second = std::max(runs.back().second, lineIndex);
	} else {
	    runs.emplace_back(lineIndex, lineIndex);
	}
    }
};


/*
 * ----------------------------------------------------------------------
 * Line operations.
 * ----------------------------------------------------------------------
 */

int
TkTextLineGetState(const TkTextLine *linePtr)
{
    return linePtr->lineState;
}

void
TkTextLineSetState(TkTextLine *linePtr, int value)
{
    linePtr->lineState = value;
}

int
TkTextLineGetFoldLevel(const TkTextLine *linePtr)
{
    return linePtr->foldLevel & FOLD_LEVEL_MASK;
}

int
TkTextLineGetFoldWord(const TkTextLine *linePtr)
{
    return linePtr->foldLevel;
}

int
TkTextLineIsFoldHeader(const TkTextLine *linePtr)
{
    return (linePtr->foldLevel & FOLD_HEADER) != 0;
}

/*
 * TkTextLineSetFoldLevel --
 *	Store a line's fold word: the level (negative as 0) in bits 0-11 and
 *	the folder's flags and bits from 12 up.
 */

void
TkTextLineSetFoldLevel(TkSharedText * /*sharedTextPtr*/, TkTextLine *linePtr,
	int level, int flags)
{
    linePtr->foldLevel = (std::max(level, 0) & FOLD_LEVEL_MASK)
	    | (flags & ~FOLD_LEVEL_MASK);
}

/*
 * TkTextLineStyleAt --
 *	The stored style of the byte at byteIndex of a line, counted over
 *	all its segments as indices count (past the line's end: of its last
 *	character), sign-extended; -1 for a byte of no character segment.
 *	Folders walking line by line use it to avoid a search by number.
 */

int
TkTextLineStyleAt(TkTextLine *linePtr, int byteIndex)
{
    int style = -1;
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	bool isChars = segPtr->typePtr == &tkTextCharType;
	if (byteIndex < segPtr->size) {
	    return isChars ? static_cast<signed char>(
		    TkTextSegStyles(segPtr)[byteIndex]) : -1;
	}
	byteIndex -= segPtr->size;
	if (isChars && segPtr->size > 0) {
	    style = static_cast<signed char>(
		    TkTextSegStyles(segPtr)[segPtr->size - 1]);
	}
    }
    return style;
}

/*
 * TkTextLineFirstStyle, TkTextLineLastStyle --
 *	The stored style of the first or last byte of a document line.
 */

int
TkTextLineFirstStyle(TkSharedText *sharedTextPtr, int lineIndex)
{
    TkTextIndex index;
    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, lineIndex, 0, &index);
    return TkTextLineStyleAt(index.linePtr, 0);
}

int
TkTextLineLastStyle(TkSharedText *sharedTextPtr, int lineIndex)
{
    TkTextIndex index;
    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, lineIndex, 0, &index);
    return TkTextLineStyleAt(index.linePtr, INT_MAX);
}

/*
 * TkTextLineFirstNonBlank --
 *	The line's first byte that is neither blank nor tab (its newline for
 *	a blank line), 0 if there is none.
 */

int
TkTextLineFirstNonBlank(TkTextLine *linePtr)
{
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr != &tkTextCharType) {
	    continue;
	}
	const char *chars = TkTextSegChars(segPtr);
	for (int i = 0; i < segPtr->size; i++) {
	    if (chars[i] != ' ' && chars[i] != '\t') {
		return static_cast<unsigned char>(chars[i]);
	    }
	}
    }
    return 0;
}

/*
 * TkTextLineGetChars --
 *	Copy at most n of the line's character bytes into buffer (not
 *	terminated); answers the count.
 */

static int
TkTextLineGetChars(TkTextLine *linePtr, char *buffer, int n)
{
    int count = 0;
    for (TkTextSegment *segPtr = linePtr->segPtr;
	    segPtr != nullptr && count < n; segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    int part = std::min(segPtr->size, n - count);
	    memcpy(buffer + count, TkTextSegChars(segPtr),
		    static_cast<std::size_t>(part));
	    count += part;
	}
    }
    return count;
}

/* Bytes of the line's character segments. */
static int
LineCharBytes(const TkTextLine *linePtr)
{
    int length = 0;
    for (const TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    length += segPtr->size;
	}
    }
    return length;
}

/*
 * TkTextLineGetText --
 *	Replace the string with the line's character bytes, in segment
 *	order; answer the length.
 */

int
TkTextLineGetText(TkTextLine *linePtr, Tcl_DString *dsPtr)
{
    int length = LineCharBytes(linePtr);
    Tcl_DStringSetLength(dsPtr, length);
    char *dst = Tcl_DStringValue(dsPtr);
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    memcpy(dst, TkTextSegChars(segPtr),
		    static_cast<std::size_t>(segPtr->size));
	    dst += segPtr->size;
	}
    }
    return length;
}

/*
 * AllBelow --
 *	Whether every one of the length bytes is below limit (1 to 255). Up
 *	to 128, eight bytes at a time: adding 128 - limit to a byte below 128
 *	sets its top bit exactly when it is not below limit, and a byte from
 *	128 up has that bit already; a carry out of such a byte only adds a
 *	false alarm to a block that fails anyway.
 */

static bool
AllBelow(const unsigned char *bytes, int length, int limit)
{
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t add = ones * static_cast<uint64_t>(128 - limit);
    int i = 0;
    for (; limit <= 128 && i + 8 <= length; i += 8) {
	uint64_t block;
	memcpy(&block, bytes + i, sizeof(block));
	if ((block | (block + add)) & (ones << 7)) {
	    return false;
	}
    }
    for (; i < length; i++) {
	if (bytes[i] >= limit) {
	    return false;
	}
    }
    return true;
}

/*
 * TkTextLexStoreStyles --
 *	Copy style bytes into the line's character segments, in order. Every
 *	byte must be a style of the lexer. Answers whether a stored byte
 *	changed.
 */

bool
TkTextLexStoreStyles(TkTextLexer *lexerPtr, TkTextLine *linePtr,
	const unsigned char *styles, int length)
{
    TEXT_ASSERT(AllBelow(styles, length, lexerPtr->numStyles));
    bool changed = false;
    for (TkTextSegment *segPtr = linePtr->segPtr;
	    segPtr != nullptr && length > 0; segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    std::size_t part = static_cast<std::size_t>(
		    std::min(segPtr->size, length));
	    if (memcmp(TkTextSegStyles(segPtr), styles, part) != 0) {
		memcpy(TkTextSegStyles(segPtr), styles, part);
		changed = true;
	    }
	    styles += part;
	    length -= static_cast<int>(part);
	}
    }
    return changed;
}

/*
 * TkTextIndentAmount --
 *	The indentation of a line (tabs to multiples of 8), OR FOLD_WHITE when
 *	nothing but blanks, a line end or (by isCommentProc) a comment
 *	follows it. *flagsPtr: 1 blanks, 2 tabs, 4 a tab after blanks, 8 the
 *	indentation differs from prevPtr's.
 */

int
TkTextIndentAmount(TkTextLine *linePtr, TkTextLine *prevPtr, int *flagsPtr,
	TkTextIsCommentProc *isCommentProc)
{
    char text[512], prevText[256];
    int length = TkTextLineGetChars(linePtr, text, sizeof(text));
    int prevLength = (prevPtr != nullptr)
	    ? TkTextLineGetChars(prevPtr, prevText, sizeof(prevText)) : 0;
    bool comparing = (prevPtr != nullptr);
    int indent = 0, flags = 0, i;

    for (i = 0; i < length && (text[i] == ' ' || text[i] == '\t'); i++) {
	char c = text[i];
	if (comparing) {
	    char prev = (i < prevLength) ? prevText[i] : '\0';
	    if (prev == ' ' || prev == '\t') {
		if (prev != c) {
		    flags |= 8;
		}
	    } else {
		comparing = false;
	    }
	}
	if (c == ' ') {
	    indent++;
	    flags |= 1;
	} else {
	    if (flags & 1) {
		flags |= 4;
	    }
	    flags |= 2;
	    indent = (indent / 8 + 1) * 8;
	}
    }
    *flagsPtr = flags;
    if (i == length || text[i] == '\n' || text[i] == '\r'
	    || (isCommentProc != nullptr
		    && isCommentProc(text + i, length - i))) {
	return indent | FOLD_WHITE;
    }
    return indent;
}

/*
 * ----------------------------------------------------------------------
 * The accessor a lexer scans with.
 * ----------------------------------------------------------------------
 */

/* The next line of the document; most lines have one in their leaf. */
static inline TkTextLine *
LineAfter(TkTextLine *linePtr)
{
    return (linePtr->nextPtr != nullptr) ? linePtr->nextPtr
	    : TkBTreeNextLine(nullptr, linePtr);
}

/* Stored style of the line's last character (its newline). */
static int
LineLastStoredStyle(const TkTextLine *linePtr)
{
    int style = TEXT_NO_STYLE;
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    style = TkTextSegStyles(segPtr)[segPtr->size - 1];
	}
    }
    return style;
}

/* Byte pos of the current line as the accessor reads it: a blank past
 * either end. */
static inline int
LineByte(const TkTextLexVars *varsPtr, int pos)
{
    return (pos >= 0 && pos < varsPtr->lineLength)
	    ? static_cast<unsigned char>(varsPtr->text[pos]) : ' ';
}

/* What LoadLine gives the style bytes of the line. */
enum LineStyles {
    LEX_STYLES_UNSET,		/* LEX_UNSET_STYLE, for the colouriser. */
    LEX_STYLES_COPIED,		/* A copy of the stored styles. */
    LEX_STYLES_STORED		/* The stored styles themselves (read only). */
};

/*
 * LoadLine --
 *	Make the current line's bytes and style bytes the scan's text and
 *	styles. A line of one character segment is read in place; others are
 *	copied into lineText and lineStyles. Answers the stored style of the
 *	line's last character.
 */

static int
LoadLine(TkTextLexVars *varsPtr, LineStyles mode)
{
    TkTextLine *linePtr = varsPtr->linePtr;
    TkTextSegment *segPtr = linePtr->segPtr;

    if (segPtr->nextPtr == nullptr && segPtr->typePtr == &tkTextCharType) {
	int length = segPtr->size;
	varsPtr->text = TkTextSegChars(segPtr);
	varsPtr->lineLength = length;
	if (mode == LEX_STYLES_STORED) {
	    varsPtr->styles = TkTextSegStyles(segPtr);
	} else {
	    Tcl_DStringSetLength(&varsPtr->lineStyles, length);
	    varsPtr->styles = reinterpret_cast<unsigned char *>(
		    Tcl_DStringValue(&varsPtr->lineStyles));
	    if (mode == LEX_STYLES_COPIED) {
		memcpy(varsPtr->styles, TkTextSegStyles(segPtr),
			static_cast<std::size_t>(length));
	    } else {
		memset(varsPtr->styles, LEX_UNSET_STYLE,
			static_cast<std::size_t>(length));
	    }
	}
	return TkTextSegStyles(segPtr)[length - 1];
    }

    int length = LineCharBytes(linePtr);
    Tcl_DStringSetLength(&varsPtr->lineText, length);
    Tcl_DStringSetLength(&varsPtr->lineStyles, length);
    char *text = Tcl_DStringValue(&varsPtr->lineText);
    unsigned char *styles = reinterpret_cast<unsigned char *>(
	    Tcl_DStringValue(&varsPtr->lineStyles));
    int lastStyle = TEXT_NO_STYLE;

    for (; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr != &tkTextCharType) {
	    continue;
	}
	std::size_t size = static_cast<std::size_t>(segPtr->size);
	memcpy(text, TkTextSegChars(segPtr), size);
	text += size;
	if (mode != LEX_STYLES_UNSET) {
	    memcpy(styles, TkTextSegStyles(segPtr), size);
	    styles += size;
	}
	lastStyle = TkTextSegStyles(segPtr)[size - 1];
    }
    varsPtr->text = Tcl_DStringValue(&varsPtr->lineText);
    varsPtr->styles = reinterpret_cast<unsigned char *>(
	    Tcl_DStringValue(&varsPtr->lineStyles));
    varsPtr->lineLength = length;
    if (mode == LEX_STYLES_UNSET) {
	memset(varsPtr->styles, LEX_UNSET_STYLE,
		static_cast<std::size_t>(length));
    }
    return lastStyle;
}

/* The styles a forward step into a line loads for the scan's pass. */
static inline LineStyles
ForwardStyles(const TkTextLexVars *varsPtr)
{
    return varsPtr->folding ? LEX_STYLES_STORED : LEX_STYLES_UNSET;
}

/* Stored style at pos of the current line in the folder pass, -1 past
 * either end. */
static inline int
LineStyle(const TkTextLexVars *varsPtr, int pos)
{
    return (pos >= 0 && pos < varsPtr->lineLength) ? varsPtr->styles[pos] : -1;
}

/*
 * TkTextLexStart --
 *	Begin a scan of document lines first to last (lowered to the last
 *	line of the document) for the context's lexer and pass. The style
 *	carried in is the stored style of the line before first, 0 when it has
 *	none of this lexer. Answers the scan's accessor record.
 */

TkTextLexVars *
TkTextLexStart(TkTextLexContext *contextPtr, int first, int last)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;
    TkTextBTree tree = contextPtr->sharedTextPtr->tree;

    varsPtr->sharedTextPtr = contextPtr->sharedTextPtr;
    varsPtr->lexerPtr = contextPtr->lexerPtr;
    first = std::max(first, 0);
    if (first > 0) {
	varsPtr->linePrevPtr = TkBTreeFindLine(tree, nullptr, first - 1);
	TEXT_ASSERT(varsPtr->linePrevPtr != nullptr);
	varsPtr->linePtr = TkBTreeNextLine(nullptr, varsPtr->linePrevPtr);
    } else {
	varsPtr->linePrevPtr = nullptr;
	varsPtr->linePtr = TkBTreeFindLine(tree, nullptr, first);
    }
    TEXT_ASSERT(varsPtr->linePtr != nullptr);
    varsPtr->lineNextPtr = TkBTreeNextLine(nullptr, varsPtr->linePtr);

    varsPtr->linesInDocument = contextPtr->linesInDocument;
    TEXT_ASSERT(varsPtr->linesInDocument > 0);
    last = std::max(std::min(last, varsPtr->linesInDocument - 1), first);
    varsPtr->lineLastPtr = TkBTreeFindLine(tree, nullptr, last);
    TEXT_ASSERT(varsPtr->lineLastPtr != nullptr);

    varsPtr->lineIndex = first;
    varsPtr->keywords = contextPtr->lexerPtr->keywords;
    varsPtr->pos = 0;
    varsPtr->styleStart = 0;
    varsPtr->folding = contextPtr->folding;
    varsPtr->following = 0;
    varsPtr->followStyle = varsPtr->followFoldLevel = 0;
    varsPtr->followLineState = 0;
    LoadLine(varsPtr, ForwardStyles(varsPtr));

    /* A line never lexed, or lexed by another kind, carries in style 0. */
    int carried = 0;
    if (varsPtr->linePrevPtr != nullptr) {
	carried = LineLastStoredStyle(varsPtr->linePrevPtr);
	if (carried >= contextPtr->lexerPtr->numStyles) {
	    carried = 0;
	}
    }
    varsPtr->style = varsPtr->stylePrev = carried;
    if (varsPtr->folding) {
	varsPtr->style = std::max(LineStyle(varsPtr, 0), 0);
	varsPtr->styleNext = LineStyle(varsPtr, 1);
    } else {
	varsPtr->styleNext = -1;
    }

    varsPtr->chPrev = (first > 0) ? '\n' : ' ';
    varsPtr->ch = LineByte(varsPtr, 0);
    varsPtr->chNext = LineByte(varsPtr, 1);
    varsPtr->atLineStart = 1;
    varsPtr->atLineEnd = TkTextLexAtLineEnd(varsPtr);
    return varsPtr;
}

/*
 * TkTextLexNextLine --
 *	At a line end: in the colouriser pass give the rest of the line the
 *	current style and store the line's styles; then move to the next
 *	line, or end the scan at the document's last line or at the first
 *	line past the range that ends as it did before this scan.
 */

void
TkTextLexNextLine(TkTextLexVars *varsPtr)
{
    if (varsPtr->linePtr == nullptr) {
	return;
    }
    TkTextLine *linePtr = varsPtr->linePtr;
    if (!varsPtr->folding) {
	/* A lone carriage return ends the scan of a line early; the bytes
	 * after it go with it. */
	varsPtr->pos = varsPtr->lineLength;
	TkTextLexFlushStyle(varsPtr);
	if (TkTextLexStoreStyles(varsPtr->lexerPtr, linePtr, varsPtr->styles,
		varsPtr->lineLength) && varsPtr->changesPtr != nullptr) {
	    varsPtr->changesPtr->Add(varsPtr->lineIndex);
	}
    }
    if (varsPtr->lineNextPtr == nullptr
	    || varsPtr->lineIndex >= varsPtr->linesInDocument - 1) {
	varsPtr->linePtr = nullptr;
	return;
    }
    if (varsPtr->following && varsPtr->style == varsPtr->followStyle
	    && linePtr->lineState == varsPtr->followLineState
	    && linePtr->foldLevel == varsPtr->followFoldLevel) {
	varsPtr->linePtr = nullptr;
	return;
    }
    if (TkTextLexSliceEnds(varsPtr, varsPtr->lineIndex,
	    varsPtr->lineLength)) {
	varsPtr->linePtr = nullptr;
	return;
    }
    if (!varsPtr->following && linePtr == varsPtr->lineLastPtr) {
	varsPtr->following = 1;
    }

    varsPtr->linePrevPtr = linePtr;
    varsPtr->linePtr = linePtr = varsPtr->lineNextPtr;
    varsPtr->lineNextPtr = LineAfter(linePtr);
    varsPtr->lineIndex++;
    int storedLast = LoadLine(varsPtr, ForwardStyles(varsPtr));
    if (varsPtr->folding) {
	varsPtr->stylePrev = varsPtr->style;
	varsPtr->style = LineStyle(varsPtr, 0);
	varsPtr->styleNext = LineStyle(varsPtr, 1);
    }
    varsPtr->chPrev = '\n';
    varsPtr->styleStart = 0;
    varsPtr->pos = 0;
    varsPtr->ch = LineByte(varsPtr, 0);
    varsPtr->chNext = LineByte(varsPtr, 1);
    if (varsPtr->following) {
	varsPtr->followStyle = varsPtr->folding
		? LineStyle(varsPtr, varsPtr->lineLength - 1) : storedLast;
	varsPtr->followLineState = linePtr->lineState;
	varsPtr->followFoldLevel = linePtr->foldLevel;
    }
    varsPtr->atLineStart = 1;
    varsPtr->atLineEnd = TkTextLexAtLineEnd(varsPtr);
}

void
TkTextLexForwardN(TkTextLexVars *varsPtr, int n)
{
    while (n-- > 0) {
	TkTextLexForward(varsPtr);
    }
}

/*
 * StepStylesBack --
 *	After a step back to pos: the styles move one place on, and chPrev
 *	and stylePrev become those before pos (a newline and the previous
 *	line's last style at a line start, a space and -1 at the start of
 *	the document).
 */

static void
StepStylesBack(TkTextLexVars *varsPtr, int pos)
{
    varsPtr->styleNext = varsPtr->style;
    varsPtr->style = varsPtr->stylePrev;
    if (pos > 0) {
	varsPtr->chPrev = LineByte(varsPtr, pos - 1);
	varsPtr->stylePrev = varsPtr->styles[pos - 1];
    } else if (varsPtr->linePrevPtr != nullptr) {
	varsPtr->chPrev = '\n';
	varsPtr->stylePrev = LineLastStoredStyle(varsPtr->linePrevPtr);
    } else {
	varsPtr->chPrev = ' ';
	varsPtr->stylePrev = -1;
    }
}

/*
 * TkTextLexBack --
 *	Step back one byte, into the previous line (its stored styles loaded)
 *	from a line start; at the start of the document the scan ends.
 */

void
TkTextLexBack(TkTextLexVars *varsPtr)
{
    if (varsPtr->linePtr == nullptr) {
	return;
    }
    if (varsPtr->pos > 0) {
	varsPtr->chNext = varsPtr->ch;
	varsPtr->ch = varsPtr->chPrev;
	varsPtr->styleStart = std::max(varsPtr->styleStart - 1, 0);
	varsPtr->pos--;
	StepStylesBack(varsPtr, varsPtr->pos);
    } else {
	if (varsPtr->linePrevPtr == nullptr) {
	    varsPtr->linePtr = nullptr;
	    return;
	}
	int oldChPrev = varsPtr->chPrev, oldCh = varsPtr->ch;
	varsPtr->lineNextPtr = varsPtr->linePtr;
	varsPtr->linePtr = varsPtr->linePrevPtr;
	varsPtr->linePrevPtr = TkBTreePreviousLine(nullptr, varsPtr->linePtr);
	varsPtr->lineIndex--;

	/* The previous line's text with the styles already stored for it. */
	LoadLine(varsPtr, varsPtr->folding ? LEX_STYLES_STORED
		: LEX_STYLES_COPIED);

	int pos = varsPtr->lineLength - 1;
	varsPtr->ch = oldChPrev;
	varsPtr->chNext = oldCh;
	StepStylesBack(varsPtr, pos);
	varsPtr->pos = varsPtr->styleStart = pos;
    }
    varsPtr->atLineStart = (varsPtr->pos == 0);
    varsPtr->atLineEnd = TkTextLexAtLineEnd(varsPtr);
}

/*
 * TkTextLexToLineEnd --
 *	Jump to the current line's last byte; in the colouriser pass the
 *	bytes passed over take the current style.
 */

void
TkTextLexToLineEnd(TkTextLexVars *varsPtr)
{
    if (varsPtr->linePtr == nullptr || varsPtr->atLineEnd) {
	return;
    }
    TEXT_ASSERT(varsPtr->lineLength > 0);
    int pos = varsPtr->pos = varsPtr->lineLength - 1;
    if (pos > 0) {
	varsPtr->chPrev = LineByte(varsPtr, pos - 1);
    } else {
	varsPtr->chPrev = (varsPtr->linePrevPtr != nullptr) ? '\n' : '\0';
    }
    varsPtr->ch = '\n';
    varsPtr->chNext = '\0';
    if (!varsPtr->folding) {
	TkTextLexFlushStyle(varsPtr);
    }
    varsPtr->stylePrev = LineStyle(varsPtr, pos - 1);
    if (varsPtr->folding) {
	varsPtr->style = varsPtr->styles[pos];
	varsPtr->styleNext = -1;
    }
    varsPtr->atLineStart = (pos == 0);
    varsPtr->atLineEnd = TkTextLexAtLineEnd(varsPtr);
}

/*
 * TkTextLexMatch --
 *	Whether the line continues at pos with s.
 */

int
TkTextLexMatch(const TkTextLexVars *varsPtr, const char *s)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    if (p[0] == '\0') {
	return 1;
    }
    if (p[0] != varsPtr->ch) {
	return 0;
    }
    if (p[1] == '\0') {
	return 1;
    }
    if (p[1] != varsPtr->chNext) {
	return 0;
    }
    for (int k = 2; p[k] != '\0'; k++) {
	int pos = varsPtr->pos + k;
	if (pos >= varsPtr->lineLength
		|| static_cast<unsigned char>(varsPtr->text[pos]) != p[k]) {
	    return 0;
	}
    }
    return 1;
}

/*
 * TkTextLexMatchAt --
 *	Whether the line holds s at offset, wholly inside the line.
 */

int
TkTextLexMatchAt(const TkTextLexVars *varsPtr, int offset, const char *s)
{
    if (offset < 0 || offset >= varsPtr->lineLength) {
	return 0;
    }
    for (int k = 0; s[k] != '\0'; k++) {
	if (offset + k >= varsPtr->lineLength
		|| varsPtr->text[offset + k] != s[k]) {
	    return 0;
	}
    }
    return 1;
}

/*
 * TkTextLexGetCurrent --
 *	Copy the bytes from styleStart to pos (the word being scanned), at
 *	most max of them, into buffer and terminate it; answers the count.
 */

int
TkTextLexGetCurrent(const TkTextLexVars *varsPtr, char *buffer, int max)
{
    int start = std::max(varsPtr->styleStart, 0);
    int end = std::min(varsPtr->pos, varsPtr->lineLength);
    int count = std::max(0, std::min(end - start, max));
    if (count > 0) {
	memcpy(buffer, varsPtr->text + start, static_cast<std::size_t>(count));
    }
    buffer[count] = '\0';
    return count;
}

/*
 * TkTextLexIsEscaped --
 *	Whether the byte at pos + k follows an odd run of backslashes of the
 *	line.
 */

int
TkTextLexIsEscaped(const TkTextLexVars *varsPtr, int k)
{
    int pos = varsPtr->pos + k;
    if (pos < 0 || pos > varsPtr->lineLength) {
	return 0;
    }
    int count = 0;
    for (int i = pos - 1; i >= 0 && varsPtr->text[i] == '\\'; i--) {
	count++;
    }
    return count & 1;
}

/*
 * Trace lines gathered while the engine walks the document and written
 * once the walk is over: a write trace on "dbwin" may run a script that
 * edits or destroys the widget, which must not happen under a walk.
 */

class TraceLines {
public:
    TraceLines() : active(TkTextDebugListening()) {}
    TraceLines(const TraceLines &) = delete;
    TraceLines &operator=(const TraceLines &) = delete;

    void Add(const char *format, ...)
#ifdef __GNUC__
	    __attribute__((format(printf, 2, 3)))
#endif
    {
	if (!active) {
	    return;
	}
	va_list args;
	va_start(args, format);
	va_list again;
	va_copy(again, args);
	int length = vsnprintf(nullptr, 0, format, args);
	va_end(args);
	if (length >= 0) {
	    std::string line(static_cast<std::size_t>(length) + 1, '\0');
	    vsnprintf(&line[0], line.size(), format, again);
	    line.resize(static_cast<std::size_t>(length));
	    lines.push_back(std::move(line));
	}
	va_end(again);
    }

    /* Hand the lines to TkTextDebug; the caller touches nothing after. */
    void Write() {
	for (const std::string &line : lines) {
	    TkTextDebug("%s", line.c_str());
	}
	lines.clear();
    }

private:
    bool active;		/* Some interpreter listens on this thread. */
    std::vector<std::string> lines;
};

/*
 * ----------------------------------------------------------------------
 * The engine.
 * ----------------------------------------------------------------------
 */

/*
 * Fold parents of the lines a walk passes, found without walking back
 * from every line: the headers before the walk's position whose level no
 * later header undercuts, nearest last. Built on first need by one walk
 * back, then kept up as the walk moves on.
 */

class FoldParents {
public:
    FoldParents() : ready(false) {}

    /* Whether a header enclosing linePtr, the walk's current line, is
     * folded in the widget: its fold parent or any further out. */
    bool AnyFolded(const TkText *textPtr, TkTextLine *linePtr) {
	if (!ready) {
	    Build(linePtr);
	}
	int level = TkTextLineGetFoldLevel(linePtr);
	for (TkTextLine *headerPtr : headers) {
	    if (TkTextLineGetFoldLevel(headerPtr) >= level) {
		break;
	    }
	    if (TkTextLineIsFolded(textPtr, headerPtr)) {
		return true;
	    }
	}
	return false;
    }

    /* The walk leaves linePtr for the next line. */
    void Passed(TkTextLine *linePtr) {
	if (ready && TkTextLineIsFoldHeader(linePtr)) {
	    Push(linePtr);
	}
    }

private:
    void Push(TkTextLine *linePtr) {
	int level = TkTextLineGetFoldLevel(linePtr);
	while (!headers.empty()
		&& TkTextLineGetFoldLevel(headers.back()) >= level) {
	    headers.pop_back();
	}
	headers.push_back(linePtr);
    }

    void Build(TkTextLine *linePtr) {
	int minLevel = FOLD_LEVEL_MASK + 1;
	for (TkTextLine *p = TkBTreePreviousLine(nullptr, linePtr);
		p != nullptr && minLevel > 0;
		p = TkBTreePreviousLine(nullptr, p)) {
	    if (TkTextLineIsFoldHeader(p)
		    && TkTextLineGetFoldLevel(p) < minLevel) {
		minLevel = TkTextLineGetFoldLevel(p);
		headers.push_back(p);
	    }
	}
	std::reverse(headers.begin(), headers.end());
	ready = true;
    }

    bool ready;			/* headers describes the walk's position. */
    std::vector<TkTextLine *> headers;	/* Levels rise towards the end. */
};

/*
 * RepairFoldFlags --
 *	After new fold levels, from line startLine on, in every widget: a
 *	folded line that is no header any more is unfolded; a hidden line
 *	that no folded header encloses is shown, and a visible one that a
 *	folded header encloses is hidden, so that a line stays hidden while
 *	any header around it is folded. The walk goes one line further past
 *	lastLine for every line shown, and on past it while lines are hidden
 *	in some widget.
 */

static void
RepairFoldFlags(TkSharedText *sharedTextPtr, int startLine, int lastLine,
	TraceLines &traces)
{
    FoldParents parents;
    long long stop = lastLine;
    long long n = startLine;

    for (TkTextLine *linePtr = TkBTreeFindLine(sharedTextPtr->tree, nullptr,
	    startLine); linePtr != nullptr && n <= stop;
	    linePtr = LineAfter(linePtr), n++) {
	bool hidden = false;
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    if (peerPtr->pixelReference < 0) {
		continue;
	    }
	    int flags = linePtr->clientData[peerPtr->pixelReference].flags;
	    if ((flags & LINE_FOLDED) && !TkTextLineIsFoldHeader(linePtr)) {
		traces.Add("REPAIR folded unfoldable line %lld (%s)", n + 1,
			TkTextTracePath(peerPtr));
		TkTextLineSetFolded(peerPtr, linePtr, 0);
	    }
	    if (TkTextLineGetFoldLevel(linePtr) == 0
		    && !(flags & LINE_HIDDEN)) {
		continue;
	    }
	    /* Finding the enclosing headers may walk far back: a widget
	     * with nothing folded needs no answer. */
	    bool enclosed = peerPtr->numFoldedLines > 0
		    && parents.AnyFolded(peerPtr, linePtr);
	    if ((flags & LINE_HIDDEN) && !enclosed) {
		TkTextLineSetVisible(peerPtr, linePtr, 1);
		traces.Add("REPAIR hidden line %lld (%s)", n + 1,
			TkTextTracePath(peerPtr));
		stop++;
	    } else if (!(flags & LINE_HIDDEN) && enclosed
		    && LineAfter(linePtr) != nullptr) {
		TkTextLineSetVisible(peerPtr, linePtr, 0);
		traces.Add("REPAIR visible line %lld in a folded block (%s)",
			n + 1, TkTextTracePath(peerPtr));
		hidden = true;
	    } else if (flags & LINE_HIDDEN) {
		hidden = true;
	    }
	}

	/* A header unfolded above, or one that stopped being a header, may
	 * have kept lines past the range hidden: they follow it without a
	 * gap, so the walk goes on while lines are hidden. */
	if (hidden && n == stop) {
	    stop++;
	}
	parents.Passed(linePtr);
    }
}

/*
 * TkTextLexSliceEnds --
 *	Line lineIndex is done and cost bytes of work were spent on it:
 *	whether a bounded scan ends after it (marking the scan sliced).
 */

int
TkTextLexSliceEnds(TkTextLexVars *varsPtr, int lineIndex, int cost)
{
    if (!varsPtr->sliceBounded) {
	return 0;
    }
    varsPtr->sliceLeft -= cost;
    if (lineIndex < varsPtr->sliceCeiling && (varsPtr->sliceLeft > 0
	    || lineIndex < varsPtr->sliceFloor || varsPtr->sliceHold)) {
	return 0;
    }
    varsPtr->sliced = 1;
    return 1;
}

/* Bounds of one run of the engine; budget < 0: none. */
struct LexBounds {
    long long budget;		/* Bytes a pass may scan past floorLine. */
    int floorLine;		/* Lines up to it are always done. */
};

/* Set the scan's bounds for a pass; ceiling: the last line it may do. */
static void
SetSliceBounds(TkTextLexVars *varsPtr, const LexBounds &bounds, int floorLine,
	int ceiling)
{
    varsPtr->sliceBounded = (bounds.budget >= 0);
    varsPtr->sliceLeft = bounds.budget;
    varsPtr->sliceFloor = floorLine;
    varsPtr->sliceCeiling = ceiling;
    varsPtr->sliceHold = 0;
    varsPtr->sliced = 0;
}

/*
 * InvalidateChanges --
 *	Every widget redraws and re-measures the lines of the runs; with
 *	wholeDocument, all lines are re-measured at once instead.
 */

static void
InvalidateChanges(TkSharedText *sharedTextPtr, const TkTextLexChanges &changes,
	bool wholeDocument, TraceLines &traces)
{
    TkTextBTree tree = sharedTextPtr->tree;
    if (wholeDocument) {
	traces.Add("LexAndFold INVALIDATE WHOLE DOC");
    }
    for (const std::pair<int, int> &run : changes.runs) {
	TkTextIndex first, last;
	TkTextMakeByteIndex(tree, nullptr, run.first, 0, &first);
	TkTextMakeByteIndex(tree, nullptr, run.second, 0, &last);
	TkTextChanged(sharedTextPtr, &first, &last);
	if (!wholeDocument) {
	    TkTextInvalidateLineMetrics(sharedTextPtr, first.linePtr,
		    run.second - run.first, TK_TEXT_INVALIDATE_ONLY);
	}
    }
    if (wholeDocument) {
	TkTextInvalidateLineMetrics(sharedTextPtr, nullptr, 0,
		TK_TEXT_INVALIDATE_ONLY);
    }
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	/* Fold symbols are compared with the margins at the redisplay. */
	TkTextEventuallyUpdate(peerPtr);
    }
}

/*
 * WidenPending --
 *	Widen the pending range of the document's lexer to lines firstLine
 *	to firstLine + numLines and make sure background slices lex it.
 */

static void
WidenPending(TkSharedText *sharedTextPtr, int firstLine, int numLines)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    firstLine = std::max(firstLine, 0);
    int lastLine = static_cast<int>(std::min<long long>(
	    static_cast<long long>(firstLine) + std::max(numLines, 0),
	    INT_MAX));
    if (lexerPtr->invalidFirst == -1) {
	lexerPtr->invalidFirst = firstLine;
	lexerPtr->invalidLast = lastLine;
    } else {
	lexerPtr->invalidFirst = std::min(lexerPtr->invalidFirst, firstLine);
	lexerPtr->invalidLast = std::max(lexerPtr->invalidLast, lastLine);
    }
    ScheduleLexing(sharedTextPtr);
}

/*
 * LexAndFoldBounded --
 *	Lex numLines document lines from startLine, and on past them while
 *	the results of the following lines change; fold the lines lexed and
 *	on while their fold words change; repair the widgets' fold flags;
 *	redraw and re-measure the lines whose styles changed in every widget.
 *	With a budget, each pass stops at the first line end past the floor
 *	line (and past startLine) once it has scanned that many bytes, and
 *	the folder never passes the last line lexed. Trace lines are written
 *	last, when nothing is walked any more; the lines left to lex go back
 *	into the pending range before, since the scripts those traces run
 *	may free the document.
 */

static void
LexAndFoldBounded(TkSharedText *sharedTextPtr, int startLine, int numLines,
	const LexBounds &bounds)
{
    TEXT_ASSERT(startLine >= 0);
    TEXT_ASSERT(numLines > 0);

    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    const TkTextLexerType *typePtr = lexerPtr->typePtr;
    TkTextBTree tree = sharedTextPtr->tree;
    TraceLines traces;
    const char *path = TkTextTracePath(sharedTextPtr->peers);
    TkTextLexChanges changes;

    TkTextLexContext context;
    memset(&context, 0, sizeof(context));
    context.lexerPtr = lexerPtr;
    context.sharedTextPtr = sharedTextPtr;
    context.linesInDocument = TkBTreeNumLines(tree, nullptr);
    long long endLine = std::min(static_cast<long long>(startLine) + numLines
	    - 1, static_cast<long long>(context.linesInDocument) - 1);
    context.endLine = static_cast<int>(endLine);
    context.startLine = startLine = std::min(startLine, context.endLine);
    context.folding = 0;
    context.vars.lineIndex = startLine;
    context.vars.changesPtr = &changes;
    Tcl_DStringInit(&context.vars.lineText);
    Tcl_DStringInit(&context.vars.lineStyles);

    /* A pass that stopped before startLine would never get on. */
    int floorLine = std::max(bounds.floorLine, startLine);
    SetSliceBounds(&context.vars, bounds, floorLine, INT_MAX);
    typePtr->lexProc(&context);
    bool lexSliced = context.vars.sliced;
    traces.Add("LEX %s %d-%d", path, context.startLine + 1,
	    context.endLine + 1);
    traces.Add("LEX %s following until %d", path, context.vars.lineIndex + 1);
    int lastLexed = lexSliced ? context.vars.lineIndex
	    : std::max(context.vars.lineIndex, context.endLine);
    int lastLine = lastLexed;
    int resume = lexSliced ? lastLexed + 1 : -1;

    if (typePtr->foldProc != nullptr) {
	context.folding = 1;
	context.startLine = startLine;
	context.endLine = lastLexed;
	context.vars.lineIndex = lastLexed;
	context.vars.changesPtr = nullptr;
	/* Lines past a sliced colouriser's last one have stale styles. */
	SetSliceBounds(&context.vars, bounds, std::max(floorLine, lastLexed),
		lexSliced ? lastLexed : INT_MAX);
	typePtr->foldProc(&context);
	traces.Add("FOLD %s %d-%d", path, startLine + 1, lastLexed + 1);
	traces.Add("FOLD %s following until %d", path,
		context.vars.lineIndex + 1);
	lastLine = std::max(context.vars.lineIndex, lastLexed);
	if (context.vars.sliced && !lexSliced) {
	    resume = context.vars.lineIndex + 1;
	}
    }
    Tcl_DStringFree(&context.vars.lineText);
    Tcl_DStringFree(&context.vars.lineStyles);
    if (resume >= context.linesInDocument) {
	resume = -1;
    }

    RepairFoldFlags(sharedTextPtr, startLine, lastLine, traces);
    InvalidateChanges(sharedTextPtr, changes, startLine == 0
	    && lastLexed + 1 >= context.linesInDocument, traces);
    if (resume != -1) {
	/* Before the traces: their scripts may free the document. */
	traces.Add("LEX %s sliced before %d", path, resume + 1);
	WidenPending(sharedTextPtr, resume,
		std::max(context.endLine - resume, 0));
    }
    traces.Write();
}

/*
 * TkTextLexAndFold --
 *	Lex and fold numLines document lines from startLine and the lines
 *	after them whose results change, all at once.
 */

void
TkTextLexAndFold(TkSharedText *sharedTextPtr, int startLine, int numLines)
{
    LexAndFoldBounded(sharedTextPtr, startLine, numLines, LexBounds{-1, 0});
}

/*
 * TkTextInvalidateLexLines --
 *	Widen the document's pending range to lines firstLine to firstLine +
 *	numLines and ask every widget for a redisplay; the redisplay lexes
 *	what it shows, the background slices the rest.
 */

void
TkTextInvalidateLexLines(TkSharedText *sharedTextPtr, int firstLine,
	int numLines)
{
    if (sharedTextPtr->lexerPtr == nullptr) {
	return;
    }
    WidenPending(sharedTextPtr, firstLine, numLines);
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextEventuallyUpdate(peerPtr);
    }
}

/*
 * TkTextLexLinesInserted --
 *	Text with numLines newlines went in at document line lineIndex. The
 *	lines pending after it move down with their text; with the lexer
 *	enabled the new lines are marked too.
 */

void
TkTextLexLinesInserted(TkSharedText *sharedTextPtr, int lineIndex,
	int numLines)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr == nullptr) {
	return;
    }
    if (lexerPtr->invalidFirst != -1 && numLines > 0) {
	auto shift = [numLines](int line) {
	    return static_cast<int>(std::min<long long>(
		    static_cast<long long>(line) + numLines, INT_MAX));
	};
	if (lineIndex < lexerPtr->invalidFirst) {
	    lexerPtr->invalidFirst = shift(lexerPtr->invalidFirst);
	}
	if (lineIndex <= lexerPtr->invalidLast) {
	    lexerPtr->invalidLast = shift(lexerPtr->invalidLast);
	}
    }
    if (lexerPtr->enable) {
	TkTextInvalidateLexLines(sharedTextPtr, lineIndex, numLines);
    }
}

/*
 * TkTextLexLinesDeleted --
 *	Text was deleted at document line lineIndex: with the lexer enabled,
 *	that line is marked for lexing. The pending range keeps covering the
 *	lines that moved up.
 */

void
TkTextLexLinesDeleted(TkSharedText *sharedTextPtr, int lineIndex)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr != nullptr && lexerPtr->enable) {
	TkTextInvalidateLexLines(sharedTextPtr, lineIndex, 0);
    }
}

/*
 * Bytes a pass may scan past the lines it must do: in the redisplay after
 * an edit, and in each background slice. Tests set smaller bounds through
 * the variable "orlo_lexslice" (0: these).
 */
constexpr int LEX_VIEW_BUDGET = 65536;
constexpr int LEX_SLICE_BUDGET = 262144;
int tkTextLexSliceBytes = 0;

/* The bound of a pass: the test setting or the default given. */
static long long
SliceBudget(int budget)
{
    return (tkTextLexSliceBytes > 0) ? tkTextLexSliceBytes : budget;
}

/*
 * TkTextLexPending --
 *	One pass over the document's pending range, which it clears first
 *	(trace scripts run at its end may edit the text again): every line up
 *	to floorLine is done (all of them by default), then at most a slice's
 *	bytes more; what is left goes back into the range. Nothing with the
 *	lexer off or nothing pending. The document may be gone afterwards.
 */

void
TkTextLexPending(TkSharedText *sharedTextPtr, int floorLine)
{
    LexPendingSlice(sharedTextPtr, floorLine, SliceBudget(LEX_SLICE_BUDGET));
}

/* TkTextLexPending with the bound given. */
static void
LexPendingSlice(TkSharedText *sharedTextPtr, int floorLine, long long budget)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr == nullptr || !lexerPtr->enable
	    || lexerPtr->invalidFirst == -1) {
	return;
    }
    int first = lexerPtr->invalidFirst;
    int last = lexerPtr->invalidLast;
    lexerPtr->invalidFirst = lexerPtr->invalidLast = -1;
    LexAndFoldBounded(sharedTextPtr, first, static_cast<int>(
	    std::min<long long>(static_cast<long long>(last) - first + 1,
	    INT_MAX)), LexBounds{budget, floorLine});
}

/*
 * ViewEndLine --
 *	The document line a screen of the widget reaches at most from its top
 *	line, lines hidden by folds passed over, with a line to spare for the
 *	fold margin, which looks at the line after the last one shown.
 */

static int
ViewEndLine(TkText *textPtr)
{
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    TkTextLine *linePtr = textPtr->topIndex.linePtr;
    int lineIndex = TkBTreeLinesTo(nullptr, linePtr);
    long long rows = (dInfoPtr->maxY - dInfoPtr->y)
	    / std::max(textPtr->charHeight, 1) + 2;
    int ref = textPtr->pixelReference;
    while (linePtr != nullptr && rows > 0) {
	if (ref < 0 || !(linePtr->clientData[ref].flags & LINE_HIDDEN)) {
	    rows--;
	    linePtr = LineAfter(linePtr);
	    lineIndex++;
	    continue;
	}
	/* A run of hidden lines is passed in one step through the tree. */
	linePtr = TkBTreeNextVisibleLine(textPtr, linePtr);
	lineIndex = (linePtr == nullptr)
		? TkBTreeNumLines(textPtr->sharedTextPtr->tree, nullptr) + 1
		: TkBTreeLinesTo(nullptr, linePtr);
    }
    return lineIndex;
}

/*
 * TkTextLexForView --
 *	Before a widget lays out its lines: lex and fold the pending lines
 *	up to the end of its view, and a bounded number past it; background
 *	slices do the rest. Trace scripts may run: the caller checks that
 *	the widget still lives.
 */

void
TkTextLexForView(TkText *textPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    if (sharedTextPtr->lexerPtr == nullptr
	    || sharedTextPtr->lexerPtr->invalidFirst == -1) {
	return;
    }
    LexPendingSlice(sharedTextPtr, ViewEndLine(textPtr),
	    SliceBudget(LEX_VIEW_BUDGET));
}

/*
 * TkTextLexThrough --
 *	Bring the styles and fold levels up to line lineIndex (INT_MAX: of
 *	the whole document) up to date before a query reads them. Trace
 *	scripts may run meanwhile: a widget they destroyed leaves an error
 *	in the interpreter, naming the widget command cmdObj.
 */

int
TkTextLexThrough(TkText *textPtr, Tcl_Interp *interp, Tcl_Obj *cmdObj,
	int lineIndex)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr != nullptr && lexerPtr->invalidFirst != -1
	    && lexerPtr->invalidFirst <= lineIndex) {
	TkTextLexPending(sharedTextPtr, lineIndex);
    }
    if (textPtr->flags & DESTROYED) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"widget \"%s\" is being destroyed", Tcl_GetString(cmdObj)));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * LexSliceProc --
 *	Timer callback lexing a slice of the document's pending lines. It
 *	needs no hold on the document: releasing the lexer, which comes
 *	before the document goes, cancels it.
 */

static void
LexSliceProc(ClientData clientData) noexcept
{
    TkTextTraceHold traceHold;
    TkSharedText *sharedTextPtr = static_cast<TkSharedText *>(clientData);
    sharedTextPtr->lexerPtr->sliceTimer = nullptr;
    TkTextLexPending(sharedTextPtr, -1);
}

/*
 * TkTextCancelLexing --
 *	Drop the document's background lexing, before its lexer goes.
 */

void
TkTextCancelLexing(TkTextLexer *lexerPtr)
{
    if (lexerPtr->sliceTimer != nullptr) {
	Tcl_DeleteTimerHandler(lexerPtr->sliceTimer);
	lexerPtr->sliceTimer = nullptr;
    }
}

/*
 * ScheduleLexing --
 *	Make sure the document's pending lines are lexed in background
 *	slices, by one timer however often edits ask, also in a widget that
 *	is never drawn; a slice yields to the events that came meanwhile. A
 *	redisplay that comes first lexes what it shows itself.
 */

static void
ScheduleLexing(TkSharedText *sharedTextPtr)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr == nullptr || !lexerPtr->enable
	    || lexerPtr->invalidFirst == -1 || lexerPtr->sliceTimer != nullptr) {
	return;
    }
    lexerPtr->sliceTimer = Tcl_CreateTimerHandler(1, LexSliceProc,
	    sharedTextPtr);
}
