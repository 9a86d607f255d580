/*
 * orloInt.h --
 *
 *	The records shared by every source file of the orlo widget: the
 *	document and the widget, the line tree with its per-client arrays,
 *	segments and their kinds, indices, tags, marks and the undo stack,
 *	with the prototypes of the procedures that cross file boundaries.
 *	Everything here has hidden visibility; only Orlo_Init leaves the
 *	shared library.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_INT_H
#define ORLO_INT_H

#include <tcl.h>
#include <tk.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "orloTkInt.h"

/*
 * The sanitizer build gives the extension's own blocks to malloc so that
 * overflows inside them are seen; Tcl's pooling allocator would hide them.
 * Blocks crossing into Tcl or Tk are never freed on the other side.
 */

#ifdef ORLO_SANITIZE
#undef ckalloc
#undef ckfree
#undef ckrealloc
#define ckalloc(size) ((char *) malloc(size))
#define ckfree(ptr) free((void *) (ptr))
#define ckrealloc(ptr, size) ((char *) realloc((void *) (ptr), (size)))
#endif

struct BTree;
struct Node;
struct Summary;
struct TkSharedText;
struct TkText;
struct TkTextDispChunk;
struct TkTextIndex;
struct TkTextLexer;
struct TkTextLine;
struct TkTextMargin;
struct TkTextSegment;
struct TkTextTag;
struct TextDInfo;
struct TkUndoRedoStack;

typedef BTree *TkTextBTree;

/*
 * ----------------------------------------------------------------------
 * The line tree.
 * ----------------------------------------------------------------------
 */

/* Fan-out limits of every node but the root. */
constexpr int MIN_CHILDREN = 6;
constexpr int MAX_CHILDREN = 12;

/* Bits of LineClientData.flags; the tree reads only LINE_HIDDEN. */
enum : int {
    LINE_FOLDED = 0x1,		/* Contracted fold header in this client. */
    LINE_HIDDEN = 0x2,		/* Hidden in this client. */
    LINE_FOLD_HIGHLIGHT = 0x4,	/* Inside the highlighted fold block. */
    LINE_MARKER_BITS = 0xF0000	/* A marker shows in symbol margin n+1:
				 * 0x10000 << n. */
};

/* One client's view of one line. */
struct LineClientData {
    int height;			/* Pixels for this client; 0 while hidden
				 * or outside the client's range. */
    int epoch;			/* Metric epoch of height; 0 = never. */
    int flags;			/* LINE_... bits. */
};

/* A logical line: a chain of segments ending in one newline. */
struct TkTextLine {
    Node *parentPtr;		/* Leaf holding the line. */
    TkTextLine *nextPtr;	/* Next line of the same leaf, or NULL. */
    TkTextSegment *segPtr;	/* First segment; the last one is a
				 * character segment ending in "\n". */
    LineClientData *pixels;	/* One entry per client slot. */
    int markerBits;		/* 0x10000 << n: some client shows a marker
				 * for this line in symbol margin n+1. */
    int lineState;		/* Lexer state at the end of the line. */
    int foldLevel;		/* Fold level word of the lexer. */
    LineClientData pixelSpace;	/* pixels points here while the tree has
				 * one client: no block of its own, and a
				 * pixel lookup touches one record. */
};

/* A node of the tree; leaves (level 0) hold lines. */
struct Node {
    Node *parentPtr;		/* NULL for the root. */
    Node *nextPtr;		/* Next sibling, or NULL. */
    Summary *summaryPtr;	/* Tags toggling below this node but not
				 * everywhere below its parent. */
    int level;			/* 0: children are lines. */
    union {
	Node *nodePtr;		/* First child node when level > 0. */
	TkTextLine *linePtr;	/* First line when level == 0. */
    } children;
    int numChildren;		/* Children directly below. */
    int numLines;		/* Lines in the subtree. */
    int *numLinesVisible;	/* Per client: lines below whose LINE_HIDDEN
				 * is clear. Always the sum over the
				 * children; TkBTreeCheck verifies it. */
    int *numPixels;		/* Per client: sum of the line heights. */
    int clientSpace[2];		/* numLinesVisible and numPixels point here
				 * while the tree has one client. */
};

/* The tree of one document. */
struct BTree {
    Node *rootPtr;		/* Root of the tree. */
    int clients;		/* Widgets registered with the tree. */
    int pixelReferences;	/* Clients with per-client data: the length
				 * of every per-client array. */
    int stateEpoch;		/* Grows with every edit, tag change and
				 * segment link. */
    TkSharedText *sharedTextPtr;/* Owning document. */
    int startEndCount;		/* Entries of the two tables below. */
    TkTextLine **startEnd;	/* Every line that is some client's start
				 * or end line. */
    TkText **startEndRef;	/* The widget of each startEnd entry. */
};

/* Count of a tag's toggles below one node. */
struct Summary {
    TkTextTag *tagPtr;		/* The tag. */
    int toggleCount;		/* Counted toggles below the node; always
				 * between 0 and the tag's total, both
				 * excluded. */
    Summary *nextPtr;		/* Next summary of the same node. */
};

/*
 * ----------------------------------------------------------------------
 * Segments.
 * ----------------------------------------------------------------------
 */

enum TkWrapMode : int {
    TEXT_WRAPMODE_CHAR, TEXT_WRAPMODE_NONE, TEXT_WRAPMODE_WORD,
    TEXT_WRAPMODE_NULL
};

typedef TkTextSegment *TkTextSegSplitProc(TkTextSegment *segPtr, int index);
typedef int TkTextSegDeleteProc(TkTextSegment *segPtr, TkTextLine *linePtr,
	int treeGone);
typedef TkTextSegment *TkTextSegCleanupProc(TkTextSegment *segPtr,
	TkTextLine *linePtr);
typedef void TkTextSegLineChangeProc(TkTextSegment *segPtr,
	TkTextLine *linePtr);
typedef int TkTextSegLayoutProc(TkText *textPtr, TkTextIndex *indexPtr,
	TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr);
typedef void TkTextSegCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr);

/* The procedures of one kind of segment. */
struct TkTextSegType {
    const char *name;		/* Name of the kind. */
    int leftGravity;		/* Nonzero: a zero-size segment stays left
				 * of text inserted at its position. */
    TkTextSegSplitProc *splitProc;	/* Split inside; NULL if unsplittable. */
    TkTextSegDeleteProc *deleteProc;	/* Free in a deleted range or with the
					 * tree; nonzero answer: refuses. */
    TkTextSegCleanupProc *cleanupProc;	/* After the line changed; NULL if
					 * not needed. */
    TkTextSegLineChangeProc *lineChangeProc; /* Before moving to another
					 * line; NULL if not needed. */
    TkTextSegLayoutProc *layoutProc;	/* Build a display chunk; NULL:
					 * not displayed. */
    TkTextSegCheckProc *checkProc;	/* Consistency check; NULL if none. */
};

/* Body of a tag toggle. */
struct TkTextToggle {
    TkTextTag *tagPtr;		/* The tag switched on or off here. */
    int inNodeCounts;		/* Nonzero: counted in the tag's toggleCount
				 * and in the summaries above its leaf. */
};

/* Body of a mark. */
struct TkTextMark {
    TkText *textPtr;		/* Widget the mark was made through, held
				 * by a reference for named marks; the
				 * owner of "insert" and "current". */
    TkTextLine *linePtr;	/* Line holding the segment. */
    Tcl_HashEntry *hPtr;	/* Entry in markTable; NULL for "insert"
				 * and "current". */
    TkSharedText *sharedTextPtr;/* Document holding the mark; stays valid
				 * when textPtr's widget is destroyed. */
};

