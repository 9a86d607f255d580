/*
 * tkTextSearch.cpp --
 *
 *	The search subcommand: exact strings and regular expressions,
 *	forwards and backwards, one match or all of them. The text a search
 *	sees is the widget's searchable characters (all of them with -elide,
 *	else those not elided on lines that are not hidden) taken as one
 *	stream; a searchable newline ends a "group" of lines, so lines joined
 *	by hidden newlines are matched as one. Matching runs over windows of
 *	whole groups, many lines at once, and a window only grows when a
 *	match could reach past its end. Every match start lies in the search
 *	range, checked by its real position, so a search always ends.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <cstring>
#include <vector>

/*
 * Lines joined through hidden newlines never cross a widget line number
 * that is a multiple of this: a document whose every newline is elided
 * still gives strings of bounded size, and a backward walk finds the
 * start of a group without looking further back.
 */
constexpr int SEARCH_GROUP_LINES = 4096;

/* Window sizes in units: the first one, and the most a window grows to
 * while nothing in it matched. */
constexpr int SEARCH_FIRST_UNITS = 4096;
constexpr int SEARCH_MAX_UNITS = 1 << 19;

/* Lines a backward window reaches back at first, and at most. */
constexpr int SEARCH_BACK_LINES = 64;
constexpr int SEARCH_BACK_MAX_LINES = 8192;

/* Regular-expression flags: advanced syntax, possible matches reported,
 * line anchors; newline-sensitive unless -nolinestop. */
constexpr int SEARCH_RE_FLAGS = TCL_REG_ADVANCED | TCL_REG_CANMATCH
	| TCL_REG_NLANCH;

/* A place in the widget: line number and byte; line numLines, byte 0 is
 * the end, after the last newline. */
struct SearchPos {
    int line;
    int byte;
};

static inline bool
operator<(const SearchPos &a, const SearchPos &b)
{
    return a.line < b.line || (a.line == b.line && a.byte < b.byte);
}

/* How the window holds text: bytes for exact patterns (lowered for
 * -nocase), UTF-16 units for regular expressions, as Tcl's matcher
 * reads them. */
enum class SearchUnits { BYTES, LOWERED, CHARS };

/* One search. */
struct SearchSpec {
    TkText *textPtr;		/* The widget. */
    Tcl_Interp *interp;
    SearchUnits units;		/* Kind of window text. */
    int noCase;			/* -nocase. */
    int noLineStop;		/* -nolinestop. */
    int overlap;		/* -overlap. */
    int strictLimits;		/* -strictlimits. */
    int all;			/* -all. */
    int backwards;		/* -backwards. */
    int searchElide;		/* -elide: hidden and elided text too. */
    int trackElide;		/* Some tag can elide text. */
    int perGroup;		/* The pattern asks for the start or end of
				 * its string: windows hold one group. */
    int numLines;		/* Lines of the widget. */
    Tcl_RegExp regexp;		/* Compiled pattern, or NULL when exact. */
    std::vector<char> pattern;	/* Exact pattern, lowered for -nocase. */
    int patternNewline;		/* The exact pattern holds a newline. */
    Tcl_Obj *resPtr;		/* Indices found. */
    Tcl_Obj *countPtr;		/* Their lengths. */
    int wantCount;		/* -count was given: lengths are wanted. */
    int numFound;		/* Matches reported. */
    int done;			/* No more matches wanted. */
};

/* One line of a window. */
struct SearchLine {
    TkTextLine *linePtr;
    int line;			/* Widget line number. */
    int byte;			/* First byte of the line the window holds. */
    int unit;			/* Window offset of its text. */
    int groupStart;		/* A group starts here: "^" may match. */
};

/* Searchable text of some groups, with what is needed to map offsets
 * back to the text. */
struct SearchWindow {
    std::vector<char> bytes;	/* BYTES and LOWERED. */
    std::vector<Tcl_UniChar> chars;	/* CHARS. */
    std::vector<SearchLine> lines;	/* In text order. */
    SearchPos start, end;	/* Text covered: [start, end). */
    int atContentEnd;		/* Nothing may follow end. */
    Tcl_Obj *objPtr;		/* chars as a Tcl object, for the matcher. */
};

/* A match: window offsets. */
struct SearchMatch {
    int start;
    int length;
    int group;			/* Index in lines of its group's first line. */
};

/*
 * ----------------------------------------------------------------------
 * Characters.
 * ----------------------------------------------------------------------
 */

/* The code point of the len-byte character at p (a lone byte stands for
 * itself). */
static int
CharValue(const char *p, int len)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(p);

    switch (len) {
    case 2:
	return ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
	return ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    case 4:
	return ((s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12)
		| ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    default:
	return s[0];
    }
}

/*
 * FoldChar --
 *	The lower case of the len-byte character at p, written to out (room
 *	for TCL_UTF_MAX bytes); answers its length. Characters Tcl cannot
 *	write back unchanged (beyond the basic plane, surrogate halves,
 *	stray bytes) stay as they are.
 */
static int
FoldChar(const char *p, int len, char *out)
{
    if (len == 1) {
	out[0] = (p[0] >= 'A' && p[0] <= 'Z') ? (char) (p[0] + 32) : p[0];
	return 1;
    }
    int ch = CharValue(p, len);
    if (len == 4 || (ch >= 0xD800 && ch < 0xE000)) {
	memcpy(out, p, (std::size_t) len);
	return len;
    }
    int lower = Tcl_UniCharToLower(ch);
    if (lower >= 0xD800 && lower < 0xE000) {
	memcpy(out, p, (std::size_t) len);
	return len;
    }
    return Tcl_UniCharToUtf(lower, out);
}

