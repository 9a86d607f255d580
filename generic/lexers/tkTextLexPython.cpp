/*
 * tkTextLexPython.cpp --
 *
 *	The "python" lexer: colours Python source and folds it by
 *	indentation. The colouriser keeps no line state: what a line hands
 *	to the next is the style its last byte (the newline) ends in, which
 *	inside a triple-quoted string, or a string continued by a backslash,
 *	is that string's style. The folder reads no bytes; it works on whole
 *	lines, from their indentation, their first and last stored styles
 *	and whether they are comment lines, and stores plain levels (the
 *	indentation) with the white and header flags.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

enum PythonLexStyle {
    PY_DEFAULT, PY_WHITESPACE,
    PY_KEYWORD1, PY_KEYWORD2, PY_KEYWORD3, PY_KEYWORD4, PY_KEYWORD5,
    PY_KEYWORD6, PY_KEYWORD7, PY_KEYWORD8, PY_KEYWORD9,
    PY_COMMENTLINE, PY_NUMBER, PY_STRING, PY_CHARACTER, PY_TRIPLE,
    PY_TRIPLEDOUBLE, PY_CLASSNAME, PY_DEFNAME, PY_OPERATOR, PY_IDENTIFIER,
    PY_COMMENTBLOCK, PY_STRINGEOL, PY_DECORATOR,
    PY_NUM_STYLES
};

static const char *const pythonStyleNames[] = {
    "default", "whitespace",
    "keyword1", "keyword2", "keyword3", "keyword4", "keyword5",
    "keyword6", "keyword7", "keyword8", "keyword9",
    "commentline", "number", "string", "character", "triple",
    "tripledouble", "classname", "defname", "operator", "identifier",
    "commentblock", "stringeol", "decorator",
    nullptr
};
static_assert(sizeof(pythonStyleNames) / sizeof(pythonStyleNames[0])
	== PY_NUM_STYLES + 1,
	"pythonStyleNames lists every PythonLexStyle, in order");
static_assert(static_cast<int>(PY_KEYWORD1) == TEXT_STYLE_KEYWORD1,
	"keyword styles follow the common ones");

/* Words are classified by at most this many bytes. */
constexpr int PY_MAX_WORD = 100;

/*
 * The folder's state at the start of one of its steps, which depends on the
 * lines up to the step's line alone. A pass keeps the state of its last
 * step; the next pass, beginning after that step's line and no later than
 * where the pass stopped (as one after a slice does), starts from the step
 * instead of walking back to a statement, which inside a long string lies
 * far away. Any edit up to the step's line makes the next pass begin there
 * or before.
 */
struct PythonFoldState {
    int resumeLine;		/* Line the pass stopped before, 0: none. */
    int lineCurrent;		/* The step's line; the rest as the folder's
				 * variables of the same names. */
    int indentCurrent;
    int indentCurrentLevel;
    bool prevQuote;
    bool prevComment;
};

/* The instance record of a "python" lexer. */
struct PythonLexer {
    TkTextLexer lexer;		/* Common part; must come first. */
    int foldComment;		/* "-foldcomment": runs of indented comment
				 * lines fold. */
    int foldQuote;		/* "-foldquote": triple-quoted strings over
				 * several lines fold. */
    int whingeLevel;		/* "-whingelevel": kept, not used. */
    PythonFoldState resume;	/* Where the last folder pass was, for the
				 * pass that goes on from it. */
};

static const Tk_OptionSpec pythonOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-foldcomment", nullptr, nullptr, "1", -1,
	    offsetof(PythonLexer, foldComment), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-foldquote", nullptr, nullptr, "1", -1,
	    offsetof(PythonLexer, foldQuote), 0, nullptr, 0},
    {TK_OPTION_INT, "-whingelevel", nullptr, nullptr, "1", -1,
	    offsetof(PythonLexer, whingeLevel), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
	    tkTextLexerCommonOptionSpecs, 0}
};

/* What the last keyword asks of the names after it. */
enum PythonAfter {
    PY_AFTER_NONE, PY_AFTER_CLASS, PY_AFTER_DEF, PY_AFTER_IMPORT
};

static constexpr bool
IsWordByte(int ch)
{
    return TkTextLexIsAsciiAlnum(ch) || ch == '.' || ch == '_';
}