/* One piece of a line. */
struct TkTextSegment {
    const TkTextSegType *typePtr;	/* Kind of segment. */
    TkTextSegment *nextPtr;	/* Next in the line; NULL after the line's
				 * final "\n" segment. */
    int size;			/* Bytes of the line it covers: 0 for
				 * toggles and marks, 1 for images and
				 * windows. */
    union {
	char chars[2];		/* Characters: size bytes, a NUL, then
				 * size + 1 style bytes, all in this
				 * block. Reach them through TkTextSegChars
				 * and TkTextSegStyles, never by indexing
				 * this array. */
	TkTextToggle toggle;	/* "toggleOn", "toggleOff". */
	TkTextMark mark;	/* "mark" of either gravity. */
    } body;
};

/* Bytes to allocate for a character segment of numBytes bytes. */
constexpr std::size_t
TkTextCharSegSize(int numBytes)
{
    return offsetof(TkTextSegment, body) + 2 * (std::size_t) (numBytes + 1);
}

/* The characters of a character segment. */
inline char *
TkTextSegChars(TkTextSegment *segPtr)
{
    return reinterpret_cast<char *>(&segPtr->body);
}

/* The style bytes of a character segment, one per character byte. */
inline unsigned char *
TkTextSegStyles(TkTextSegment *segPtr)
{
    return reinterpret_cast<unsigned char *>(&segPtr->body) + segPtr->size + 1;
}

/* Style byte of text that no lexer has coloured yet. */
constexpr unsigned char TEXT_NO_STYLE = 255;

extern const TkTextSegType tkTextCharType;
extern const TkTextSegType tkTextToggleOnType;
extern const TkTextSegType tkTextToggleOffType;
extern const TkTextSegType tkTextLeftMarkType;
extern const TkTextSegType tkTextRightMarkType;

/*
 * ----------------------------------------------------------------------
 * Indices.
 * ----------------------------------------------------------------------
 */

/* A position between two bytes of a document. */
struct TkTextIndex {
    TkTextBTree tree;		/* The document's tree. */
    TkTextLine *linePtr;	/* The line. */
    int byteIndex;		/* Offset in the line: 0 <= byteIndex < the
				 * line's byte length. */
    TkText *textPtr;		/* Widget the index was made for, or NULL. */
};

/* Units of index movement and counting. */
enum : int {
    COUNT_CHARS = 0,		/* Characters; embedded objects uncounted. */
    COUNT_INDICES = 1,		/* Characters and embedded objects. */
    COUNT_DISPLAY = 2,		/* Bit: skip elided text and hidden lines. */
    COUNT_DISPLAY_CHARS = 2,
    COUNT_DISPLAY_INDICES = 3
};

/* A forward or backward walk over one tag's toggles. */
struct TkTextSearch {
    TkTextIndex curIndex;	/* Position of the last toggle found. */
    TkTextSegment *segPtr;	/* Toggle found; NULL when over. */
    TkTextSegment *nextPtr;	/* Forward: next segment to examine;
				 * backward: bound of the current line. */
    TkTextSegment *lastPtr;	/* Segment ending the search; NULL for a
				 * backward search to the document start. */
    TkTextTag *tagPtr;		/* The tag searched. */
    int linesLeft;		/* Lines still to examine, this one too. */
};

/* Inline capacity of tag-collecting records. */
constexpr int TEXT_INLINE_TAGS = 1000;

/* The tags on at a position (TkBTreeGetTags). */
struct TagInfo {
    int numTags;		/* Entries in use. */
    int arraySize;		/* Capacity of the two arrays. */
    TkTextTag **tagPtrs;	/* Tags met, in order. */
    int *counts;		/* Toggles met per tag. */
    TkTextTag *tagSpace[TEXT_INLINE_TAGS];
    int countSpace[TEXT_INLINE_TAGS];
};

/* Elision state at a position, updated toggle by toggle. */
struct TkTextElideInfo {
    int numTags;		/* The document's numTags. */
    int elide;			/* The answer. */
    int elidePriority;		/* Priority of the deciding tag, -1: none. */
    TkTextSegment *segPtr;	/* Segment holding the index. */
    int segOffset;		/* Byte offset of that segment's start. */
    int *tagCnts;		/* Toggles counted per priority. */
    TkTextTag **tagPtrs;	/* Tag of each priority met. */
    int deftagCnts[TEXT_INLINE_TAGS];
    TkTextTag *deftagPtrs[TEXT_INLINE_TAGS];
};

/*
 * ----------------------------------------------------------------------
 * Tags.
 * ----------------------------------------------------------------------
 */

/* Values of TkTextTag.tabStyle; TABULAR and WORDPROCESSOR also for the
 * widget's -tabstyle. */
enum : int {
    TK_TEXT_TABSTYLE_TABULAR, TK_TEXT_TABSTYLE_WORDPROCESSOR,
    TK_TEXT_TABSTYLE_NONE
};

/* Alignment of a tab stop. */
enum TkTextTabAlign : int { LEFT, RIGHT, CENTER, NUMERIC };

/* One tab stop. */
struct TkTextTab {
    int location;		/* Pixels from the left margin. */
    TkTextTabAlign alignment;	/* How text is placed at the stop. */
};

/* A parsed -tabs list. */
struct TkTextTabArray {
    int numTabs;		/* Stops in tabs. */
    double lastTab;		/* Pixel position of the last stop. */
    double tabIncrement;	/* Repeat distance beyond the last stop. */
    TkTextTab tabs[1];		/* numTabs entries live here. */
};

/* A named set of display options applied to ranges of text. */
struct TkTextTag {
    const char *name;		/* Hash key, or "sel" for a widget's own
				 * selection tag. */
    TkText *textPtr;		/* Owner of a private tag (holding one
				 * reference); NULL for shared tags. */
    int priority;		/* Larger wins; dense in 0..numTags-1. */
    Node *tagRootPtr;		/* Lowest node holding all toggles; NULL
				 * without toggles. */
    int toggleCount;		/* Counted toggles in the document. */
    Tk_3DBorder border;		/* -background, or NULL. */
    int borderWidth;		/* -borderwidth in pixels, >= 0. */
    Tcl_Obj *borderWidthPtr;	/* -borderwidth as written, or NULL. */
    char *reliefString;		/* -relief as written, or NULL. */
    int relief;			/* Parsed -relief. */
    Pixmap bgStipple;		/* -bgstipple, or None. */
    XColor *fgColor;		/* -foreground, or NULL. */
    Tk_Font tkfont;		/* -font, or NULL. */
    Pixmap fgStipple;		/* -fgstipple, or None. */
    char *justifyString;	/* -justify as written, or NULL. */
    int justify;		/* Parsed -justify. */
    char *lMargin1String;	/* -lmargin1 as written, or NULL. */
    int lMargin1;		/* ... in pixels. */
    char *lMargin2String;	/* -lmargin2. */
    int lMargin2;
    char *offsetString;		/* -offset. */
    int offset;
    char *overstrikeString;	/* -overstrike. */
    int overstrike;
    char *rMarginString;	/* -rmargin. */
    int rMargin;
    char *spacing1String;	/* -spacing1, >= 0. */
    int spacing1;
    char *spacing2String;	/* -spacing2, >= 0. */
    int spacing2;
    char *spacing3String;	/* -spacing3, >= 0. */
    int spacing3;
    Tcl_Obj *tabStringPtr;	/* -tabs as written, or NULL. */
    TkTextTabArray *tabArrayPtr;/* Parsed -tabs, or NULL. */
    int tabStyle;		/* TK_TEXT_TABSTYLE_..., NONE: not set. */
    char *underlineString;	/* -underline. */
    int underline;
    int wrapMode;		/* TkWrapMode; TEXT_WRAPMODE_NULL: not set. */
    char *elideString;		/* -elide, or NULL. */
    int elide;
    int affectsDisplay;		/* Some option changing the look is set. */
    Tk_OptionTable optionTable;	/* The tag option table. */
    int affectsDisplayGeometry;	/* Some option changing layout is set. */
};

