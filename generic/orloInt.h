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
#include <vector>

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
struct TkTextMarginPixmaps;
struct TkTextEmbImage;
struct TkTextEmbWindow;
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
    LineClientData *clientData;	/* One entry per client slot: height,
				 * epoch and flags. */
    int markerBits;		/* 0x10000 << n: some client shows a marker
				 * for this line in symbol margin n+1. */
    int lineState;		/* Lexer state at the end of the line. */
    int foldLevel;		/* Fold level word of the lexer. */
    LineClientData clientSpace;	/* clientData points here while the
				 * tree has one client: no block of its
				 * own, and a pixel lookup touches one
				 * record. */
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
    long long *numPixels;	/* Per client: sum of the line heights,
				 * wide: a document may pass 2^31 pixels. */
    int visibleSpace;		/* numLinesVisible and numPixels point */
    long long pixelSpace;	/* here while the tree has one client. */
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
	TkTextEmbImage *ei;	/* "image": its own block, so that the
				 * union stays as small as a mark. */
	TkTextEmbWindow *ew;	/* "window": likewise. */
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

/* A character or byte number past the end of any line: TkTextMakeCharIndex
 * and TkTextMakeByteIndex take it to the line's newline. */
constexpr int TEXT_LINE_END = INT_MAX;

extern const TkTextSegType tkTextCharType;
extern const TkTextSegType tkTextToggleOnType;
extern const TkTextSegType tkTextToggleOffType;
extern const TkTextSegType tkTextLeftMarkType;
extern const TkTextSegType tkTextRightMarkType;
extern const TkTextSegType tkTextEmbImageType;
extern const TkTextSegType tkTextEmbWindowType;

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

/*
 * An array of T with room for N elements inside the record and a heap
 * block beyond: the records that collect tags live on the stack, one per
 * chunk of a display line, and most positions carry a handful of tags.
 */
template <typename T, int N>
class TkTextSmallArray {
public:
    TkTextSmallArray() = default;
    TkTextSmallArray(const TkTextSmallArray &) = delete;
    TkTextSmallArray &operator=(const TkTextSmallArray &) = delete;

    /* The elements: the inline ones until the array grew. */
    T *Data() { return more.empty() ? space : more.data(); }

    /* Whether the elements moved to the heap. */
    bool Grown() const { return !more.empty(); }

    /* Room for at least size elements, those held so far kept. */
    T *Grow(int size) {
	if (size > N && static_cast<std::size_t>(size) > more.size()) {
	    if (more.empty()) {
		more.assign(space, space + N);
	    }
	    more.resize(static_cast<std::size_t>(size));
	}
	return Data();
    }

    /* Back to the inline elements; the heap block goes. */
    T *Release() {
	std::vector<T>().swap(more);
	return space;
    }

private:
    T space[N];			/* The first N elements. */
    std::vector<T> more;	/* All elements once there are more. */
};

/* Inline capacity of tag-collecting records. */
constexpr int TEXT_INLINE_TAGS = 64;

/* The tags on at a position (TkBTreeGetTags). */
struct TagInfo {
    int numTags;		/* Entries in use. */
    int arraySize;		/* Capacity of the two arrays. */
    TkTextTag **tagPtrs;	/* Tags met, in order. */
    int *counts;		/* Toggles met per tag. */
    TkTextSmallArray<TkTextTag *, TEXT_INLINE_TAGS> tagSpace;
    TkTextSmallArray<int, TEXT_INLINE_TAGS> countSpace;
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
    TkTextSmallArray<int, TEXT_INLINE_TAGS> deftagCnts;
    TkTextSmallArray<TkTextTag *, TEXT_INLINE_TAGS> deftagPtrs;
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
enum TkTextTabAlign : int {
    TEXT_TAB_LEFT, TEXT_TAB_RIGHT, TEXT_TAB_CENTER, TEXT_TAB_NUMERIC
};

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
    TkUndoProc *callbackProc;	/* Callback step, or NULL for a script. */
    ClientData clientData;	/* First argument of callbackProc. */
    Tcl_Obj *action;		/* Callback argument or script (held). */
    TkUndoSubAtom *nextPtr;	/* Next step; steps run in list order. */
};

