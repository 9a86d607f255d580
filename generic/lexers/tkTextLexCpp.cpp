/*
 * tkTextLexCpp.cpp --
 *
 *	The "cpp" lexer: colours C, C++ and languages with the same comment,
 *	string and brace conventions, and folds on operator braces, block
 *	comments, "//{" and "//}" markers and preprocessor conditionals. The
 *	colouriser keeps no line state: what a line hands to the next is the
 *	style its last byte ends in. The folder keeps the level after each
 *	line in bits 16-31 of the line's fold word.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

#include <algorithm>
#include <cstdint>

enum CppLexStyle {
    CPP_DEFAULT, CPP_WHITESPACE,
    CPP_KEYWORD1, CPP_KEYWORD2, CPP_KEYWORD3, CPP_KEYWORD4, CPP_KEYWORD5,
    CPP_KEYWORD6, CPP_KEYWORD7, CPP_KEYWORD8, CPP_KEYWORD9,
    CPP_COMMENT, CPP_COMMENTLINE, CPP_COMMENTDOC, CPP_NUMBER, CPP_STRING,
    CPP_CHARACTER, CPP_UUID, CPP_PREPROCESSOR, CPP_OPERATOR, CPP_IDENTIFIER,
    CPP_STRINGEOL, CPP_VERBATIM, CPP_REGEX, CPP_COMMENTLINEDOC,
    CPP_COMMENTDOCKEYWORD, CPP_COMMENTDOCKEYWORDERROR, CPP_FUNCTION,
    CPP_NUM_STYLES
};

static const char *const cppStyleNames[] = {
    "default", "whitespace",
    "keyword1", "keyword2", "keyword3", "keyword4", "keyword5",
    "keyword6", "keyword7", "keyword8", "keyword9",
    "comment", "commentline", "commentdoc", "number", "string",
    "character", "uuid", "preprocessor", "operator", "identifier",
    "stringeol", "verbatim", "regex", "commentlinedoc",
    "commentdockeyword", "commentdockeyworderror", "function",
    nullptr
};
static_assert(sizeof(cppStyleNames) / sizeof(cppStyleNames[0])
	== CPP_NUM_STYLES + 1,
	"cppStyleNames lists every CppLexStyle, in order");
static_assert(static_cast<int>(CPP_KEYWORD1) == TEXT_STYLE_KEYWORD1,
	"keyword styles follow the common ones");

/* Keyword list 3 holds the documentation keywords. */
constexpr int CPP_DOC_KEYWORD_LIST = 2;

/* Identifiers are classified by at most this many bytes. */
constexpr int CPP_MAX_WORD = 100;

/* The instance record of a "cpp" lexer. */
struct CppLexer {
    TkTextLexer lexer;		/* Common part; must come first. */
    int stylingWithinPreprocessor;	/* "-stylingwithinpreprocessor":
				 * a directive ends at white space, not at
				 * the line end. */
    int foldComment;		/* "-foldcomment": block comments and "//{"
				 * markers fold. */
    int foldPreprocessor;	/* "-foldpreprocessor": #if/#region ... #end
				 * fold. */
    int foldCompact;		/* "-foldcompact": blank lines are white. */
    int foldAtElse;		/* "-foldatelse": "} else {" starts a block
				 * of its own. */
};

static const Tk_OptionSpec cppOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-foldatelse", nullptr, nullptr, "1", -1,
	    offsetof(CppLexer, foldAtElse), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-foldcomment", nullptr, nullptr, "1", -1,
	    offsetof(CppLexer, foldComment), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-foldcompact", nullptr, nullptr, "1", -1,
	    offsetof(CppLexer, foldCompact), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-foldpreprocessor", nullptr, nullptr, "1", -1,
	    offsetof(CppLexer, foldPreprocessor), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-stylingwithinpreprocessor", nullptr, nullptr, "1",
	    -1, offsetof(CppLexer, stylingWithinPreprocessor), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
	    tkTextLexerCommonOptionSpecs, 0}
};

/* Byte classes; bytes from 0x80 up belong to none of them. */

static constexpr bool
IsWordByte(int ch)
{
    return TkTextLexIsAsciiAlnum(ch) || ch == '.' || ch == '_';
}