/*
 * ----------------------------------------------------------------------
 * The undo stack.
 * ----------------------------------------------------------------------
 */

typedef int TkUndoProc(Tcl_Interp *interp, ClientData clientData,
	Tcl_Obj *objPtr);

/* One step of an undoable action. */
struct TkUndoSubAtom {
    Tcl_Command command;	/* Command whose full name prefixes the
				 * script, or NULL. */
    TkUndoProc *funcPtr;	/* Callback step, or NULL for a script. */
    ClientData clientData;	/* First argument of funcPtr. */
    Tcl_Obj *action;		/* Callback argument or script (held). */
    TkUndoSubAtom *next;	/* Next step; steps run in list order. */
};

enum TkUndoAtomType : int { TK_UNDO_SEPARATOR, TK_UNDO_ACTION };

/* An element of the undo or redo list. */
struct TkUndoAtom {
    TkUndoAtomType type;	/* Separator or action. */
    TkUndoSubAtom *apply;	/* Steps performing the action (redo). */
    TkUndoSubAtom *revert;	/* Steps reversing it (undo). */
    TkUndoAtom *next;		/* Next, older element. */
};

/* The undo and redo lists of a document. */
struct TkUndoRedoStack {
    TkUndoAtom *undoStack;	/* Most recent first. */
    TkUndoAtom *redoStack;	/* Most recently undone first. */
    Tcl_Interp *interp;		/* Where scripts run. */
    int maxdepth;		/* Limit on depth; 0: none. */
    int depth;			/* Separators counted on the undo list. */
};

/*
 * ----------------------------------------------------------------------
 * Lexers.
 * ----------------------------------------------------------------------
 */

/* Parts of a line's foldLevel word; bits 14-31 belong to the folder. */
enum : int {
    FOLD_LEVEL_MASK = 0xFFF,	/* The fold level, 0..4095. */
    FOLD_WHITE = 0x1000,	/* The folder treats the line as blank. */
    FOLD_HEADER = 0x2000	/* The line starts a fold block. */
};

/* Styles every kind shares: 0 "default", 1 "whitespace", 2 + k the words
 * of keyword list k + 1. */
enum : int {
    TEXT_STYLE_DEFAULT = 0, TEXT_STYLE_WHITESPACE = 1, TEXT_STYLE_KEYWORD1 = 2
};
constexpr int TEXT_NUM_KEYWORD_LISTS = 9;

struct TkTextLexContext;
struct TkTextLexVars;

/* A colouriser or a folder. */
typedef void TkTextLexProc(TkTextLexContext *contextPtr);

/* One keyword list that scripts fill with "lexer keywords". */
struct TkTextKeywordList {
    char **words;		/* NULL-terminated, one Tcl_SplitList block,
				 * or NULL. */
    int *lengths;		/* Byte length of each word. */
    int numWords;
    int sorted;			/* Sorted and indexed by first byte. */
    int firstIndex[256];	/* First word starting with each byte, -1:
				 * none. */
};

/* One kind of lexer in the registry. */
struct TkTextLexerType {
    const char *name;		/* Name given to "lexer set". */
    int size;			/* Bytes of the kind's instance record. */
    const char *const *styleNames;	/* In style-number order, NULL-ended. */
    TkTextLexProc *lexProc;	/* Colouriser. */
    TkTextLexProc *foldProc;	/* Folder, or NULL. */
    const Tk_OptionSpec *optionSpecs;	/* The kind's own options, chained
					 * to the common ones. */
    Tk_OptionTable optionTable;	/* Made when the registry is built. */
    TkTextLexerType *nextPtr;	/* Next in the registry. */
};

/* The lexer of a document; a kind's record starts with this one and adds
 * its option fields. */
struct TkTextLexer {
    const TkTextLexerType *typePtr;	/* The kind. */
    TkTextKeywordList keywordLists[TEXT_NUM_KEYWORD_LISTS];
    TkTextKeywordList *keywords[TEXT_NUM_KEYWORD_LISTS];	/* keywords[k]
				 * points to keywordLists[k]. */
    int numStyles;		/* Style names of the kind. */
    TkTextTag **styleTags;	/* styleTags[s]: the tag of style s. */
    int enable;			/* "-enable". */
    char *braceStyle;		/* "-bracestyle", or NULL. */
    int invalidFirst;		/* Pending document lines, -1: none. */
    int invalidLast;
};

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
};

/* How LexAndFold calls a lexer procedure. */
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

/* Lexer helpers (generic/lexers/tkTextLexCommon.cpp). */
void TkTextLexForwardThrough(TkTextLexContext *contextPtr);
int TkTextLineStyleAt(TkTextLine *linePtr, int byteIndex);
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
int TkTextLineGetFoldLevel(const TkTextLine *linePtr);
int TkTextLineGetFoldWord(const TkTextLine *linePtr);
int TkTextLineIsFoldHeader(const TkTextLine *linePtr);
void TkTextLineSetFoldLevel(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	int level, int flags);
int TkTextStyleAt(TkSharedText *sharedTextPtr, int lineIndex, int byteIndex);
int TkTextLineFirstStyle(TkSharedText *sharedTextPtr, int lineIndex);
int TkTextLineLastStyle(TkSharedText *sharedTextPtr, int lineIndex);
int TkTextLineFirstNonBlank(TkTextLine *linePtr);
int TkTextLineGetChars(TkTextLine *linePtr, char *buffer, int n);
int TkTextLineGetText(TkTextLine *linePtr, Tcl_DString *dsPtr);
int TkTextLineGetStyles(TkTextLine *linePtr, Tcl_DString *dsPtr);
void TkTextLexStoreStyles(TkTextLexer *lexerPtr, TkTextLine *linePtr,
	const unsigned char *styles, int length);
int TkTextIndentAmount(TkTextLine *linePtr, TkTextLine *prevPtr,
	int *flagsPtr, TkTextIsCommentProc *isCommentProc);

/* The six kinds, in registry order (generic/lexers). */
extern const TkTextLexerType tkTextBashLexerType;
extern const TkTextLexerType tkTextCppLexerType;
extern const TkTextLexerType tkTextLuaLexerType;
extern const TkTextLexerType tkTextMakefileLexerType;
extern const TkTextLexerType tkTextPythonLexerType;
extern const TkTextLexerType tkTextTclLexerType;

/* The options every kind has, chained behind the kind's own. */
extern const Tk_OptionSpec tkTextLexerCommonOptionSpecs[];

/*
 * ----------------------------------------------------------------------
 * The document and the widget.
 * ----------------------------------------------------------------------
 */

/* Kinds of the last recorded edit. */
enum : int { EDIT_INSERT, EDIT_DELETE, EDIT_REPLACE, EDIT_OTHER };