/* The bytes that are operators by themselves. */
static constexpr TkTextLexByteSet pythonOperators =
	TkTextLexMakeByteSet("%^&*()-+=|{}[]:;<>,/?!.~");

static inline bool
IsQuote(int ch)
{
    return ch == '"' || ch == '\'';
}

static inline bool
IsTripleStyle(int style)
{
    return style == PY_TRIPLE || style == PY_TRIPLEDOUBLE;
}

/*
 * The bytes each state leaves alone, so that a run of them is passed at
 * once; no row holds a line end.
 */

static constexpr bool
PythonPasses(int style, int ch)
{
    if (ch == '\n' || ch == '\r') {
	return false;
    }
    switch (style) {
    case PY_WHITESPACE:
	return TkTextLexIsBlank(ch);
    case PY_IDENTIFIER:
	return IsWordByte(ch) && ch != '.';
    case PY_NUMBER:
	return IsWordByte(ch);
    case PY_COMMENTLINE:
    case PY_COMMENTBLOCK:
	return true;
    case PY_DECORATOR:
	return ch != '#';
    case PY_TRIPLE:
    case PY_CHARACTER:
	return ch != '\\' && ch != '\'';
    case PY_TRIPLEDOUBLE:
    case PY_STRING:
	return ch != '\\' && ch != '"';
    default:
	return false;
    }
}

static constexpr TkTextLexPassTable<PY_NUM_STYLES> pythonPassTable =
	TkTextLexMakePassTable<PY_NUM_STYLES>(PythonPasses);

/* Colouriser state kept within a line. */
struct PythonScan {
    PythonAfter after;		/* Keyword whose names come next. */
    bool hexNumber;		/* The number began with "0x". */
    TkTextKeywordFilter filter;	/* Of the lexer's keyword lists. */
};

/*
 * PythonClassify --
 *	End the name just scanned: a keyword of the first list that has it,
 *	"as" in an import, the name after "class" or "def", or a plain
 *	identifier. Changes: scanPtr->after.
 */

static void
PythonClassify(PythonScan *scanPtr, TkTextLexVars *varsPtr)
{
    char word[PY_MAX_WORD + 1];
    TkTextLexGetCurrent(varsPtr, word, PY_MAX_WORD);
    bool importing = (scanPtr->after == PY_AFTER_IMPORT);
    bool importAs = importing && strcmp(word, "as") == 0;
    int k, style;

    if (importAs) {
	style = PY_KEYWORD1;
    } else if (TkTextLexMayBeKeyword(&scanPtr->filter, word)
	    && TkTextFindKeyword(varsPtr, word, &k)) {
	style = PY_KEYWORD1 + k;
    } else if (scanPtr->after == PY_AFTER_CLASS) {
	style = PY_CLASSNAME;
    } else if (scanPtr->after == PY_AFTER_DEF) {
	style = PY_DEFNAME;
    } else {
	style = PY_IDENTIFIER;
    }
    varsPtr->style = style;
    TkTextLexChangeTo(varsPtr, PY_DEFAULT);

    /*
     * The names of an import and its "as" ("import os.path as p, sys as s")
     * keep the import going, so that every "as" of it is found.
     */

    if (!(importing && (importAs || style == PY_IDENTIFIER))) {
	scanPtr->after = PY_AFTER_NONE;
    }
    if (style == PY_KEYWORD1) {
	if (strcmp(word, "class") == 0) {
	    scanPtr->after = PY_AFTER_CLASS;
	} else if (strcmp(word, "def") == 0) {
	    scanPtr->after = PY_AFTER_DEF;
	} else if (strcmp(word, "import") == 0) {
	    scanPtr->after = PY_AFTER_IMPORT;
	}
    }
}

/*
 * PythonExitState --
 *	Apply the rule that may end the current state at the current byte.
 *	Answers true when the rule has moved on by itself.
 */

