/*
 * tkTextIndex.cpp --
 *
 *	Positions in a document: making them from line and character
 *	numbers, printing and comparing them, the parser of index strings
 *	with its modifiers, the "textindex" cache kept inside Tcl objects,
 *	and moving and counting by bytes, characters and index positions,
 *	with or without the text that a widget does not show. The indices
 *	made here lie on a character boundary of their line, at most on its
 *	newline, and never past the first byte of the widget's final line
 *	(its end line, or the document's last line).
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

/* How a modifier treats text that is not shown. */
enum class TextMode { PLAIN, DISPLAY, ANY };

static void FreeTextIndexInternalRep(Tcl_Obj *objPtr) noexcept;
static void DupTextIndexInternalRep(Tcl_Obj *srcPtr,
	Tcl_Obj *copyPtr) noexcept;
static int SetTextIndexFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr) noexcept;

/*
 * The cache of a parsed index inside a Tcl object. Never registered with
 * Tcl, so only TkTextGetIndexFromObj and TkTextNewIndexObj attach it:
 * ptr1 holds a private TextIndexCache, ptr2 the document's stateEpoch at
 * the time of parsing.
 */
static const Tcl_ObjType textIndexType = {
    "textindex",		/* name */
    FreeTextIndexInternalRep,	/* freeIntRepProc */
    DupTextIndexInternalRep,	/* dupIntRepProc */
    nullptr,			/* updateStringProc */
    SetTextIndexFromAny		/* setFromAnyProc */
};

/*
 * ----------------------------------------------------------------------
 * Characters of a segment.
 *
 * Stepping and counting share one rule: a lead byte takes its
 * continuation bytes along, a broken sequence is a one-byte character.
 * Tcl 8.6 steps through a four-byte sequence byte by byte yet counts it
 * as two characters; with one rule for both, every position reached by
 * stepping prints back to the same character number. Every byte that is
 * not a continuation byte starts a character, so stepping back needs to
 * look at no more than four bytes.
 * ----------------------------------------------------------------------
 */

/* A byte of a string as the unsigned value the <cctype> tests expect. */
static inline unsigned char
TextByte(char c)
{
    return static_cast<unsigned char>(c);
}

/* Whether a byte continues a multi-byte UTF-8 sequence. */
static inline bool
IsContinuation(char c)
{
    return (TextByte(c) & 0xC0) == 0x80;
}

/*
 * TkTextCharLength --
 *	Bytes of the character starting at p, never reaching beyond end.
 */
int
TkTextCharLength(const char *p, const char *end)
{
    unsigned char lead = TextByte(*p);
    int want = (lead < 0xC0) ? 1 : (lead < 0xE0) ? 2 : (lead < 0xF0) ? 3
	    : (lead < 0xF8) ? 4 : 1;

    if (want > end - p) {
	return 1;
    }
    for (int i = 1; i < want; i++) {
	if (!IsContinuation(p[i])) {
	    return 1;
	}
    }
    return want;
}

/*
 * TkTextPrevChar --
 *	Start of the character that ends at offset, a character boundary
 *	of chars[0..size). offset must be positive.
 */
int
TkTextPrevChar(const char *chars, int offset, int size)
{
    for (int start = offset - 1; start >= 0 && start >= offset - 4;
	    start--) {
	if (!IsContinuation(chars[start])) {
	    return (TkTextCharLength(chars + start, chars + size)
		    == offset - start) ? start : offset - 1;
	}
    }
    return offset - 1;
}

/*
 * TextNumChars --
 *	Characters in the numBytes bytes at p. Runs of single-byte
 *	characters, the common case, are counted a byte at a time.
 */
static int
TextNumChars(const char *p, int numBytes)
{
    const char *end = p + numBytes;
    int count = 0;

    while (p < end) {
	p += (TextByte(*p) < 0xC0) ? 1 : TkTextCharLength(p, end);
	count++;
    }
    return count;
}

/*
 * TextCharValue --
 *	The code point of the len-byte character at p (a lone byte stands
 *	for itself).
 */
static int
TextCharValue(const char *p, int len)
{
    int ch = TextByte(p[0]);

    switch (len) {
    case 2:
	return ((ch & 0x1F) << 6) | (TextByte(p[1]) & 0x3F);
    case 3:
	return ((ch & 0x0F) << 12) | ((TextByte(p[1]) & 0x3F) << 6)
		| (TextByte(p[2]) & 0x3F);
    case 4:
	return ((ch & 0x07) << 18) | ((TextByte(p[1]) & 0x3F) << 12)
		| ((TextByte(p[2]) & 0x3F) << 6) | (TextByte(p[3]) & 0x3F);
    default:
	return ch;
    }
}

/*
 * IsWordUnit --
 *	Whether the character at offset of segPtr belongs to a word; an
 *	embedded image or window counts as one.
 */
static bool
IsWordUnit(TkTextSegment *segPtr, int offset)
{
    if (segPtr->typePtr != &tkTextCharType) {
	return true;
    }

    const char *chars = TkTextSegChars(segPtr);
    int len = TkTextCharLength(chars + offset, chars + segPtr->size);

    return Tcl_UniCharIsWordChar(TextCharValue(chars + offset, len)) != 0;
}

/*
 * ----------------------------------------------------------------------
 * Small helpers.
 * ----------------------------------------------------------------------
 */

/* The opposite of a count, INT_MIN included. */
static int
NegateCount(int count)
{
    return (count == INT_MIN) ? INT_MAX : -count;
}

/* Whether a segment is a tag toggle. */
static inline bool
IsToggle(const TkTextSegment *segPtr)
{
    return segPtr->typePtr == &tkTextToggleOnType
	    || segPtr->typePtr == &tkTextToggleOffType;
}

/* Whether the widget hides the line (a widget without a client slot
 * hides nothing). */
static bool
LineHidden(const TkText *textPtr, TkTextLine *linePtr)
{
    return textPtr->pixelReference >= 0
	    && !TkTextIsLineVisible(textPtr, linePtr);
}

/* Whether the line is the widget's own end line, past its last line. */
static inline bool
IsRangeEndLine(const TkText *textPtr, const TkTextLine *linePtr)
{
    return textPtr != nullptr && textPtr->end == linePtr;
}

/*
 * ----------------------------------------------------------------------
 * Elision bookkeeping while walking.
 * ----------------------------------------------------------------------
 */

/*
 * SelectionHidden --
 *	Whether tagPtr is the widget's own selection tag while the selection
 *	is not shown; TkTextIsElided does not let it decide then, and
 *	neither does a walk.
 */
static bool
SelectionHidden(const TkText *textPtr, const TkTextTag *tagPtr)
{
    return tagPtr == textPtr->selTagPtr && !(textPtr->flags & GOT_FOCUS)
	    && textPtr->inactiveSelBorder == nullptr;
}

/*
 * ElideToggled --
 *	A walk passed the toggle segPtr, going forward or backward; bring
 *	the elision state up to date.
 *	Changes: the counts, the deciding priority and the answer in infoPtr.
 */