/* Units one character of len bytes at p takes in the window. */
static int
CharUnits(const SearchSpec *specPtr, const char *p, int len)
{
    switch (specPtr->units) {
    case SearchUnits::BYTES:
	return len;
    case SearchUnits::LOWERED: {
	char buf[TCL_UTF_MAX + 1];
	return (len == 1) ? 1 : FoldChar(p, len, buf);
    }
    default:
	return (len == 4) ? 2 : 1;
    }
}

/*
 * AppendChars --
 *	Add the characters chars[0..numBytes) to the window's text.
 *	Changes: the window's bytes or chars.
 */
static void
AppendChars(const SearchSpec *specPtr, SearchWindow *winPtr,
	const char *chars, int numBytes)
{
    const char *end = chars + numBytes;

    if (specPtr->units == SearchUnits::BYTES) {
	winPtr->bytes.insert(winPtr->bytes.end(), chars, end);
	return;
    }
    for (const char *p = chars; p < end; ) {
	unsigned char c = static_cast<unsigned char>(*p);
	if (c < 0x80) {
	    if (specPtr->units == SearchUnits::LOWERED) {
		winPtr->bytes.push_back((c >= 'A' && c <= 'Z')
			? (char) (c + 32) : (char) c);
	    } else {
		winPtr->chars.push_back(c);
	    }
	    p++;
	    continue;
	}
	int len = TkTextCharLength(p, end);
	if (specPtr->units == SearchUnits::LOWERED) {
	    char buf[TCL_UTF_MAX + 1];
	    int n = FoldChar(p, len, buf);
	    winPtr->bytes.insert(winPtr->bytes.end(), buf, buf + n);
	} else if (len == 4) {
	    int ch = CharValue(p, len) - 0x10000;
	    winPtr->chars.push_back((Tcl_UniChar) (0xD800 + (ch >> 10)));
	    winPtr->chars.push_back((Tcl_UniChar) (0xDC00 + (ch & 0x3FF)));
	} else {
	    winPtr->chars.push_back((Tcl_UniChar) CharValue(p, len));
	}
	p += len;
    }
}

/* Units of the window's text. */
static int
WindowSize(const SearchSpec *specPtr, const SearchWindow *winPtr)
{
    return (specPtr->units == SearchUnits::CHARS)
	    ? (int) winPtr->chars.size() : (int) winPtr->bytes.size();
}

/* Units of the character starting at window offset u (at least 1). */
static int
WindowCharUnits(const SearchSpec *specPtr, const SearchWindow *winPtr, int u)
{
    int size = WindowSize(specPtr, winPtr);

    if (u >= size) {
	return 1;
    }
    if (specPtr->units == SearchUnits::CHARS) {
	Tcl_UniChar c = winPtr->chars[u];
	return (c >= 0xD800 && c < 0xDC00 && u + 1 < size
		&& winPtr->chars[u + 1] >= 0xDC00
		&& winPtr->chars[u + 1] < 0xE000) ? 2 : 1;
    }
    const char *p = winPtr->bytes.data() + u;
    return TkTextCharLength(p, winPtr->bytes.data() + size);
}

/*
 * ----------------------------------------------------------------------
 * Walking the text.
 * ----------------------------------------------------------------------
 */

/* Whether any tag may elide text: otherwise toggles need no tracking. */
static int
ElisionPossible(TkText *textPtr)
{
    TkSharedText *sharedPtr = textPtr->sharedTextPtr;
    Tcl_HashSearch search;

    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedPtr->tagTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	TkTextTag *tagPtr = static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr));
	if (tagPtr->elideString != nullptr && tagPtr->toggleCount > 0) {
	    return 1;
	}
    }
    for (TkText *peerPtr = sharedPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextTag *tagPtr = peerPtr->selTagPtr;
	if (tagPtr != nullptr && tagPtr->elideString != nullptr
		&& tagPtr->toggleCount > 0) {
	    return 1;
	}
    }
    return 0;
}

/* Whether the widget shows the line to the search. */
static bool
LineSearchable(const SearchSpec *specPtr, TkTextLine *linePtr)
{
    return specPtr->searchElide
	    || TkTextIsLineVisible(specPtr->textPtr, linePtr);
}

/* An index of the widget at a line and byte. */
static TkTextIndex
MakeIndex(const SearchSpec *specPtr, TkTextLine *linePtr, int byte)
{
    TkTextIndex index;

    index.tree = specPtr->textPtr->sharedTextPtr->tree;
    index.linePtr = linePtr;
    index.byteIndex = byte;
    index.textPtr = specPtr->textPtr;
    return index;
}

/*
 * NewlineSearchable --
 *	Whether the newline ending widget line `line` is part of the search
 *	text, so that the next line starts a group.
 */
