/*
 * tkTextHighlight.cpp --
 *
 *	Syntax highlighting of a document: the per-interpreter registry of
 *	lexer kinds, the document's lexer instance with its keyword lists and
 *	one tag per style, the "lexer" subcommand, and the engine that runs a
 *	lexer's colouriser and folder over the lines waiting to be lexed.
 *	Edits only widen the pending range; the range is lexed at idle time,
 *	before the next redraw, and a scan stops at the first line after it
 *	whose results did not change. Also here: the trace routine writing
 *	"dbwin" and the assertion report that the whole widget shares.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/* Source name carried by the assertion reports of this file. */
static const char highlightSourceName[] = "generic\\tkTextHighlight";

/* Placeholder style of a line byte the colouriser has not reached; no lexer
 * produces it, so TkTextLexStoreStyles notices a byte left out. */
constexpr unsigned char LEX_UNSET_STYLE = 127;

/*
 * ----------------------------------------------------------------------
 * Trace output and assertions.
 * ----------------------------------------------------------------------
 */

/* Interpreters registered for trace output on one thread. */
constexpr int DEBUG_MAX_INTERPS = 16;

struct DebugThreadData {
    int numInterps;		/* Entries in use. */
    Tcl_Interp *interps[DEBUG_MAX_INTERPS];	/* In registration order. */
};

static Tcl_ThreadDataKey debugDataKey;

/* Trace lines are cut to this many bytes. */
constexpr int DEBUG_MAX_BYTES = 511;

static DebugThreadData *
GetDebugData()
{
    return static_cast<DebugThreadData *>(
	    Tcl_GetThreadData(&debugDataKey, sizeof(DebugThreadData)));
}

/*
 * TkTextDebugUnregister --
 *	Delete procedure of the associated data "dbwin": the interpreter goes
 *	away, so it leaves the thread's list; the others keep their order.
 */

static void
TkTextDebugUnregister(ClientData /*clientData*/, Tcl_Interp *interp) noexcept
{
    DebugThreadData *dataPtr = GetDebugData();

    for (int i = 0; i < dataPtr->numInterps; i++) {
	if (dataPtr->interps[i] == interp) {
	    memmove(&dataPtr->interps[i], &dataPtr->interps[i + 1],
		    (dataPtr->numInterps - i - 1) * sizeof(Tcl_Interp *));
	    dataPtr->numInterps--;
	    return;
	}
    }
}

/*
 * TkTextDebugRegister --
 *	Let interp receive trace lines in its global "dbwin". A thread keeps at
 *	most 16 interpreters; later ones are silently left out.
 */

void
TkTextDebugRegister(Tcl_Interp *interp)
{
    DebugThreadData *dataPtr = GetDebugData();

    if (dataPtr->numInterps >= DEBUG_MAX_INTERPS) {
	return;
    }
    for (int i = 0; i < dataPtr->numInterps; i++) {
	if (dataPtr->interps[i] == interp) {
	    return;
	}
    }
    dataPtr->interps[dataPtr->numInterps++] = interp;
    Tcl_SetAssocData(interp, "dbwin", TkTextDebugUnregister, nullptr);
}

/*
 * TkTextDebug --
 *	Format a trace line (at most 511 bytes, cut on a character boundary)
 *	and store it in the global "dbwin" of every registered interpreter.
 *	Write traces on "dbwin" may run any script, even delete interpreters,
 *	so the list is copied and each interpreter preserved first.
 */

void
TkTextDebug(const char *format, ...)
{
    DebugThreadData *dataPtr = GetDebugData();

    if (dataPtr->numInterps == 0) {
	return;
    }

    char buf[DEBUG_MAX_BYTES + 1];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    if (length < 0) {
	return;
    }
    if (length > DEBUG_MAX_BYTES) {
	/*
	 * Drop the tail of a character that the cut split: step back over
	 * continuation bytes to the lead byte and keep it only if the whole
	 * character fits.
	 */

	int end = DEBUG_MAX_BYTES;
	int lead = end;
	while (lead > 0 && (buf[lead - 1] & 0xC0) == 0x80) {
	    lead--;
	}
	if (lead > 0 && (buf[lead - 1] & 0x80)) {
	    unsigned char c = static_cast<unsigned char>(buf[lead - 1]);
	    int need = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
	    if (end - (lead - 1) < need) {
		end = lead - 1;
	    }
	}
	buf[end] = '\0';
    }

    int numInterps = dataPtr->numInterps;
    Tcl_Interp *interps[DEBUG_MAX_INTERPS];
    memcpy(interps, dataPtr->interps, numInterps * sizeof(Tcl_Interp *));
    for (int i = 0; i < numInterps; i++) {
	Tcl_Preserve(interps[i]);
    }
    for (int i = 0; i < numInterps; i++) {
	if (!Tcl_InterpDeleted(interps[i])) {
	    Tcl_SetVar2(interps[i], "dbwin", nullptr, buf, TCL_GLOBAL_ONLY);
	}
    }
    for (int i = 0; i < numInterps; i++) {
	Tcl_Release(interps[i]);
    }
}

/*
 * TkTextAssert --
 *	Report a broken invariant and stop the process.
 */

void
TkTextAssert(const char *condition, const char *file, int line)
{
    Tcl_Panic("%s, %s:%d", condition, file, line);
    abort();			/* A panic procedure that returns. */
}

/*
 * Trace lines gathered while the engine walks the document and written
 * once the walk is over: a write trace on "dbwin" may run a script that
 * edits or destroys the widget, which must not happen under a walk.
 */