static void
ElideToggled(const TkText *textPtr, TkTextElideInfo *infoPtr,
	const TkTextSegment *segPtr, bool forward)
{
    TkTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    int priority = tagPtr->priority;

    if (tagPtr->elideString == nullptr || priority >= infoPtr->numTags) {
	return;
    }
    infoPtr->tagCnts[priority]++;
    if (infoPtr->tagCnts[priority] & 1) {
	infoPtr->tagPtrs[priority] = tagPtr;
    }
    if (priority < infoPtr->elidePriority
	    || SelectionHidden(textPtr, tagPtr)) {
	return;
    }
    if ((segPtr->typePtr == &tkTextToggleOnType) == forward) {
	infoPtr->elide = tagPtr->elide;
	infoPtr->elidePriority = priority;
	return;
    }
    if (priority != infoPtr->elidePriority) {
	Tcl_Panic(forward ? "Bad tag priority being toggled off"
		: "Bad tag priority being toggled on");
    }
    infoPtr->elide = 0;
    infoPtr->elidePriority = -1;
    while (--priority >= 0) {
	if ((infoPtr->tagCnts[priority] & 1)
		&& !SelectionHidden(textPtr, infoPtr->tagPtrs[priority])) {
	    infoPtr->elide = infoPtr->tagPtrs[priority]->elide;
	    infoPtr->elidePriority = priority;
	    break;
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * Constructors, segments, printing, comparing.
 * ----------------------------------------------------------------------
 */

/*
 * FindRangeLine --
 *	The widget's line lineIndex (lineIndex >= 0), or its final line when
 *	lineIndex lies at or beyond it; *finalPtr says which.
 */
static TkTextLine *
FindRangeLine(TkTextBTree tree, const TkText *textPtr, int lineIndex,
	bool *finalPtr)
{
    int numLines = TkBTreeNumLines(tree, textPtr);

    *finalPtr = (lineIndex >= numLines);
    return TkBTreeFindLine(tree, textPtr, *finalPtr ? numLines : lineIndex);
}

/*
 * TkTextMakeByteIndex --
 *	Fill indexPtr with byte byteIndex of the widget's line lineIndex,
 *	moved forward to a character boundary and kept before the line's
 *	end. Line numbers below 0 give the first byte of the first line;
 *	lines at or beyond the widget's final line give its first byte.
 *	Changes: tree, linePtr and byteIndex of *indexPtr.
 */
TkTextIndex *
TkTextMakeByteIndex(TkTextBTree tree, const TkText *textPtr, int lineIndex,
	int byteIndex, TkTextIndex *indexPtr)
{
    bool final;

    indexPtr->tree = tree;
    if (lineIndex < 0) {
	lineIndex = 0;
	byteIndex = 0;
    }
    indexPtr->linePtr = FindRangeLine(tree, textPtr, lineIndex, &final);
    indexPtr->byteIndex = 0;
    if (final || byteIndex <= 0) {
	return indexPtr;
    }

    int segStart = 0;

    for (TkTextSegment *segPtr = indexPtr->linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (byteIndex < segStart + segPtr->size) {
	    int offset = byteIndex - segStart;
	    const char *chars = TkTextSegChars(segPtr);

	    if (segPtr->typePtr == &tkTextCharType && offset > 0
		    && IsContinuation(chars[offset])) {
		/* Inside a character: on to its end. */
		for (int start = offset - 1; start >= 0 && start >= offset - 3;
			start--) {
		    if (!IsContinuation(chars[start])) {
			int end = start + TkTextCharLength(chars + start,
				chars + segPtr->size);

			offset = (end > offset) ? end : offset;
			break;
		    }
		}
	    }
	    indexPtr->byteIndex = segStart + offset;
	    return indexPtr;
	}
	segStart += segPtr->size;
    }
    indexPtr->byteIndex = segStart - 1;
    return indexPtr;
}

/*
 * TkTextMakeCharIndex --
 *	Fill indexPtr with character charIndex of the widget's line
 *	lineIndex; an embedded image or window counts as one character.
 *	Numbers past the line's end give its newline; line numbers as for
 *	TkTextMakeByteIndex.
 *	Changes: tree, linePtr and byteIndex of *indexPtr.
 */
TkTextIndex *
TkTextMakeCharIndex(TkTextBTree tree, TkText *textPtr, int lineIndex,
	int charIndex, TkTextIndex *indexPtr)
{
    bool final;

    indexPtr->tree = tree;
    if (lineIndex < 0) {
	lineIndex = 0;
	charIndex = 0;
    }
    indexPtr->linePtr = FindRangeLine(tree, textPtr, lineIndex, &final);
    indexPtr->byteIndex = 0;
    if (final || charIndex <= 0) {
	return indexPtr;
    }

    int segStart = 0;

    for (TkTextSegment *segPtr = indexPtr->linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    const char *chars = TkTextSegChars(segPtr);

	    if (charIndex >= segPtr->size) {
		charIndex -= TextNumChars(chars, segPtr->size);
	    } else {
		const char *p = chars, *end = chars + segPtr->size;

		while (charIndex > 0 && p < end) {
		    p += TkTextCharLength(p, end);
		    charIndex--;
		}
		if (p < end) {
		    indexPtr->byteIndex = segStart + (int) (p - chars);
		    return indexPtr;
		}
	    }
	} else if (charIndex < segPtr->size) {
	    indexPtr->byteIndex = segStart;
	    return indexPtr;
	} else {
	    charIndex -= segPtr->size;
	}
	segStart += segPtr->size;
	if (charIndex == 0 && segPtr->nextPtr != nullptr) {
	    indexPtr->byteIndex = segStart;
	    return indexPtr;
	}
    }
    indexPtr->byteIndex = segStart - 1;
    return indexPtr;
}

/*
 * TkTextMakePixelIndex --
 *	Fill indexPtr (all four fields) with the start of the widget's
 *	display line at pixelIndex pixels below the top of its text, and
 *	answer how far below that display line's top the point lies. Points
 *	below the text give the last pixel row's line.
 */
int
TkTextMakePixelIndex(TkText *textPtr, long long pixelIndex,
	TkTextIndex *indexPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    long long total = TkBTreeNumPixels(tree, textPtr);
    int pixelOffset = 0;

    indexPtr->tree = tree;
    indexPtr->textPtr = textPtr;
    indexPtr->byteIndex = 0;
    if (total <= 0) {
	/* Nothing has height: the text starts at pixel 0. */
	indexPtr->linePtr = TkBTreeFindLine(tree, textPtr, 0);
	return 0;
    }
    if (pixelIndex < 0) {
	pixelIndex = 0;
    }
    indexPtr->linePtr = TkBTreeFindPixelLine(tree, textPtr, pixelIndex,
	    &pixelOffset);
    if (indexPtr->linePtr == nullptr) {
	indexPtr->linePtr = TkBTreeFindPixelLine(tree, textPtr, total - 1,
		&pixelOffset);
	return pixelOffset;
    }
    if (pixelOffset <= 0) {
	return 0;
    }
    return TkTextDisplayLineAtOffset(textPtr, indexPtr, pixelOffset);
}

/*
 * TkTextIndexToSeg --
 *	The segment holding the byte at the index, never a zero-size one,
 *	and the offset within it.
 */
TkTextSegment *
TkTextIndexToSeg(const TkTextIndex *indexPtr, int *offsetPtr)
{
    TkTextSegment *segPtr = indexPtr->linePtr->segPtr;
    int offset = indexPtr->byteIndex;

    while (offset >= segPtr->size) {
	offset -= segPtr->size;
	segPtr = segPtr->nextPtr;
    }
    if (offsetPtr != nullptr) {
	*offsetPtr = offset;
    }
    return segPtr;
}

/*
 * TkTextPrintIndex --
 *	Write the index as line.char into string (TK_POS_CHARS bytes), the
 *	line counted from the widget's first line (the document's without a
 *	widget); answer the length written.
 */
int
TkTextPrintIndex(const TkText *textPtr, const TkTextIndex *indexPtr,
	char *string)
{
    int numBytes = indexPtr->byteIndex;
    int charIndex = 0;

    for (TkTextSegment *segPtr = indexPtr->linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	int part = (numBytes < segPtr->size) ? numBytes : segPtr->size;

	if (segPtr->typePtr == &tkTextCharType) {
	    charIndex += TextNumChars(TkTextSegChars(segPtr), part);
	} else {
	    charIndex += part;
	}
	if (numBytes < segPtr->size) {
	    break;
	}
	numBytes -= segPtr->size;
    }
    return snprintf(string, TK_POS_CHARS, "%d.%d",
	    TkBTreeLinesTo(textPtr, indexPtr->linePtr) + 1, charIndex);
}

/*
 * TkTextIndexCmp --
 *	-1, 0 or 1 as the first index lies before, at or after the second.
 */
int
TkTextIndexCmp(const TkTextIndex *index1Ptr, const TkTextIndex *index2Ptr)
{
    if (index1Ptr->linePtr == index2Ptr->linePtr) {
	if (index1Ptr->byteIndex == index2Ptr->byteIndex) {
	    return 0;
	}
	return (index1Ptr->byteIndex < index2Ptr->byteIndex) ? -1 : 1;
    }

    int line1 = TkBTreeLinesTo(nullptr, index1Ptr->linePtr);
    int line2 = TkBTreeLinesTo(nullptr, index2Ptr->linePtr);

    if (line1 == line2) {
	return 0;
    }
    return (line1 < line2) ? -1 : 1;
}

/*
 * ----------------------------------------------------------------------
 * The "textindex" object type.
 * ----------------------------------------------------------------------
 */

/*
 * What an object of the "textindex" type holds. Line numbers in the
 * string count from the widget's start line, so the value also depends
 * on the widget's range at the time of parsing.
 */
struct TextIndexCache {
    TkTextIndex index;		/* The parsed index. Its textPtr is the
				 * widget the value is valid for, holding
				 * one reference, or NULL for a value that
				 * is never reused. */
    TkTextLine *startLine;	/* The widget's start and end lines when */
    TkTextLine *endLine;	/* the value was parsed. */
    unsigned long long layoutEpoch;	/* The display's layout epoch then:
					 * display modifiers depend on it. */
};

/* The cached value of an object of the "textindex" type. */
static inline TextIndexCache *
CachedIndex(Tcl_Obj *objPtr)
{
    return static_cast<TextIndexCache *>(
	    objPtr->internalRep.twoPtrValue.ptr1);
}

/* The document epoch at which the object's copy was made. */
static inline int
CachedEpoch(Tcl_Obj *objPtr)
{
    return (int) reinterpret_cast<std::intptr_t>(
	    objPtr->internalRep.twoPtrValue.ptr2);
}

/* The widget's layout epoch; 0 without a widget or display. */
static unsigned long long
LayoutEpoch(const TkText *textPtr)
{
    return (textPtr != nullptr && textPtr->dInfoPtr != nullptr)
	    ? textPtr->dInfoPtr->layoutEpoch : 0;
}

/*
 * SetCachedIndex --
 *	Make a copy of indexPtr, valid for textPtr (NULL: for no widget) at
 *	epoch, the object's "textindex" value, taking a reference on the
 *	widget. The object must have no internal representation left.
 *	Answers the copy.
 */
static TkTextIndex *
SetCachedIndex(Tcl_Obj *objPtr, const TkTextIndex *indexPtr,
	TkText *textPtr, int epoch)
{
    TextIndexCache *cachePtr = reinterpret_cast<TextIndexCache *>(
	    ckalloc(sizeof(TextIndexCache)));

    cachePtr->index = *indexPtr;
    cachePtr->index.textPtr = textPtr;
    cachePtr->startLine = (textPtr != nullptr) ? textPtr->start : nullptr;
    cachePtr->endLine = (textPtr != nullptr) ? textPtr->end : nullptr;
    cachePtr->layoutEpoch = LayoutEpoch(textPtr);
    if (textPtr != nullptr) {
	textPtr->refCount++;
    }
    objPtr->internalRep.twoPtrValue.ptr1 = cachePtr;
    objPtr->internalRep.twoPtrValue.ptr2 =
	    reinterpret_cast<void *>((std::intptr_t) epoch);
    objPtr->typePtr = &textIndexType;
    return &cachePtr->index;
}

/*
 * FreeTextIndexInternalRep --
 *	Free the cached copy, dropping its reference on the widget (which
 *	frees the widget record if it was the last).
 */
static void
FreeTextIndexInternalRep(Tcl_Obj *objPtr) noexcept
{
    TextIndexCache *cachePtr = CachedIndex(objPtr);

    if (cachePtr->index.textPtr != nullptr) {
	TkTextRelease(cachePtr->index.textPtr);
    }
    ckfree(reinterpret_cast<char *>(cachePtr));
    objPtr->typePtr = nullptr;
}

/*
 * DupTextIndexInternalRep --
 *	Give copyPtr its own copy of the cached index, with one more
 *	reference on the widget.
 */
static void
DupTextIndexInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr) noexcept
{
    const TextIndexCache *srcCachePtr = CachedIndex(srcPtr);

    SetCachedIndex(copyPtr, &srcCachePtr->index, srcCachePtr->index.textPtr,
	    CachedEpoch(srcPtr));

    /* The range the value was parsed for, not the widget's present one. */
    CachedIndex(copyPtr)->startLine = srcCachePtr->startLine;
    CachedIndex(copyPtr)->endLine = srcCachePtr->endLine;
    CachedIndex(copyPtr)->layoutEpoch = srcCachePtr->layoutEpoch;
}

/*
 * SetTextIndexFromAny --
 *	Refuse: an index can only be parsed against a widget.
 */
static int
SetTextIndexFromAny(Tcl_Interp *interp, Tcl_Obj * /*objPtr*/) noexcept
{
    if (interp != nullptr) {
	Tcl_AppendResult(interp, "can't convert value to textindex except "
		"via TkTextGetIndexFromObj API", (char *) nullptr);
    }
    return TCL_ERROR;
}

/*
 * TkTextIndexInWidget --
 *	Whether the position lies in the widget's line range: on one of its
 *	lines or at the start of its end line.
 */
bool
TkTextIndexInWidget(const TkText *textPtr, const TkTextIndex *indexPtr)
{
    if (textPtr->start == nullptr && textPtr->end == nullptr) {
	return true;
    }
    int line = TkBTreeLinesTo(textPtr, indexPtr->linePtr);
    int numLines = TkBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
    return line >= 0 && (line < numLines
	    || (line == numLines && indexPtr->byteIndex == 0));
}

/*
 * TkTextNewIndexObj --
 *	A new object printing the index for the widget, with the index
 *	cached for that widget at the document's current epoch when it lies
 *	in the widget's range.
 */
Tcl_Obj *
TkTextNewIndexObj(TkText *textPtr, const TkTextIndex *indexPtr)
{
    char buffer[TK_POS_CHARS];
    int length = TkTextPrintIndex(textPtr, indexPtr, buffer);
    Tcl_Obj *objPtr = Tcl_NewStringObj(buffer, length);

    /*
     * Without a widget there is no document epoch to pin the cache to. A
     * position outside the range prints as a line the widget would read
     * as one of its own, so only a parse may give the object its value.
     */
    if (textPtr != nullptr && TkTextIndexInWidget(textPtr, indexPtr)) {
	SetCachedIndex(objPtr, indexPtr, textPtr,
		textPtr->sharedTextPtr->stateEpoch);
    }
    return objPtr;
}

/*
 * ----------------------------------------------------------------------
 * The parser.
 * ----------------------------------------------------------------------
 */

/* End of a unit word: white space, "+", "-" or the end of the string. */
static const char *
UnitWordEnd(const char *p)
{
    while (*p != '\0' && !isspace(TextByte(*p)) && *p != '+' && *p != '-') {
	p++;
    }
    return p;
}

/* End of a word of letters and digits. */
static const char *
AlnumWordEnd(const char *p)
{
    while (isalnum(TextByte(*p))) {
	p++;
    }
    return p;
}

/* Skip white space. */
static const char *
SkipSpace(const char *p)
{
    while (isspace(TextByte(*p))) {
	p++;
    }
    return p;
}

/*
 * ParseMode --
 *	Read the optional "display" or "any" word (any prefix of them) at
 *	word and find the unit word that follows: the rest of a longer word
 *	("displaylines"), else the next word. A word of neither kind is the
 *	unit itself, in plain mode.
 */
static TextMode
ParseMode(const char *word, const char *(*wordEnd)(const char *),
	const char **unitPtr, const char **unitEndPtr)
{
    const char *end = wordEnd(word);
    std::size_t length = end - word;
    std::size_t modeLength;
    TextMode mode;

    if (length > 0 && strncmp(word, "display", std::min<std::size_t>(length,
	    7)) == 0) {
	mode = TextMode::DISPLAY;
	modeLength = 7;
    } else if (length > 0 && strncmp(word, "any",
	    std::min<std::size_t>(length, 3)) == 0) {
	mode = TextMode::ANY;
	modeLength = 3;
    } else {
	*unitPtr = word;
	*unitEndPtr = end;
	return TextMode::PLAIN;
    }
    if (length > modeLength) {
	*unitPtr = word + modeLength;
	*unitEndPtr = end;
    } else {
	*unitPtr = SkipSpace(end);
	*unitEndPtr = wordEnd(*unitPtr);
    }
    return mode;
}

/* Whether the length bytes at word are a prefix of name of at least
 * minLength bytes. */
static bool
WordIsPrefix(const char *word, std::size_t length, const char *name,
	std::size_t minLength)
{
    return length >= minLength && length <= strlen(name)
	    && strncmp(word, name, length) == 0;
}

/*
 * MoveDisplayLines --
 *	Move the index count display lines down (up when negative), keeping
 *	its x offset. A move that runs out of lines ends at the end of the
 *	last display line (never on the final, empty line) or at the start
 *	of the first one, whatever the x offset was. Changes: *indexPtr.
 */
static void
MoveDisplayLines(TkText *textPtr, int count, TkTextIndex *indexPtr)
{
    int xOffset = 0;

    if (LineHidden(textPtr, indexPtr->linePtr)
	    || TkTextIsElided(textPtr, indexPtr, nullptr)) {
	TkTextIndexForwChars(textPtr, indexPtr, 0, indexPtr,
		COUNT_DISPLAY_INDICES);
    }
    if (count == 0) {
	return;
    }
    if (count > 0) {
	TkTextFindDisplayLineEnd(textPtr, indexPtr, 1, &xOffset);
	while (count-- > 0) {
	    TkTextFindDisplayLineEnd(textPtr, indexPtr, 1, nullptr);

	    TkTextIndex before = *indexPtr;

	    TkTextIndexForwChars(textPtr, indexPtr, 1, indexPtr,
		    COUNT_DISPLAY_INDICES);
	    if (TkTextIndexCmp(&before, indexPtr) == 0
		    || TkBTreeLinesTo(textPtr, indexPtr->linePtr)
		    == TkBTreeNumLines(indexPtr->tree, textPtr)) {
		*indexPtr = before;
		return;
	    }
	}
    } else {
	TkTextFindDisplayLineEnd(textPtr, indexPtr, 0, &xOffset);
	while (count++ < 0) {
	    TkTextFindDisplayLineEnd(textPtr, indexPtr, 0, nullptr);

	    TkTextIndex before = *indexPtr;

	    TkTextIndexBackChars(textPtr, indexPtr, 1, indexPtr,
		    COUNT_DISPLAY_INDICES);
	    if (TkTextIndexCmp(&before, indexPtr) == 0) {
		return;
	    }
	}
	TkTextFindDisplayLineEnd(textPtr, indexPtr, 0, nullptr);
    }
    TkTextIndexOfX(textPtr, xOffset, indexPtr);
}

/*
 * ForwBack --
 *	Apply the relative modifier at string ("+" or "-", a count, an
 *	optional mode, a unit). Answers the end of the modifier, or NULL if
 *	it is malformed (or needs a widget where there is none).
 *	Changes: *indexPtr.
 */
static const char *
ForwBack(TkText *textPtr, const char *string, TkTextIndex *indexPtr)
{
    bool forward = (*string == '+');
    const char *p = SkipSpace(string + 1);
    char *end;
    long long wide = std::strtoll(p, &end, 0);

    if (end == p) {
	return nullptr;
    }

    int count = TkTextClampInt(wide);
    const char *unit, *unitEnd;
    TextMode mode = ParseMode(SkipSpace(end), UnitWordEnd, &unit, &unitEnd);
    std::size_t length = unitEnd - unit;

    if (mode == TextMode::DISPLAY && textPtr == nullptr) {
	return nullptr;
    }
    if (WordIsPrefix(unit, length, "chars", 1)
	    || WordIsPrefix(unit, length, "indices", 1)) {
	int type;

	if (*unit == 'c') {
	    type = (mode == TextMode::DISPLAY) ? COUNT_DISPLAY_CHARS
		    : (mode == TextMode::ANY) ? COUNT_CHARS : COUNT_INDICES;
	} else {
	    type = (mode == TextMode::DISPLAY) ? COUNT_DISPLAY_INDICES
		    : COUNT_INDICES;
	}
	if (forward) {
	    TkTextIndexForwChars(textPtr, indexPtr, count, indexPtr, type);
	} else {
	    TkTextIndexBackChars(textPtr, indexPtr, count, indexPtr, type);
	}
    } else if (WordIsPrefix(unit, length, "lines", 1)) {
	if (mode == TextMode::DISPLAY) {
	    MoveDisplayLines(textPtr, forward ? count : NegateCount(count),
		    indexPtr);
	} else {
	    long long lineIndex = TkBTreeLinesTo(textPtr, indexPtr->linePtr);

	    /* "-" stops at the first line keeping the byte; a "+" with a
	     * negative count runs to the first line's start. */
	    lineIndex += forward ? count : -(long long) count;
	    if (!forward && lineIndex < 0) {
		lineIndex = 0;
	    }
	    TkTextMakeByteIndex(indexPtr->tree, textPtr,
		    TkTextClampInt(lineIndex), indexPtr->byteIndex, indexPtr);
	}
    } else {
	return nullptr;
    }
    return unitEnd;
}

/*
 * WordEnd --
 *	Move to the end of the word at the index, or one position on when
 *	the index is not inside a word.
 *	Changes: *indexPtr.
 */
static void
WordEnd(TkText *textPtr, TextMode mode, TkTextIndex *indexPtr)
{
    int type = COUNT_INDICES;

    if (mode == TextMode::DISPLAY) {
	type = COUNT_DISPLAY_INDICES;
	TkTextIndexForwChars(textPtr, indexPtr, 0, indexPtr, type);
    }
    if (IsRangeEndLine(textPtr, indexPtr->linePtr)) {
	return;
    }

    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(indexPtr, &offset);
    bool firstChar = true;

    while (IsWordUnit(segPtr, offset)) {
	int length = 1;

	if (segPtr->typePtr == &tkTextCharType) {
	    const char *chars = TkTextSegChars(segPtr);

	    length = TkTextCharLength(chars + offset, chars + segPtr->size);
	}
	firstChar = false;
	offset += length;
	indexPtr->byteIndex += length;
	while (offset >= segPtr->size) {
	    offset -= segPtr->size;
	    segPtr = segPtr->nextPtr;
	}
    }
    if (firstChar) {
	TkTextIndexForwChars(textPtr, indexPtr, 1, indexPtr, type);
    }
}

/*
 * WordStart --
 *	Move to the start of the word holding the index; an index that is
 *	not on a word character stays.
 *	Changes: *indexPtr.
 */
static void
WordStart(TkText *textPtr, TextMode mode, TkTextIndex *indexPtr)
{
    int type = COUNT_INDICES;

    if (mode == TextMode::DISPLAY) {
	type = COUNT_DISPLAY_INDICES;
	TkTextIndexForwChars(textPtr, indexPtr, 0, indexPtr, type);
    }

    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(indexPtr, &offset);

    if (!IsWordUnit(segPtr, offset)) {
	return;
    }
    while (indexPtr->byteIndex > 0) {
	if (offset == 0) {
	    /* The character before lies in an earlier segment. */
	    TkTextIndex before = *indexPtr;

	    before.byteIndex--;
	    segPtr = TkTextIndexToSeg(&before, &offset);
	    offset++;
	}

	int start = 0;

	if (segPtr->typePtr == &tkTextCharType) {
	    start = TkTextPrevChar(TkTextSegChars(segPtr), offset,
		    segPtr->size);
	}
	indexPtr->byteIndex -= offset - start;
	offset = start;
	if (!IsWordUnit(segPtr, offset)) {
	    TkTextIndexForwChars(textPtr, indexPtr, 1, indexPtr, type);
	    return;
	}
    }
}

/*
 * StartEnd --
 *	Apply the word modifier at string (an optional mode, then lineend,
 *	linestart, wordend or wordstart, each from five letters on).
 *	Answers the end of the modifier, or NULL if it is malformed.
 *	Changes: *indexPtr.
 */
static const char *
StartEnd(TkText *textPtr, const char *string, TkTextIndex *indexPtr)
{
    const char *word, *wordEnd;
    TextMode mode = ParseMode(string, AlnumWordEnd, &word, &wordEnd);
    std::size_t length = wordEnd - word;

    if (mode == TextMode::DISPLAY && textPtr == nullptr) {
	return nullptr;
    }
    if (WordIsPrefix(word, length, "lineend", 5)) {
	if (mode == TextMode::DISPLAY) {
	    TkTextFindDisplayLineEnd(textPtr, indexPtr, 1, nullptr);
	} else if (!IsRangeEndLine(textPtr, indexPtr->linePtr)) {
	    indexPtr->byteIndex = TkBTreeLineLength(indexPtr->linePtr) - 1;
	}
    } else if (WordIsPrefix(word, length, "linestart", 5)) {
	if (mode == TextMode::DISPLAY) {
	    TkTextFindDisplayLineEnd(textPtr, indexPtr, 0, nullptr);
	} else {
	    indexPtr->byteIndex = 0;
	}
    } else if (WordIsPrefix(word, length, "wordend", 5)) {
	WordEnd(textPtr, mode, indexPtr);
    } else if (WordIsPrefix(word, length, "wordstart", 5)) {
	WordStart(textPtr, mode, indexPtr);
    } else {
	return nullptr;
    }
    return wordEnd;
}

/*
 * FindTagBound --
 *	The first (or, with wantLast, the end of the last) range of tagPtr
 *	within the widget's lines into *indexPtr; false when the tag is on
 *	nowhere there. A range still open at the widget's end ends there.
 */
static bool
FindTagBound(TkText *textPtr, TkTextBTree tree, TkTextTag *tagPtr,
	bool wantLast, TkTextIndex *indexPtr)
{
    TkTextIndex first, last;
    TkTextSearch search;

    TkTextMakeByteIndex(tree, textPtr, 0, 0, &first);
    TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
	    &last);
    first.textPtr = last.textPtr = textPtr;
    if (TkTextIndexCmp(&first, &last) >= 0) {
	return false;
    }

    bool tagged = TkBTreeCharTagged(&first, tagPtr) != 0;

    if (tagged && !wantLast) {
	*indexPtr = first;
	return true;
    }

    bool found = tagged;

    TkBTreeStartSearch(&first, &last, tagPtr, &search);
    while (TkBTreeNextTag(&search)) {
	*indexPtr = search.curIndex;
	found = true;
	tagged = (search.segPtr->typePtr == &tkTextToggleOnType);
	if (!wantLast) {
	    return true;
	}
    }
    if (found && tagged) {
	*indexPtr = last;
    }
    return found;
}