/* One document, shared by a widget and its peers. */
struct TkSharedText {
    int refCount;		/* Widgets using the document, plus the
				 * holds taken across an undo or redo
				 * (TkTextReleaseShared drops one). */
    TkTextBTree tree;		/* The line tree. */
    Tcl_HashTable tagTable;	/* Name -> TkTextTag; no "sel" tags. */
    int numTags;		/* Priorities in use. */
    Tcl_HashTable markTable;	/* Name -> mark segment, except each
				 * widget's "insert" and "current". */
    Tcl_HashTable windowTable;	/* Window path -> window segment. */
    Tcl_HashTable imageTable;	/* Image name -> image segment. */
    Tk_BindingTable bindingTable;	/* Tag bindings, or NULL. */
    int stateEpoch;		/* Grows with every insertion and deletion;
				 * cached indices hold only while it does
				 * not change. */
    TkUndoRedoStack *undoStack;	/* Undo and redo lists. */
    int undo;			/* Mirror of -undo. */
    int maxUndo;		/* Mirror of -maxundo. */
    int autoSeparators;		/* Mirror of -autoseparators. */
    int modifiedFixed;		/* Set by "edit modified 1": edits leave
				 * isDirty alone. */
    int isDirty;		/* Modification counter; nonzero: modified. */
    int dirtyIncrement;		/* Added per edit: 1, or -1 during undo. */
    int lastEditMode;		/* EDIT_... of the last recorded edit. */
    TkTextLexer *lexerPtr;	/* The document's lexer, or NULL. */
    TkText *peers;		/* Widgets showing the document, newest
				 * first, chained through TkText.next. */
};

/* Bits of TkText.flags. */
enum : int {
    GOT_SELECTION = 0x01,	/* Owns the PRIMARY selection. */
    INSERT_ON = 0x02,		/* The cursor is in its "on" phase. */
    GOT_FOCUS = 0x04,
    BUTTON_DOWN = 0x08,		/* A button is held over the window. */
    UPDATE_SCROLLBARS = 0x10,	/* Call the scroll commands after the next
				 * redisplay. */
    OPTIONS_FREED = 0x40,	/* Option values released. */
    DESTROYED = 0x80		/* Destruction has begun. */
};

/* Values of TkText.state (-state). */
enum : int { TEXT_STATE_DISABLED = 0, TEXT_STATE_NORMAL = 1 };

/* Number of margins of every widget. */
constexpr int TEXT_NUM_MARGINS = 6;

/* One widget. */
struct TkText {
    TkSharedText *sharedTextPtr;/* The document. */
    TkText *next;		/* Next peer of the document. */
    TkTextLine *start;		/* -startline: first line shown; NULL: the
				 * document's first line. */
    TkTextLine *end;		/* -endline: line after the last shown;
				 * NULL: the document's end. */
    int pixelReference;		/* Client slot in the tree; -1: none. */
    int abortSelections;	/* Selection retrieval delivers nothing. */
    Tk_Window tkwin;		/* NULL once destroyed. */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    int state;			/* -state: 0 disabled, 1 normal. */
    Tk_3DBorder border;		/* -background. */
    int borderWidth;		/* -borderwidth. */
    int padX, padY;		/* -padx, -pady. */
    int relief;			/* -relief. */
    int highlightWidth;		/* -highlightthickness. */
    XColor *highlightBgColorPtr;/* -highlightbackground. */
    XColor *highlightColorPtr;	/* -highlightcolor. */
    Tk_Cursor cursor;		/* -cursor. */
    XColor *fgColor;		/* -foreground. */
    Tk_Font tkfont;		/* -font. */
    int charWidth;		/* Width of "0", at least 1. */
    int charHeight;		/* Line space of the font, at least 1. */
    int spacing1, spacing2, spacing3;	/* Never negative. */
    Tcl_Obj *tabOptionPtr;	/* -tabs, or NULL. */
    TkTextTabArray *tabArrayPtr;/* -tabs parsed, or NULL. */
    int tabStyle;		/* -tabstyle. */
    int tabWidth;		/* -tabwidth in widths of "0". */
    int wrapMode;		/* -wrap: TkWrapMode. */
    int width, height;		/* -width in characters, -height in lines. */
    int setGrid;		/* -setgrid. */
    int prevWidth, prevHeight;	/* Window size at the last ConfigureNotify. */
    TkTextIndex topIndex;	/* Index at the top of the window. */
    TextDInfo *dInfoPtr;	/* The display's record. */
    TkTextTag *selTagPtr;	/* This widget's own "sel" tag. */
    Tk_3DBorder selBorder;	/* -selectbackground. */
    Tk_3DBorder inactiveSelBorder;	/* -inactiveselectbackground. */
    int selBorderWidth;		/* -selectborderwidth. */
    Tcl_Obj *selBorderWidthPtr;
    XColor *selFgColorPtr;	/* -selectforeground. */
    int exportSelection;	/* -exportselection. */
    TkTextIndex selIndex;	/* Where the next selection piece starts. */
    TkTextSegment *insertMarkPtr;	/* This widget's "insert" mark. */
    Tk_3DBorder insertBorder;	/* -insertbackground. */
    int insertWidth;		/* -insertwidth. */
    int insertBorderWidth;	/* -insertborderwidth. */
    int insertOnTime, insertOffTime;	/* Milliseconds. */
    Tcl_TimerToken insertBlinkHandler;	/* Pending blink, or NULL. */
    TkTextSegment *currentMarkPtr;	/* This widget's "current" mark. */
    XEvent pickEvent;		/* Last pointer event used for picking. */
    int numCurTags;		/* Tags of the current character. */
    TkTextTag **curTagArrayPtr;
    char *takeFocus;		/* -takefocus, or NULL. */
    char *xScrollCmd;		/* -xscrollcommand, or NULL. */
    char *yScrollCmd;		/* -yscrollcommand, or NULL. */
    int flags;			/* GOT_SELECTION ... DESTROYED. */
    Tk_OptionTable optionTable;
    int refCount;		/* Holders of the record; freed at 0. */
    int insertCursorType;	/* -blockcursor. */
    int undo;			/* -undo. */
    int maxUndo;		/* -maxundo. */
    int autoSeparators;		/* -autoseparators. */
    Tcl_HashTable markerTable;	/* Line markers by name. */
    Tcl_HashTable markerLineTables[4];	/* Line -> marker, per symbol
					 * margin. */
    TkTextMargin *marginOrder[TEXT_NUM_MARGINS];	/* Display order. */
    TkTextMargin *leftMarginPtr;	/* Head of the left-side list. */
    TkTextMargin *rightMarginPtr;	/* Head of the right-side list. */
    TkTextMargin *marginByKind[TEXT_NUM_MARGINS];	/* number, fold,
					 * marker1..marker4. */
    int numAutoMarkerMargins;	/* Symbol margins without -width. */
    int maxMarkerWidth;		/* Widest marker of the widget. */
    TkTextLine *foldHighlightLine;	/* Line whose fold block is
					 * highlighted, or NULL. */
    int showTabs, showEol;	/* -showtabs, -showeol. */
    XColor *whitespaceColor;	/* -whitespaceforeground. */
    GC whitespaceGC;		/* For tab arrows and line ends, or NULL. */
    int lineNumberMode;		/* -linenumbers: 0 document, 1 relative. */
    int edgeColumn;		/* -edgecolumn; 0: none. */
    XColor *edgeColor;		/* -edgecolor. */
};

/* A wide count narrowed to int, saturating instead of wrapping. */
inline int
TkTextClampInt(long long value)
{
    return (value > INT_MAX) ? INT_MAX : (value < INT_MIN) ? INT_MIN
	    : static_cast<int>(value);
}

/* Whether the widget's window or display is gone, or its destruction has
 * begun: code that ran a script checks this before going on. */
inline bool
TkTextDisplayGone(const TkText *textPtr)
{
    return textPtr->tkwin == nullptr || (textPtr->flags & DESTROYED)
	    || textPtr->dInfoPtr == nullptr;
}

/*
 * ----------------------------------------------------------------------
 * Holders.
 * ----------------------------------------------------------------------
 */

void TkTextRelease(TkText *textPtr);

/* Keeps a widget record alive while a subcommand or callback runs. */
class TextHold {
public:
    explicit TextHold(TkText *textPtr) : textPtr(textPtr) { textPtr->refCount++; }
    ~TextHold() { TkTextRelease(textPtr); }
    TextHold(const TextHold &) = delete;
    TextHold &operator=(const TextHold &) = delete;
private:
    TkText *textPtr;
};

