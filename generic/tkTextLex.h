/*
 * tkTextLex.h --
 *
 *	The scanning interface of lexers: the record a colouriser or folder
 *	moves through, its accessor operations, byte classes and pass
 *	tables, and the line operations that read and store line states,
 *	styles and fold levels. Included by the engine and the lexers alone.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_TEXT_LEX_H
#define ORLO_TEXT_LEX_H

#include "orloInt.h"

struct TkTextLexChanges;

/*
 * What a lexer sees while it scans: the current line's bytes and styles
 * and the position in them. Every run of a colouriser or folder has one
 * record of its own; the TkTextLex... operations move through it.
 */
struct TkTextLexVars {
    TkSharedText *sharedTextPtr;/* Document being scanned. */
    TkTextLine *linePtr;	/* Current line; NULL once the scan ended. */
    TkTextLine *linePrevPtr;	/* Line before it, or NULL. */
    TkTextLine *lineNextPtr;	/* Line after it, or NULL. */
    TkTextLine *lineLastPtr;	/* Last line of the requested range. */
    TkTextKeywordList **keywords;	/* The instance's nine lists. */
    TkTextLexer *lexerPtr;	/* The instance being run. */
    int chPrev, ch, chNext;	/* Bytes (0..255) around pos; a blank past
				 * the line's end. */
    Tcl_DString lineText;	/* Copy of a line of several segments. */
    const char *text;		/* The current line, newline included and
				 * NUL after it: in its segment, or
				 * lineText's bytes. */
    int lineIndex;		/* Document line number of linePtr. */
    int linesInDocument;	/* Lines, the final empty one excluded. */
    int lineLength;		/* Bytes of the current line. */
    int pos;			/* Offset of ch. */
    int styleStart;		/* First offset not yet given a style. */
    int atLineStart;		/* pos is 0. */
    int atLineEnd;		/* ch ends the line. */
    int folding;		/* Folder pass rather than colouriser. */
    int following;		/* The scan passed lineLastPtr. */
    int followStyle;		/* Before this scan: last style, */
    int followFoldLevel;	/* fold word */
    int followLineState;	/* and state of the current line. */
    int stylePrev, style, styleNext;	/* Folder: stored styles around pos,
				 * -1: none. Colouriser: style is the one
				 * being produced. */
    Tcl_DString lineStyles;	/* Style bytes made or copied for a line. */
    unsigned char *styles;	/* Style bytes of the current line: in the
				 * folder pass read only, maybe in its
				 * segment; else lineStyles' bytes. */
    int sliceBounded;		/* The three bounds below hold. */
    long long sliceLeft;	/* Bytes the scan may still pass before it
				 * stops at a line end past sliceFloor. */
    int sliceFloor;		/* No stop for the bound before this line. */
    int sliceCeiling;		/* The scan ends at this line at the latest. */
    int sliceHold;		/* The scan is inside a construct carried
				 * over a line end: no stop for the bound. */
    int sliced;			/* The scan ended at one of the bounds, not
				 * where its results stopped changing. */
    TkTextLexChanges *changesPtr;	/* Lines whose style bytes the
				 * colouriser changed, or NULL. */
};

/* How TkTextLexAndFold calls a lexer procedure. */
struct TkTextLexContext {
    TkTextLexer *lexerPtr;	/* The instance (options, keywords). */
    TkSharedText *sharedTextPtr;/* The document. */
    int startLine;		/* First document line to scan. */
    int endLine;		/* Last one. */
    int linesInDocument;	/* Lines, the final empty one excluded. */
    int folding;		/* 0: colouriser call, 1: folder call. */
    TkTextLexVars vars;		/* The scan's accessor record. */
};

/* Tells TkTextIndentAmount whether text (the rest of a line) is a comment. */
typedef int TkTextIsCommentProc(const char *text, int length);

/* Accessor operations, acting on the scan's record. */
TkTextLexVars *TkTextLexStart(TkTextLexContext *contextPtr, int first,
	int last);
void TkTextLexNextLine(TkTextLexVars *varsPtr);
void TkTextLexForwardN(TkTextLexVars *varsPtr, int n);
void TkTextLexBack(TkTextLexVars *varsPtr);
void TkTextLexToLineEnd(TkTextLexVars *varsPtr);
int TkTextLexMatch(const TkTextLexVars *varsPtr, const char *s);
int TkTextLexMatchAt(const TkTextLexVars *varsPtr, int offset,
	const char *s);
int TkTextLexGetCurrent(const TkTextLexVars *varsPtr, char *buffer,
	int max);		/* buffer holds max + 1 bytes. */
int TkTextLexIsEscaped(const TkTextLexVars *varsPtr, int k);
int TkTextFindKeyword(const TkTextLexVars *varsPtr, const char *word,
	int *kPtr);
int TkTextInKeywordList(TkTextKeywordList *listPtr, const char *word);

int TkTextLexSliceEnds(TkTextLexVars *varsPtr, int lineIndex, int cost);

/* Lexer helpers (generic/lexers/tkTextLexCommon.cpp). */
void TkTextLexForwardThrough(TkTextLexContext *contextPtr);
int TkTextLexLineEnd(const TkTextLexVars *varsPtr);