enum TkUndoAtomType : int { TK_UNDO_SEPARATOR, TK_UNDO_ACTION };

/* An element of the undo or redo list. */
struct TkUndoAtom {
    TkUndoAtomType type;	/* Separator or action. */
    TkUndoSubAtom *apply;	/* Steps performing the action (redo). */
    TkUndoSubAtom *revert;	/* Steps reversing it (undo). */
    TkUndoAtom *nextPtr;	/* Next, older element. */
    TkUndoAtom *prevPtr;	/* Newer element; NULL at the top. */
};

/*
 * The undo or the redo list. Both ends are known, so that the depth limit
 * drops the oldest groups from the bottom without walking the list.
 */
struct TkUndoList {
    TkUndoAtom *topPtr;		/* Most recent element, or NULL. */
    TkUndoAtom *bottomPtr;	/* Oldest element, or NULL. */
    int numSeparators;		/* Separators on the list. */
};

/* The undo and redo lists of a document. */
struct TkUndoRedoStack {
    TkUndoList undoStack;	/* Most recent first. */
    TkUndoList redoStack;	/* Most recently undone first. */
    Tcl_Interp *interp;		/* Where scripts run. */
    int maxdepth;		/* Limit on depth; 0: none. */
    int depth;			/* Groups closed on the undo list: one per
				 * separator pushed, one less per undo; never
				 * above a positive maxdepth. */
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
    Tcl_TimerToken sliceTimer;	/* Next background slice, or NULL. */
};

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
    int replaying;		/* An undo or redo is replaying changes:
				 * they are not recorded. */
    int lastEditMode;		/* EDIT_... of the last recorded edit. */
    TkTextLexer *lexerPtr;	/* The document's lexer, or NULL. */
    TkText *peers;		/* Widgets showing the document, newest
				 * first, chained through TkText.next. */
    TkTextEmbWindow *windowList;/* Every window segment of the document,
				 * newest first. */
    unsigned windowSerial;	/* Last serial given to a window segment. */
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
    int numFoldedLines;		/* Lines with LINE_FOLDED in that slot. */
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
    int selEpoch;		/* Tree epoch when the transfer began: a
				 * change since ends it. */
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
    TkTextMarginPixmaps *marginPixmapsPtr;	/* Pixmaps the margins are
					 * drawn through, kept between
					 * redisplays; NULL before the
					 * first. */
    TkTextLine *foldHighlightLine;	/* Line whose fold block is
					 * highlighted, or NULL. */
    TkTextLine *foldHighlightFirst;	/* First line that carries
					 * LINE_FOLD_HIGHLIGHT, or NULL. */
    TkTextLine *foldHighlightLast;	/* Last such line, or NULL. */
    int showTabs, showEol;	/* -showtabs, -showeol. */
    XColor *whitespaceColor;	/* -whitespaceforeground. */
    GC whitespaceGC;		/* For tab arrows and line ends, or NULL. */
    int lineNumberMode;		/* -linenumbers: 0 document, 1 relative. */
    int edgeColumn;		/* -edgecolumn; 0: none. */
    XColor *edgeColor;		/* -edgecolor. */
};

/*
 * The largest size in pixels that X can draw: its coordinates and sizes are
 * 16-bit. Pixel options, display line heights and window requests stay
 * within it.
 */
constexpr int TK_TEXT_MAX_PIXELS = 32767;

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
    bool textDrawn;		/* The text went out with the chunk before's
				 * drawing call. */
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
    LINE_END = 0x200,		/* Ends its logical line. */
    HIDDEN_LINES = 0x400	/* Starts on a hidden line; in a list it
				 * stands for every hidden line up to the
				 * next line shown. */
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
    int flags;			/* HAS_3D_BORDER ... HIDDEN_LINES. */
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
/*
 * The display-line starts of the logical line (with the lines that elided
 * newlines join to it) that index movement walked last, so that moving
 * within a long wrapped line does not lay it out again from its start.
 * Valid only while both epochs it carries are current.
 */