static bool
NewlineSearchable(const SearchSpec *specPtr, int line)
{
    TkText *textPtr = specPtr->textPtr;
    TkTextLine *linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree,
	    textPtr, line);

    if (linePtr == nullptr) {
	return true;
    }
    if (specPtr->searchElide) {
	return true;
    }
    if (!TkTextIsLineVisible(textPtr, linePtr)) {
	return false;
    }
    if (!specPtr->trackElide) {
	return true;
    }
    TkTextIndex index = MakeIndex(specPtr, linePtr,
	    TkBTreeLineLength(linePtr) - 1);
    return !TkTextIsElided(textPtr, &index, nullptr);
}

/* Whether a group starts at pos: at a line start after a searchable
 * newline (or at a group bound). */
static bool
GroupStartsAt(const SearchSpec *specPtr, SearchPos pos)
{
    return pos.byte == 0 && (pos.line % SEARCH_GROUP_LINES == 0
	    || NewlineSearchable(specPtr, pos.line - 1));
}

/*
 * SegmentSearchable --
 *	For a walk of a line from byte from: whether segPtr, at offset,
 *	holds searchable characters at or after from. Toggles passed update
 *	infoPtr (NULL: no elision to track); with first, those at from were
 *	counted when the walk began. visible: the line is searchable.
 *	Changes: *infoPtr.
 */
static bool
SegmentSearchable(const TkText *textPtr, const TkTextSegment *segPtr,
	int offset, int from, bool first, bool visible,
	TkTextElideInfo *infoPtr)
{
    int segEnd = offset + segPtr->size;

    if (segEnd < from || (segEnd == from && (segPtr->size > 0
	    || (first && offset == from)))) {
	return false;
    }
    if (segPtr->size == 0) {
	if (infoPtr != nullptr && (segPtr->typePtr == &tkTextToggleOnType
		|| segPtr->typePtr == &tkTextToggleOffType)) {
	    TkTextElideToggled(textPtr, infoPtr, segPtr, 1);
	}
	return false;
    }
    return segPtr->typePtr == &tkTextCharType && visible
	    && !(infoPtr != nullptr && infoPtr->elide);
}

/*
 * BuildWindow --
 *	Fill the window with the searchable text from start on, whole groups
 *	until the text reaches minEnd and holds minUnits units, never beyond
 *	contentEnd. startGroup: a group begins at start. marks[0..numMarks)
 *	are positions whose window offsets go to markUnits (0 before the
 *	window, its size after it).
 *	Changes: the whole window.
 */
static void
BuildWindow(SearchSpec *specPtr, SearchWindow *winPtr, SearchPos start,
	bool startGroup, SearchPos minEnd, int minUnits, SearchPos contentEnd,
	const SearchPos *marks, int *markUnits, int numMarks)
{
    TkText *textPtr = specPtr->textPtr;
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    winPtr->bytes.clear();
    winPtr->chars.clear();
    winPtr->lines.clear();
    winPtr->start = start;
    for (int k = 0; k < numMarks; k++) {
	markUnits[k] = -1;
    }

    TkTextLine *linePtr = TkBTreeFindLine(tree, textPtr, start.line);
    TkTextElideInfo info;
    bool tracking = specPtr->trackElide && !specPtr->searchElide;
    if (tracking) {
	TkTextIndex index = MakeIndex(specPtr, linePtr, start.byte);
	TkTextIsElided(textPtr, &index, &info);
    }

    int line = start.line;
    int from = start.byte;
    bool groupStart = startGroup;
    bool first = true;
    while (line < contentEnd.line && linePtr != nullptr) {
	winPtr->lines.push_back({linePtr, line, from,
		WindowSize(specPtr, winPtr), groupStart ? 1 : 0});
	bool visible = LineSearchable(specPtr, linePtr);
	int offset = 0;
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		offset += segPtr->size, segPtr = segPtr->nextPtr) {
	    int segEnd = offset + segPtr->size;
	    if (!SegmentSearchable(textPtr, segPtr, offset, from, first,
		    visible, tracking ? &info : nullptr)) {
		continue;
	    }
	    int a = std::max(offset, from);
	    for (int k = 0; k < numMarks; k++) {
		if (marks[k].line == line && marks[k].byte >= a
			&& marks[k].byte < segEnd && markUnits[k] < 0) {
		    AppendChars(specPtr, winPtr, TkTextSegChars(segPtr)
			    + (a - offset), marks[k].byte - a);
		    a = marks[k].byte;
		    markUnits[k] = WindowSize(specPtr, winPtr);
		}
	    }
	    AppendChars(specPtr, winPtr, TkTextSegChars(segPtr) + (a - offset),
		    segEnd - a);
	}
	for (int k = 0; k < numMarks; k++) {
	    if (markUnits[k] < 0 && marks[k].line == line) {
		markUnits[k] = WindowSize(specPtr, winPtr);
	    }
	}
	bool newlineShown = visible && !(tracking && info.elide);
	first = false;
	from = 0;
	line++;
	linePtr = TkBTreeNextLine(textPtr, linePtr);
	groupStart = newlineShown || line % SEARCH_GROUP_LINES == 0;
	if (groupStart && !(SearchPos{line, 0} < minEnd)
		&& WindowSize(specPtr, winPtr) >= minUnits) {
	    break;
	}
    }
    if (tracking) {
	TkTextFreeElideInfo(&info);
    }
    winPtr->end = {line, 0};
    winPtr->atContentEnd = !(winPtr->end < contentEnd);
    int size = WindowSize(specPtr, winPtr);
    for (int k = 0; k < numMarks; k++) {
	if (markUnits[k] < 0) {
	    markUnits[k] = (marks[k] < start) ? 0 : size;
	}
    }
    if (specPtr->units == SearchUnits::CHARS) {
	Tcl_SetUnicodeObj(winPtr->objPtr, winPtr->chars.data(), size);
    }
}