/* Owns one reference to a Tcl_Obj, dropped on every path out. */
class TkTextObjRef {
public:
    explicit TkTextObjRef(Tcl_Obj *objPtr = nullptr) : objPtr(objPtr) {
	if (objPtr) {
	    Tcl_IncrRefCount(objPtr);
	}
    }
    ~TkTextObjRef() {
	if (objPtr) {
	    Tcl_DecrRefCount(objPtr);
	}
    }
    TkTextObjRef(const TkTextObjRef &) = delete;
    TkTextObjRef &operator=(const TkTextObjRef &) = delete;
    Tcl_Obj *get() const { return objPtr; }
private:
    Tcl_Obj *objPtr;
};

/* A Tcl_DString released on every path out; it points into itself. */
class TkTextDString {
public:
    TkTextDString() { Tcl_DStringInit(&ds); }
    ~TkTextDString() { Tcl_DStringFree(&ds); }
    TkTextDString(const TkTextDString &) = delete;
    TkTextDString &operator=(const TkTextDString &) = delete;
    Tcl_DString *get() { return &ds; }
private:
    Tcl_DString ds;
};

/*
 * ----------------------------------------------------------------------
 * The display: styles, display lines and chunks, the display record.
 * ----------------------------------------------------------------------
 */

/*
 * The values a drawing style is made of. The whole record is the key of
 * the widget's style table (an array key of int words), so it is zeroed,
 * padding included, before it is filled.
 */
struct StyleValues {
    Tk_3DBorder border;		/* Background, or NULL: none. */
    int borderWidth;		/* Of the background's bevel. */
    int relief;			/* Of the background's bevel. */
    Pixmap bgStipple;		/* None: solid background. */
    XColor *fgColor;		/* Text colour. */
    Tk_Font tkfont;		/* Text font. */
    Pixmap fgStipple;		/* None: solid text. */
    int justify;		/* Tk_Justify: left, right, center. */
    int lMargin1;		/* Left margin of a logical line's first
				 * display line... */
    int lMargin2;		/* ...and of the others. */
    int offset;			/* Baseline raised by this many pixels. */
    int overstrike;
    int rMargin;		/* Right margin. */
    int spacing1;		/* Above a logical line. */
    int spacing2;		/* Between its display lines. */
    int spacing3;		/* Below it. */
    TkTextTabArray *tabArrayPtr;/* Tab stops, or NULL: default stops. */
    int tabStyle;		/* TK_TEXT_TABSTYLE_TABULAR or _WORDPROCESSOR. */
    int underline;
    int elide;			/* Nonzero: not shown, takes no space. */
    int wrapMode;		/* TkWrapMode, never TEXT_WRAPMODE_NULL. */
};
static_assert(sizeof(StyleValues) % sizeof(int) == 0,
	"StyleValues is a whole number of int words");

/* A shared, reference-counted style with its graphics contexts. */
struct TextStyle {
    int refCount;		/* Chunks using the style; freed at 0. */
    GC bgGC;			/* Background, or None without a border. */
    GC fgGC;			/* Text. */
    StyleValues *sValuePtr;	/* The key stored in the style table. */
    Tcl_HashEntry *hPtr;	/* The style's entry in that table. */
};

/*
 * The procedures of a chunk, filled by the layout procedure of the segment
 * kind that made it. x of a display procedure is in drawable coordinates,
 * already shifted by the text area and the horizontal scroll (-width for a
 * chunk outside the text area); y is the top of the line's text (below its
 * spaceAbove), height the line's height without the spacing, baseline
 * relative to y, screenY the window y of the same point.
 */
typedef void TkTextDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int x, int y, int height, int baseline, Display *display,
	Drawable dst, int screenY);
typedef void TkTextUndisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr);
typedef int TkTextMeasureProc(TkTextDispChunk *chunkPtr, int x);
typedef void TkTextBboxProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int index, int y, int lineHeight, int baseline, int *xPtr, int *yPtr,
	int *widthPtr, int *heightPtr);

/* A run of bytes of one display line, measured and drawn as a unit. */
struct TkTextDispChunk {
    int x;			/* Left edge in the text area, before the
				 * horizontal scroll. */
    TkTextDispChunk *nextPtr;	/* Next chunk of the line, or NULL. */
    TextStyle *stylePtr;	/* Style; the chunk holds one reference. */
    TkTextDisplayProc *displayProc;	/* NULL: elided, nothing drawn. */
    TkTextUndisplayProc *undisplayProc;	/* When the chunk is discarded, or
					 * NULL. */
    TkTextMeasureProc *measureProc;	/* x -> byte offset in the chunk. */
    TkTextBboxProc *bboxProc;	/* Box of one byte of the chunk. */
    int numBytes;		/* Bytes of text covered. */
    int minAscent;		/* Pixels needed above the baseline... */
    int minDescent;		/* ...and below it. */
    int minHeight;		/* Least height of the line. */
    int width;			/* Pixel width. */
    int breakIndex;		/* The line may break after this many bytes;
				 * 0: nowhere, -1: not yet known. */
    ClientData clientData;	/* The segment kind's; a CharInfo for
				 * characters. */
};

/* The client data of a character chunk. */
struct CharInfo {
    int drawEol;		/* Draw the -showeol mark after the text. */
    int numBytes;		/* Bytes drawn: the chunk's less a final
				 * newline. */
    int offset;			/* Where the bytes sit in the line's
				 * charBuffer. */
    const char *chars;		/* charBuffer + offset; repaired whenever
				 * the buffer moves. */
    CharInfo *nextPtr;		/* Link while on the free list. */
};

/* Bits of DLine.flags. */
enum : int {
    HAS_3D_BORDER = 0x001,	/* A chunk's style has a bevelled border. */
    NEW_LAYOUT = 0x002,		/* Laid out since last drawn. */
    TOP_LINE = 0x004,		/* Was the top line when last drawn. */
    BOTTOM_LINE = 0x008,	/* Was the bottom line when last drawn. */
    OLD_Y_INVALID = 0x010,	/* The image on screen cannot be reused. */
    FOLD_UNDERLINED = 0x020,	/* Drawn with the folded-block underline. */
    FOLD_HIGHLIGHT = 0x040,	/* Fold margin drawn highlighted. */
    MARGINS_INVALID = 0x080,	/* The margins must be drawn again. */
    LINE_START = 0x100,		/* Starts its logical line. */
    LINE_END = 0x200		/* Ends its logical line. */
};

/* One display line: a logical line or a piece of one. */
struct DLine {
    TkTextIndex index;		/* First byte shown. */
    int byteCount;		/* Bytes covered, elided ones and the final
				 * newline included. */
    int logicalLinesMerged;	/* Following logical lines joined in through
				 * elided newlines. */
    int y;			/* Top in window coordinates. */
    int oldY;			/* y when last drawn; 0 when new. */
    int height;			/* Pixels, spacing included. */
    int baseline;		/* From the top to the text baseline. */
    int spaceAbove;		/* Blank pixels at the top... */
    int spaceBelow;		/* ...and at the bottom. */
    int length;			/* Right edge of the last chunk, at least
				 * edgeColumn x charWidth. */
    TkTextDispChunk *chunkPtr;	/* First chunk, or NULL. */
    DLine *nextPtr;		/* Next line of whatever list holds it. */
    int flags;			/* HAS_3D_BORDER ... LINE_END. */
    Tcl_DString charBuffer;	/* The characters of all character chunks,
				 * in layout order. */
    int lineNumberShown;	/* Number last drawn in the number margin;
				 * -1: none. */
    int foldSymbolShown;	/* Fold symbol last drawn; 0: none. */
};