/*
 * FindTag --
 *	The tag named name: "sel" is the widget's own selection tag, other
 *	names come from the document's tag table. NULL if there is none.
 */
static TkTextTag *
FindTag(TkSharedText *sharedTextPtr, TkText *textPtr, const char *name)
{
    if (strcmp(name, "sel") == 0) {
	return (textPtr != nullptr) ? textPtr->selTagPtr : nullptr;
    }

    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&sharedTextPtr->tagTable, name);

    return (hPtr != nullptr)
	    ? static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr)) : nullptr;
}

/* Leave the bad-index message for string; answer TCL_ERROR. */
static int
BadIndex(Tcl_Interp *interp, const char *string)
{
    if (interp != nullptr) {
	Tcl_ResetResult(interp);
	Tcl_SetObjResult(interp,
		Tcl_ObjPrintf("bad text index \"%s\"", string));
    }
    return TCL_ERROR;
}

/*
 * ParseBase --
 *	The base form at start (tag bounds already tried): a point, a
 *	line.char, an embedded window, "end", a mark or an embedded image.
 *	Answers where the modifiers begin, or NULL when the base is not an
 *	index. *canCachePtr
 *	is set for the forms that do not depend on marks or the window.
 *	Changes: *indexPtr; start is cut and restored in place.
 */