struct TextLineStarts {
    unsigned long long layoutEpoch;	/* TextDInfo's layoutEpoch then. */
    int treeEpoch;			/* The tree's epoch then. */
    std::vector<TkTextIndex> starts;	/* Ascending; starts[0] opens the
					 * line, each next one follows the
					 * display line before it. */
};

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
    unsigned long long layoutEpoch;	/* Bumped whenever the layout of
					 * some line may have changed. */
    TextLineStarts *lineStartsPtr;	/* Of the line last walked, or
					 * NULL. */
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

/* Some line may lay out differently now: the display-line starts kept for
 * index movement go stale. */
static inline void
TkTextLayoutChanged(TextDInfo *dInfoPtr)
{
    dInfoPtr->layoutEpoch++;
}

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

/*
 * ----------------------------------------------------------------------
 * Embedded images and windows.
 * ----------------------------------------------------------------------
 */

/* Values of the -align option of embedded objects. */
enum : int {
    TEXT_ALIGN_BASELINE, TEXT_ALIGN_BOTTOM, TEXT_ALIGN_CENTER, TEXT_ALIGN_TOP
};

/* Widest or tallest an embedded object is laid out. */
constexpr int TEXT_EMB_MAX_SIZE = 32767;

/* The body of an image segment; also the record of its options. */
struct TkTextEmbImage {
    TkSharedText *sharedTextPtr;/* The document. */
    TkTextSegment *segPtr;	/* The segment this body belongs to. */
    TkTextLine *linePtr;	/* Line holding the segment. */
    char *imageString;		/* -image, or NULL. */
    char *imageName;		/* -name, or NULL. */
    char *name;			/* Unique name in imageTable; set once. */
    Tk_Image image;		/* Instance of -image, or NULL. */
    int align;			/* -align: TEXT_ALIGN_... */
    int padX, padY;		/* -padx, -pady; never negative. */
    int chunkCount;		/* Chunks showing the image. */
    Tk_OptionTable optionTable;
};

/* States of a window client's -create script. */
enum : int {
    EMB_CREATE_NONE,		/* Not asked for. */
    EMB_CREATE_PENDING,		/* An idle call will run it; it holds a
				 * widget reference. */
    EMB_CREATE_RUNNING,		/* Running now. */
    EMB_CREATE_FAILED		/* Failed: not again until reconfigured. */
};

/* What one widget shows of a window segment. */
struct TkTextEmbWindowClient {
    TkText *textPtr;		/* The widget. */
    Tk_Window tkwin;		/* Window shown in it, or NULL. */
    int chunkCount;		/* Chunks of this widget's display lines
				 * made for the segment; the record lives
				 * at least as long as they do. */
    int displayed;		/* Placed by the last redisplay. */
    int unmapPending;		/* A delayed unmap is scheduled. */
    int createState;		/* EMB_CREATE_... */
    TkTextEmbWindow *parent;	/* The segment's body. */
    TkTextEmbWindowClient *next;/* Next client of the segment. */
};

/* The body of a window segment; also the record of its options. */
struct TkTextEmbWindow {
    TkSharedText *sharedTextPtr;/* The document. */
    Tk_Window tkwin;		/* -window, filled from the calling widget's
				 * client while options are read or set. */
    TkTextSegment *segPtr;	/* The segment this body belongs to. */
    TkTextLine *linePtr;	/* Line holding the segment. */
    char *create;		/* -create script, or NULL. */
    int align;			/* -align: TEXT_ALIGN_... */
    int padX, padY;		/* -padx, -pady; never negative. */
    int stretch;		/* -stretch. */
    Tk_OptionTable optionTable;
    TkTextEmbWindowClient *clients;	/* One per widget showing it. */
    unsigned serial;		/* Unique in the document: tells a
				 * script's caller whether the segment
				 * still exists. */
    TkTextEmbWindow *prevPtr, *nextPtr;	/* The document's windowList. */
};