class TraceLines {
public:
    TraceLines() : active(GetDebugData()->numInterps > 0) {}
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

/* Path name of a widget for trace lines. */
static const char *
TracePath(const TkText *textPtr)
{
    return (textPtr != nullptr && textPtr->tkwin != nullptr)
	    ? Tk_PathName(textPtr->tkwin) : "";
}

/*
 * ----------------------------------------------------------------------
 * The registry.
 * ----------------------------------------------------------------------
 */

/* Options every lexer kind has; each kind's own list ends in a
 * TK_OPTION_END entry pointing here. Empty database names: the option
 * database is never consulted. */
const Tk_OptionSpec tkTextLexerCommonOptionSpecs[] = {
    {TK_OPTION_STRING, "-bracestyle", nullptr, nullptr, nullptr, -1,
	    offsetof(TkTextLexer, braceStyle), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-enable", nullptr, nullptr, "1", -1,
	    offsetof(TkTextLexer, enable), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0}
};

/* The kinds, in registry order. */
static const TkTextLexerType *const lexerKinds[] = {
    &tkTextBashLexerType,
    &tkTextCppLexerType,
    &tkTextLuaLexerType,
    &tkTextMakefileLexerType,
    &tkTextPythonLexerType,
    &tkTextTclLexerType
};

/* Associated data "OrloLexer" of an interpreter. */
struct LexerRegistry {
    TkTextLexerType *headPtr;	/* Heap copies of the kinds, chained. */
};

/*
 * TkTextFreeLexerTypes --
 *	Delete procedure of "OrloLexer": frees the interpreter's descriptors
 *	and the holder. Option tables belong to Tk and stay.
 */

static void
TkTextFreeLexerTypes(ClientData clientData, Tcl_Interp * /*interp*/) noexcept
{
    LexerRegistry *registryPtr = static_cast<LexerRegistry *>(clientData);

    TkTextLexerType *typePtr = registryPtr->headPtr;
    while (typePtr != nullptr) {
	TkTextLexerType *nextPtr = typePtr->nextPtr;
	ckfree(typePtr);
	typePtr = nextPtr;
    }
    ckfree(registryPtr);
}

/*
 * TkTextGetLexerTypes --
 *	The first lexer kind of the interpreter's registry, building the
 *	registry on first use: each kind copied to the heap with its option
 *	table, in the order bash, cpp, lua, makefile, python, tcl.
 */

TkTextLexerType *
TkTextGetLexerTypes(Tcl_Interp *interp)
{
    LexerRegistry *registryPtr = static_cast<LexerRegistry *>(
	    Tcl_GetAssocData(interp, "OrloLexer", nullptr));
    if (registryPtr != nullptr) {
	return registryPtr->headPtr;
    }

    registryPtr = reinterpret_cast<LexerRegistry *>(
	    ckalloc(sizeof(LexerRegistry)));
    registryPtr->headPtr = nullptr;
    Tcl_SetAssocData(interp, "OrloLexer", TkTextFreeLexerTypes, registryPtr);

    TkTextLexerType **tailPtrPtr = &registryPtr->headPtr;
    for (const TkTextLexerType *kindPtr : lexerKinds) {
	TkTextLexerType *typePtr = reinterpret_cast<TkTextLexerType *>(
		ckalloc(sizeof(TkTextLexerType)));
	*typePtr = *kindPtr;
	typePtr->optionTable = Tk_CreateOptionTable(interp,
		typePtr->optionSpecs);
	typePtr->nextPtr = nullptr;
	*tailPtrPtr = typePtr;
	tailPtrPtr = &typePtr->nextPtr;
    }
    return registryPtr->headPtr;
}

/*
 * ----------------------------------------------------------------------
 * Keyword lists.
 * ----------------------------------------------------------------------
 */

/* Forget the words of a list. */
static void
EmptyKeywordList(TkTextKeywordList *listPtr)
{
    if (listPtr->words != nullptr) {
	Tcl_Free(reinterpret_cast<char *>(listPtr->words));
	listPtr->words = nullptr;
    }
    if (listPtr->lengths != nullptr) {
	ckfree(listPtr->lengths);
	listPtr->lengths = nullptr;
    }
    listPtr->numWords = 0;
    listPtr->sorted = 0;
}

/* Sort a list's words by bytes and index them by their first byte. */
static void
SortKeywordList(TkTextKeywordList *listPtr)
{
    char **words = listPtr->words;

    std::sort(words, words + listPtr->numWords,
	    [](const char *a, const char *b) { return strcmp(a, b) < 0; });
    for (int &first : listPtr->firstIndex) {
	first = -1;
    }
    for (int i = listPtr->numWords - 1; i >= 0; i--) {
	listPtr->firstIndex[static_cast<unsigned char>(words[i][0])] = i;
	listPtr->lengths[i] = static_cast<int>(strlen(words[i]));
    }
    listPtr->sorted = 1;
}

/*
 * TkTextInKeywordList --
 *	Whether word is in the list: one of its words, or a word "^text"
 *	where word starts with text. The first search sorts the list.
 */

int
TkTextInKeywordList(TkTextKeywordList *listPtr, const char *word)
{
    if (listPtr == nullptr || listPtr->numWords == 0) {
	return 0;
    }
    if (!listPtr->sorted) {
	SortKeywordList(listPtr);
    }

    char **words = listPtr->words;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(word);
    int i = listPtr->firstIndex[s[0]];

    if (i >= 0) {
	for (; i < listPtr->numWords
		&& static_cast<unsigned char>(words[i][0]) == s[0]; i++) {
	    const unsigned char *w =
		    reinterpret_cast<const unsigned char *>(words[i]);
	    int k = 1;
	    while (w[k] != '\0' && w[k] == s[k]) {
		k++;
	    }
	    if (w[k] == s[k]) {
		return 1;
	    }
	    if (w[k] > s[k]) {
		break;		/* Later words are larger still. */
	    }
	}
    }

    i = listPtr->firstIndex[static_cast<unsigned char>('^')];
    if (i >= 0) {
	for (; i < listPtr->numWords && words[i][0] == '^'; i++) {
	    int length = listPtr->lengths[i] - 1;
	    if (strncmp(words[i] + 1, word, static_cast<std::size_t>(length))
		    == 0) {
		return 1;
	    }
	}
    }
    return 0;
}

/*
 * TkTextFindKeyword --
 *	Whether word is in one of the nine keyword lists of the scan's lexer;
 *	*kPtr is the first list (0..8) that has it.
 */

int
TkTextFindKeyword(const TkTextLexVars *varsPtr, const char *word, int *kPtr)
{
    for (int k = 0; k < TEXT_NUM_KEYWORD_LISTS; k++) {
	TkTextKeywordList *listPtr = varsPtr->keywords[k];
	if (listPtr->numWords > 0 && TkTextInKeywordList(listPtr, word)) {
	    *kPtr = k;
	    return 1;
	}
    }
    return 0;
}

/*
 * ----------------------------------------------------------------------
 * The lexer instance and its style tags.
 * ----------------------------------------------------------------------
 */

static void LexIdleProc(ClientData clientData) noexcept;
static void ScheduleLexing(TkSharedText *sharedTextPtr);

/*
 * TkTextFreeLexer --
 *	Release a lexer instance: its option values, its style tags (deleted
 *	as "tag delete" does, after a redraw where they showed), its keyword
 *	lists and the record. Cancels the document's idle lexing run.
 */

void
TkTextFreeLexer(TkText *textPtr, TkTextLexer *lexerPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    Tcl_CancelIdleCall(LexIdleProc, sharedTextPtr);
    Tk_FreeConfigOptions(reinterpret_cast<char *>(lexerPtr),
	    lexerPtr->typePtr->optionTable, textPtr->tkwin);
    if (lexerPtr->styleTags != nullptr) {
	for (int s = 0; s < lexerPtr->numStyles; s++) {
	    TkTextTag *tagPtr = lexerPtr->styleTags[s];
	    if (tagPtr == nullptr) {
		continue;
	    }
	    if (tagPtr->affectsDisplay) {
		TkTextRedrawTag(sharedTextPtr, nullptr, nullptr, nullptr,
			tagPtr, 1);
	    }
	    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&sharedTextPtr->tagTable,
		    tagPtr->name);
	    TkTextDeleteTag(textPtr, tagPtr);
	    if (hPtr != nullptr) {
		Tcl_DeleteHashEntry(hPtr);
	    }
	}
	ckfree(lexerPtr->styleTags);
	lexerPtr->styleTags = nullptr;
    }
    for (TkTextKeywordList &list : lexerPtr->keywordLists) {
	EmptyKeywordList(&list);
    }
    ckfree(lexerPtr);
}