/* The bytes that are operators by themselves. */
static constexpr TkTextLexByteSet cppOperators =
	TkTextLexMakeByteSet("%^&*()-+=|{}[]:;<>,/?!.~");

/* The bytes that stay in a documentation keyword. */
static constexpr TkTextLexByteSet cppDocWordBytes =
	TkTextLexMakeByteSet("abcdefghijklmnopqrstuvwxyz$@\\&<>#{}[]");

static inline bool
IsStreamComment(int style)
{
    return style == CPP_COMMENT || style == CPP_COMMENTDOC
	    || style == CPP_COMMENTDOCKEYWORD
	    || style == CPP_COMMENTDOCKEYWORDERROR;
}

/*
 * LineCarriesOn --
 *	Whether lexing line lineIndex runs on into the next line without the
 *	fresh start of a line: the line ends in a backslash continuation, or
 *	in a regular expression (whose closing newline is passed in the middle
 *	of a step). Errs towards yes, which only costs a line of lexing.
 */

static bool
LineCarriesOn(TkTextLexContext *contextPtr, int lineIndex)
{
    TkTextLine *linePtr = TkBTreeFindLine(contextPtr->sharedTextPtr->tree,
	    nullptr, lineIndex);
    TkTextDString text;
    int length = TkTextLineGetText(linePtr, text.get());
    const char *bytes = Tcl_DStringValue(text.get());

    if (length >= 2 && bytes[length - 1] == '\n'
	    && (bytes[length - 2] == '\\' || (length >= 3
		    && bytes[length - 2] == '\r'
		    && bytes[length - 3] == '\\'))) {
	return true;
    }
    return TkTextLineLastStyle(contextPtr->sharedTextPtr, lineIndex)
	    == CPP_REGEX;
}

/* Colouriser state that every line starts afresh, unless the line before
 * carries on into it. */
struct CppLineState {
    int chPrevNonWhite;		/* Last non-white byte of the line so far. */
    bool visible;		/* The line had a non-white byte so far. */
    bool lastWordWasUUID;	/* The last keyword of list 1 was "uuid". */
};

/* Note a byte the line's scan passes: unless it is white space, the line
 * has a visible byte and this is the last one. Answers whether it was. */
static inline bool
CppNoteByte(CppLineState *statePtr, int ch)
{
    if (TkTextLexIsSpace(ch)) {
	return false;
    }
    statePtr->visible = true;
    statePtr->chPrevNonWhite = ch;
    return true;
}

/*
 * ClassifyIdentifier --
 *	The identifier just scanned becomes a keyword of the first list that
 *	has it, a function when "(" follows directly, or stays an identifier.
 */

static void
ClassifyIdentifier(TkTextLexVars *varsPtr, CppLineState *statePtr)
{
    char word[CPP_MAX_WORD + 1];
    TkTextLexGetCurrent(varsPtr, word, CPP_MAX_WORD);
    int k;
    if (TkTextFindKeyword(varsPtr, word, &k)) {
	varsPtr->style = CPP_KEYWORD1 + k;
	if (k == 0) {
	    statePtr->lastWordWasUUID = (strcmp(word, "uuid") == 0);
	}
    } else if (varsPtr->ch == '(') {
	varsPtr->style = CPP_FUNCTION;
    }
}

/*
 * CppExitState --
 *	Apply the rule that may end the current state at the current byte.
 *	Advances inside a step go through TkTextLexForwardThrough: a line end
 *	crossed there must not end the scan, since the next line goes on in
 *	this line's state.
 */