static const char *
ParseBase(TkText *textPtr, TkTextBTree tree, char *start,
	TkTextIndex *indexPtr, int *canCachePtr)
{
    char *end;

    if (start[0] == '@') {
	if (textPtr == nullptr) {
	    return nullptr;
	}
	long long x = std::strtoll(start + 1, &end, 0);

	if (end == start + 1 || *end != ',') {
	    return nullptr;
	}

	char *yStart = end + 1;
	long long y = std::strtoll(yStart, &end, 0);

	if (end == yStart) {
	    return nullptr;
	}
	TkTextPixelIndex(textPtr, TkTextClampInt(x), TkTextClampInt(y),
		indexPtr, nullptr);
	return end;
    }

    if (isdigit(TextByte(start[0])) || start[0] == '-') {
	long long lineNum = std::strtoll(start, &end, 0);

	if (end == start || *end != '.') {
	    return nullptr;
	}

	char *charStart = end + 1;
	int charIndex;

	if (strncmp(charStart, "end", 3) == 0) {
	    charIndex = TEXT_LINE_END;
	    end = charStart + 3;
	} else {
	    long long wide = std::strtoll(charStart, &end, 0);

	    if (end == charStart) {
		return nullptr;
	    }
	    charIndex = TkTextClampInt(wide);
	}
	TkTextMakeCharIndex(tree, textPtr,
		(lineNum < 1) ? -1 : TkTextClampInt(lineNum - 1), charIndex,
		indexPtr);
	*canCachePtr = 1;
	return end;
    }

    /* A name: "end" or an abbreviation of it, or a mark. */

    end = const_cast<char *>(UnitWordEnd(start));

    char saved = *end;
    std::size_t length = end - start;
    bool found = false;

    *end = '\0';
    if (start[0] == '.' && TkTextWindowIndex(textPtr, start, indexPtr)) {
	found = true;
    } else if (start[0] == 'e' && WordIsPrefix(start, length, "end", 1)) {
	TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
		indexPtr);
	*canCachePtr = 1;
	found = true;
    } else if (TkTextMarkNameToIndex(textPtr, start, indexPtr) == TCL_OK
	    || TkTextImageIndex(textPtr, start, indexPtr)) {
	found = true;
    }
    *end = saved;
    return found ? end : nullptr;
}