/*
 * TkTextIsStyleTag --
 *	Whether tagPtr is one of the lexer's style tags ("tag delete" leaves
 *	those alone).
 */

int
TkTextIsStyleTag(const TkTextLexer *lexerPtr, const TkTextTag *tagPtr)
{
    if (lexerPtr == nullptr || lexerPtr->styleTags == nullptr) {
	return 0;
    }
    for (int s = 0; s < lexerPtr->numStyles; s++) {
	if (lexerPtr->styleTags[s] == tagPtr) {
	    return 1;
	}
    }
    return 0;
}

/* The style number of the character at an index, or -1 when it has none
 * that the current lexer knows (not lexed yet, another kind's number, or
 * no character segment there). */
static int
StyleOfIndex(const TkTextLexer *lexerPtr, const TkTextIndex *indexPtr)
{
    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(indexPtr, &offset);

    if (segPtr->typePtr != &tkTextCharType) {
	return -1;
    }
    int style = TkTextSegStyles(segPtr)[offset];
    return (style < lexerPtr->numStyles) ? style : -1;
}

/*
 * TkTextGetStyleTag --
 *	The style tag the character at indexPtr shows, or NULL: no lexer, the
 *	lexer disabled, or no style for the character. Tag collection counts
 *	it as one more tag on there.
 */

TkTextTag *
TkTextGetStyleTag(const TkTextLexer *lexerPtr, const TkTextIndex *indexPtr)
{
    if (lexerPtr == nullptr || !lexerPtr->enable
	    || lexerPtr->styleTags == nullptr) {
	return nullptr;
    }
    int style = StyleOfIndex(lexerPtr, indexPtr);
    return (style < 0) ? nullptr : lexerPtr->styleTags[style];
}

/*
 * ClearLexerData --
 *	Forget every lexer result of the document: style bytes become
 *	TEXT_NO_STYLE, line states and fold levels 0. Every widget redraws
 *	and re-measures its lines; fold flags stay.
 */

static void
ClearLexerData(TkSharedText *sharedTextPtr)
{
    TkTextBTree tree = sharedTextPtr->tree;

    for (TkTextLine *linePtr = TkBTreeFindLine(tree, nullptr, 0);
	    linePtr != nullptr; linePtr = TkBTreeNextLine(nullptr, linePtr)) {
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (segPtr->typePtr == &tkTextCharType) {
		memset(TkTextSegStyles(segPtr), TEXT_NO_STYLE,
			static_cast<std::size_t>(segPtr->size));
	    }
	}
	linePtr->lineState = 0;
	linePtr->foldLevel = 0;
    }

    TkTextIndex first, last;
    TkTextMakeByteIndex(tree, nullptr, 0, 0, &first);
    TkTextMakeByteIndex(tree, nullptr, TkBTreeNumLines(tree, nullptr), 0,
	    &last);
    TkTextChanged(sharedTextPtr, nullptr, &first, &last);
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextInvalidateLineMetrics(sharedTextPtr, peerPtr, nullptr, 0,
		TK_TEXT_INVALIDATE_ONLY);
    }
}

/*
 * CreateLexer --
 *	A new instance of the kind for the widget's document: empty keyword
 *	lists and one tag per style, created in style order when the widget
 *	has none of that name. NULL, with the option code's message, when
 *	the options cannot be set up (the instance is released again).
 */