/* Index in the window's lines of the group holding offset u: the last
 * group start at or before it (the first line when there is none). */
static int
GroupOf(const SearchWindow *winPtr, int u)
{
    int found = 0;
    int lo = 0, hi = (int) winPtr->lines.size() - 1;

    while (lo <= hi) {
	int mid = (lo + hi) / 2;
	if (winPtr->lines[mid].unit <= u) {
	    lo = mid + 1;
	} else {
	    hi = mid - 1;
	}
    }
    for (int i = hi; i >= 0; i--) {
	if (winPtr->lines[i].groupStart) {
	    found = i;
	    break;
	}
    }
    return found;
}

/* Index in the window's lines of the group after the one starting at
 * line g, -1 when the window holds no later group. */
static int
NextGroup(const SearchWindow *winPtr, int g)
{
    for (int i = g + 1; i < (int) winPtr->lines.size(); i++) {
	if (winPtr->lines[i].groupStart) {
	    return i;
	}
    }
    return -1;
}

/* Whether a group begins at window offset u, so that "^" may match. */
static bool
GroupStartsAtUnit(const SearchWindow *winPtr, int u)
{
    int g = GroupOf(winPtr, u);
    return winPtr->lines[g].groupStart && winPtr->lines[g].unit == u;
}

/*
 * MapUnit --
 *	The text index of window offset u: with startSide, the searchable
 *	character starting there (unsearchable text before it passed over,
 *	an offset inside a character moved on to the next one); otherwise
 *	the place right after the character holding offset u - 1.
 */
static TkTextIndex
MapUnit(SearchSpec *specPtr, const SearchWindow *winPtr, int u,
	bool startSide)
{
    TkText *textPtr = specPtr->textPtr;
    bool tracking = specPtr->trackElide && !specPtr->searchElide;
    int target = startSide ? u : u - 1;

    /*
     * Without elision the walk may begin at the line holding the offset;
     * elided text needs the toggles from the window's start on.
     */

    int i = 0;
    if (!tracking) {
	int lo = 0, hi = (int) winPtr->lines.size() - 1;
	while (lo <= hi) {
	    int mid = (lo + hi) / 2;
	    if (winPtr->lines[mid].unit <= target) {
		lo = mid + 1;
	    } else {
		hi = mid - 1;
	    }
	}
	i = std::max(hi, 0);
    }
    const SearchLine *firstPtr = &winPtr->lines[i];
    TkTextElideInfo info;
    if (tracking) {
	TkTextIndex index = MakeIndex(specPtr, firstPtr->linePtr,
		firstPtr->byte);
	TkTextIsElided(textPtr, &index, &info);
    }
    int units = firstPtr->unit;
    TkTextIndex result;
    bool found = false;
    for (; i < (int) winPtr->lines.size() && !found; i++) {
	const SearchLine &rec = winPtr->lines[i];
	bool visible = LineSearchable(specPtr, rec.linePtr);
	bool first = (&rec == firstPtr);
	int offset = 0;
	for (TkTextSegment *segPtr = rec.linePtr->segPtr; segPtr != nullptr
		&& !found; offset += segPtr->size, segPtr = segPtr->nextPtr) {
	    int segEnd = offset + segPtr->size;
	    if (!SegmentSearchable(textPtr, segPtr, offset, rec.byte, first,
		    visible, tracking ? &info : nullptr)) {
		continue;
	    }
	    const char *chars = TkTextSegChars(segPtr);
	    for (int b = std::max(offset, rec.byte); b < segEnd; ) {
		int len = TkTextCharLength(chars + (b - offset),
			chars + segPtr->size);
		int next = units + CharUnits(specPtr, chars + (b - offset), len);
		if (startSide ? units >= target : next > target) {
		    result = MakeIndex(specPtr, rec.linePtr,
			    startSide ? b : b + len);
		    found = true;
		    break;
		}
		units = next;
		b += len;
	    }
	}
    }
    if (tracking) {
	TkTextFreeElideInfo(&info);
    }
    if (!found) {
	/* At the window's end: the first place after its text. */
	TkTextLine *linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree,
		textPtr, winPtr->end.line);
	if (linePtr == nullptr) {
	    linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree, textPtr,
		    specPtr->numLines);
	}
	result = MakeIndex(specPtr, linePtr, 0);
    } else if (result.byteIndex >= TkBTreeLineLength(result.linePtr)) {
	/* After a newline: the start of the next line. */
	TkTextLine *nextPtr = TkBTreeNextLine(textPtr, result.linePtr);
	if (nextPtr != nullptr) {
	    result = MakeIndex(specPtr, nextPtr, 0);
	} else {
	    result.byteIndex = TkBTreeLineLength(result.linePtr) - 1;
	}
    }
    return result;
}

/*
 * ----------------------------------------------------------------------
 * Matching in a window.
 * ----------------------------------------------------------------------
 */