/*
 * GetIndex --
 *	Parse string into *indexPtr for the widget (or, with textPtr NULL,
 *	for the document alone). *canCachePtr, when given, tells whether the
 *	result depends only on the text, so that it may be cached until the
 *	text changes. On error the interpreter holds the message.
 */
static int
GetIndex(Tcl_Interp *interp, TkSharedText *sharedTextPtr, TkText *textPtr,
	const char *string, TkTextIndex *indexPtr, int *canCachePtr)
{
    int canCache = 0;

    if (sharedTextPtr == nullptr) {
	sharedTextPtr = textPtr->sharedTextPtr;
    }
    if (canCachePtr != nullptr) {
	*canCachePtr = 0;
    }
    if (TkTextMarkNameToIndex(textPtr, string, indexPtr) == TCL_OK) {
	return TCL_OK;
    }

    TkTextBTree tree = sharedTextPtr->tree;
    TkTextDString copy;
    const char *cp = nullptr;

    indexPtr->tree = tree;
    Tcl_DStringAppend(copy.get(), string, -1);

    char *start = Tcl_DStringValue(copy.get());
    char *dotPtr = strrchr(start, '.');

    if (dotPtr != nullptr && (strncmp(dotPtr + 1, "first", 5) == 0
	    || strncmp(dotPtr + 1, "last", 4) == 0)) {
	bool wantLast = (dotPtr[1] == 'l');

	*dotPtr = '\0';
	TkTextTag *tagPtr = FindTag(sharedTextPtr, textPtr, start);
	*dotPtr = '.';
	if (tagPtr != nullptr) {
	    if (!FindTagBound(textPtr, tree, tagPtr, wantLast, indexPtr)) {
		if (interp != nullptr) {
		    Tcl_ResetResult(interp);
		    Tcl_SetObjResult(interp, Tcl_ObjPrintf("text doesn't "
			    "contain any characters tagged with \"%s\"",
			    tagPtr->name));
		}
		return TCL_ERROR;
	    }
	    cp = dotPtr + (wantLast ? 5 : 6);
	}
    }
    if (cp == nullptr) {
	cp = ParseBase(textPtr, tree, start, indexPtr, &canCache);
	if (cp == nullptr) {
	    return BadIndex(interp, string);
	}
    }

    for (cp = SkipSpace(cp); *cp != '\0'; cp = SkipSpace(cp)) {
	if (*cp == '+' || *cp == '-') {
	    cp = ForwBack(textPtr, cp, indexPtr);
	} else {
	    cp = StartEnd(textPtr, cp, indexPtr);
	}
	if (cp == nullptr) {
	    return BadIndex(interp, string);
	}
    }

    if (indexPtr->linePtr == nullptr) {
	Tcl_Panic("Bad index created");
    }
    if (canCachePtr != nullptr) {
	*canCachePtr = canCache;
    }
    return TCL_OK;
}

/*
 * CacheValid --
 *	Whether objPtr's cached value still holds for the widget: made for
 *	it, with the same text, line range and layout, and not hidden since
 *	by a mark named like the whole string.
 */
static bool
CacheValid(TkText *textPtr, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &textIndexType) {
	return false;
    }

    const TextIndexCache *cachePtr = CachedIndex(objPtr);
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    return CachedEpoch(objPtr) == sharedTextPtr->stateEpoch
	    && cachePtr->index.textPtr == textPtr
	    && cachePtr->startLine == textPtr->start
	    && cachePtr->endLine == textPtr->end
	    && cachePtr->layoutEpoch == LayoutEpoch(textPtr)
	    && (sharedTextPtr->markTable.numEntries == 0
		|| Tcl_FindHashEntry(&sharedTextPtr->markTable,
			objPtr->bytes) == nullptr);
}

/*
 * TkTextGetIndexFromObj --
 *	The index that objPtr names for the widget: its cached value while
 *	that still holds, else parsed again and cached in the object. NULL
 *	on error, the message in the interpreter and the object's value
 *	untouched.
 *	Changes: objPtr's internal representation.
 */