static TkTextLexer *
CreateLexer(TkText *textPtr, Tcl_Interp *interp,
	const TkTextLexerType *typePtr)
{
    std::size_t size = std::max(static_cast<std::size_t>(typePtr->size),
	    sizeof(TkTextLexer));
    TkTextLexer *lexerPtr = reinterpret_cast<TkTextLexer *>(ckalloc(size));

    memset(lexerPtr, 0, size);
    lexerPtr->typePtr = typePtr;
    for (int k = 0; k < TEXT_NUM_KEYWORD_LISTS; k++) {
	lexerPtr->keywords[k] = &lexerPtr->keywordLists[k];
    }
    lexerPtr->enable = 1;
    lexerPtr->braceStyle = nullptr;
    lexerPtr->invalidFirst = lexerPtr->invalidLast = -1;
    int numStyles = 0;
    while (typePtr->styleNames[numStyles] != nullptr) {
	numStyles++;
    }
    lexerPtr->numStyles = numStyles;
    lexerPtr->styleTags = reinterpret_cast<TkTextTag **>(
	    ckalloc(sizeof(TkTextTag *)
		    * static_cast<std::size_t>(numStyles)));
    for (int s = 0; s < numStyles; s++) {
	lexerPtr->styleTags[s] = TkTextCreateTag(textPtr,
		typePtr->styleNames[s], nullptr);
    }
    if (Tk_InitOptions(interp, reinterpret_cast<char *>(lexerPtr),
	    typePtr->optionTable, textPtr->tkwin) != TCL_OK) {
	TkTextFreeLexer(textPtr, lexerPtr);
	return nullptr;
    }
    return lexerPtr;
}

/*
 * ----------------------------------------------------------------------
 * Lookups and index movement.
 * ----------------------------------------------------------------------
 */

/* Append the table's entries: "a", "a or b", "a, b, or c". */
static void
AppendChoices(Tcl_Obj *objPtr, const char *const *table)
{
    int count = 0;
    while (table[count] != nullptr) {
	count++;
    }
    for (int i = 0; i < count; i++) {
	if (i > 0) {
	    if (i == count - 1) {
		Tcl_AppendToObj(objPtr, (count == 2) ? " or " : ", or ", -1);
	    } else {
		Tcl_AppendToObj(objPtr, ", ", -1);
	    }
	}
	Tcl_AppendToObj(objPtr, table[i], -1);
    }
}

/*
 * TkTextGetTableIndex --
 *	Look string up in a NULL-terminated table: an exact entry, or with
 *	abbreviations allowed (flags without TCL_EXACT) the one entry it
 *	begins. Otherwise a "bad" or "ambiguous" message naming label and
 *	every entry, and TCL_ERROR.
 */

int
TkTextGetTableIndex(Tcl_Interp *interp, const char *string,
	const char *const *table, const char *label, int flags, int *indexPtr)
{
    std::size_t length = strlen(string);
    int numMatches = 0, match = -1;

    for (int i = 0; table[i] != nullptr; i++) {
	if (strcmp(table[i], string) == 0) {
	    *indexPtr = i;
	    return TCL_OK;
	}
	if (strncmp(table[i], string, length) == 0) {
	    numMatches++;
	    match = i;
	}
    }
    bool abbrev = !(flags & TCL_EXACT);
    if (abbrev && numMatches == 1 && length > 0) {
	*indexPtr = match;
	return TCL_OK;
    }
    if (interp != nullptr) {
	Tcl_Obj *resultPtr = Tcl_ObjPrintf("%s %s \"%s\": must be ",
		(abbrev && numMatches > 1) ? "ambiguous" : "bad", label,
		string);
	AppendChoices(resultPtr, table);
	Tcl_SetObjResult(interp, resultPtr);
    }
    return TCL_ERROR;
}

/*
 * Utf8Length, Utf8Prev --
 *	The bytes of the UTF-8 character at p (avail bytes there), and the
 *	start of the character before offset: a well-formed sequence of up to
 *	four bytes is one character, any other byte stands alone.
 */

static int
Utf8Length(const unsigned char *p, int avail)
{
    int need = (p[0] < 0xC0) ? 1 : (p[0] < 0xE0) ? 2 : (p[0] < 0xF0) ? 3
	    : (p[0] < 0xF8) ? 4 : 1;
    if (need > avail) {
	return 1;
    }
    for (int k = 1; k < need; k++) {
	if ((p[k] & 0xC0) != 0x80) {
	    return 1;
	}
    }
    return need;
}

static int
Utf8Prev(const unsigned char *chars, int offset)
{
    for (int back = 1; back <= 4 && back <= offset; back++) {
	int start = offset - back;
	if ((chars[start] & 0xC0) != 0x80) {
	    return (Utf8Length(chars + start, back) == back) ? start
		    : offset - 1;
	}
    }
    return offset - 1;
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
		const unsigned char *chars =
			reinterpret_cast<const unsigned char *>(
			TkTextSegChars(segPtr));
		offset += Utf8Length(chars + offset, segPtr->size - offset);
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
		offset = Utf8Prev(reinterpret_cast<const unsigned char *>(
			TkTextSegChars(segPtr)), offset);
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
 * ----------------------------------------------------------------------
 * The lexer subcommand.
 * ----------------------------------------------------------------------
 */

/* Leave "lexer is unspecified" when the document has no lexer. */
static TkTextLexer *
RequireLexer(TkText *textPtr, Tcl_Interp *interp)
{
    TkTextLexer *lexerPtr = textPtr->sharedTextPtr->lexerPtr;
    if (lexerPtr == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("lexer is unspecified", -1));
    }
    return lexerPtr;
}

/* Mark every line of the document for lexing. */
static void
InvalidateWholeDocument(TkSharedText *sharedTextPtr)
{
    TkTextInvalidateLexLines(sharedTextPtr, 0,
	    TkBTreeNumLines(sharedTextPtr->tree, nullptr));
}

/*
 * LexerBracematchCmd --
 *	"lexer bracematch index": the index of the brace matching the one at
 *	index, counting only braces of the same style; empty if none.
 */