/* Bits of TextDInfo.flags. */
enum : int {
    DINFO_OUT_OF_DATE = 0x01,	/* The line list must be brought up to
				 * date. */
    REDRAW_PENDING = 0x02,	/* DisplayText is scheduled; one widget
				 * reference is held for it. */
    REDRAW_BORDERS = 0x04,	/* Border, highlight and padding too. */
    REPICK_NEEDED = 0x08,	/* Pick the current character again. */
    DINFO_UPDATE_METRICS = 0x10,/* The height update gave way to a
				 * redisplay and restarts after it. */
    DINFO_RELAYOUT_WINDOW = 0x20/* The text area's geometry must be
				 * computed again. */
};

/* The display record of one widget. */
struct TextDInfo {
    Tcl_HashTable styleTable;	/* StyleValues -> TextStyle. Empty once
				 * every line is freed; TkTextFreeDInfo
				 * checks it. */
    DLine *dLinePtr;		/* Lines on screen, top to bottom. */
    DLine *freeDLines;		/* Recycled records, linked by nextPtr. */
    TkTextDispChunk *freeChunks;
    CharInfo *freeCharInfos;
    int topPixelOffset;		/* Pixels of the top line above the window,
				 * as drawn... */
    int newTopPixelOffset;	/* ...and as wanted; always the one that
				 * belongs to the widget's topIndex. */
    GC copyGC;			/* No graphics exposures: copies pixmaps. */
    GC scrollGC;		/* Graphics exposures: scrolls the window. */
    int x, y;			/* Top-left corner of the text area. */
    int maxX, maxY;		/* Its right and bottom edges, exclusive. */
    int topOfEof;		/* The blank area below the last line is
				 * filled down from here. */
    int newXPixelOffset;	/* Horizontal scroll wanted... */
    int curXPixelOffset;	/* ...and drawn. */
    int maxLength;		/* Longest line on screen. */
    double xScrollFirst, xScrollLast;	/* Fractions last reported; -1:
					 * never. */
    double yScrollFirst, yScrollLast;
    int scanMarkXPixel;		/* "scan mark" state. */
    int scanMarkX;
    int scanTotalYScroll;
    int scanMarkY;
    int dLinesInvalidated;	/* Set whenever lines are freed. */
    int flags;			/* DINFO_OUT_OF_DATE ... */
    int lineMetricUpdateEpoch;	/* Epoch of valid line heights; never 0. */
    int currentMetricUpdateLine;/* Next line of the height update; -1:
				 * from the first. */
    int lastMetricUpdateLine;	/* Where it stops; -1: none. */
    TkTextIndex metricIndex;	/* A very long line measured in part:
				 * where measuring goes on, */
    int metricPixelHeight;	/* the height so far */
    int metricEpoch;		/* and the document's stateEpoch then; -1:
				 * none. */
    Tcl_TimerToken lineUpdateTimer;	/* Height update; holds a widget
					 * reference. */
    Tcl_TimerToken scrollbarTimer;	/* View report; holds one too. */
    int insertLineNum;		/* The insert mark at the last redisplay. */
    int insertByteIndex;
    int numRedisplays;		/* Counters read by the unit tests. */
    int numLinesDrawn;
    int numCopies;
    int numMeasured;
};

/* Actions of TkTextFreeDLines. */
enum : int {
    DLINE_FREE = 0,		/* Free lines not on the screen list. */
    DLINE_UNLINK = 1,		/* Unlink them from it first. */
    DLINE_FREE_TEMP = 2		/* Lines laid out only to be measured. */
};

/* Placement modes of TkTextSetYView besides a pixel offset (>= 0). */
enum : int {
    TK_TEXT_PICKPLACE = -1,	/* Bring the index into view, moving little. */
    TK_TEXT_NOPIXELADJUST = -2	/* Keep the top offset if the top stays. */
};

/* Kinds of scroll request (TkTextGetScrollInfo). */
enum : int {
    TKTEXT_SCROLL_MOVETO = 1, TKTEXT_SCROLL_PAGES = 2,
    TKTEXT_SCROLL_UNITS = 3, TKTEXT_SCROLL_ERROR = 4,
    TKTEXT_SCROLL_PIXELS = 5
};

/*
 * ----------------------------------------------------------------------
 * Debugging.
 * ----------------------------------------------------------------------
 */

/* Process-wide switch: check the tree after every change. */
extern int tkBTreeDebug;
/* Process-wide switch: trace the display into the tk_text... variables. */
extern int tkTextDebug;

void TkTextDebug(const char *format, ...)
#ifdef __GNUC__
	__attribute__((format(printf, 1, 2)))
#endif
	;
void TkTextDebugRegister(Tcl_Interp *interp);
[[noreturn]] void TkTextAssert(const char *condition, const char *file,
	int line);

/*
 * Check an invariant; file is the source name the report carries (such as
 * "generic\\tkTextBTree"). TEXT_ASSERT_MSG reports a text of its own.
 */