static bool
PythonExitState(PythonScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    switch (varsPtr->style) {
    case PY_WHITESPACE:
	if (!TkTextLexIsBlank(ch)) {
	    TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	}
	return false;
    case PY_OPERATOR:
	if (scanPtr->after != PY_AFTER_IMPORT
		|| (varsPtr->chPrev != '.' && varsPtr->chPrev != ',')) {
	    scanPtr->after = PY_AFTER_NONE;
	}
	TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	return false;
    case PY_IDENTIFIER:
	if (!IsWordByte(ch) || ch == '.') {
	    PythonClassify(scanPtr, varsPtr);
	}
	return false;
    case PY_NUMBER:
	if (!IsWordByte(ch) && (scanPtr->hexNumber || (ch != '+' && ch != '-')
		|| (varsPtr->chPrev != 'e' && varsPtr->chPrev != 'E'))) {
	    TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	}
	return false;
    case PY_COMMENTLINE:
    case PY_COMMENTBLOCK:
	if (ch == '\r' || ch == '\n') {
	    TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	}
	return false;
    case PY_DECORATOR:
	if (ch == '\r' || ch == '\n') {
	    TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	} else if (ch == '#') {
	    TkTextLexChangeTo(varsPtr, chNext == '#' ? PY_COMMENTBLOCK : PY_COMMENTLINE);
	}
	return false;
    case PY_TRIPLE:
    case PY_TRIPLEDOUBLE:
	if (ch == '\\') {
	    TkTextLexForward(varsPtr);
	    TkTextLexForward(varsPtr);
	    return true;
	}
	if (TkTextLexMatch(varsPtr,
		varsPtr->style == PY_TRIPLE ? "'''" : "\"\"\"")) {
	    TkTextLexForwardN(varsPtr, 3);
	    TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	    return true;
	}
	return false;
    case PY_STRING:
    case PY_CHARACTER:
	if (ch == '\\') {
	    /*
	     * The escaped byte is passed over with the backslash, a line end
	     * too: a backslash before it continues the string on the next
	     * line instead of leaving it open there.
	     */

	    TkTextLexForward(varsPtr);
	    if (varsPtr->ch == '\r' && varsPtr->chNext == '\n') {
		TkTextLexForward(varsPtr);
	    }
	    TkTextLexForward(varsPtr);
	    return true;
	}
	if (ch == (varsPtr->style == PY_STRING ? '"' : '\'')) {
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	    return true;
	}
	return false;
    default:
	return false;
    }
}

/*
 * PythonEnterState --
 *	In the default state: start whatever the current byte begins, and
 *	move on.
 */

static void
PythonEnterState(PythonScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    if (TkTextLexIsBlank(ch)) {
	TkTextLexChangeTo(varsPtr, PY_WHITESPACE);
    } else if (TkTextLexIsDigit(ch)) {
	TkTextLexChangeTo(varsPtr, PY_NUMBER);
	scanPtr->hexNumber = (ch == '0' && (chNext == 'x' || chNext == 'X'));
    } else if (ch == '.' && TkTextLexIsDigit(chNext)) {
	TkTextLexChangeTo(varsPtr, PY_NUMBER);
	scanPtr->hexNumber = false;
    } else if (pythonOperators.has[ch] || ch == '`') {
	TkTextLexChangeTo(varsPtr, PY_OPERATOR);
    } else if (ch == '#') {
	TkTextLexChangeTo(varsPtr, chNext == '#' ? PY_COMMENTBLOCK : PY_COMMENTLINE);
    } else if (ch == '@') {
	TkTextLexChangeTo(varsPtr, PY_DECORATOR);
    } else {
	/* A string start: a quote, after a prefix u, r or ur. */
	int prefix = -1;
	if (IsQuote(ch)) {
	    prefix = 0;
	} else if (ch == 'u' || ch == 'U') {
	    if (IsQuote(chNext)) {
		prefix = 1;
	    } else if ((chNext == 'r' || chNext == 'R')
		    && IsQuote(TkTextLexByteAt(varsPtr, varsPtr->pos + 2))) {
		prefix = 2;
	    }
	} else if ((ch == 'r' || ch == 'R') && IsQuote(chNext)) {
	    prefix = 1;
	}
	if (prefix >= 0) {
	    int q = TkTextLexByteAt(varsPtr, varsPtr->pos + prefix);
	    bool triple = TkTextLexByteAt(varsPtr, varsPtr->pos + prefix + 1) == q
		    && TkTextLexByteAt(varsPtr, varsPtr->pos + prefix + 2) == q;
	    if (triple) {
		TkTextLexChangeTo(varsPtr, q == '"' ? PY_TRIPLEDOUBLE : PY_TRIPLE);
	    } else {
		TkTextLexChangeTo(varsPtr, q == '"' ? PY_STRING : PY_CHARACTER);
	    }
	    TkTextLexForwardN(varsPtr, prefix + (triple ? 3 : 1));
	    return;
	}
	if (TkTextLexIsAsciiAlnum(ch) || ch == '_') {
	    TkTextLexChangeTo(varsPtr, PY_IDENTIFIER);
	}
    }
    TkTextLexForward(varsPtr);
}