/*
 * Which pairs of first bytes the words of a lexer's keyword lists begin
 * with: a word whose pair is not marked is in no list, so most identifiers
 * are told apart without a search of the lists.
 */
struct TkTextKeywordFilter {
    unsigned char bits[8192];	/* Bit b0 << 8 | b1 for each word with the
				 * first bytes b0, b1 (b1 0 for a word of
				 * one byte); the matching bits for a
				 * prefix word "^..." too. */
};
void TkTextLexKeywordFilterInit(TkTextKeywordFilter *filterPtr,
	TkTextKeywordList *const *keywords);

/* Whether word may be in a keyword list the filter was made from. */
inline int
TkTextLexMayBeKeyword(const TkTextKeywordFilter *filterPtr, const char *word)
{
    unsigned first = static_cast<unsigned char>(word[0]);
    unsigned index = (first << 8)
	    | (first != 0 ? static_cast<unsigned char>(word[1]) : 0u);
    return (filterPtr->bits[index >> 3] >> (index & 7)) & 1;
}

/* The same for the word being scanned (TkTextLexGetCurrent's), before it is
 * copied out. */
inline int
TkTextLexCurrentMayBeKeyword(const TkTextKeywordFilter *filterPtr,
	const TkTextLexVars *varsPtr)
{
    int start = varsPtr->styleStart;
    int length = varsPtr->pos - start;
    char word[2] = {'\0', '\0'};
    if (length > 0 && start >= 0 && start < varsPtr->lineLength) {
	word[0] = varsPtr->text[start];
	if (length > 1 && start + 1 < varsPtr->lineLength) {
	    word[1] = varsPtr->text[start + 1];
	}
    }
    return TkTextLexMayBeKeyword(filterPtr, word);
}

/* Byte classes the lexers share; bytes from 0x80 up belong to none. */
constexpr bool
TkTextLexIsBlank(int ch)
{
    return ch == ' ' || ch == '\t';
}

constexpr bool
TkTextLexIsSpace(int ch)
{
    return ch == ' ' || (ch >= 9 && ch <= 13);
}

constexpr bool
TkTextLexIsDigit(int ch)
{
    return ch >= '0' && ch <= '9';
}