/*
 * FindInWindow --
 *	The first match starting at or after window offset o: answers 1 with
 *	*startPtr and *lengthPtr, 0 when there is none, -1 on a matcher
 *	error (message in the interpreter). *extendPtr: the first offset at
 *	which a match could begin if more text followed the window, -1 when
 *	none could.
 */
static int
FindInWindow(SearchSpec *specPtr, SearchWindow *winPtr, int o, int *startPtr,
	int *lengthPtr, int *extendPtr)
{
    int size = WindowSize(specPtr, winPtr);

    *extendPtr = -1;
    if (specPtr->regexp == nullptr) {
	int m = (int) specPtr->pattern.size();
	const char *base = winPtr->bytes.data();
	const void *hit = nullptr;
	if (m == 0) {
	    hit = (o < size) ? base + o : nullptr;
	} else if (o + m <= size) {
	    hit = memmem(base + o, (std::size_t) (size - o),
		    specPtr->pattern.data(), (std::size_t) m);
	}
	if (hit == nullptr) {
	    if (specPtr->patternNewline && !winPtr->atContentEnd) {
		*extendPtr = std::max(o, size - m + 1);
	    }
	    return 0;
	}
	*startPtr = (int) (static_cast<const char *>(hit) - base);
	*lengthPtr = m;
	return 1;
    }

    int flags = GroupStartsAtUnit(winPtr, o) ? 0 : TCL_REG_NOTBOL;
    int code = Tcl_RegExpExecObj(specPtr->interp, specPtr->regexp,
	    winPtr->objPtr, o, 1, flags);
    if (code < 0) {
	return -1;
    }
    Tcl_RegExpInfo info;
    Tcl_RegExpGetInfo(specPtr->regexp, &info);
    if (info.extendStart >= 0) {
	*extendPtr = o + (int) info.extendStart;
    }
    if (code == 0) {
	return 0;
    }
    *startPtr = o + (int) info.matches[0].start;
    *lengthPtr = (int) (info.matches[0].end - info.matches[0].start);
    return 1;
}

/*
 * ReportMatch --
 *	Record a match found in the window: its index and, when -count
 *	asks for it, the index positions it covers in the text.
 *	Changes: the search record's results.
 */
static void
ReportMatch(SearchSpec *specPtr, const TkTextIndex *startPtr,
	const TkTextIndex *endPtr)
{
    TkText *textPtr = specPtr->textPtr;

    Tcl_ListObjAppendElement(nullptr, specPtr->resPtr,
	    TkTextNewIndexObj(textPtr, startPtr));
    if (specPtr->wantCount) {
	Tcl_ListObjAppendElement(nullptr, specPtr->countPtr, Tcl_NewIntObj(
		TkTextIndexCount(textPtr, startPtr, endPtr, COUNT_INDICES)));
    }
    specPtr->numFound++;
    if (!specPtr->all) {
	specPtr->done = 1;
    }
}

/*
 * NeedMoreText --
 *	Whether the window must grow before a match (found or not) is final,
 *	and if so where the next window starts: *restartPtr is the window
 *	line a new window begins at, -1 to rebuild the same window bigger.
 */
static bool
NeedMoreText(const SearchSpec *specPtr, const SearchWindow *winPtr,
	int found, int o, int start, int extend, int *restartPtr)
{
    if (winPtr->atContentEnd || extend < 0 || (found && extend > start)) {
	return false;
    }
    int q = found ? std::min(start, extend) : std::max(o, extend);
    int g = GroupOf(winPtr, q);
    if (specPtr->perGroup && g != GroupOf(winPtr, o)) {
	return false;		/* That group gets a window of its own. */
    }
    *restartPtr = (g > 0 && winPtr->lines[g].groupStart
	    && winPtr->lines[g].unit >= o) ? g : -1;
    return true;
}

/*
 * SearchForward --
 *	Report the matches that start in [lo, hi), first to last; the text
 *	seen runs to contentEnd. strict: a match must end by hi too, and one
 *	that does not ends the search.
 *	Changes: the search record's results and done flag.
 */