static int
LexerBracematchCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    TkTextIndex index;
    if (TkTextGetObjIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (RequireLexer(textPtr, interp) == nullptr) {
	return TCL_ERROR;
    }

    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(&index, &offset);
    if (segPtr->typePtr != &tkTextCharType) {
	return TCL_OK;
    }
    char brace = TkTextSegChars(segPtr)[offset];
    char partner;
    int direction;
    switch (brace) {
    case '(': partner = ')'; direction = 1; break;
    case ')': partner = '('; direction = -1; break;
    case '<': partner = '>'; direction = 1; break;
    case '>': partner = '<'; direction = -1; break;
    case '[': partner = ']'; direction = 1; break;
    case ']': partner = '['; direction = -1; break;
    case '{': partner = '}'; direction = 1; break;
    case '}': partner = '{'; direction = -1; break;
    default: return TCL_OK;
    }

    unsigned char style = TkTextSegStyles(segPtr)[offset];
    int depth = 1;
    while (TkTextMoveCharIndex(textPtr, &index, &segPtr, &offset,
	    direction)) {
	if (segPtr->typePtr != &tkTextCharType
		|| TkTextSegStyles(segPtr)[offset] != style) {
	    continue;
	}
	char c = TkTextSegChars(segPtr)[offset];
	if (c == brace) {
	    depth++;
	} else if (c == partner && --depth == 0) {
	    Tcl_SetObjResult(interp, TkTextNewIndexObj(textPtr, &index));
	    break;
	}
    }
    return TCL_OK;
}

/*
 * LexerCgetCmd --
 *	"lexer cget option".
 */

static int
LexerCgetCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    TkTextLexer *lexerPtr = RequireLexer(textPtr, interp);
    if (lexerPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *objPtr = Tk_GetOptionValue(interp,
	    reinterpret_cast<char *>(lexerPtr), lexerPtr->typePtr->optionTable,
	    objv[3], textPtr->tkwin);
    if (objPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, objPtr);
    return TCL_OK;
}

/*
 * TkTextLexerConfigure --
 *	"lexer configure ?option? ?value option value ...?": option info, or
 *	new values. A failure, or a -bracestyle naming no style, restores the
 *	old values. Any change marks the whole document for lexing.
 */

int
TkTextLexerConfigure(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkTextLexer *lexerPtr = RequireLexer(textPtr, interp);
    if (lexerPtr == nullptr) {
	return TCL_ERROR;
    }
    char *recordPtr = reinterpret_cast<char *>(lexerPtr);
    Tk_OptionTable optionTable = lexerPtr->typePtr->optionTable;

    if (objc <= 4) {
	Tcl_Obj *objPtr = Tk_GetOptionInfo(interp, recordPtr, optionTable,
		(objc == 4) ? objv[3] : nullptr, textPtr->tkwin);
	if (objPtr == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, objPtr);
	return TCL_OK;
    }

    Tk_SavedOptions savedOptions;
    if (Tk_SetOptions(interp, recordPtr, optionTable, objc - 3, objv + 3,
	    textPtr->tkwin, &savedOptions, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    int style;
    if (lexerPtr->braceStyle != nullptr
	    && TkTextGetTableIndex(interp, lexerPtr->braceStyle,
		    lexerPtr->typePtr->styleNames, "style", 0, &style)
		    != TCL_OK) {
	TkTextObjRef errorPtr(Tcl_GetObjResult(interp));
	Tk_RestoreSavedOptions(&savedOptions);
	Tcl_SetObjResult(interp, errorPtr.get());
	return TCL_ERROR;
    }
    Tk_FreeSavedOptions(&savedOptions);
    InvalidateWholeDocument(textPtr->sharedTextPtr);
    return TCL_OK;
}

static void LexAndFold(TkSharedText *sharedTextPtr, int startLine,
	int numLines);

/*
 * LexerInvokeCmd --
 *	"lexer invoke ?start? ?end?": lex and fold those lines at once, even
 *	with the lexer disabled. The pending range stays.
 */

static int
LexerInvokeCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    int start = 0;
    int end = TkBTreeNumLines(sharedTextPtr->tree, nullptr);
    TkTextIndex index;

    if (objc > 3) {
	if (TkTextGetObjIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	start = TkBTreeLinesTo(nullptr, index.linePtr);
    }
    if (objc > 4) {
	if (TkTextGetObjIndex(interp, textPtr, objv[4], &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	end = TkBTreeLinesTo(nullptr, index.linePtr);
    }
    if (end < start) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"start must be less than or equal to end", -1));
	return TCL_ERROR;
    }
    if (RequireLexer(textPtr, interp) == nullptr) {
	return TCL_ERROR;
    }
    LexAndFold(sharedTextPtr, start, end - start + 1);
    return TCL_OK;
}

/*
 * LexerKeywordsCmd --
 *	"lexer keywords index ?list?": the words of keyword list index, or new
 *	words for it (marking the whole document for lexing).
 */

static int
LexerKeywordsCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Tcl_WideInt k;
    if (Tcl_GetWideIntFromObj(interp, objv[3], &k) != TCL_OK) {
	return TCL_ERROR;
    }
    if (k < 1 || k > TEXT_NUM_KEYWORD_LISTS) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"bad index \"%s\": must be from 1 to 9",
		Tcl_GetString(objv[3])));
	return TCL_ERROR;
    }
    TkTextLexer *lexerPtr = RequireLexer(textPtr, interp);
    if (lexerPtr == nullptr) {
	return TCL_ERROR;
    }
    TkTextKeywordList *listPtr = &lexerPtr->keywordLists[k - 1];

    if (objc == 4) {
	Tcl_Obj *resultPtr = Tcl_NewObj();
	for (int i = 0; i < listPtr->numWords; i++) {
	    Tcl_ListObjAppendElement(nullptr, resultPtr,
		    Tcl_NewStringObj(listPtr->words[i], -1));
	}
	Tcl_SetObjResult(interp, resultPtr);
	return TCL_OK;
    }

    int numWords;
    const char **words;
    if (Tcl_SplitList(interp, Tcl_GetString(objv[4]), &numWords, &words)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    EmptyKeywordList(listPtr);
    listPtr->words = const_cast<char **>(words);
    listPtr->numWords = numWords;
    listPtr->lengths = reinterpret_cast<int *>(ckalloc(sizeof(int)
	    * static_cast<std::size_t>(std::max(numWords, 1))));
    listPtr->sorted = 0;
    InvalidateWholeDocument(textPtr->sharedTextPtr);
    return TCL_OK;
}