/*
 * ----------------------------------------------------------------------
 * Debugging (tkTextDebug.cpp).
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
bool TkTextDebugListening();
const char *TkTextTracePath(const TkText *textPtr);
void TkTextDebugAppend(TkText *textPtr, const char *varName,
	const char *element);
void TkTextDebugAppendIndex(TkText *textPtr, const char *varName,
	const TkTextIndex *indexPtr);
void TkTextDebugReset(TkText *textPtr, const char *varName);

/*
 * Holds trace writes back while a widget command, creation or timer runs,
 * and writes them when it ends. Declare it after the TextHold of the
 * widget, so that the widget outlives the scripts of the writes.
 */
class TkTextTraceHold {
public:
    TkTextTraceHold();
    ~TkTextTraceHold();
    TkTextTraceHold(const TkTextTraceHold &) = delete;
    TkTextTraceHold &operator=(const TkTextTraceHold &) = delete;
};
[[noreturn]] void TkTextAssert(const char *condition, const char *file,
	int line);

/* Check an invariant; a failure reports the condition as written, with
 * the source file and line. */
#define TEXT_ASSERT(cond) \
    ((cond) ? (void) 0 : TkTextAssert(#cond, __FILE__, __LINE__))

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
long long TkBTreeNumPixels(TkTextBTree tree, const TkText *textPtr);
TkTextLine *TkBTreeFindPixelLine(TkTextBTree tree, const TkText *textPtr,
	long long pixels, int *pixelOffset);
long long TkBTreePixelsTo(const TkText *textPtr, TkTextLine *linePtr);
long long TkBTreeSetLineHeight(TkText *textPtr, TkTextLine *linePtr,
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
void TkBTreeSpliceSegment(TkTextSegment *segPtr, TkTextIndex *indexPtr);
void TkBTreeAddToSummary(Node *nodePtr, TkTextTag *tagPtr, int count);
void TkBTreeUnlinkSegment(TkTextSegment *segPtr, TkTextLine *linePtr);
void TkBTreeCheck(TkTextBTree tree);
void TkTextCleanupLine(TkTextLine *linePtr);
int TkBTreeLineLength(TkTextLine *linePtr);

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

/* Indices and movement (tkTextIndex.cpp). */

/* Room for a printed index, "line.char" with its NUL. */
constexpr int TK_POS_CHARS = 30;

int TkTextCharLength(const char *p, const char *end);
int TkTextPrevChar(const char *chars, int offset, int size);
TkTextIndex *TkTextMakeByteIndex(TkTextBTree tree, const TkText *textPtr,
	int lineIndex, int byteIndex, TkTextIndex *indexPtr);
TkTextIndex *TkTextMakeCharIndex(TkTextBTree tree, TkText *textPtr,
	int lineIndex, int charIndex, TkTextIndex *indexPtr);
int TkTextMakePixelIndex(TkText *textPtr, long long pixelIndex,
	TkTextIndex *indexPtr);
TkTextSegment *TkTextIndexToSeg(const TkTextIndex *indexPtr, int *offsetPtr);
int TkTextPrintIndex(const TkText *textPtr, const TkTextIndex *indexPtr,
	char *string);
bool TkTextIndexInWidget(const TkText *textPtr, const TkTextIndex *indexPtr);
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
int TkTextIndexCountSigned(const TkText *textPtr,
	const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr, int type);
int TkTextMoveCharIndex(const TkText *textPtr, TkTextIndex *indexPtr,
	TkTextSegment **segPtrPtr, int *offsetPtr, int count);
void TkTextIndexWholeChar(TkTextIndex *indexPtr, int forward);
void TkTextElideToggled(const TkText *textPtr, TkTextElideInfo *infoPtr,
	const TkTextSegment *segPtr, int forward);

/* Options and geometry (tkTextConfig.cpp). */

/* Change-mask bits of the widget options, as Tk_SetOptions reports them. */
enum : int {
    TK_TEXT_LINE_GEOMETRY = 0x1,	/* Every line height may have changed. */
    TK_TEXT_LINE_RANGE = 0x2,		/* -startline or -endline. */
    TK_TEXT_CURSOR_ONLY = 0x1000,	/* -cursor. */
    TK_TEXT_AUTOSEP_ONLY = 0x2000,	/* -autoseparators. */
    TK_TEXT_UNDO_OPTIONS = 0x4000	/* -undo, -maxundo. */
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
void TkTextShareUndoOptions(TkText *textPtr);

/* Whether a change made now goes on the undo list. */
inline int
TkTextRecordsUndo(const TkSharedText *sharedTextPtr)
{
    return sharedTextPtr->undo && !sharedTextPtr->replaying;
}
Tcl_Obj *TkTextGetText(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int visibleOnly);
int TkTextEmptyRangeError(Tcl_Interp *interp, TkText *textPtr);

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
int TkTextQueryOption(Tcl_Interp *interp, TkText *textPtr, void *recordPtr,
	Tk_OptionTable optionTable, bool cget, int objc,
	Tcl_Obj *const objv[]);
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
 * subcommands. */
int TkTextLineIsFolded(const TkText *textPtr, const TkTextLine *linePtr);
int TkTextLineSetFolded(TkText *textPtr, TkTextLine *linePtr, int folded);
int TkTextLineSetVisible(TkText *textPtr, TkTextLine *linePtr, int visible);
TkTextLine *TkTextFoldParent(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr);
TkTextLine *TkTextFoldLastLine(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr);
TkTextLine *TkTextShowFoldBlock(TkText *textPtr, TkTextLine *headerPtr,
	int show);
void TkTextRevealLine(TkText *textPtr, TkTextLine *linePtr);
void TkTextToggleContraction(TkText *textPtr, TkTextLine *linePtr);
void TkTextLineTakeFoldState(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	TkTextLine *fromPtr);
void TkTextSetFoldHighlight(TkText *textPtr, TkTextLine *linePtr);
void TkTextForgetFoldHighlight(TkText *textPtr);
int TkTextLineFoldableCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLineFoldLevelCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLineVisibleCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLineFoldedCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextLineFoldHighlightCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextToggleContractionCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* Layout (tkTextLayout.cpp): styles, display lines and their chunks. */
DLine *TkTextLayoutDLine(TkText *textPtr, const TkTextIndex *indexPtr);
int TkTextCharLayoutProc(TkText *textPtr, TkTextIndex *indexPtr,
	TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr);
DLine *TkTextFindDLine(DLine *dlPtr, const TkTextIndex *indexPtr);
int TkTextDLineNext(TkText *textPtr, const DLine *dlPtr,
	TkTextIndex *nextPtr);
TkTextLine *TkTextFindLineUp(TkText *textPtr, int *lineNumPtr,
	int wholeLine);
void TkTextFreeDLines(TkText *textPtr, DLine *firstPtr, DLine *lastPtr,
	int action);

/* Redisplay (tkTextDisp.cpp): the display record, invalidation, drawing. */
void TkTextCreateDInfo(TkText *textPtr);
void TkTextFreeDInfo(TkText *textPtr);
void TkTextEventuallyRedisplay(TkText *textPtr);
void TkTextRelayoutMargins(TkText *textPtr);
void TkTextRedrawLineMargins(TkText *textPtr, TkTextLine *linePtr);
void TkTextRedrawAllMargins(TkText *textPtr);
void TkTextChangedInWidget(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr);
void TkTextChanged(TkSharedText *sharedTextPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr);
void TkTextRedrawTagInWidget(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, TkTextTag *tagPtr, int withTag);
void TkTextRedrawTag(TkSharedText *sharedTextPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, TkTextTag *tagPtr, int withTag);
void TkTextEventuallyRepick(TkText *textPtr);
void TkTextEventuallyUpdate(TkText *textPtr);
void TkTextRedrawRegion(TkText *textPtr, int x, int y, int width,
	int height);
void TkTextRelayoutWindow(TkText *textPtr, int mask);
int TkTextLineMetricEpoch(const TkText *textPtr);
void TkTextUpdateDisplayInfo(TkText *textPtr);
void TkTextInsertDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int x, int y, int height, int baseline, Display *display,
	Drawable dst, int screenY);

/* Line metrics, the view and pixel lookup (tkTextView.cpp). */
void TkTextStartMetricTimer(TkText *textPtr, int ms);
void TkTextStartScrollbarTimer(TkText *textPtr);
int TkTextUpdateOneLine(TkText *textPtr, TkTextLine *linePtr,
	int pixelHeight, TkTextIndex *indexPtr, int partial);
int TkTextUpdateLineMetrics(TkText *textPtr, int lineNum, int endLine,
	int doThisMuch);

/* Actions of TkTextInvalidateLineMetrics. */
enum : int {
    TK_TEXT_INVALIDATE_ONLY = 0,
    TK_TEXT_INVALIDATE_INSERT = 1,
    TK_TEXT_INVALIDATE_DELETE = 2
};
void TkTextInvalidateLineMetricsInWidget(TkText *textPtr,
	TkTextLine *linePtr, int lineCount, int action);
void TkTextInvalidateLineMetrics(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr, int lineCount, int action);

long long TkTextIndexYPixels(TkText *textPtr, const TkTextIndex *indexPtr);
void TkTextGetXView(Tcl_Interp *interp, TkText *textPtr, int report);
void TkTextGetYView(Tcl_Interp *interp, TkText *textPtr, int report);
int TkTextGetScrollInfo(Tcl_Interp *interp, TkText *textPtr, int objc,
	Tcl_Obj *const objv[], double *dblPtr, int *intPtr);
TkTextLine *TkTextNearestVisibleLine(TkText *textPtr, TkTextLine *linePtr);
TkTextLine *TkTextShownLineAfter(const TkText *textPtr, TkTextLine *linePtr);
TkTextLine *TkTextShownLineBefore(const TkText *textPtr, TkTextLine *linePtr);
void TkTextSetYView(TkText *textPtr, TkTextIndex *indexPtr, int pickPlace);
int TkTextXviewCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextYviewCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextScanCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextSeeCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
void TkTextPixelIndex(TkText *textPtr, int x, int y, TkTextIndex *indexPtr,
	int *nearest);
void TkTextIndexOfX(TkText *textPtr, int xOffset, TkTextIndex *indexPtr);
int TkTextDisplayLineAtOffset(TkText *textPtr, TkTextIndex *indexPtr,
	int pixelOffset);
void TkTextFindDisplayLineEnd(TkText *textPtr, TkTextIndex *dlineIndexPtr,
	int end, int *xOffset);
int TkTextIndexBbox(TkText *textPtr, const TkTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *charWidthPtr);
int TkTextDLineInfo(TkText *textPtr, const TkTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *basePtr);

/* The lexer registry, instance and subcommand (tkTextLexer.cpp). */
void TkTextFreeLexer(TkText *textPtr, TkTextLexer *lexerPtr);
int TkTextIsStyleTag(const TkTextLexer *lexerPtr, const TkTextTag *tagPtr);
TkTextTag *TkTextGetStyleTag(const TkTextLexer *lexerPtr,
	const TkTextIndex *indexPtr);
int TkTextLexerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* The highlighting engine (tkTextHighlight.cpp). */
int TkTextLineGetFoldLevel(const TkTextLine *linePtr);
int TkTextLineIsFoldHeader(const TkTextLine *linePtr);
void TkTextLexAndFold(TkSharedText *sharedTextPtr, int startLine,
	int numLines);
void TkTextInvalidateLexLines(TkSharedText *sharedTextPtr, int firstLine,
	int numLines);
void TkTextLexLinesInserted(TkSharedText *sharedTextPtr, int lineIndex,
	int numLines);
void TkTextLexLinesDeleted(TkSharedText *sharedTextPtr, int lineIndex);
void TkTextLexPending(TkSharedText *sharedTextPtr, int floorLine = INT_MAX);
void TkTextLexForView(TkText *textPtr);
int TkTextLexThrough(TkText *textPtr, Tcl_Interp *interp, Tcl_Obj *cmdObj,
	int lineIndex);
void TkTextCancelLexing(TkTextLexer *lexerPtr);
extern int tkTextLexSliceBytes;

/* Margins (tkTextMargin.cpp). */
int TkTextCreateMargins(TkText *textPtr);
void TkTextFreeMargins(TkText *textPtr);
void TkTextMarginLineCountChanged(TkText *textPtr, int count);
void TkTextMarginsForgetActiveLine(TkText *textPtr);
void TkTextMarginsLayout(TkText *textPtr);
void TkTextMarginWidths(TkText *textPtr, int *leftPtr, int *rightPtr);
int TkTextMarginShown(TkText *textPtr, TkTextMargin *marginPtr, int *xPtr,
	int *widthPtr);
void TkTextDrawMargins(TkText *textPtr);
int TkTextMarginFoldSymbols(TkText *textPtr, TkTextLine *linePtr,
	int dlineFlags);
TkTextMargin *TkTextMarginAt(TkText *textPtr, int x);
int TkTextMaxMarkerWidth(TkText *textPtr);
int TkTextMarginCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextIdentifyCmd(TkText *textPtr, int x, int y);

/* A named symbol that a widget places on lines in its symbol margins. */
struct TkTextLineMarker {
    char *name;			/* Key in markerTable; never empty. */
    Tk_OptionTable optionTable;
    int refCount;		/* Placements (lines x symbol margins) in
				 * the widget's markerLineTables. */
    Tk_Image image;		/* Handle for imageName, or NULL. */
    char *imageName;		/* -image, or NULL. */
    Pixmap bitmap;		/* -bitmap, or None. */
    Tcl_Obj *textPtr;		/* -text, or NULL. */
};

/* Symbol margins a widget has: marker1 .. marker4. */
constexpr int TEXT_NUM_MARKER_MARGINS = 4;

/* Line markers (tkTextLineMarker.cpp). TkTextLineMarkerAt,
 * TkTextLineMarkerWidth and TkTextDrawLineMarker serve the symbol
 * margins. */
void TkTextLineMarkersInit(TkText *textPtr);
void TkTextLineMarkersFree(TkText *textPtr);
void TkTextLineRemoveMarkers(TkSharedText *sharedTextPtr,
	TkTextLine *linePtr);
void TkTextLineTakeMarkers(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	TkTextLine *fromPtr);
void TkTextCheckLineMarkers(TkSharedText *sharedTextPtr);
int TkTextGetLineMarker(TkText *textPtr, Tcl_Obj *nameObj,
	TkTextLineMarker **markerPtrPtr);
void TkTextLineMarkerImageChanged(ClientData clientData, int x, int y,
	int width, int height, int imageWidth, int imageHeight) noexcept;
int TkTextConfigureLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr,
	int objc, Tcl_Obj *const objv[]);
void TkTextFreeLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr);
TkTextLineMarker *TkTextLineMarkerAt(TkText *textPtr, int markerIndex,
	TkTextLine *linePtr);
int TkTextLineMarkerWidth(TkText *textPtr, TkTextLineMarker *markerPtr);
/* Where a marker goes in its margin's cell. */
struct TkTextMarkerPlace {
    int x;			/* Left edge. */
    int width, height;		/* Size of the image or bitmap; width of the
				 * text as justified. */
    const char *string;		/* The text's bytes that fit, or NULL. */
    int numBytes;		/* Their count; 0 for an image or bitmap. */
    int advance;		/* Their advance. */
};
int TkTextPlaceLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr,
	int justify, int padX, int x, int width, TkTextMarkerPlace *placePtr);
void TkTextDrawLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr,
	TkTextLine *linePtr, Drawable drawable, GC gc, int justify, int padX,
	int x, int width, int height, int baseline);
int TkTextLineMarkerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* Embedded images (tkTextImage.cpp) and what both kinds share. */
int TkTextImageCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextImageIndex(TkText *textPtr, const char *name,
	TkTextIndex *indexPtr);
extern const char *const tkTextEmbAlignStrings[];
int TkTextEmbCreateIndex(Tcl_Interp *interp, TkText *textPtr,
	Tcl_Obj *indexObj, TkTextIndex *indexPtr);
TkTextSegment *TkTextEmbFindSegment(Tcl_Interp *interp, TkText *textPtr,
	Tcl_Obj *indexObj, const TkTextSegType *typePtr, const char *kind,
	TkTextIndex *indexPtr);
void TkTextEmbRemove(Tcl_Interp *interp, TkSharedText *sharedTextPtr,
	TkTextSegment *segPtr, TkTextLine *linePtr);
int TkTextEmbNames(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	Tcl_HashTable *tablePtr);
void TkTextEmbSegmentIndex(TkSharedText *sharedTextPtr,
	TkTextSegment *segPtr, TkTextLine *linePtr, TkTextIndex *indexPtr);
int TkTextEmbNamedIndex(TkText *textPtr, const TkTextSegType *typePtr,
	const char *name, TkTextIndex *indexPtr);