static int
SearchForward(SearchSpec *specPtr, SearchWindow *winPtr, SearchPos lo,
	SearchPos hi, SearchPos contentEnd, bool strict)
{
    SearchPos cursor = lo;
    bool cursorGroup = GroupStartsAt(specPtr, lo);
    int target = SEARCH_FIRST_UNITS;

    while (!specPtr->done && cursor < hi && cursor < contentEnd) {
	int hiUnit;
	int minUnits = specPtr->perGroup ? 0 : target;
	BuildWindow(specPtr, winPtr, cursor, cursorGroup, cursor, minUnits,
		contentEnd, &hi, &hiUnit, 1);
	int o = 0;
	bool windowDone = false;
	while (!windowDone && !specPtr->done) {
	    int start = 0, length = 0, extend;
	    int found = FindInWindow(specPtr, winPtr, o, &start, &length,
		    &extend);
	    if (found < 0) {
		return TCL_ERROR;
	    }
	    int restart;
	    if (NeedMoreText(specPtr, winPtr, found, o, start, extend,
		    &restart)) {
		int size = WindowSize(specPtr, winPtr);
		if (restart > 0) {
		    const SearchLine &rec = winPtr->lines[restart];
		    cursor = {rec.line, rec.byte};
		    minUnits = std::max(minUnits, 2 * (size - rec.unit));
		    cursorGroup = true;
		    o = 0;
		} else {
		    minUnits = std::max(2 * size, SEARCH_FIRST_UNITS);
		}
		BuildWindow(specPtr, winPtr, cursor, cursorGroup, cursor,
			minUnits, contentEnd, &hi, &hiUnit, 1);
		continue;
	    }
	    int size = WindowSize(specPtr, winPtr);
	    if (!found || start >= size || (specPtr->perGroup
		    && GroupOf(winPtr, start) != GroupOf(winPtr, o))) {
		int next = NextGroup(winPtr, GroupOf(winPtr, o));
		if (specPtr->perGroup && next > 0) {
		    /* The next group gets a window of its own. */
		    cursor = {winPtr->lines[next].line, 0};
		    cursorGroup = true;
		} else {
		    cursor = winPtr->end;
		    cursorGroup = true;
		    target = std::min(2 * target, SEARCH_MAX_UNITS);
		}
		windowDone = true;
		break;
	    }
	    if (start >= hiUnit) {
		return TCL_OK;
	    }
	    TkTextIndex startIndex = MapUnit(specPtr, winPtr, start, true);
	    TkTextIndex endIndex = (length > 0)
		    ? MapUnit(specPtr, winPtr, start + length, false)
		    : startIndex;
	    if (strict && start + length > hiUnit) {
		specPtr->done = 1;
		return TCL_OK;
	    }
	    ReportMatch(specPtr, &startIndex, &endIndex);
	    o = (length > 0 && !specPtr->overlap) ? start + length
		    : start + WindowCharUnits(specPtr, winPtr, start);
	    if (o >= size) {
		cursor = winPtr->end;
		cursorGroup = true;
		windowDone = true;
	    }
	}
    }
    return TCL_OK;
}

/*
 * BackWindowStart --
 *	Where a backward window ends at hi begins: the start of the group
 *	holding a line some lines back from hi's, never before lo.
 */
static SearchPos
BackWindowStart(const SearchSpec *specPtr, SearchPos lo, SearchPos hi,
	int backLines, bool *groupPtr)
{
    int ref = (hi.byte == 0) ? hi.line - 1 : hi.line;
    int line = std::max(ref - backLines, lo.line);

    while (line > lo.line && line % SEARCH_GROUP_LINES != 0
	    && !NewlineSearchable(specPtr, line - 1)) {
	line--;
    }
    SearchPos start = {line, 0};
    if (start < lo) {
	*groupPtr = GroupStartsAt(specPtr, lo);
	return lo;
    }
    *groupPtr = GroupStartsAt(specPtr, start);
    return start;
}

/*
 * SearchBackward --
 *	Report the matches that start in [lo, hi), last to first; the text
 *	seen runs to contentEnd. The matches of each window are gathered
 *	first; where one of a group reaches the end of the next one it
 *	replaces it. strict: a match must end by hi.
 *	Changes: the search record's results and done flag.
 */
static int
SearchBackward(SearchSpec *specPtr, SearchWindow *winPtr, SearchPos lo,
	SearchPos hi, SearchPos contentEnd, bool strict)
{
    int backLines = specPtr->perGroup ? 0 : SEARCH_BACK_LINES;
    bool haveLast = false;
    TkTextIndex lastStart = {};
    std::vector<SearchMatch> matches;
    std::vector<SearchMatch> kept;

    while (!specPtr->done && lo < hi) {
	bool startGroup;
	SearchPos start = BackWindowStart(specPtr, lo, hi, backLines,
		&startGroup);
	SearchPos marks[2] = {lo, hi};
	int markUnits[2];
	int minUnits = 0;
	BuildWindow(specPtr, winPtr, start, startGroup, hi, minUnits,
		contentEnd, marks, markUnits, 2);

	/* Gather every match start below hi. */
	matches.clear();
	int o = markUnits[0];
	while (true) {
	    int size = WindowSize(specPtr, winPtr);
	    int mStart = 0, length = 0, extend;
	    if (o >= markUnits[1] || o > size) {
		break;
	    }
	    int found = FindInWindow(specPtr, winPtr, o, &mStart, &length,
		    &extend);
	    if (found < 0) {
		return TCL_ERROR;
	    }
	    int restart;
	    if (NeedMoreText(specPtr, winPtr, found, o, mStart, extend, &restart)
		    && (!found || mStart < markUnits[1])) {
		minUnits = std::max(2 * size, SEARCH_FIRST_UNITS);
		BuildWindow(specPtr, winPtr, start, startGroup, hi, minUnits,
			contentEnd, marks, markUnits, 2);
		continue;
	    }
	    if (!found || mStart >= markUnits[1] || mStart >= size) {
		break;
	    }
	    int group = GroupOf(winPtr, mStart);
	    if (!specPtr->perGroup || group == GroupOf(winPtr, markUnits[0])) {
		if (!strict || mStart + length <= markUnits[1]) {
		    matches.push_back({mStart, length, group});
		}
	    }
	    o = mStart + WindowCharUnits(specPtr, winPtr, mStart);
	}

	/*
	 * From the last match back: a longer match of the same group
	 * starting earlier replaces the one after it; without -overlap an
	 * earlier match must end where the kept one starts.
	 */

	kept.clear();
	for (int i = (int) matches.size() - 1; i >= 0; i--) {
	    const SearchMatch &m = matches[i];
	    int mEnd = m.start + m.length;
	    if (kept.empty() || specPtr->overlap) {
		kept.push_back(m);
		continue;
	    }
	    const SearchMatch &top = kept.back();
	    if (m.group == top.group && mEnd >= top.start + top.length) {
		if (kept.size() < 2 || mEnd <= kept[kept.size() - 2].start) {
		    kept.back() = m;
		}
	    } else if (mEnd <= top.start) {
		kept.push_back(m);
	    }
	}

	/* Map them in text order, report them last first. */
	std::vector<TkTextIndex> starts(kept.size()), ends(kept.size());
	for (int i = (int) kept.size() - 1; i >= 0; i--) {
	    starts[i] = MapUnit(specPtr, winPtr, kept[i].start, true);
	    ends[i] = (kept[i].length > 0)
		    ? MapUnit(specPtr, winPtr, kept[i].start + kept[i].length,
		    false) : starts[i];
	}
	for (std::size_t i = 0; i < kept.size() && !specPtr->done; i++) {
	    if (haveLast && (specPtr->overlap
		    ? TkTextIndexCmp(&starts[i], &lastStart) >= 0
		    : TkTextIndexCmp(&ends[i], &lastStart) > 0)) {
		continue;
	    }
	    ReportMatch(specPtr, &starts[i], &ends[i]);
	    haveLast = true;
	    lastStart = starts[i];
	}
	if (!(lo < start)) {
	    break;
	}
	hi = start;
	backLines = specPtr->perGroup ? 0
		: std::min(2 * std::max(backLines, 1), SEARCH_BACK_MAX_LINES);
    }
    return TCL_OK;
}

