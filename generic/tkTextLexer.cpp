/*
 * tkTextLexer.cpp --
 *
 *	The per-interpreter registry of lexer kinds, the document's lexer
 *	instance with its keyword lists and one tag per style, and the
 *	"lexer" subcommand.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "tkTextLex.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

static TkTextLexerType *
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

    TkTextCancelLexing(lexerPtr);
    Tk_FreeConfigOptions(reinterpret_cast<char *>(lexerPtr),
	    lexerPtr->typePtr->optionTable, textPtr->tkwin);
    if (lexerPtr->styleTags != nullptr) {
	for (int s = 0; s < lexerPtr->numStyles; s++) {
	    TkTextTag *tagPtr = lexerPtr->styleTags[s];
	    if (tagPtr == nullptr) {
		continue;
	    }
	    if (tagPtr->affectsDisplay) {
		TkTextRedrawTag(sharedTextPtr, nullptr, nullptr, tagPtr, 1);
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
    TkTextChanged(sharedTextPtr, &first, &last);
    TkTextInvalidateLineMetrics(sharedTextPtr, nullptr, 0,
	    TK_TEXT_INVALIDATE_ONLY);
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
 * LexedQueryIndex --
 *	Parse the index word of a query, check that a lexer is set and
 *	bring the styles up to date first: through the index's line, or
 *	through the whole document with wholeDocument. Lexing may run
 *	scripts that change the text, so the index is read again. Answers
 *	the lexer, or NULL with an error in interp.
 */

static TkTextLexer *
LexedQueryIndex(TkText *textPtr, Tcl_Interp *interp, Tcl_Obj *const objv[],
	bool wholeDocument, TkTextIndex *indexPtr)
{
    if (TkTextGetObjIndex(interp, textPtr, objv[3], indexPtr) != TCL_OK
	    || RequireLexer(textPtr, interp) == nullptr) {
	return nullptr;
    }
    int lastLine = wholeDocument ? INT_MAX
	    : TkBTreeLinesTo(nullptr, indexPtr->linePtr);
    if (TkTextLexThrough(textPtr, interp, objv[0], lastLine) != TCL_OK
	    || TkTextGetObjIndex(interp, textPtr, objv[3], indexPtr)
	    != TCL_OK) {
	return nullptr;
    }
    return RequireLexer(textPtr, interp);
}

/*
 * LexerBracematchCmd --
 *	"lexer bracematch index": the index of the brace matching the one at
 *	index, counting only braces of the same style; empty if none or if
 *	it lies outside the widget's line range.
 */

static int
LexerBracematchCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    /* The partner of an opening brace may lie anywhere below it. */
    TkTextIndex index;
    if (LexedQueryIndex(textPtr, interp, objv, true, &index) == nullptr) {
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
	    if (TkTextIndexInWidget(textPtr, &index)) {
		Tcl_SetObjResult(interp, TkTextNewIndexObj(textPtr, &index));
	    }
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

static int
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
	    && Tcl_GetIndexFromObj(interp, TkTextObjRef(Tcl_NewStringObj(
		    lexerPtr->braceStyle, -1)).get(),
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
    TkTextLexAndFold(sharedTextPtr, start, end - start + 1);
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
	TkTextFreeLexer(textPtr, oldPtr);
	sharedTextPtr->lexerPtr = nullptr;
	ClearLexerData(sharedTextPtr);
	TkTextDebug("RemoveStyle %s", TkTextTracePath(textPtr));
	return TCL_OK;
    }

    std::vector<const TkTextLexerType *> types;
    std::vector<const char *> names;
    for (const TkTextLexerType *typePtr = TkTextGetLexerTypes(
	    textPtr->interp); typePtr != nullptr; typePtr = typePtr->nextPtr) {
	types.push_back(typePtr);
	names.push_back(typePtr->name);
    }
    names.push_back(nullptr);
    /* A copy of the name: Tcl keeps the table's address in the object. */
    int which;
    if (Tcl_GetIndexFromObj(interp, TkTextObjRef(Tcl_NewStringObj(name,
	    -1)).get(), names.data(), "lexer", TCL_EXACT, &which) != TCL_OK) {
	/* Tcl's "bad lexer ..." reads "unknown lexer ..." here. */
	TkTextObjRef messagePtr(Tcl_ObjPrintf("unknown%s",
		Tcl_GetStringResult(interp) + strlen("bad")));
	Tcl_SetObjResult(interp, messagePtr.get());
	return TCL_ERROR;
    }
    const TkTextLexerType *typePtr = types[which];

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
    TkTextLexer *lexerPtr = LexedQueryIndex(textPtr, interp, objv, false,
	    &index);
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