/*
 * LexerNamesCmd --
 *	"lexer names": the registry's names, in registry order.
 */

static int
LexerNamesCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    Tcl_Obj *resultPtr = Tcl_NewObj();
    for (const TkTextLexerType *typePtr = TkTextGetLexerTypes(textPtr->interp);
	    typePtr != nullptr; typePtr = typePtr->nextPtr) {
	Tcl_ListObjAppendElement(nullptr, resultPtr,
		Tcl_NewStringObj(typePtr->name, -1));
    }
    Tcl_SetObjResult(interp, resultPtr);
    return TCL_OK;
}

/*
 * LexerSetCmd --
 *	"lexer set ?name?": the current lexer's name; with a name, a new
 *	instance of that kind replaces the document's lexer; with an empty
 *	name the lexer and all its results go. Replacing a lexer also clears
 *	the old results, so no style byte of another kind survives.
 */

static int
LexerSetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextLexer *oldPtr = sharedTextPtr->lexerPtr;

    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		(oldPtr != nullptr) ? oldPtr->typePtr->name : "", -1));
	return TCL_OK;
    }

    const char *name = Tcl_GetString(objv[3]);
    if (name[0] == '\0') {
	if (oldPtr == nullptr) {
	    return TCL_OK;
	}
	TraceLines traces;
	TkTextFreeLexer(textPtr, oldPtr);
	sharedTextPtr->lexerPtr = nullptr;
	traces.Add("RemoveStyle %s", TracePath(textPtr));
	ClearLexerData(sharedTextPtr);
	traces.Write();
	return TCL_OK;
    }

    const TkTextLexerType *typePtr = TkTextGetLexerTypes(textPtr->interp);
    while (typePtr != nullptr && strcmp(typePtr->name, name) != 0) {
	typePtr = typePtr->nextPtr;
    }
    if (typePtr == nullptr) {
	std::vector<const char *> names;
	for (typePtr = TkTextGetLexerTypes(textPtr->interp);
		typePtr != nullptr; typePtr = typePtr->nextPtr) {
	    names.push_back(typePtr->name);
	}
	names.push_back(nullptr);
	Tcl_Obj *resultPtr = Tcl_ObjPrintf("unknown lexer \"%s\": must be ",
		name);
	AppendChoices(resultPtr, names.data());
	Tcl_SetObjResult(interp, resultPtr);
	return TCL_ERROR;
    }

    if (oldPtr != nullptr) {
	TkTextFreeLexer(textPtr, oldPtr);
	sharedTextPtr->lexerPtr = nullptr;
	ClearLexerData(sharedTextPtr);
    }
    TkTextLexer *lexerPtr = CreateLexer(textPtr, interp, typePtr);
    if (lexerPtr == nullptr) {
	return TCL_ERROR;
    }
    sharedTextPtr->lexerPtr = lexerPtr;
    InvalidateWholeDocument(sharedTextPtr);
    return TCL_OK;
}

/*
 * LexerStyleatCmd --
 *	"lexer styleat index": the style name of the character at index, or
 *	empty when it has no style of the current lexer.
 */

static int
LexerStyleatCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    TkTextIndex index;
    if (TkTextGetObjIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextLexer *lexerPtr = RequireLexer(textPtr, interp);
    if (lexerPtr == nullptr) {
	return TCL_ERROR;
    }
    int style = StyleOfIndex(lexerPtr, &index);
    if (style >= 0) {
	Tcl_SetObjResult(interp,
		Tcl_NewStringObj(lexerPtr->styleTags[style]->name, -1));
    }
    return TCL_OK;
}

/*
 * LexerStylenamesCmd --
 *	"lexer stylenames": the lexer's style names by style number.
 */

static int
LexerStylenamesCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    TkTextLexer *lexerPtr = RequireLexer(textPtr, interp);
    if (lexerPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *resultPtr = Tcl_NewObj();
    for (int s = 0; s < lexerPtr->numStyles; s++) {
	Tcl_ListObjAppendElement(nullptr, resultPtr,
		Tcl_NewStringObj(lexerPtr->typePtr->styleNames[s], -1));
    }
    Tcl_SetObjResult(interp, resultPtr);
    return TCL_OK;
}

/* One row of the lexer subcommand table. */
struct LexerSubcommand {
    const char *name;		/* First: read by Tcl_GetIndexFromObjStruct. */
    int minWords, maxWords;	/* Whole command; maxWords -1: no limit. */
    const char *usage;		/* For Tcl_WrongNumArgs over three words. */
    int (*proc)(TkText *, Tcl_Interp *, int, Tcl_Obj *const[]);
};

static const LexerSubcommand lexerSubcommands[] = {
    {"bracematch",	4, 4,	"index",	LexerBracematchCmd},
    {"cget",		4, 4,	"option",	LexerCgetCmd},
    {"configure",	3, -1,	nullptr,	TkTextLexerConfigure},
    {"invoke",		3, 5,	"?start? ?end?",	LexerInvokeCmd},
    {"keywords",	4, 5,	"index ?list?",	LexerKeywordsCmd},
    {"names",		3, -1,	nullptr,	LexerNamesCmd},
    {"set",		3, 4,	"?name?",	LexerSetCmd},
    {"styleat",		4, 4,	"index",	LexerStyleatCmd},
    {"stylenames",	3, -1,	nullptr,	LexerStylenamesCmd},
    {nullptr,		0, 0,	nullptr,	nullptr}
};
static_assert(sizeof(lexerSubcommands) / sizeof(lexerSubcommands[0]) == 10,
	"the lexer subcommand has nine options");