/*
 * ----------------------------------------------------------------------
 * The subcommand.
 * ----------------------------------------------------------------------
 */

/*
 * SearchGetPos --
 *	Parse an index word into a search position: an index on the line
 *	after the widget's last one is the end.
 */
static int
SearchGetPos(Tcl_Interp *interp, SearchSpec *specPtr, Tcl_Obj *objPtr,
	SearchPos *posPtr)
{
    TkText *textPtr = specPtr->textPtr;
    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objPtr);

    if (indexPtr == nullptr) {
	return TCL_ERROR;
    }
    int line = TkBTreeLinesTo(textPtr, indexPtr->linePtr);
    if (line >= specPtr->numLines) {
	*posPtr = {specPtr->numLines, 0};
    } else {
	*posPtr = {std::max(line, 0), indexPtr->byteIndex};
    }
    return TCL_OK;
}

/*
 * PatternAnchored --
 *	Whether a regular expression names the start or end of its string
 *	(\A, \Z), which a window of many lines would not give it at each
 *	line: such patterns are matched one group at a time.
 */
static bool
PatternAnchored(const char *pattern)
{
    for (const char *p = pattern; *p != '\0'; p++) {
	if (*p == '\\' && (p[1] == 'A' || p[1] == 'Z')) {
	    return true;
	}
	if (*p == '\\' && p[1] != '\0') {
	    p++;
	}
    }
    return false;
}

/*
 * TkTextSearchCmd --
 *	"search ?switches? pattern index ?stopIndex?": the index of the
 *	first match, or with -all the list of all; -count names a variable
 *	for the lengths. Changes nothing in the widget.
 */