/*
 * PythonIsStatement --
 *	Whether a line is a statement: neither blank nor a comment nor inside
 *	a triple-quoted string at its start. The folder begins at the last
 *	one before where it is asked to.
 */

static bool
PythonIsStatement(TkTextLine *linePtr)
{
    int flags;
    return !(TkTextIndentAmount(linePtr, nullptr, &flags, nullptr) & FOLD_WHITE)
	    && TkTextLineFirstNonBlank(linePtr) != '#'
	    && !IsTripleStyle(TkTextLineStyleAt(linePtr, 0) & 0x1F);
}

/*
 * PythonColourise --
 *	The colouriser, from the line before the range on.
 */

static void
PythonColourise(TkTextLexContext *contextPtr) noexcept
{
    int first = (contextPtr->startLine > 0) ? contextPtr->startLine - 1 : 0;
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, first,
	    contextPtr->endLine);
    PythonScan scan;
    scan.after = PY_AFTER_NONE;
    scan.hexNumber = false;
    TkTextLexKeywordFilterInit(&scan.filter, varsPtr->keywords);

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->atLineStart) {
	    if (varsPtr->style == PY_STRINGEOL) {
		TkTextLexChangeTo(varsPtr, PY_DEFAULT);
	    }

	    /* What a keyword asks of the following names ends with its
	     * line, as in a scan that starts there. */
	    scan.after = PY_AFTER_NONE;
	} else if (TkTextLexPassRun(varsPtr,
		pythonPassTable.rows[varsPtr->style]) > 0) {
	    continue;
	}
	if (PythonExitState(&scan, varsPtr)) {
	    continue;
	}
	if (varsPtr->atLineEnd) {
	    if (varsPtr->style == PY_STRING || varsPtr->style == PY_CHARACTER) {
		varsPtr->style = PY_STRINGEOL;
	    }
	    TkTextLexForward(varsPtr);
	} else if (varsPtr->style == PY_DEFAULT) {
	    PythonEnterState(&scan, varsPtr);
	} else {
	    TkTextLexForward(varsPtr);
	}
    }
}

/* Lines the folder keeps at hand. */
constexpr int PY_NUM_CACHED_LINES = 4;

/* What a step of the folder counts against a slice's bound of bytes. */
constexpr int PY_FOLD_LINE_COST = 64;

/*
 * The lines the folder looks at, found by document line number. The last
 * few found are kept, and a line next to one of them is reached without a
 * search: the folder mostly moves by one line, back and forth.
 */

struct PythonLines {
    TkSharedText *sharedTextPtr;
    TkTextLine *linePtrs[PY_NUM_CACHED_LINES];	/* NULL: slot unused. */
    int lineIndices[PY_NUM_CACHED_LINES];
    int nextSlot;		/* Slot the next line found goes into. */
};

static TkTextLine *
PythonLine(PythonLines *linesPtr, int lineIndex)
{
    TkTextLine *linePtr = nullptr;

    for (int i = 0; i < PY_NUM_CACHED_LINES; i++) {
	if (linesPtr->linePtrs[i] != nullptr
		&& linesPtr->lineIndices[i] == lineIndex) {
	    return linesPtr->linePtrs[i];
	}
    }
    for (int i = 0; i < PY_NUM_CACHED_LINES && linePtr == nullptr; i++) {
	if (linesPtr->linePtrs[i] == nullptr) {
	    continue;
	}
	if (linesPtr->lineIndices[i] == lineIndex - 1) {
	    linePtr = TkBTreeNextLine(nullptr, linesPtr->linePtrs[i]);
	} else if (linesPtr->lineIndices[i] == lineIndex + 1) {
	    linePtr = TkBTreePreviousLine(nullptr, linesPtr->linePtrs[i]);
	}
    }
    if (linePtr == nullptr) {
	linePtr = TkBTreeFindLine(linesPtr->sharedTextPtr->tree, nullptr,
		lineIndex);
    }
    linesPtr->linePtrs[linesPtr->nextSlot] = linePtr;
    linesPtr->lineIndices[linesPtr->nextSlot] = lineIndex;
    linesPtr->nextSlot = (linesPtr->nextSlot + 1) % PY_NUM_CACHED_LINES;
    return linePtr;
}