/*
 * TkTextLexerCmd --
 *	The "lexer" subcommand of the widget command.
 */

int
TkTextLexerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], lexerSubcommands,
	    sizeof(LexerSubcommand), "command", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    const LexerSubcommand &cmd = lexerSubcommands[index];
    if (objc < cmd.minWords || (cmd.maxWords >= 0 && objc > cmd.maxWords)) {
	Tcl_WrongNumArgs(interp, 3, objv, cmd.usage);
	return TCL_ERROR;
    }
    TextHold hold(textPtr);
    return cmd.proc(textPtr, interp, objc, objv);
}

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
 * TkTextStyleAt --
 *	The stored style of the character at a document line and byte (past
 *	the line's end: its last character), -1 for none or for a place that
 *	is no character.
 */

int
TkTextStyleAt(TkSharedText *sharedTextPtr, int lineIndex, int byteIndex)
{
    TkTextIndex index;
    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, lineIndex, byteIndex,
	    &index);
    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(&index, &offset);
    if (segPtr->typePtr != &tkTextCharType) {
	return -1;
    }
    return static_cast<signed char>(TkTextSegStyles(segPtr)[offset]);
}

int
TkTextLineFirstStyle(TkSharedText *sharedTextPtr, int lineIndex)
{
    return TkTextStyleAt(sharedTextPtr, lineIndex, 0);
}

int
TkTextLineLastStyle(TkSharedText *sharedTextPtr, int lineIndex)
{
    return TkTextStyleAt(sharedTextPtr, lineIndex, INT_MAX);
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

int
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
 * TkTextLineGetText, TkTextLineGetStyles --
 *	Replace the string with the line's character bytes, or their style
 *	bytes, in segment order; answer the length.
 */

static int
LineGetBytes(TkTextLine *linePtr, Tcl_DString *dsPtr, bool styles)
{
    int length = LineCharBytes(linePtr);
    Tcl_DStringSetLength(dsPtr, length);
    char *dst = Tcl_DStringValue(dsPtr);
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    const char *src = styles
		    ? reinterpret_cast<const char *>(TkTextSegStyles(segPtr))
		    : TkTextSegChars(segPtr);
	    memcpy(dst, src, static_cast<std::size_t>(segPtr->size));
	    dst += segPtr->size;
	}
    }
    return length;
}

int
TkTextLineGetText(TkTextLine *linePtr, Tcl_DString *dsPtr)
{
    return LineGetBytes(linePtr, dsPtr, false);
}

int
TkTextLineGetStyles(TkTextLine *linePtr, Tcl_DString *dsPtr)
{
    return LineGetBytes(linePtr, dsPtr, true);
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
 *	byte must be a style of the lexer.
 */

void
TkTextLexStoreStyles(TkTextLexer *lexerPtr, TkTextLine *linePtr,
	const unsigned char *styles, int length)
{
    TEXT_ASSERT_MSG(AllBelow(styles, length, lexerPtr->numStyles),
	    "buf[i] < lexer->numStyles", highlightSourceName);
    for (TkTextSegment *segPtr = linePtr->segPtr;
	    segPtr != nullptr && length > 0; segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &tkTextCharType) {
	    int part = std::min(segPtr->size, length);
	    memcpy(TkTextSegStyles(segPtr), styles,
		    static_cast<std::size_t>(part));
	    styles += part;
	    length -= part;
	}
    }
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
	TEXT_ASSERT_MSG(varsPtr->linePrevPtr != nullptr,
		"vars.linePrevPtr != NULL", highlightSourceName);
	varsPtr->linePtr = TkBTreeNextLine(nullptr, varsPtr->linePrevPtr);
    } else {
	varsPtr->linePrevPtr = nullptr;
	varsPtr->linePtr = TkBTreeFindLine(tree, nullptr, first);
    }
    TEXT_ASSERT_MSG(varsPtr->linePtr != nullptr, "vars.linePtr != NULL",
	    highlightSourceName);
    varsPtr->lineNextPtr = TkBTreeNextLine(nullptr, varsPtr->linePtr);

    varsPtr->linesInDocument = contextPtr->linesInDocument;
    TEXT_ASSERT_MSG(varsPtr->linesInDocument > 0,
	    "vars.linesInDocument > 0", highlightSourceName);
    last = std::max(std::min(last, varsPtr->linesInDocument - 1), first);
    varsPtr->lineLastPtr = TkBTreeFindLine(tree, nullptr, last);
    TEXT_ASSERT_MSG(varsPtr->lineLastPtr != nullptr,
	    "vars.lineLastPtr != NULL", highlightSourceName);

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
	TkTextLexStoreStyles(varsPtr->lexerPtr, linePtr, varsPtr->styles,
		varsPtr->lineLength);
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
	int pos = varsPtr->pos;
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
    TEXT_ASSERT_MSG(varsPtr->lineLength > 0, "vars.lineLength > 0",
	    highlightSourceName);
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

    /* The fold parent of linePtr, the walk's current line. */
    TkTextLine *Parent(TkTextLine *linePtr) {
	if (!ready) {
	    Build(linePtr);
	}
	int level = TkTextLineGetFoldLevel(linePtr);
	for (std::size_t i = headers.size(); i-- > 0;) {
	    if (TkTextLineGetFoldLevel(headers[i]) < level) {
		return headers[i];
	    }
	}
	return nullptr;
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
 *	After new fold levels, from line startLine on: a folded line that is
 *	no header any more is unfolded, and a hidden line whose fold parent is
 *	gone or not folded is shown, in every widget. The walk goes one line
 *	further past lastLine for every line shown.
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
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    if (peerPtr->pixelReference < 0) {
		continue;
	    }
	    int flags = linePtr->pixels[peerPtr->pixelReference].flags;
	    if ((flags & LINE_FOLDED) && !TkTextLineIsFoldHeader(linePtr)) {
		traces.Add("REPAIR folded unfoldable line %lld (%s)", n + 1,
			TracePath(peerPtr));
		TkTextLineSetFolded(peerPtr, linePtr, 0);
	    }
	    if (flags & LINE_HIDDEN) {
		TkTextLine *parentPtr = parents.Parent(linePtr);
		if (parentPtr == nullptr
			|| !TkTextLineIsFolded(peerPtr, parentPtr)) {
		    TkTextLineSetVisible(peerPtr, linePtr, 1);
		    traces.Add("REPAIR hidden line %lld (%s)", n + 1,
			    TracePath(peerPtr));
		    stop++;
		}
	    }
	}
	parents.Passed(linePtr);
    }
}