int
TkTextSearchCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const switchNames[] = {
	"--", "-all", "-backwards", "-count", "-elide", "-exact",
	"-forwards", "-hidden", "-nocase", "-nolinestop", "-overlap",
	"-regexp", "-strictlimits", nullptr
    };
    enum {
	SW_END, SW_ALL, SW_BACK, SW_COUNT, SW_ELIDE, SW_EXACT, SW_FORW,
	SW_HIDDEN, SW_NOCASE, SW_NOLINESTOP, SW_OVERLAP, SW_REGEXP,
	SW_STRICT
    };

    SearchSpec searchSpec;
    searchSpec.textPtr = textPtr;
    searchSpec.interp = interp;
    searchSpec.noCase = searchSpec.noLineStop = searchSpec.overlap = searchSpec.strictLimits = 0;
    searchSpec.all = searchSpec.backwards = searchSpec.searchElide = 0;
    searchSpec.regexp = nullptr;
    searchSpec.patternNewline = 0;
    searchSpec.numFound = 0;
    searchSpec.done = 0;
    searchSpec.perGroup = 0;
    int exact = 1;
    Tcl_Obj *varPtr = nullptr;

    int i = 2;
    for (; i < objc; i++) {
	const char *word = Tcl_GetString(objv[i]);
	if (word[0] != '-') {
	    break;
	}
	int index;
	if (Tcl_GetIndexFromObj(nullptr, objv[i], switchNames, "switch", 0,
		&index) != TCL_OK) {
	    Tcl_ResetResult(interp);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad switch \"%s\": must be "
		    "--, -all, -backwards, -count, -elide, -exact, -forwards, "
		    "-nocase, -nolinestop, -overlap, -regexp, or -strictlimits",
		    word));
	    return TCL_ERROR;
	}
	if (index == SW_END) {
	    i++;
	    break;
	}
	switch (index) {
	case SW_ALL: searchSpec.all = 1; break;
	case SW_BACK: searchSpec.backwards = 1; break;
	case SW_COUNT:
	    if (i + 1 >= objc) {
		Tcl_SetObjResult(interp, Tcl_NewStringObj(
			"no value given for \"-count\" option", -1));
		return TCL_ERROR;
	    }
	    varPtr = objv[++i];
	    break;
	case SW_ELIDE: case SW_HIDDEN: searchSpec.searchElide = 1; break;
	case SW_EXACT: exact = 1; break;
	case SW_FORW: searchSpec.backwards = 0; break;
	case SW_NOCASE: searchSpec.noCase = 1; break;
	case SW_NOLINESTOP: searchSpec.noLineStop = 1; break;
	case SW_OVERLAP: searchSpec.overlap = 1; break;
	case SW_REGEXP: exact = 0; break;
	case SW_STRICT: searchSpec.strictLimits = 1; break;
	}
    }
    if (objc - i != 2 && objc - i != 3) {
	Tcl_WrongNumArgs(interp, 2, objv,
		"?switches? pattern index ?stopIndex?");
	return TCL_ERROR;
    }
    if (searchSpec.noLineStop && exact) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("the \"-nolinestop\" option "
		"requires the \"-regexp\" option to be present", -1));
	return TCL_ERROR;
    }
    if (searchSpec.overlap && !searchSpec.all) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("the \"-overlap\" option "
		"requires the \"-all\" option to be present", -1));
	return TCL_ERROR;
    }

    searchSpec.wantCount = (varPtr != nullptr);
    Tcl_Obj *patObj = objv[i];
    searchSpec.numLines = TkBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
    SearchPos startPos, stopPos;
    bool haveStop = (objc - i == 3);
    if (SearchGetPos(interp, &searchSpec, objv[i + 1], &startPos) != TCL_OK
	    || (haveStop && SearchGetPos(interp, &searchSpec, objv[i + 2], &stopPos)
	    != TCL_OK)) {
	return TCL_ERROR;
    }
    if (searchSpec.numLines <= 0 || (haveStop && (searchSpec.backwards
	    ? startPos < stopPos : stopPos < startPos))) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }

    if (exact) {
	int length;
	const char *pattern = Tcl_GetStringFromObj(patObj, &length);
	searchSpec.units = searchSpec.noCase ? SearchUnits::LOWERED : SearchUnits::BYTES;
	if (searchSpec.noCase) {
	    SearchWindow scratch;
	    scratch.objPtr = nullptr;
	    AppendChars(&searchSpec, &scratch, pattern, length);
	    searchSpec.pattern.swap(scratch.bytes);
	} else {
	    searchSpec.pattern.assign(pattern, pattern + length);
	}
	searchSpec.patternNewline = memchr(pattern, '\n', (std::size_t) length)
		!= nullptr;
    } else {
	int flags = SEARCH_RE_FLAGS | (searchSpec.noLineStop ? 0 : TCL_REG_NLSTOP)
		| (searchSpec.noCase ? TCL_REG_NOCASE : 0);
	searchSpec.regexp = Tcl_GetRegExpFromObj(interp, patObj, flags);
	if (searchSpec.regexp == nullptr) {
	    return TCL_ERROR;
	}
	searchSpec.units = SearchUnits::CHARS;
	searchSpec.perGroup = PatternAnchored(Tcl_GetString(patObj));
    }
    searchSpec.trackElide = ElisionPossible(textPtr);

    TkTextObjRef resRef(Tcl_NewObj()), countRef(Tcl_NewObj());
    TkTextObjRef windowRef(Tcl_NewObj());
    searchSpec.resPtr = resRef.get();
    searchSpec.countPtr = countRef.get();
    SearchWindow window;
    window.objPtr = windowRef.get();

    SearchPos textStart = {0, 0}, textEnd = {searchSpec.numLines, 0};
    int code;
    if (!searchSpec.backwards) {
	SearchPos hi = haveStop ? stopPos : textEnd;
	SearchPos contentEnd = haveStop
		? SearchPos{std::min(stopPos.line + 1, searchSpec.numLines), 0}
		: textEnd;
	code = SearchForward(&searchSpec, &window, startPos, hi, contentEnd,
		haveStop && searchSpec.strictLimits);
	if (code == TCL_OK && !haveStop && !searchSpec.done) {
	    code = SearchForward(&searchSpec, &window, textStart, startPos, textEnd,
		    false);
	}
    } else {
	SearchPos lo = haveStop ? stopPos : textStart;
	code = SearchBackward(&searchSpec, &window, lo, startPos, textEnd,
		searchSpec.strictLimits != 0);
	if (code == TCL_OK && !haveStop && !searchSpec.done) {
	    code = SearchBackward(&searchSpec, &window, startPos, textEnd, textEnd,
		    false);
	}
    }
    if (code != TCL_OK) {
	return TCL_ERROR;
    }

    Tcl_ResetResult(interp);
    if (searchSpec.numFound == 0) {
	return TCL_OK;
    }
    Tcl_Obj *resultPtr = searchSpec.resPtr, *countPtr = searchSpec.countPtr;
    if (!searchSpec.all) {
	Tcl_ListObjIndex(nullptr, searchSpec.resPtr, 0, &resultPtr);
	Tcl_ListObjIndex(nullptr, searchSpec.countPtr, 0, &countPtr);
    }
    if (varPtr != nullptr && Tcl_ObjSetVar2(interp, varPtr, nullptr, countPtr,
	    TCL_LEAVE_ERR_MSG) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, resultPtr);
    return TCL_OK;
}