static void
CppExitState(TkTextLexContext *contextPtr, CppLineState *statePtr)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;
    const CppLexer *cppPtr = reinterpret_cast<const CppLexer *>(
	    contextPtr->lexerPtr);
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    switch (varsPtr->style) {
    case CPP_WHITESPACE:
	if (!TkTextLexIsBlank(ch)) {
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_OPERATOR:
	TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	break;
    case CPP_NUMBER:
	if (!IsWordByte(ch)) {
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_IDENTIFIER:
	if (!IsWordByte(ch) || ch == '.') {
	    ClassifyIdentifier(varsPtr, statePtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_PREPROCESSOR:
	if (cppPtr->stylingWithinPreprocessor ? TkTextLexIsSpace(ch)
		: varsPtr->atLineEnd) {
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_COMMENT:
	if (ch == '*' && chNext == '/') {
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_COMMENTDOC:
	if (ch == '*' && chNext == '/') {
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	} else if (ch == '@' || ch == '\\') {
	    TkTextLexChangeTo(varsPtr, CPP_COMMENTDOCKEYWORD);
	}
	break;
    case CPP_COMMENTLINE:
    case CPP_COMMENTLINEDOC:
	if (varsPtr->atLineEnd) {
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_COMMENTDOCKEYWORD:
	if (ch == '*' && chNext == '/') {
	    varsPtr->style = CPP_COMMENTDOCKEYWORDERROR;
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	} else if (cppDocWordBytes.has[ch]) {
	    /* Still inside the keyword. */
	} else {
	    char word[CPP_MAX_WORD + 1];
	    TkTextLexGetCurrent(varsPtr, word, CPP_MAX_WORD);
	    if (!TkTextLexIsSpace(ch) || word[0] == '\0' || !TkTextInKeywordList(
		    varsPtr->keywords[CPP_DOC_KEYWORD_LIST], word + 1)) {
		varsPtr->style = CPP_COMMENTDOCKEYWORDERROR;
	    }
	    TkTextLexChangeTo(varsPtr, CPP_COMMENTDOC);
	}
	break;
    case CPP_STRING:
	if (ch == '\\' && TkTextLexIsOneOf(chNext, "\"'\\")) {
	    TkTextLexForwardThrough(contextPtr);
	} else if (ch == '"') {
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	} else if (varsPtr->atLineEnd) {
	    varsPtr->style = CPP_STRINGEOL;
	}
	break;
    case CPP_CHARACTER:
	if (varsPtr->atLineEnd) {
	    varsPtr->style = CPP_STRINGEOL;
	} else if (ch == '\\' && TkTextLexIsOneOf(chNext, "\"'\\")) {
	    TkTextLexForwardThrough(contextPtr);
	} else if (ch == '\'') {
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_REGEX:
	if (ch == '\r' || ch == '\n' || ch == '/') {
	    TkTextLexForwardThrough(contextPtr);
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	} else if (ch == '\\' && (chNext == '\\' || chNext == '/')) {
	    TkTextLexForwardThrough(contextPtr);
	}
	break;
    case CPP_VERBATIM:
	if (ch == '"') {
	    if (chNext == '"') {
		TkTextLexForwardThrough(contextPtr);
	    } else {
		TkTextLexForwardThrough(contextPtr);
		TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	    }
	}
	break;
    case CPP_UUID:
	if (ch == '\r' || ch == '\n' || ch == ')') {
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    default:
	break;
    }
}

/*
 * CppEnterState --
 *	In the default state: start whatever the current byte begins.
 */

static void
CppEnterState(TkTextLexContext *contextPtr, CppLineState *statePtr)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    if (TkTextLexIsBlank(ch)) {
	TkTextLexChangeTo(varsPtr, CPP_WHITESPACE);
    } else if (ch == '@' && chNext == '"') {
	TkTextLexChangeTo(varsPtr, CPP_VERBATIM);
	TkTextLexForwardThrough(contextPtr);
    } else if (TkTextLexIsDigit(ch) || (ch == '.' && TkTextLexIsDigit(chNext))) {
	if (statePtr->lastWordWasUUID) {
	    statePtr->lastWordWasUUID = false;
	    TkTextLexChangeTo(varsPtr, CPP_UUID);
	} else {
	    TkTextLexChangeTo(varsPtr, CPP_NUMBER);
	}
    } else if (TkTextLexIsAsciiLetter(ch) || ch == '_' || ch == '@') {
	if (statePtr->lastWordWasUUID) {
	    statePtr->lastWordWasUUID = false;
	    TkTextLexChangeTo(varsPtr, CPP_UUID);
	} else {
	    TkTextLexChangeTo(varsPtr, CPP_IDENTIFIER);
	}
    } else if (ch == '/' && chNext == '*') {
	TkTextLexChangeTo(varsPtr, (TkTextLexMatch(varsPtr, "/**")
		|| TkTextLexMatch(varsPtr, "/*!")) ? CPP_COMMENTDOC
		: CPP_COMMENT);
	TkTextLexForwardThrough(contextPtr);
    } else if (ch == '/' && chNext == '/') {
	TkTextLexChangeTo(varsPtr, (TkTextLexMatch(varsPtr, "///")
		|| TkTextLexMatch(varsPtr, "//!")) ? CPP_COMMENTLINEDOC
		: CPP_COMMENTLINE);
    } else if (ch == '/' && TkTextLexIsOneOf(statePtr->chPrevNonWhite, "(=,")) {
	TkTextLexChangeTo(varsPtr, CPP_REGEX);
    } else if (ch == '"') {
	TkTextLexChangeTo(varsPtr, CPP_STRING);
    } else if (ch == '\'') {
	TkTextLexChangeTo(varsPtr, CPP_CHARACTER);
    } else if (ch == '#' && !statePtr->visible) {
	TkTextLexChangeTo(varsPtr, CPP_PREPROCESSOR);
	do {
	    TkTextLexForwardThrough(contextPtr);
	} while (varsPtr->linePtr != nullptr && TkTextLexIsBlank(varsPtr->ch));
	if (varsPtr->atLineEnd) {
	    TkTextLexChangeTo(varsPtr, CPP_DEFAULT);
	}
    } else if (cppOperators.has[ch]) {
	TkTextLexChangeTo(varsPtr, CPP_OPERATOR);
    }
}

/*
 * CppPassesOver --
 *	Whether no rule of the state looks at the byte: the byte only counts
 *	as seen, so runs of such bytes inside comments, strings and words are
 *	passed over at once. A backslash may start a continuation, and a
 *	newline or carriage return may end the line (the NUL after the line's
 *	bytes ends every run); they are never passed over.
 */

static constexpr bool
CppPassesOver(int style, bool stylingWithinPreprocessor, int ch)
{
    if (ch == '\\' || ch == '\n' || ch == '\r' || ch == '\0') {
	return false;		/* Continuations and line ends. */
    }
    switch (style) {
    case CPP_COMMENT:
	return ch != '*';
    case CPP_COMMENTDOC:
	return ch != '*' && ch != '@';
    case CPP_COMMENTLINE:
    case CPP_COMMENTLINEDOC:
	return true;
    case CPP_STRING:
    case CPP_VERBATIM:
	return ch != '"';
    case CPP_CHARACTER:
	return ch != '\'';
    case CPP_IDENTIFIER:
	return ch != '.' && IsWordByte(ch);
    case CPP_NUMBER:
	return IsWordByte(ch);
    case CPP_WHITESPACE:
	return TkTextLexIsBlank(ch);
    case CPP_PREPROCESSOR:
	return !stylingWithinPreprocessor
		|| !TkTextLexIsSpace(ch);
    case CPP_REGEX:
	return ch != '\r' && ch != '/';
    case CPP_UUID:
	return ch != '\r' && ch != ')';
    case CPP_COMMENTDOCKEYWORD:
	return cppDocWordBytes.has[ch];
    default:
	return false;
    }
}

/* The row of the pass table after the styles' rows: the preprocessor
 * state without styling within it. */
constexpr int CPP_PLAIN_PREPROCESSOR_ROW = CPP_NUM_STYLES;

static constexpr bool
CppPasses(int row, int ch)
{
    return (row == CPP_PLAIN_PREPROCESSOR_ROW)
	    ? CppPassesOver(CPP_PREPROCESSOR, false, ch)
	    : CppPassesOver(row, true, ch);
}

static constexpr TkTextLexPassTable<CPP_NUM_STYLES + 1> cppPassTable =
	TkTextLexMakePassTable<CPP_NUM_STYLES + 1>(CppPasses);

/* The row of cppPassTable for the current state. */
static inline const bool *
CppPassRow(const CppLexer *cppPtr, int style)
{
    if (style == CPP_PREPROCESSOR && !cppPtr->stylingWithinPreprocessor) {
	return cppPassTable.rows[CPP_PLAIN_PREPROCESSOR_ROW];
    }
    return cppPassTable.rows[style];
}

/*
 * CppPassContinuation --
 *	At a backslash that ends its line, pass it, the line end and the
 *	next line's first byte in the current state, as a continued line goes
 *	on in it. Answers whether it did.
 */

static bool
CppPassContinuation(TkTextLexContext *contextPtr)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;
    if (varsPtr->linePtr == nullptr || varsPtr->ch != '\\') {
	return false;
    }
    int skip = (varsPtr->chNext == '\n') ? 3
	    : TkTextLexMatch(varsPtr, "\\\r\n") ? 4 : 0;
    if (skip == 0) {
	return false;
    }
    while (skip-- > 0 && varsPtr->linePtr != nullptr) {
	TkTextLexForwardThrough(contextPtr);
    }
    return true;
}

/*
 * CppColourise --
 *	The colouriser. It starts at the first line of the run of lines that
 *	the line before the range carries on into, so that a scan beginning
 *	anywhere gives what lexing the whole document gives.
 */

static void
CppColourise(TkTextLexContext *contextPtr) noexcept
{
    int first = contextPtr->startLine;
    while (first > 0 && LineCarriesOn(contextPtr, first - 1)) {
	first--;
    }

    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, first,
	    contextPtr->endLine);
    if (varsPtr->style == CPP_STRINGEOL) {
	varsPtr->style = CPP_DEFAULT;
    }
    const CppLexer *cppPtr = reinterpret_cast<const CppLexer *>(
	    contextPtr->lexerPtr);
    CppLineState state = {' ', false, false};

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->atLineStart) {
	    if (varsPtr->style == CPP_STRINGEOL) {
		varsPtr->style = CPP_DEFAULT;
	    }
	    state.lastWordWasUUID = false;
	    state.chPrevNonWhite = ' ';
	    state.visible = false;
	}

	if (CppPassContinuation(contextPtr)) {
	    continue;
	} else if (int passed = TkTextLexPassRun(varsPtr,
		CppPassRow(cppPtr, varsPtr->style)); passed > 0) {
	    /* Of a run only its last visible byte counts. */
	    for (int pos = varsPtr->pos - 1; pos >= varsPtr->pos - passed;
		    pos--) {
		if (CppNoteByte(&state, TkTextLexByteAt(varsPtr, pos))) {
		    break;
		}
	    }
	    continue;
	}

	/* A step that passed a line end may stop at the start of a continued
	 * line, which goes on as where a scan reaches it by a line end. */
	int lineIndex = varsPtr->lineIndex;
	CppExitState(contextPtr, &state);
	if (varsPtr->lineIndex != lineIndex && CppPassContinuation(contextPtr)) {
	    continue;
	}
	if (varsPtr->atLineEnd) {
	    TkTextLexForward(varsPtr);
	    continue;
	}
	if (varsPtr->style == CPP_DEFAULT) {
	    CppEnterState(contextPtr, &state);
	}
	CppNoteByte(&state, varsPtr->ch);
	TkTextLexForward(varsPtr);
    }
}

/* The styles the folder looks at; bytes of every other style only count
 * as seen. */
static constexpr TkTextLexByteSet
MakeCppFoldStyles()
{
    TkTextLexByteSet set = {};
    for (int style : {CPP_COMMENT, CPP_COMMENTDOC, CPP_COMMENTDOCKEYWORD,
	    CPP_COMMENTDOCKEYWORDERROR, CPP_COMMENTLINE, CPP_PREPROCESSOR,
	    CPP_OPERATOR}) {
	set.has[style] = true;
    }
    return set;
}

static constexpr TkTextLexByteSet cppFoldStyles = MakeCppFoldStyles();

/*
 * CppFoldLine --
 *	The folder's rules over the bytes of the current line up to its end
 *	(its newline, or a carriage return alone before it), read straight
 *	from the line's text and styles; stylePrev is the style before the
 *	line's first byte. Changes the levels; answers whether a byte before
 *	the line end is no white space.
 */

static bool
CppFoldLine(const CppLexer *cppPtr, const TkTextLexVars *varsPtr,
	int stylePrev, int *levelMinPtr, int *levelNextPtr)
{
    const char *text = varsPtr->text;
    const unsigned char *styles = varsPtr->styles;
    int length = varsPtr->lineLength;
    int levelMin = *levelMinPtr, levelNext = *levelNextPtr;

    int end = length - 1;
    const char *crPtr = static_cast<const char *>(memchr(text, '\r',
	    static_cast<std::size_t>(length)));
    if (crPtr != nullptr && !(crPtr + 1 < text + length && crPtr[1] == '\n')) {
	end = static_cast<int>(crPtr - text);
    }
    bool visible = false;
    for (int pos = 0; pos < end && !visible; pos++) {
	visible = !TkTextLexIsSpace(static_cast<unsigned char>(text[pos]));
    }

    for (int pos = 0; pos <= end; pos++) {
	int style = styles[pos];
	if (!cppFoldStyles.has[style]) {
	    continue;
	}
	int ch = static_cast<unsigned char>(text[pos]);
	if (IsStreamComment(style)) {
	    if (!cppPtr->foldComment) {
		continue;
	    }
	    if (!IsStreamComment((pos > 0) ? styles[pos - 1] : stylePrev)) {
		levelNext++;
	    } else if (pos < end && (pos + 1 >= length
		    || !IsStreamComment(styles[pos + 1]))) {
		levelNext--;
	    }
	} else if (style == CPP_COMMENTLINE) {
	    if (cppPtr->foldComment && ch == '/' && pos + 2 < length
		    && text[pos + 1] == '/') {
		if (text[pos + 2] == '{') {
		    levelNext++;
		} else if (text[pos + 2] == '}') {
		    levelNext--;
		}
	    }
	} else if (style == CPP_PREPROCESSOR) {
	    if (cppPtr->foldPreprocessor && ch == '#') {
		int j = pos + 1;
		while (j < length && TkTextLexIsBlank(
			static_cast<unsigned char>(text[j]))) {
		    j++;
		}
		if (TkTextLexMatchAt(varsPtr, j, "region")
			|| TkTextLexMatchAt(varsPtr, j, "if")) {
		    levelNext++;
		} else if (TkTextLexMatchAt(varsPtr, j, "end")) {
		    levelNext--;
		}
	    }
	} else if (ch == '{') {
	    levelMin = std::min(levelMin, levelNext);
	    levelNext++;
	} else if (ch == '}') {
	    levelNext--;
	}
    }
    *levelMinPtr = levelMin;
    *levelNextPtr = levelNext;
    return visible;
}

/*
 * CppFold --
 *	The folder: levels rise at "{" operators, at the start of block
 *	comments and "//{" markers, and at #if and #region; they fall at the
 *	matching ends. A line is a header when the level after it is above
 *	its own. Each line is taken whole, from its first byte to its end.
 */

static void
CppFold(TkTextLexContext *contextPtr) noexcept
{
    const CppLexer *cppPtr = reinterpret_cast<const CppLexer *>(
	    contextPtr->lexerPtr);
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, contextPtr->startLine,
	    contextPtr->endLine);
    int levelCurrent = 0;
    if (varsPtr->linePrevPtr != nullptr) {
	levelCurrent = static_cast<int16_t>(static_cast<uint32_t>(
		TkTextLineGetFoldWord(varsPtr->linePrevPtr)) >> 16);
    }

    while (varsPtr->linePtr != nullptr) {
	int levelMin = levelCurrent, levelNext = levelCurrent;
	bool visible = CppFoldLine(cppPtr, varsPtr, varsPtr->stylePrev,
		&levelMin, &levelNext);
	int levelUse = cppPtr->foldAtElse ? levelMin : levelCurrent;
	int flags = static_cast<int>(static_cast<uint32_t>(levelNext & 0xFFFF)
		<< 16);
	if (cppPtr->foldCompact && !visible) {
	    flags |= FOLD_WHITE;
	}
	if (levelUse < levelNext) {
	    flags |= FOLD_HEADER;
	}
	TkTextLineSetFoldLevel(contextPtr->sharedTextPtr, varsPtr->linePtr,
		levelUse, flags);
	levelCurrent = levelNext;
	TkTextLexToLineEnd(varsPtr);
	TkTextLexForward(varsPtr);
    }
}

const TkTextLexerType tkTextCppLexerType = {
    "cpp",			/* name */
    sizeof(CppLexer),		/* size */
    cppStyleNames,		/* styleNames */
    CppColourise,		/* lexProc */
    CppFold,			/* foldProc */
    cppOptionSpecs,		/* optionSpecs */
    nullptr,			/* optionTable */
    nullptr			/* nextPtr */
};