/*
 * PythonIndent --
 *	Indentation of a line with FOLD_WHITE when it is blank. Comparing
 *	with the line before would only give the mixed-indentation flags,
 *	which nothing uses ("-whingelevel" has no effect), so it is skipped.
 */

static int
PythonIndent(PythonLines *linesPtr, int lineIndex)
{
    int flags;
    return TkTextIndentAmount(PythonLine(linesPtr, lineIndex), nullptr,
	    &flags, nullptr);
}

/* Whether the line's first byte that is neither blank nor tab is "#". */
static bool
PythonIsComment(PythonLines *linesPtr, int lineIndex)
{
    return TkTextLineFirstNonBlank(PythonLine(linesPtr, lineIndex)) == '#';
}

/* Whether the stored style of the line's first character (low five bits)
 * is a triple-quoted string's. */
static bool
PythonStartsInTriple(PythonLines *linesPtr, int lineIndex)
{
    return IsTripleStyle(TkTextLineStyleAt(PythonLine(linesPtr, lineIndex), 0)
	    & 0x1F);
}

/* Whether the stored style of the line's last character is. */
static bool
PythonEndsInTriple(PythonLines *linesPtr, int lineIndex)
{
    return IsTripleStyle(TkTextLineStyleAt(PythonLine(linesPtr, lineIndex),
	    INT_MAX));
}

/* Store a line's fold word; answers whether it changed. */
static bool
PythonStoreLevel(PythonLines *linesPtr, int lineIndex, int level, int flags)
{
    TkTextLine *linePtr = PythonLine(linesPtr, lineIndex);
    int old = TkTextLineGetFoldWord(linePtr);
    TkTextLineSetFoldLevel(linesPtr->sharedTextPtr, linePtr, level, flags);
    return TkTextLineGetFoldWord(linePtr) != old;
}

/*
 * PythonFold --
 *	The folder. A line is a header when the next line that is not blank
 *	or a comment is indented deeper. Blank and comment lines take the
 *	level of the block they stand in, or the outer one before a dedent.
 *	Starts at the last line before the range that is a real statement,
 *	and goes on past the range while levels change, in a triple-quoted
 *	string or in a run of comment lines. Changes: the accessor's
 *	lineIndex, to the last line folded.
 */