constexpr bool
TkTextLexIsAsciiLetter(int ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

constexpr bool
TkTextLexIsAsciiAlnum(int ch)
{
    return TkTextLexIsAsciiLetter(ch) || TkTextLexIsDigit(ch);
}

/* A set of bytes, looked up with one index; built at compile time. */
struct TkTextLexByteSet {
    bool has[256];
};

constexpr TkTextLexByteSet
TkTextLexMakeByteSet(const char *bytes)
{
    TkTextLexByteSet set = {};
    for (; *bytes != '\0'; bytes++) {
	set.has[static_cast<unsigned char>(*bytes)] = true;
    }
    return set;
}

/* Whether ch is one of the bytes of set (never the NUL ending it). */
inline bool
TkTextLexIsOneOf(int ch, const char *set)
{
    return ch != '\0' && strchr(set, ch) != nullptr;
}

/* Whether ch at pos ends the line: a newline, a lone carriage return, or
 * past the line's bytes. */
inline int
TkTextLexAtLineEnd(const TkTextLexVars *varsPtr)
{
    return varsPtr->ch == '\n'
	    || (varsPtr->ch == '\r' && varsPtr->chNext != '\n')
	    || varsPtr->pos >= varsPtr->lineLength;
}

/*
 * TkTextLexForward --
 *	Advance one byte; at a line end store the line's styles (colouriser
 *	pass) and move to the next line or end the scan. Inline because
 *	lexers call it for every byte.
 */

inline void
TkTextLexForward(TkTextLexVars *varsPtr)
{
    if (varsPtr->linePtr == nullptr) {
	return;
    }
    if (varsPtr->atLineEnd) {
	TkTextLexNextLine(varsPtr);
	return;
    }
    int next = varsPtr->pos + 2;
    varsPtr->chPrev = varsPtr->ch;
    varsPtr->ch = varsPtr->chNext;
    varsPtr->pos++;
    varsPtr->chNext = (next < varsPtr->lineLength)
	    ? static_cast<unsigned char>(varsPtr->text[next]) : ' ';
    varsPtr->stylePrev = varsPtr->style;
    if (varsPtr->folding) {
	varsPtr->style = varsPtr->styleNext;
	varsPtr->styleNext = (next < varsPtr->lineLength)
		? varsPtr->styles[next] : -1;
    }
    varsPtr->atLineStart = 0;
    varsPtr->atLineEnd = TkTextLexAtLineEnd(varsPtr);
}

/*
 * TkTextLexFlushStyle --
 *	Give the current style to the bytes from styleStart up to pos. Inline
 *	because lexers call it at every change of state.
 */

inline void
TkTextLexFlushStyle(TkTextLexVars *varsPtr)
{
    if (varsPtr->linePtr == nullptr) {
	return;
    }
    int end = (varsPtr->pos < varsPtr->lineLength)
	    ? varsPtr->pos : varsPtr->lineLength;
    if (end > varsPtr->styleStart) {
	memset(varsPtr->styles + varsPtr->styleStart,
		static_cast<unsigned char>(varsPtr->style),
		static_cast<std::size_t>(end - varsPtr->styleStart));
    }
    varsPtr->styleStart = varsPtr->pos;
}

/*
 * TkTextLexForwardInLine --
 *	Advance n bytes at once, as n calls of TkTextLexForward do when the
 *	current byte and the n - 1 after it are no line end; lexers pass over
 *	runs of bytes they have no rule for with it.
 */

inline void
TkTextLexForwardInLine(TkTextLexVars *varsPtr, int n)
{
    if (varsPtr->linePtr == nullptr || n <= 0) {
	return;
    }
    int pos = varsPtr->pos += n;
    varsPtr->chPrev = static_cast<unsigned char>(varsPtr->text[pos - 1]);
    varsPtr->ch = (pos < varsPtr->lineLength)
	    ? static_cast<unsigned char>(varsPtr->text[pos]) : ' ';
    varsPtr->chNext = (pos + 1 < varsPtr->lineLength)
	    ? static_cast<unsigned char>(varsPtr->text[pos + 1]) : ' ';
    if (varsPtr->folding) {
	varsPtr->stylePrev = varsPtr->styles[pos - 1];
	varsPtr->style = (pos < varsPtr->lineLength) ? varsPtr->styles[pos] : -1;
	varsPtr->styleNext = (pos + 1 < varsPtr->lineLength)
		? varsPtr->styles[pos + 1] : -1;
    } else {
	varsPtr->stylePrev = varsPtr->style;
    }
    varsPtr->atLineStart = 0;
    varsPtr->atLineEnd = TkTextLexAtLineEnd(varsPtr);
}

/* Give the bytes scanned so far the current style, then go on in style. */
inline void
TkTextLexChangeTo(TkTextLexVars *varsPtr, int style)
{
    TkTextLexFlushStyle(varsPtr);
    varsPtr->style = style;
}

/* Byte at offset pos of the current line, a blank outside it. */
inline int
TkTextLexByteAt(const TkTextLexVars *varsPtr, int pos)
{
    return (pos >= 0 && pos < varsPtr->lineLength)
	    ? static_cast<unsigned char>(varsPtr->text[pos]) : ' ';
}

/*
 * The bytes each of numRows lexer states leaves alone, one row per state,
 * for TkTextLexPassRun; TkTextLexMakePassTable builds it at compile time
 * from a lexer's rule passes(row, byte).
 */
template <int numRows>
struct TkTextLexPassTable {
    bool rows[numRows][256];
};

template <int numRows>
constexpr TkTextLexPassTable<numRows>
TkTextLexMakePassTable(bool (*passes)(int row, int ch))
{
    TkTextLexPassTable<numRows> table = {};
    for (int row = 0; row < numRows; row++) {
	for (int ch = 0; ch < 256; ch++) {
	    table.rows[row][ch] = passes(row, ch);
	}
    }
    return table;
}

/*
 * TkTextLexPassRun --
 *	Advance over the run of bytes, from the current one on, that passes
 *	marks: bytes a lexer state leaves alone. No line end may be marked;
 *	the run stops at the line's end. Answers the number of bytes passed,
 *	0 when the current byte is unmarked or the line has ended. Does what
 *	as many calls of TkTextLexForward would; inline because lexers call it
 *	for most tokens.
 */

inline int
TkTextLexPassRun(TkTextLexVars *varsPtr, const bool passes[256])
{
    if (varsPtr->linePtr == nullptr || varsPtr->atLineEnd
	    || !passes[varsPtr->ch]) {
	return 0;
    }
    const unsigned char *bytes =
	    reinterpret_cast<const unsigned char *>(varsPtr->text);
    int pos = varsPtr->pos, end = pos + 1;
    while (end < varsPtr->lineLength && passes[bytes[end]]) {
	end++;
    }
    TkTextLexForwardInLine(varsPtr, end - pos);
    return end - pos;
}

/* Line operations. */
int TkTextLineGetState(const TkTextLine *linePtr);
void TkTextLineSetState(TkTextLine *linePtr, int value);
int TkTextLineGetFoldWord(const TkTextLine *linePtr);
void TkTextLineSetFoldLevel(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	int level, int flags);
int TkTextLineStyleAt(TkTextLine *linePtr, int byteIndex);
int TkTextLineFirstStyle(TkSharedText *sharedTextPtr, int lineIndex);
int TkTextLineLastStyle(TkSharedText *sharedTextPtr, int lineIndex);
int TkTextLineFirstNonBlank(TkTextLine *linePtr);
int TkTextLineGetText(TkTextLine *linePtr, Tcl_DString *dsPtr);
bool TkTextLexStoreStyles(TkTextLexer *lexerPtr, TkTextLine *linePtr,
	const unsigned char *styles, int length);
int TkTextIndentAmount(TkTextLine *linePtr, TkTextLine *prevPtr,
	int *flagsPtr, TkTextIsCommentProc *isCommentProc);

#endif /* ORLO_TEXT_LEX_H */