void TkTextEmbChanged(TkSharedText *sharedTextPtr, TkText *textPtr,
	TkTextSegment *segPtr, TkTextLine *linePtr);
int TkTextEmbLineInRange(const TkText *textPtr, TkTextLine *linePtr);
int TkTextEmbClampSize(int size, int pad);
void TkTextEmbFillChunk(TkTextDispChunk *chunkPtr, int align, int width,
	int height, int padY);
int TkTextEmbAlignY(int align, int y, int lineHeight, int baseline,
	int height, int padY);

/* Embedded windows (tkTextWind.cpp). */
int TkTextWindowCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int TkTextWindowIndex(TkText *textPtr, const char *name,
	TkTextIndex *indexPtr);
void TkTextFreeWindowClients(TkText *textPtr);
const char *TkTextEmbName(const TkText *textPtr, TkTextSegment *segPtr);
void TkTextEmbWinDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
	int x, int y, int lineHeight, int baseline, Display *display,
	Drawable drawable, int screenY);
void TkTextFinishWindowRelease(Tcl_Interp *interp);

/* The undo stack (tkTextUndo.cpp). */
TkUndoRedoStack *TkUndoInitStack(Tcl_Interp *interp, int maxdepth);
void TkUndoSetDepth(TkUndoRedoStack *stack, int maxdepth);
void TkUndoClearStacks(TkUndoRedoStack *stack);
void TkUndoFreeStack(TkUndoRedoStack *stack);
int TkUndoInsertSeparator(TkUndoList *listPtr);
void TkUndoInsertUndoSeparator(TkUndoRedoStack *stack);
void TkUndoPushAction(TkUndoRedoStack *stack, TkUndoSubAtom *apply,
	TkUndoSubAtom *revert);
TkUndoSubAtom *TkUndoMakeSubAtom(TkUndoProc *callbackProc,
	ClientData clientData, Tcl_Obj *actionObj, TkUndoSubAtom *subAtomList);
TkUndoSubAtom *TkUndoMakeCmdSubAtom(Tcl_Command command,
	Tcl_Obj *actionScript, TkUndoSubAtom *subAtomList);
int TkUndoRevert(TkUndoRedoStack *stack);
int TkUndoApply(TkUndoRedoStack *stack);

#endif /* ORLO_INT_H */