static void
PythonFold(TkTextLexContext *contextPtr) noexcept
{
    const PythonLexer *pyPtr = reinterpret_cast<const PythonLexer *>(
	    contextPtr->lexerPtr);
    PythonLines lines;
    memset(&lines, 0, sizeof(lines));
    lines.sharedTextPtr = contextPtr->sharedTextPtr;
    const int maxLine = contextPtr->linesInDocument - 1;
    const int endLine = contextPtr->endLine;
    const bool foldQuote = pyPtr->foldQuote != 0;
    const bool foldComment = pyPtr->foldComment != 0;

    PythonFoldState &resume = reinterpret_cast<PythonLexer *>(
	    contextPtr->lexerPtr)->resume;
    int lineCurrent = contextPtr->startLine;
    if (lineCurrent > maxLine) {
	resume.resumeLine = 0;
	return;
    }
    int indentCurrent, indentCurrentLevel;
    bool prevQuote, prevComment;
    if (resume.resumeLine != 0 && lineCurrent > resume.lineCurrent
	    && lineCurrent <= resume.resumeLine) {
	lineCurrent = resume.lineCurrent;
	indentCurrent = resume.indentCurrent;
	indentCurrentLevel = resume.indentCurrentLevel;
	prevQuote = resume.prevQuote;
	prevComment = resume.prevComment;
    } else {
	while (lineCurrent > 0) {
	    lineCurrent--;
	    if (PythonIsStatement(PythonLine(&lines, lineCurrent))) {
		break;
	    }
	}
	indentCurrent = PythonIndent(&lines, lineCurrent);
	indentCurrentLevel = indentCurrent & FOLD_LEVEL_MASK;
	prevQuote = foldQuote && lineCurrent > 0
		&& PythonEndsInTriple(&lines, lineCurrent - 1);
	prevComment = foldComment && lineCurrent > 0
		&& PythonIsComment(&lines, lineCurrent - 1);
    }
    resume.resumeLine = 0;
    PythonFoldState step;
    bool quote = false, changed = false;

    if (!(lineCurrent <= maxLine
	    && (lineCurrent <= endLine || prevQuote || prevComment))) {
	return;
    }
    do {
	step = {0, lineCurrent, indentCurrent, indentCurrentLevel, prevQuote,
		prevComment};
	int lev = indentCurrent;
	int lineNext = lineCurrent + 1;
	int indentNext = indentCurrent;
	quote = false;
	if (lineNext <= maxLine) {
	    indentNext = PythonIndent(&lines, lineNext);
	    quote = foldQuote && PythonStartsInTriple(&lines, lineNext);
	}
	bool quoteStart = quote && !prevQuote;
	bool quoteContinue = quote && prevQuote;
	bool comment = foldComment && PythonIsComment(&lines, lineCurrent);
	bool commentStart = comment && !prevComment && lineNext <= maxLine
		&& PythonIsComment(&lines, lineNext) && indentCurrent > 0;
	bool commentContinue = comment && prevComment;

	if ((!quote || !prevQuote) && !comment) {
	    indentCurrentLevel = indentCurrent & FOLD_LEVEL_MASK;
	}
	if (quote) {
	    indentNext = indentCurrentLevel;
	}
	if (indentNext & FOLD_WHITE) {
	    indentNext = indentCurrentLevel | FOLD_WHITE;
	}

	if (quoteStart) {
	    lev = indentCurrent | FOLD_HEADER;
	} else if (quoteContinue || prevQuote) {
	    lev = indentCurrent + 1;
	} else if (commentStart) {
	    lev = indentCurrent | FOLD_HEADER;
	} else if (commentContinue) {
	    lev = indentCurrent + 1;
	}

	/* Blank and comment lines take their level from what follows. */
	while (!quote && lineNext < maxLine && ((indentNext & FOLD_WHITE)
		|| PythonIsComment(&lines, lineNext))) {
	    lineNext++;
	    indentNext = PythonIndent(&lines, lineNext);
	}
	int levelAfter = indentNext & FOLD_LEVEL_MASK;
	int levelBefore = (indentCurrentLevel > levelAfter)
		? indentCurrentLevel : levelAfter;
	int skipLevel = levelAfter;
	changed = false;
	for (int skipLine = lineNext - 1; skipLine > lineCurrent; skipLine--) {
	    int skipIndent = PythonIndent(&lines, skipLine);
	    if ((skipIndent & FOLD_LEVEL_MASK) > levelAfter) {
		skipLevel = levelBefore;
	    }
	    if (PythonStoreLevel(&lines, skipLine, skipLevel,
		    skipIndent & FOLD_WHITE) && skipLine > endLine) {
		changed = true;
	    }
	}

	if (!quote && !comment && !(indentCurrent & FOLD_WHITE)
		&& (indentCurrent & FOLD_LEVEL_MASK)
			< (indentNext & FOLD_LEVEL_MASK)) {
	    lev |= FOLD_HEADER;
	}
	prevQuote = quote;
	prevComment = commentStart || commentContinue;

	if (PythonStoreLevel(&lines, lineCurrent, lev & FOLD_LEVEL_MASK,
		lev & ~FOLD_LEVEL_MASK) && lineCurrent > endLine) {
	    changed = true;
	}
	indentCurrent = indentNext;
	lineCurrent = lineNext;
	contextPtr->vars.lineIndex = lineNext - 1;
    } while (lineCurrent <= maxLine
	    && (lineCurrent <= endLine || quote || changed || prevComment)
	    && !TkTextLexSliceEnds(&contextPtr->vars, lineCurrent - 1,
		    PY_FOLD_LINE_COST));
    resume = step;
    resume.resumeLine = lineCurrent;
}

const TkTextLexerType tkTextPythonLexerType = {
    "python",			/* name */
    sizeof(PythonLexer),	/* size */
    pythonStyleNames,		/* styleNames */
    PythonColourise,		/* lexProc */
    PythonFold,			/* foldProc */
    pythonOptionSpecs,		/* optionSpecs */
    nullptr,			/* optionTable */
    nullptr			/* nextPtr */
};