const TkTextIndex *
TkTextGetIndexFromObj(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *objPtr)
{
    if (CacheValid(textPtr, objPtr)) {
	return &CachedIndex(objPtr)->index;
    }

    TkTextIndex index;
    int canCache;

    index.textPtr = textPtr;
    if (GetIndex(interp, nullptr, textPtr, Tcl_GetString(objPtr), &index,
	    &canCache) != TCL_OK) {
	return nullptr;
    }
    if (objPtr->typePtr != nullptr
	    && objPtr->typePtr->freeIntRepProc != nullptr) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->typePtr = nullptr;
    if (canCache) {
	return SetCachedIndex(objPtr, &index, textPtr,
		textPtr->sharedTextPtr->stateEpoch);
    }
    return SetCachedIndex(objPtr, &index, nullptr, 0);
}

/*
 * TkTextGetObjIndex --
 *	Parse objPtr's string for the widget, without caching.
 */
int
TkTextGetObjIndex(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *idxPtr,
	TkTextIndex *indexPtr)
{
    return GetIndex(interp, nullptr, textPtr, Tcl_GetString(idxPtr),
	    indexPtr, nullptr);
}

/*
 * TkTextSharedGetObjIndex --
 *	Parse objPtr's string for the document alone: line numbers count
 *	from its first line and widget-bound forms (marks, the selection,
 *	points, display modifiers) are not indices.
 */
int
TkTextSharedGetObjIndex(Tcl_Interp *interp, TkSharedText *sharedTextPtr,
	Tcl_Obj *idxPtr, TkTextIndex *indexPtr)
{
    return GetIndex(interp, sharedTextPtr, nullptr, Tcl_GetString(idxPtr),
	    indexPtr, nullptr);
}

/*
 * TkTextGetIndex --
 *	Parse a NUL-terminated string for the widget, without caching.
 */
int
TkTextGetIndex(Tcl_Interp *interp, TkText *textPtr, const char *string,
	TkTextIndex *indexPtr)
{
    return GetIndex(interp, nullptr, textPtr, string, indexPtr, nullptr);
}

/*
 * ----------------------------------------------------------------------
 * Movement and counting.
 * ----------------------------------------------------------------------
 */

/*
 * LineByte --
 *	The byte at byteIndex of the line, or -1 where no character segment
 *	holds one.
 */
static int
LineByte(const TkTextLine *linePtr, int byteIndex)
{
    if (byteIndex < 0) {
	return -1;
    }
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (byteIndex < segPtr->size) {
	    return (segPtr->typePtr == &tkTextCharType)
		    ? TextByte(TkTextSegChars(segPtr)[byteIndex]) : -1;
	}
	byteIndex -= segPtr->size;
    }
    return -1;
}

/* Whether the line holds at byteIndex a surrogate whose second byte lies
 * in [low, high]: 0xA0-0xAF for a first half, 0xB0-0xBF for a second. */
static bool
IsSurrogate(const TkTextLine *linePtr, int byteIndex, int low, int high)
{
    int second = LineByte(linePtr, byteIndex + 1);

    return LineByte(linePtr, byteIndex) == 0xED && second >= low
	    && second <= high
	    && (LineByte(linePtr, byteIndex + 2) & 0xC0) == 0x80;
}

/*
 * TkTextIndexWholeChar --
 *	Tcl 8.6 holds a character beyond the BMP as two surrogates of three
 *	bytes each, which may lie in two segments. An index between the two
 *	halves of such a pair moves to the pair's start, or with forward set
 *	to its end, so that a range ending there takes the whole character.
 *	Changes: *indexPtr.
 */
void
TkTextIndexWholeChar(TkTextIndex *indexPtr, int forward)
{
    const TkTextLine *linePtr = indexPtr->linePtr;
    int byteIndex = indexPtr->byteIndex;

    if (IsSurrogate(linePtr, byteIndex - 3, 0xA0, 0xAF)
	    && IsSurrogate(linePtr, byteIndex, 0xB0, 0xBF)) {
	indexPtr->byteIndex += forward ? 3 : -3;
    }
}

/*
 * TkTextIndexForwBytes --
 *	Move count bytes forward (backward when negative) within the
 *	widget's lines. Answers 1 when the move was cut short at the start
 *	of the widget's final line, else 0.
 *	Changes: *dstPtr (which may be srcPtr).
 */
int
TkTextIndexForwBytes(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr)
{
    if (count < 0) {
	return TkTextIndexBackBytes(textPtr, srcPtr, NegateCount(count),
		dstPtr);
    }
    *dstPtr = *srcPtr;
    if (IsRangeEndLine(textPtr, dstPtr->linePtr)) {
	return count > 0;
    }

    long long byteIndex = (long long) dstPtr->byteIndex + count;

    for (;;) {
	int length = TkBTreeLineLength(dstPtr->linePtr);

	if (byteIndex < length) {
	    break;
	}

	TkTextLine *nextPtr = TkBTreeNextLine(textPtr, dstPtr->linePtr);

	if (nextPtr == nullptr) {
	    dstPtr->byteIndex = length - 1;
	    return 1;
	}
	byteIndex -= length;
	dstPtr->linePtr = nextPtr;
	if (IsRangeEndLine(textPtr, nextPtr)) {
	    dstPtr->byteIndex = 0;
	    return byteIndex > 0;
	}
    }
    dstPtr->byteIndex = (int) byteIndex;
    return 0;
}

/*
 * PreviousRangeLine --
 *	The line before linePtr within the widget's range, or NULL at its
 *	first line. A line before the range moves *indexPtr to the range's
 *	first byte instead, and also answers NULL.
 */
static TkTextLine *
PreviousRangeLine(const TkText *textPtr, TkTextLine *linePtr,
	TkTextIndex *indexPtr)
{
    if (textPtr != nullptr && textPtr->start != nullptr
	    && TkBTreeLinesTo(textPtr, linePtr) < 0) {
	indexPtr->linePtr = textPtr->start;
	indexPtr->byteIndex = 0;
	return nullptr;
    }
    return TkBTreePreviousLine(textPtr, linePtr);
}

/*
 * TkTextShownLineAfter, TkTextShownLineBefore --
 *	Found through the tree, so that a run of hidden lines costs one
 *	step: the first line after linePtr that the widget shows, up to its
 *	last line (the one "end" names), or the last one before linePtr, at
 *	or after its first line; NULL where there is none.
 */
TkTextLine *
TkTextShownLineAfter(const TkText *textPtr, TkTextLine *linePtr)
{
    TkTextLine *shownPtr = TkBTreeNextVisibleLine(textPtr, linePtr);

    if (shownPtr != nullptr && TkBTreeLinesTo(textPtr, shownPtr)
	    > TkBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr)) {
	return nullptr;
    }
    return shownPtr;
}

TkTextLine *
TkTextShownLineBefore(const TkText *textPtr, TkTextLine *linePtr)
{
    TkTextLine *shownPtr = TkBTreePreviousVisibleLine(textPtr, linePtr);

    if (shownPtr != nullptr && TkBTreeLinesTo(textPtr, shownPtr) < 0) {
	return nullptr;
    }
    return shownPtr;
}

/*
 * TkTextIndexBackBytes --
 *	Move count bytes backward (forward when negative), stopping at the
 *	first byte of the widget's first line. Answers 1 when the move was
 *	cut short there, else 0.
 *	Changes: *dstPtr (which may be srcPtr).
 */
int
TkTextIndexBackBytes(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr)
{
    if (count < 0) {
	return TkTextIndexForwBytes(textPtr, srcPtr, NegateCount(count),
		dstPtr);
    }
    *dstPtr = *srcPtr;

    long long byteIndex = (long long) dstPtr->byteIndex - count;
    bool firstLine = true;

    while (byteIndex < 0) {
	TkTextLine *prevPtr = firstLine
		? PreviousRangeLine(textPtr, dstPtr->linePtr, dstPtr)
		: TkBTreePreviousLine(textPtr, dstPtr->linePtr);

	firstLine = false;
	if (prevPtr == nullptr) {
	    dstPtr->byteIndex = 0;
	    return 1;
	}
	dstPtr->linePtr = prevPtr;
	byteIndex += TkBTreeLineLength(prevPtr);
    }
    dstPtr->byteIndex = (int) byteIndex;
    return 0;
}

/*
 * ForwCharsWalk --
 *	The walk of TkTextIndexForwChars over count units from *dstPtr;
 *	infoPtr holds the elision state for display kinds.
 *	Changes: *dstPtr, *infoPtr.
 */