#define TEXT_ASSERT(cond, file) \
    ((cond) ? (void) 0 : TkTextAssert(#cond, (file), __LINE__))
#define TEXT_ASSERT_MSG(cond, text, file) \
    ((cond) ? (void) 0 : TkTextAssert((text), (file), __LINE__))

/*
 * ----------------------------------------------------------------------
 * Procedures shared between files.
 * ----------------------------------------------------------------------
 */

/* The line tree (tkTextBTree.cpp). */
TkTextBTree TkBTreeCreate(TkSharedText *sharedTextPtr);
void TkBTreeDestroy(TkTextBTree tree);
void TkBTreeAddClient(TkTextBTree tree, TkText *textPtr, int defaultHeight);
void TkBTreeRemoveClient(TkTextBTree tree, TkText *textPtr);
void TkBTreeSetClientRange(TkText *textPtr, int defaultHeight);
int TkBTreeEpoch(TkTextBTree tree);
int TkBTreeNumLines(TkTextBTree tree, const TkText *textPtr);
TkTextLine *TkBTreeFindLine(TkTextBTree tree, const TkText *textPtr,
	int lineIndex);
int TkBTreeLinesTo(const TkText *textPtr, TkTextLine *linePtr);
TkTextLine *TkBTreeNextLine(const TkText *textPtr, TkTextLine *linePtr);
TkTextLine *TkBTreePreviousLine(const TkText *textPtr, TkTextLine *linePtr);
int TkBTreeNumPixels(TkTextBTree tree, const TkText *textPtr);
TkTextLine *TkBTreeFindPixelLine(TkTextBTree tree, const TkText *textPtr,
	int pixels, int *pixelOffset);
int TkBTreePixelsTo(const TkText *textPtr, TkTextLine *linePtr);
int TkBTreeSetLineHeight(TkText *textPtr, TkTextLine *linePtr,
	int newPixelHeight, int mergedLines);
int TkTextIsLineVisible(const TkText *textPtr, TkTextLine *linePtr);
void TkBTreeVisibilityChanged(const TkText *textPtr, TkTextLine *linePtr);
TkTextLine *TkBTreeNextVisibleLine(const TkText *textPtr,
	TkTextLine *linePtr);
TkTextLine *TkBTreePreviousVisibleLine(const TkText *textPtr,
	TkTextLine *linePtr);
int TkBTreeVisibleLinesTo(const TkText *textPtr, TkTextLine *linePtr);
int TkBTreeNumVisibleLines(TkTextBTree tree, const TkText *textPtr);
void TkBTreeInsertString(TkTextBTree tree, TkTextIndex *indexPtr,
	const char *string);
void TkBTreeDeleteRange(TkTextBTree tree, TkTextIndex *index1Ptr,
	TkTextIndex *index2Ptr);
void TkBTreeLinkSegment(TkTextSegment *segPtr, TkTextIndex *indexPtr);
void TkBTreeUnlinkSegment(TkTextSegment *segPtr, TkTextLine *linePtr);
void TkBTreeCheck(TkTextBTree tree);
TkTextSegment *TkTextSplitSeg(TkTextIndex *indexPtr);
void TkTextCleanupLine(TkTextLine *linePtr);
int TkBTreeLineLength(TkTextLine *linePtr);

/* Node bookkeeping shared by the tree and its toggles. */
void TkBTreeRecountNode(TkTextBTree tree, Node *nodePtr);

/* Tag toggles (tkTextToggle.cpp). */
int TkBTreeTag(TkTextIndex *index1Ptr, TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, int add);
int TkBTreeCharTagged(const TkTextIndex *indexPtr, TkTextTag *tagPtr);
void TkBTreeStartSearch(TkTextIndex *index1Ptr, TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, TkTextSearch *searchPtr);
void TkBTreeStartSearchBack(TkTextIndex *index1Ptr, TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, TkTextSearch *searchPtr);
int TkBTreeNextTag(TkTextSearch *searchPtr);
int TkBTreePrevTag(TkTextSearch *searchPtr);
void TkBTreeChangeNodeToggleCount(Node *nodePtr, TkTextTag *tagPtr,
	int delta);
TkTextTag **TkBTreeGetTags(const TkTextIndex *indexPtr,
	const TkText *textPtr, TagInfo *infoPtr);
void TkTextFreeTagInfo(TagInfo *infoPtr);
int TkTextIsElided(const TkText *textPtr, const TkTextIndex *indexPtr,
	TkTextElideInfo *infoPtr);
void TkTextFreeElideInfo(TkTextElideInfo *infoPtr);
void TkBTreeFreeSummaries(Summary *summaryPtr);

/* Indices and movement (tkTextIndex.cpp). */

/* Room for a printed index, "line.char" with its NUL. */
constexpr int TK_POS_CHARS = 30;

TkTextIndex *TkTextMakeByteIndex(TkTextBTree tree, const TkText *textPtr,
	int lineIndex, int byteIndex, TkTextIndex *indexPtr);
TkTextIndex *TkTextMakeCharIndex(TkTextBTree tree, TkText *textPtr,
	int lineIndex, int charIndex, TkTextIndex *indexPtr);
int TkTextMakePixelIndex(TkText *textPtr, int pixelIndex,
	TkTextIndex *indexPtr);
TkTextSegment *TkTextIndexToSeg(const TkTextIndex *indexPtr, int *offsetPtr);
int TkTextSegToOffset(const TkTextSegment *segPtr,
	const TkTextLine *linePtr);
int TkTextPrintIndex(const TkText *textPtr, const TkTextIndex *indexPtr,
	char *string);
Tcl_Obj *TkTextNewIndexObj(TkText *textPtr, const TkTextIndex *indexPtr);
int TkTextIndexCmp(const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr);
const TkTextIndex *TkTextGetIndexFromObj(Tcl_Interp *interp,
	TkText *textPtr, Tcl_Obj *objPtr);
int TkTextGetObjIndex(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *idxPtr,
	TkTextIndex *indexPtr);
int TkTextSharedGetObjIndex(Tcl_Interp *interp,
	TkSharedText *sharedTextPtr, Tcl_Obj *idxPtr, TkTextIndex *indexPtr);
int TkTextGetIndex(Tcl_Interp *interp, TkText *textPtr, const char *string,
	TkTextIndex *indexPtr);
int TkTextIndexForwBytes(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr);
int TkTextIndexBackBytes(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr);
void TkTextIndexForwChars(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr, int type);
void TkTextIndexBackChars(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr, int type);
int TkTextIndexCount(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int type);
void TkTextElideToggled(const TkText *textPtr, TkTextElideInfo *infoPtr,
	const TkTextSegment *segPtr, int forward);
int TkTextCharLength(const char *p, const char *end);

/* Options and geometry (tkTextConfig.cpp). */

/* Change-mask bits of the widget options, as Tk_SetOptions reports them. */
enum : int {
    TK_TEXT_LINE_GEOMETRY = 0x1,	/* Every line height may have changed. */
    TK_TEXT_LINE_RANGE = 0x2,		/* -startline or -endline. */
    TK_TEXT_CURSOR_ONLY = 0x1000,	/* -cursor. */
    TK_TEXT_AUTOSEP_ONLY = 0x2000	/* -autoseparators. */
};

extern const Tk_OptionSpec tkTextOptionSpecs[];
int TkTextDefaultTabWidth(const TkText *textPtr);
int TkTextConfigureText(Tcl_Interp *interp, TkText *textPtr, int objc,
	Tcl_Obj *const objv[], int newWidget);
void TkTextWorldChanged(TkText *textPtr, int mask);
TkTextTabArray *TkTextGetTabs(Tcl_Interp *interp, TkText *textPtr,
	Tcl_Obj *stringPtr);

/* Text modification and undo (tkTextModify.cpp, tkTextUndo.cpp): the
 * insert, delete, replace and edit subcommands. */
int TkTextInsertCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextDeleteCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextReplaceCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextEditCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
Tcl_Obj *TkTextGetText(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int visibleOnly);
int TkTextIndexCountSigned(const TkText *textPtr,
	const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr, int type);

/* Marks (tkTextMark.cpp). */
int TkTextMarkCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
TkTextSegment *TkTextSetMark(TkText *textPtr, const char *name,
	TkTextIndex *indexPtr);
void TkTextMarkSegToIndex(TkText *textPtr, TkTextSegment *markPtr,
	TkTextIndex *indexPtr);
int TkTextMarkNameToIndex(TkText *textPtr, const char *name,
	TkTextIndex *indexPtr);
void TkTextFreeMark(TkTextSegment *markPtr);
const char *TkTextMarkName(TkText *textPtr, TkTextSegment *segPtr);

/* Tags (tkTextTag.cpp). */
TkTextTag *TkTextCreateTag(TkText *textPtr, const char *tagName,
	int *newTag);
void TkTextDeleteTag(TkText *textPtr, TkTextTag *tagPtr);
void TkTextFreeTag(TkText *textPtr, TkTextTag *tagPtr);
void TkTextBindProc(ClientData clientData, XEvent *eventPtr) noexcept;
void TkTextPickCurrent(TkText *textPtr, XEvent *eventPtr);
void TkTextUpdateTagFlags(TkTextTag *tagPtr);
void TkTextLostSelection(ClientData clientData) noexcept;
int TkTextTagCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* Search and dump (tkTextSearch.cpp, tkTextDump.cpp). */
int TkTextSearchCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextDumpCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* The widget core (tkText.cpp). */
void TkTextSendVirtualEvent(TkText *textPtr, const char *name);
void TkTextSelectionEvent(TkText *textPtr);
void TkTextModifiedEvent(TkText *textPtr);
void TkTextReleaseShared(TkSharedText *sharedTextPtr);
void TkTextBlinkProc(ClientData clientData) noexcept;

/* Folding (tkTextFold.cpp): per-widget fold flags and the line
 * subcommands linefoldable, linefoldlevel and linevisible. */
int TkTextLineIsFolded(const TkText *textPtr, const TkTextLine *linePtr);
int TkTextLineSetFolded(TkText *textPtr, TkTextLine *linePtr, int folded);
int TkTextLineSetVisible(TkText *textPtr, TkTextLine *linePtr, int visible);
TkTextLine *TkTextFoldParent(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr);
TkTextLine *TkTextFoldLastLine(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr);
void TkTextSetFoldHighlight(TkText *textPtr, TkTextLine *linePtr);
int TkTextLineFoldableCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLineFoldLevelCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLineVisibleCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* The display (tkTextDisp.cpp, tkTextView.cpp). */
void TkTextCreateDInfo(TkText *textPtr);
void TkTextFreeDInfo(TkText *textPtr);
void TkTextSetYView(TkText *textPtr, TkTextIndex *indexPtr, int pickPlace);
void TkTextRelayoutWindow(TkText *textPtr, int mask);
void TkTextRedrawRegion(TkText *textPtr, int x, int y, int width,
	int height);
void TkTextChanged(TkSharedText *sharedTextPtr, TkText *textPtr,
	const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr);
void TkTextRedrawTag(TkSharedText *sharedTextPtr, TkText *textPtr,
	const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, int withTag);
void TkTextEventuallyRepick(TkText *textPtr);
void TkTextEventuallyUpdate(TkText *textPtr);
int TkTextLineMetricEpoch(const TkText *textPtr);
int TkTextIndexBbox(TkText *textPtr, const TkTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *charWidthPtr);
int TkTextDLineInfo(TkText *textPtr, const TkTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *basePtr);
void TkTextPixelIndex(TkText *textPtr, int x, int y, TkTextIndex *indexPtr,
	int *nearest);
void TkTextFindDisplayLineEnd(TkText *textPtr, TkTextIndex *dlineIndexPtr,
	int end, int *xOffset);
void TkTextIndexOfX(TkText *textPtr, int xOffset, TkTextIndex *indexPtr);
int TkTextDisplayLineAtOffset(TkText *textPtr, TkTextIndex *indexPtr,
	int pixelOffset);

/* Layout and redisplay (tkTextDisp.cpp), for the view and the margins. */
DLine *TkTextLayoutDLine(TkText *textPtr, const TkTextIndex *indexPtr);
int TkTextCharLayoutProc(TkText *textPtr, TkTextIndex *indexPtr,
	TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr);
void TkTextFreeDLines(TkText *textPtr, DLine *firstPtr, DLine *lastPtr,
	int action);
DLine *TkTextFindDLine(DLine *dlPtr, const TkTextIndex *indexPtr);
void TkTextUpdateDisplayInfo(TkText *textPtr);
void TkTextEventuallyRedisplay(TkText *textPtr);
void TkTextRelayoutMargins(TkText *textPtr);
void TkTextRedrawLineMargins(TkText *textPtr, TkTextLine *linePtr);
void TkTextRedrawAllMargins(TkText *textPtr);
void TkTextInsertDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int x, int y, int height, int baseline, Display *display,
	Drawable dst, int screenY);
void TkTextDebugAppend(TkText *textPtr, const char *varName,
	const char *element);
void TkTextDebugAppendIndex(TkText *textPtr, const char *varName,
	const TkTextIndex *indexPtr);

/* Line metrics, the view and pixel lookup (tkTextView.cpp). */
void TkTextStartMetricTimer(TkText *textPtr, int ms);
void TkTextStartScrollbarTimer(TkText *textPtr);
int TkTextUpdateLineMetrics(TkText *textPtr, int lineNum, int endLine,
	int doThisMuch);
int TkTextUpdateOneLine(TkText *textPtr, TkTextLine *linePtr,
	int pixelHeight, TkTextIndex *indexPtr, int partial);
int TkTextIndexYPixels(TkText *textPtr, const TkTextIndex *indexPtr);
void TkTextGetXView(Tcl_Interp *interp, TkText *textPtr, int report);
void TkTextGetYView(Tcl_Interp *interp, TkText *textPtr, int report);
int TkTextGetScrollInfo(Tcl_Interp *interp, TkText *textPtr, int objc,
	Tcl_Obj *const objv[], double *dblPtr, int *intPtr);
TkTextLine *TkTextNearestVisibleLine(TkText *textPtr, TkTextLine *linePtr);
int TkTextXviewCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextYviewCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextScanCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextSeeCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* Actions of TkTextInvalidateLineMetrics. */
enum : int {
    TK_TEXT_INVALIDATE_ONLY = 0,
    TK_TEXT_INVALIDATE_INSERT = 1,
    TK_TEXT_INVALIDATE_DELETE = 2
};
void TkTextInvalidateLineMetrics(TkSharedText *sharedTextPtr,
	TkText *textPtr, TkTextLine *linePtr, int lineCount, int action);

/* The lexer registry, the lexer subcommand and the engine
 * (tkTextHighlight.cpp). */
TkTextLexerType *TkTextGetLexerTypes(Tcl_Interp *interp);
int TkTextLexerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLexerConfigure(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
void TkTextFreeLexer(TkText *textPtr, TkTextLexer *lexerPtr);
int TkTextIsStyleTag(const TkTextLexer *lexerPtr, const TkTextTag *tagPtr);
TkTextTag *TkTextGetStyleTag(const TkTextLexer *lexerPtr,
	const TkTextIndex *indexPtr);
int TkTextGetTableIndex(Tcl_Interp *interp, const char *string,
	const char *const *table, const char *label, int flags, int *indexPtr);
int TkTextMoveCharIndex(const TkText *textPtr, TkTextIndex *indexPtr,
	TkTextSegment **segPtrPtr, int *offsetPtr, int count);
void TkTextInvalidateLexLines(TkSharedText *sharedTextPtr, int firstLine,
	int numLines);
void TkTextLexLinesInserted(TkSharedText *sharedTextPtr, int lineIndex,
	int numLines);
void TkTextLexLinesDeleted(TkSharedText *sharedTextPtr, int lineIndex);
void TkTextLexPending(TkSharedText *sharedTextPtr);

/* Margins and line markers (tkTextMargin.cpp, tkTextLineMarker.cpp). */
void TkTextCreateMargins(TkText *textPtr);
void TkTextFreeMargins(TkText *textPtr);
void TkTextMarginLineCountChanged(TkText *textPtr, int count);
void TkTextMarginsForgetActiveLine(TkText *textPtr);
void TkTextMarginsLayout(TkText *textPtr);
void TkTextMarginWidths(TkText *textPtr, int *leftPtr, int *rightPtr);
int TkTextMarginShown(TkText *textPtr, TkTextMargin *marginPtr, int *xPtr,
	int *widthPtr);
void TkTextDrawLineMargins(TkText *textPtr, TkTextLine *linePtr,
	Drawable pixmap, GC copyGC, int y, int height, int baseline,
	int dlineFlags);
int TkTextMarginFoldSymbols(TkText *textPtr, TkTextLine *linePtr,
	int dlineFlags);
void TkTextLineMarkersInit(TkText *textPtr);
void TkTextLineMarkersFree(TkText *textPtr);
void TkTextLineRemoveMarkers(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr);

/* The undo stack (tkTextUndo.cpp). */
TkUndoRedoStack *TkUndoInitStack(Tcl_Interp *interp, int maxdepth);
void TkUndoSetDepth(TkUndoRedoStack *stack, int maxdepth);
void TkUndoClearStacks(TkUndoRedoStack *stack);
void TkUndoFreeStack(TkUndoRedoStack *stack);
int TkUndoInsertSeparator(TkUndoAtom **stack);
void TkUndoInsertUndoSeparator(TkUndoRedoStack *stack);
void TkUndoPushAction(TkUndoRedoStack *stack, TkUndoSubAtom *apply,
	TkUndoSubAtom *revert);
TkUndoSubAtom *TkUndoMakeSubAtom(TkUndoProc *funcPtr, ClientData clientData,
	Tcl_Obj *actionObj, TkUndoSubAtom *subAtomList);
TkUndoSubAtom *TkUndoMakeCmdSubAtom(Tcl_Command command,
	Tcl_Obj *actionScript, TkUndoSubAtom *subAtomList);
int TkUndoRevert(TkUndoRedoStack *stack);
int TkUndoApply(TkUndoRedoStack *stack);

#endif /* ORLO_INT_H */