/*
 * LexAndFold --
 *	Lex numLines document lines from startLine, and on past them while
 *	the results of the following lines change; fold the lines lexed and
 *	on while their fold words change; repair the widgets' fold flags;
 *	redraw and re-measure what changed in every widget. Trace lines are
 *	written last, when nothing is walked any more.
 */

static void
LexAndFold(TkSharedText *sharedTextPtr, int startLine, int numLines)
{
    TEXT_ASSERT_MSG(startLine >= 0, "startLine >= 0", highlightSourceName);
    TEXT_ASSERT_MSG(numLines > 0, "numLines > 0", highlightSourceName);

    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    const TkTextLexerType *typePtr = lexerPtr->typePtr;
    TkTextBTree tree = sharedTextPtr->tree;
    TraceLines traces;
    const char *path = TracePath(sharedTextPtr->peers);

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
    Tcl_DStringInit(&context.vars.lineText);
    Tcl_DStringInit(&context.vars.lineStyles);

    typePtr->lexProc(&context);
    traces.Add("LEX %s %d-%d", path, context.startLine + 1,
	    context.endLine + 1);
    traces.Add("LEX %s following until %d", path, context.vars.lineIndex + 1);
    int lastLexed = std::max(context.vars.lineIndex, context.endLine);
    int lastLine = lastLexed;

    if (typePtr->foldProc != nullptr) {
	context.folding = 1;
	context.startLine = startLine;
	context.endLine = lastLexed;
	context.vars.lineIndex = lastLexed;
	typePtr->foldProc(&context);
	traces.Add("FOLD %s %d-%d", path, startLine + 1, lastLexed + 1);
	traces.Add("FOLD %s following until %d", path,
		context.vars.lineIndex + 1);
	lastLine = std::max(context.vars.lineIndex, lastLexed);
    }
    Tcl_DStringFree(&context.vars.lineText);
    Tcl_DStringFree(&context.vars.lineStyles);

    RepairFoldFlags(sharedTextPtr, startLine, lastLine, traces);

    TkTextIndex first, last;
    TkTextMakeByteIndex(tree, nullptr, startLine, 0, &first);
    TkTextMakeByteIndex(tree, nullptr, lastLine + 1, 0, &last);
    TkTextChanged(sharedTextPtr, nullptr, &first, &last);

    if (startLine == 0 && lastLexed + 1 >= context.linesInDocument) {
	traces.Add("LexAndFold INVALIDATE WHOLE DOC");
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    TkTextInvalidateLineMetrics(sharedTextPtr, peerPtr, nullptr, 0,
		    TK_TEXT_INVALIDATE_ONLY);
	}
    } else {
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    TkTextInvalidateLineMetrics(sharedTextPtr, peerPtr, first.linePtr,
		    lastLexed - startLine, TK_TEXT_INVALIDATE_ONLY);
	}
    }
    traces.Write();
}

/*
 * TkTextInvalidateLexLines --
 *	Widen the document's pending range to lines firstLine to firstLine +
 *	numLines and ask every widget for a redisplay; the lines are lexed at
 *	idle time at the latest.
 */

void
TkTextInvalidateLexLines(TkSharedText *sharedTextPtr, int firstLine,
	int numLines)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr == nullptr) {
	return;
    }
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
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextEventuallyUpdate(peerPtr);
    }
    ScheduleLexing(sharedTextPtr);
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
 * TkTextLexPending --
 *	Lex the document's pending range, if its lexer is enabled, and clear
 *	the range. The range is cleared first: trace scripts run at the end
 *	of the lexing may edit the text again.
 */

void
TkTextLexPending(TkSharedText *sharedTextPtr)
{
    TkTextLexer *lexerPtr = sharedTextPtr->lexerPtr;
    if (lexerPtr == nullptr || !lexerPtr->enable
	    || lexerPtr->invalidFirst == -1) {
	return;
    }
    int first = lexerPtr->invalidFirst;
    int last = lexerPtr->invalidLast;
    lexerPtr->invalidFirst = lexerPtr->invalidLast = -1;
    LexAndFold(sharedTextPtr, first, static_cast<int>(std::min<long long>(
	    static_cast<long long>(last) - first + 1, INT_MAX)));
}

/*
 * LexIdleProc --
 *	Idle callback lexing a document's pending lines. It needs no hold on
 *	the document: releasing the lexer, which comes before the document
 *	goes, cancels it.
 */

static void
LexIdleProc(ClientData clientData) noexcept
{
    TkTextLexPending(static_cast<TkSharedText *>(clientData));
}

/*
 * ScheduleLexing --
 *	Make sure the document's pending lines are lexed at idle time, by one
 *	callback however often edits ask, also in a widget that is never
 *	drawn. A redisplay that comes first lexes them itself.
 */

static void
ScheduleLexing(TkSharedText *sharedTextPtr)
{
    if (sharedTextPtr->lexerPtr == nullptr || !sharedTextPtr->lexerPtr->enable
	    || sharedTextPtr->lexerPtr->invalidFirst == -1) {
	return;
    }
    Tcl_CancelIdleCall(LexIdleProc, sharedTextPtr);
    Tcl_DoWhenIdle(LexIdleProc, sharedTextPtr);
}