static void
ForwCharsWalk(const TkText *textPtr, int count, TkTextIndex *dstPtr,
	int type, TkTextElideInfo *infoPtr)
{
    bool display = (type & COUNT_DISPLAY) != 0;
    TkTextLine *linePtr = dstPtr->linePtr;
    bool hidden = display && LineHidden(textPtr, linePtr);
    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(dstPtr, &offset);

    for (;;) {
	for (; segPtr != nullptr; segPtr = segPtr->nextPtr, offset = 0) {
	    int rest = segPtr->size - offset;

	    if (display && IsToggle(segPtr)) {
		ElideToggled(textPtr, infoPtr, segPtr, true);
	    }
	    if (display && (hidden || infoPtr->elide)) {
		dstPtr->byteIndex += rest;
	    } else if (segPtr->typePtr == &tkTextCharType) {
		if (count == 0) {
		    return;
		}

		const char *chars = TkTextSegChars(segPtr);

		if (rest <= count) {
		    /* Never more characters than bytes: all of them fit. */
		    count -= TextNumChars(chars + offset, rest);
		    dstPtr->byteIndex += rest;
		    continue;
		}

		const char *p = chars + offset, *end = chars + segPtr->size;

		while (count > 0 && p < end) {
		    p += TkTextCharLength(p, end);
		    count--;
		}
		if (p < end) {
		    dstPtr->byteIndex += (int) (p - (chars + offset));
		    return;
		}
		dstPtr->byteIndex += rest;
	    } else if (type & COUNT_INDICES) {
		if (rest > count) {
		    dstPtr->byteIndex += count;
		    return;
		}
		count -= rest;
		dstPtr->byteIndex += rest;
	    } else {
		dstPtr->byteIndex += rest;
	    }
	}

	TkTextLine *nextPtr = TkBTreeNextLine(textPtr, linePtr);

	if (nextPtr == nullptr) {
	    dstPtr->byteIndex--;
	    return;
	}

	/* A folded block may hide a million lines: a run of hidden lines
	 * is crossed through the tree, and the elision taken afresh at
	 * the line shown after it. */
	TkTextLine *shownPtr = (hidden && LineHidden(textPtr, nextPtr))
		? TkTextShownLineAfter(textPtr, nextPtr) : nullptr;
	if (shownPtr != nullptr) {
	    nextPtr = shownPtr;
	}
	linePtr = nextPtr;
	dstPtr->linePtr = nextPtr;
	dstPtr->byteIndex = 0;
	if (IsRangeEndLine(textPtr, nextPtr)) {
	    return;
	}
	segPtr = nextPtr->segPtr;
	hidden = display && LineHidden(textPtr, linePtr);
	if (shownPtr != nullptr) {
	    TkTextIsElided(textPtr, dstPtr, infoPtr);
	    segPtr = TkTextIndexToSeg(dstPtr, &offset);
	}
    }
}

/*
 * TkTextIndexForwChars --
 *	Move count units of the given kind forward (backward when negative),
 *	stopping at the start of the widget's final line. With a display
 *	kind, text the widget does not show is passed without counting, so a
 *	count of 0 moves to the next shown position.
 *	Changes: *dstPtr (which may be srcPtr).
 */
void
TkTextIndexForwChars(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr, int type)
{
    if (count < 0) {
	TkTextIndexBackChars(textPtr, srcPtr, NegateCount(count), dstPtr,
		type);
	return;
    }
    if (textPtr == nullptr) {
	type &= ~COUNT_DISPLAY;
    }
    *dstPtr = *srcPtr;
    if ((count == 0 && !(type & COUNT_DISPLAY))
	    || IsRangeEndLine(textPtr, dstPtr->linePtr)) {
	return;
    }
    if (type & COUNT_DISPLAY) {
	TkTextElideInfo info;

	TkTextIsElided(textPtr, dstPtr, &info);
	ForwCharsWalk(textPtr, count, dstPtr, type, &info);
	TkTextFreeElideInfo(&info);
    } else {
	ForwCharsWalk(textPtr, count, dstPtr, type, nullptr);
    }
}

/*
 * LineSegments --
 *	The segments of linePtr in order, up to and including lastPtr (all
 *	of them when lastPtr is NULL), for walking a line backward.
 */
static void
LineSegments(TkTextLine *linePtr, const TkTextSegment *lastPtr,
	std::vector<TkTextSegment *> &segs)
{
    segs.clear();
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	segs.push_back(segPtr);
	if (segPtr == lastPtr) {
	    break;
	}
    }
}

/*
 * BackCharsWalk --
 *	The walk of TkTextIndexBackChars over count units from *dstPtr;
 *	infoPtr holds the elision state for display kinds.
 *	Changes: *dstPtr, *infoPtr.
 */
static void
BackCharsWalk(const TkText *textPtr, int count, TkTextIndex *dstPtr,
	int type, TkTextElideInfo *infoPtr)
{
    bool display = (type & COUNT_DISPLAY) != 0;
    TkTextLine *linePtr = dstPtr->linePtr;
    TkTextLine *laterLinePtr = nullptr;
    bool hidden = display && LineHidden(textPtr, linePtr);
    bool firstLine = true;
    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(dstPtr, &offset);
    std::vector<TkTextSegment *> segs;
    bool segsBuilt = false;
    int segIndex = 0;

    for (;;) {
	if (display && (hidden || infoPtr->elide)) {
	    dstPtr->byteIndex -= offset;
	} else if (segPtr->typePtr == &tkTextCharType) {
	    if (count == 0) {
		if (offset == segPtr->size && segPtr->nextPtr == nullptr
			&& laterLinePtr != nullptr) {
		    /* After a newline is the start of the next line. */
		    dstPtr->linePtr = laterLinePtr;
		    dstPtr->byteIndex = 0;
		}
		return;
	    }

	    const char *chars = TkTextSegChars(segPtr);

	    if (offset <= count) {
		count -= TextNumChars(chars, offset);
		dstPtr->byteIndex -= offset;
		if (count == 0) {
		    return;
		}
	    } else {
		int start = offset;

		while (count > 0 && start > 0) {
		    start = TkTextPrevChar(chars, start, segPtr->size);
		    count--;
		}
		dstPtr->byteIndex -= offset - start;
		if (count == 0) {
		    return;
		}
	    }
	} else if (type & COUNT_INDICES) {
	    if (count <= offset) {
		dstPtr->byteIndex -= count;
		return;
	    }
	    count -= offset;
	    dstPtr->byteIndex -= offset;
	} else {
	    dstPtr->byteIndex -= offset;
	}

	/*
	 * On to the previous segment, which may be a toggle at the same
	 * position, or to the end of the previous line.
	 */

	if (!segsBuilt) {
	    /* Only walks that leave their first segment need the list. */
	    LineSegments(linePtr, segPtr, segs);
	    segIndex = (int) segs.size() - 1;
	    segsBuilt = true;
	}
	bool fresh = false;
	if (--segIndex < 0) {
	    TkTextLine *prevPtr = firstLine
		    ? PreviousRangeLine(textPtr, linePtr, dstPtr)
		    : TkBTreePreviousLine(textPtr, linePtr);

	    firstLine = false;
	    if (prevPtr == nullptr) {
		dstPtr->byteIndex = 0;
		return;
	    }
	    laterLinePtr = linePtr;

	    /* As forward: a run of hidden lines is crossed at once. */
	    TkTextLine *shownPtr = (hidden && LineHidden(textPtr, prevPtr))
		    ? TkTextShownLineBefore(textPtr, prevPtr) : nullptr;
	    if (shownPtr != nullptr) {
		prevPtr = shownPtr;
		laterLinePtr = TkBTreeNextLine(textPtr, shownPtr);
		fresh = true;
	    }
	    linePtr = prevPtr;
	    LineSegments(linePtr, nullptr, segs);
	    segIndex = (int) segs.size() - 1;
	    dstPtr->linePtr = linePtr;
	    dstPtr->byteIndex = TkBTreeLineLength(linePtr);
	    hidden = display && LineHidden(textPtr, linePtr);
	}
	segPtr = segs[segIndex];
	offset = segPtr->size;
	if (fresh) {
	    /* The elision inside the line's last segment, its newline's. */
	    TkTextIndex lastIndex = *dstPtr;
	    lastIndex.byteIndex--;
	    TkTextIsElided(textPtr, &lastIndex, infoPtr);
	} else if (display && IsToggle(segPtr)) {
	    ElideToggled(textPtr, infoPtr, segPtr, false);
	}
    }
}

/*
 * TkTextIndexBackChars --
 *	Move count units of the given kind backward (forward when
 *	negative), stopping at the first byte of the widget's first line;
 *	an index before the widget's lines stops at that byte too. Display
 *	kinds pass text the widget does not show without counting.
 *	Changes: *dstPtr (which may be srcPtr).
 */
void
TkTextIndexBackChars(const TkText *textPtr, const TkTextIndex *srcPtr,
	int count, TkTextIndex *dstPtr, int type)
{
    if (count < 0) {
	TkTextIndexForwChars(textPtr, srcPtr, NegateCount(count), dstPtr,
		type);
	return;
    }
    if (textPtr == nullptr) {
	type &= ~COUNT_DISPLAY;
    }
    *dstPtr = *srcPtr;
    if (count == 0 && !(type & COUNT_DISPLAY)) {
	return;
    }
    if (type & COUNT_DISPLAY) {
	TkTextElideInfo info;

	TkTextIsElided(textPtr, dstPtr, &info);
	BackCharsWalk(textPtr, count, dstPtr, type, &info);
	TkTextFreeElideInfo(&info);
    } else {
	BackCharsWalk(textPtr, count, dstPtr, type, nullptr);
    }
}

/*
 * CountWalk --
 *	The walk of TkTextIndexCount from index1Ptr to index2Ptr; infoPtr
 *	holds the elision state for display kinds.
 */
static long long
CountWalk(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int type, TkTextElideInfo *infoPtr)
{
    bool display = (type & COUNT_DISPLAY) != 0;
    TkTextLine *linePtr = index1Ptr->linePtr;
    bool hidden = display && LineHidden(textPtr, linePtr);
    int offset, offset2;
    TkTextSegment *segPtr = TkTextIndexToSeg(index1Ptr, &offset);
    TkTextSegment *seg2Ptr = TkTextIndexToSeg(index2Ptr, &offset2);
    long long count = 0;

    for (;;) {
	if (IsRangeEndLine(textPtr, linePtr)
		&& linePtr != index2Ptr->linePtr) {
	    /* The second index lies beyond the widget's lines. */
	    return count;
	}
	for (; segPtr != nullptr; segPtr = segPtr->nextPtr, offset = 0) {
	    int stop = (segPtr == seg2Ptr) ? offset2 : segPtr->size;

	    if (display && IsToggle(segPtr)) {
		ElideToggled(textPtr, infoPtr, segPtr, true);
	    }
	    if (!(display && (hidden || infoPtr->elide)) && stop > offset) {
		if (segPtr->typePtr == &tkTextCharType) {
		    count += TextNumChars(TkTextSegChars(segPtr) + offset,
			    stop - offset);
		} else if (type & COUNT_INDICES) {
		    count += stop - offset;
		}
	    }
	    if (segPtr == seg2Ptr) {
		return count;
	    }
	}
	linePtr = TkBTreeNextLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    return count;
	}
	segPtr = linePtr->segPtr;
	hidden = display && LineHidden(textPtr, linePtr);
    }
}

/*
 * TkTextIndexCount --
 *	Units of the given kind from the first index up to the second; 0
 *	when the second does not lie after the first. Counting stops at the
 *	start of the widget's final line when the second index lies beyond.
 */
int
TkTextIndexCount(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int type)
{
    if (textPtr == nullptr) {
	type &= ~COUNT_DISPLAY;
    }
    if (TkTextIndexCmp(index1Ptr, index2Ptr) >= 0) {
	return 0;
    }

    long long count;

    if (type & COUNT_DISPLAY) {
	TkTextElideInfo info;

	TkTextIsElided(textPtr, index1Ptr, &info);
	count = CountWalk(textPtr, index1Ptr, index2Ptr, type, &info);
	TkTextFreeElideInfo(&info);
    } else {
	count = CountWalk(textPtr, index1Ptr, index2Ptr, type, nullptr);
    }
    return (count > INT_MAX) ? INT_MAX : (int) count;
}

/* The segment before segPtr in its line, NULL for the first. */
static TkTextSegment *
PreviousSegment(TkTextLine *linePtr, TkTextSegment *segPtr)
{
    TkTextSegment *prevPtr = nullptr;
    for (TkTextSegment *p = linePtr->segPtr; p != segPtr; p = p->nextPtr) {
	prevPtr = p;
    }
    return prevPtr;
}

/*
 * TkTextMoveCharIndex --
 *	Move a position by count characters (backwards when negative): UTF-8
 *	characters in character segments, bytes elsewhere, across line ends,
 *	over the whole document whatever the widget's range. *segPtrPtr and
 *	*offsetPtr (the segment holding the index and the offset in it) move
 *	with the index. Answers 0, leaving everything alone, at either end
 *	of the document.
 */

int
TkTextMoveCharIndex(const TkText * /*textPtr*/, TkTextIndex *indexPtr,
	TkTextSegment **segPtrPtr, int *offsetPtr, int count)
{
    TkTextLine *linePtr = indexPtr->linePtr;
    TkTextSegment *segPtr = *segPtrPtr;
    int offset = *offsetPtr;
    int segStart = indexPtr->byteIndex - offset;

    if (count >= 0) {
	for (;;) {
	    while (offset >= segPtr->size) {
		segStart += segPtr->size;
		offset -= segPtr->size;
		segPtr = segPtr->nextPtr;
		if (segPtr == nullptr) {
		    linePtr = TkBTreeNextLine(nullptr, linePtr);
		    if (linePtr == nullptr) {
			return 0;
		    }
		    segPtr = linePtr->segPtr;
		    segStart = offset = 0;
		}
	    }
	    if (count == 0) {
		break;
	    }
	    if (segPtr->typePtr == &tkTextCharType) {
		const char *chars = TkTextSegChars(segPtr);
		offset += TkTextCharLength(chars + offset,
			chars + segPtr->size);
		count--;
	    } else if (segPtr->size - offset > count) {
		offset += count;
		count = 0;
	    } else {
		count -= segPtr->size - offset;
		offset = segPtr->size;
	    }
	}
    } else {
	count = -count;
	while (count > 0) {
	    while (offset == 0) {
		TkTextSegment *prevPtr = PreviousSegment(linePtr, segPtr);
		if (prevPtr == nullptr) {
		    linePtr = TkBTreePreviousLine(nullptr, linePtr);
		    if (linePtr == nullptr) {
			return 0;
		    }
		    segStart = 0;
		    for (prevPtr = linePtr->segPtr;
			    prevPtr->nextPtr != nullptr;
			    prevPtr = prevPtr->nextPtr) {
			segStart += prevPtr->size;
		    }
		} else {
		    segStart -= prevPtr->size;
		}
		segPtr = prevPtr;
		offset = segPtr->size;
	    }
	    if (segPtr->typePtr == &tkTextCharType) {
		offset = TkTextPrevChar(TkTextSegChars(segPtr), offset,
			segPtr->size);
		count--;
	    } else if (offset > count) {
		offset -= count;
		count = 0;
	    } else {
		count -= offset;
		offset = 0;
	    }
	}
	/* A zero-size segment ends the walk only where a sized one starts. */
	while (offset >= segPtr->size) {
	    segStart += segPtr->size;
	    offset -= segPtr->size;
	    segPtr = segPtr->nextPtr;
	}
    }
    indexPtr->linePtr = linePtr;
    indexPtr->byteIndex = segStart + offset;
    *segPtrPtr = segPtr;
    *offsetPtr = offset;
    return 1;
}

/*
 * TkTextIndexCountSigned --
 *	The units of type from index1Ptr to index2Ptr, negative when
 *	index2Ptr comes first.
 */

int
TkTextIndexCountSigned(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int type)
{
    int cmp = TkTextIndexCmp(index1Ptr, index2Ptr);

    if (cmp == 0) {
	return 0;
    }
    if (cmp < 0) {
	return TkTextIndexCount(textPtr, index1Ptr, index2Ptr, type);
    }
    return -TkTextIndexCount(textPtr, index2Ptr, index1Ptr, type);
}

/*
 * TkTextElideToggled --
 *	For walks outside this file: the elision state in infoPtr after
 *	passing the toggle segPtr forward or backward.
 *	Changes: the counts, the deciding priority and the answer in infoPtr.
 */

void
TkTextElideToggled(const TkText *textPtr, TkTextElideInfo *infoPtr,
	const TkTextSegment *segPtr, int forward)
{
    ElideToggled(textPtr, infoPtr, segPtr, forward != 0);
}

