/*
 * tkTextLexCpp.cpp --
 *
 *	The "cpp" lexer: colours C, C++ and languages with the same comment,
 *	string and brace conventions, and folds on operator braces, block
 *	comments, "//{" and "//}" markers and preprocessor conditionals. The
 *	colouriser keeps no line state: what a line hands to the next is the
 *	style its last byte ends in. The folder keeps the level after each
 *	line in bits 16-31 of the line's fold word.
 */

#include "orloInt.h"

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
	== CPP_NUM_STYLES + 1, "cppStyleNames lists every CppLexStyle, in order");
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

static inline bool
IsBlank(int ch)
{
    return ch == ' ' || ch == '\t';
}

static inline bool
IsSpace(int ch)
{
    return ch == ' ' || (ch >= 9 && ch <= 13);
}

static inline bool
IsDigit(int ch)
{
    return ch >= '0' && ch <= '9';
}

static inline bool
IsLetter(int ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

static inline bool
IsWordByte(int ch)
{
    return IsLetter(ch) || IsDigit(ch) || ch == '.' || ch == '_';
}

static inline bool
IsOneOf(int ch, const char *set)
{
    return ch != '\0' && strchr(set, ch) != nullptr;
}

static inline bool
IsOperatorByte(int ch)
{
    return IsOneOf(ch, "%^&*()-+=|{}[]:;<>,/?!.~");
}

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
		    && bytes[length - 2] == '\r' && bytes[length - 3] == '\\'))) {
	return true;
    }
    return TkTextLineLastStyle(contextPtr->sharedTextPtr, lineIndex)
	    == CPP_REGEX;
}

/*
 * CppForward --
 *	Advance one byte in the middle of a step. When the engine ends the
 *	scan at the line end crossed there, the next line would still be lexed
 *	as a continuation of this one, so the scan goes on into it.
 */

static void
CppForward(TkTextLexContext *contextPtr)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;
    int lineIndex = varsPtr->lineIndex;

    TkTextLexForward(varsPtr);
    if (varsPtr->linePtr == nullptr
	    && lineIndex + 1 < varsPtr->linesInDocument) {
	TkTextLexStart(contextPtr, lineIndex + 1, lineIndex + 1);
    }
}

/* Give the bytes scanned so far the current style, then go on in style. */
static inline void
ChangeTo(TkTextLexVars *varsPtr, int style)
{
    TkTextLexFlushStyle(varsPtr);
    varsPtr->style = style;
}

/* Colouriser state kept within a line. */
struct CppLineState {
    int chPrevNonWhite;		/* Last non-white byte of the line so far. */
    int visibleChars;		/* Non-white bytes of the line so far. */
    bool lastWordWasUUID;	/* The last keyword of list 1 was "uuid". */
};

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
	if (!IsBlank(ch)) {
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_OPERATOR:
	ChangeTo(varsPtr, CPP_DEFAULT);
	break;
    case CPP_NUMBER:
	if (!IsWordByte(ch)) {
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_IDENTIFIER:
	if (!IsWordByte(ch) || ch == '.') {
	    ClassifyIdentifier(varsPtr, statePtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_PREPROCESSOR:
	if (cppPtr->stylingWithinPreprocessor ? IsSpace(ch)
		: varsPtr->atLineEnd) {
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_COMMENT:
	if (ch == '*' && chNext == '/') {
	    CppForward(contextPtr);
	    CppForward(contextPtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_COMMENTDOC:
	if (ch == '*' && chNext == '/') {
	    CppForward(contextPtr);
	    CppForward(contextPtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	} else if (ch == '@' || ch == '\\') {
	    ChangeTo(varsPtr, CPP_COMMENTDOCKEYWORD);
	}
	break;
    case CPP_COMMENTLINE:
    case CPP_COMMENTLINEDOC:
	if (varsPtr->atLineEnd) {
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_COMMENTDOCKEYWORD:
	if (ch == '*' && chNext == '/') {
	    varsPtr->style = CPP_COMMENTDOCKEYWORDERROR;
	    CppForward(contextPtr);
	    CppForward(contextPtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	} else if ((ch >= 'a' && ch <= 'z') || IsOneOf(ch, "$@\\&<>#{}[]")) {
	    /* Still inside the keyword. */
	} else {
	    char word[CPP_MAX_WORD + 1];
	    TkTextLexGetCurrent(varsPtr, word, CPP_MAX_WORD);
	    if (!IsSpace(ch) || word[0] == '\0' || !TkTextInKeywordList(
		    varsPtr->keywords[CPP_DOC_KEYWORD_LIST], word + 1)) {
		varsPtr->style = CPP_COMMENTDOCKEYWORDERROR;
	    }
	    ChangeTo(varsPtr, CPP_COMMENTDOC);
	}
	break;
    case CPP_STRING:
	if (ch == '\\' && IsOneOf(chNext, "\"'\\")) {
	    CppForward(contextPtr);
	} else if (ch == '"') {
	    CppForward(contextPtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	} else if (varsPtr->atLineEnd) {
	    varsPtr->style = CPP_STRINGEOL;
	}
	break;
    case CPP_CHARACTER:
	if (varsPtr->atLineEnd) {
	    varsPtr->style = CPP_STRINGEOL;
	} else if (ch == '\\' && IsOneOf(chNext, "\"'\\")) {
	    CppForward(contextPtr);
	} else if (ch == '\'') {
	    CppForward(contextPtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
	break;
    case CPP_REGEX:
	if (ch == '\r' || ch == '\n' || ch == '/') {
	    CppForward(contextPtr);
	    ChangeTo(varsPtr, CPP_DEFAULT);
	} else if (ch == '\\' && (chNext == '\\' || chNext == '/')) {
	    CppForward(contextPtr);
	}
	break;
    case CPP_VERBATIM:
	if (ch == '"') {
	    if (chNext == '"') {
		CppForward(contextPtr);
	    } else {
		CppForward(contextPtr);
		ChangeTo(varsPtr, CPP_DEFAULT);
	    }
	}
	break;
    case CPP_UUID:
	if (ch == '\r' || ch == '\n' || ch == ')') {
	    ChangeTo(varsPtr, CPP_DEFAULT);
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

    if (IsBlank(ch)) {
	ChangeTo(varsPtr, CPP_WHITESPACE);
    } else if (ch == '@' && chNext == '"') {
	ChangeTo(varsPtr, CPP_VERBATIM);
	CppForward(contextPtr);
    } else if (IsDigit(ch) || (ch == '.' && IsDigit(chNext))) {
	if (statePtr->lastWordWasUUID) {
	    statePtr->lastWordWasUUID = false;
	    ChangeTo(varsPtr, CPP_UUID);
	} else {
	    ChangeTo(varsPtr, CPP_NUMBER);
	}
    } else if (IsLetter(ch) || ch == '_' || ch == '@') {
	if (statePtr->lastWordWasUUID) {
	    statePtr->lastWordWasUUID = false;
	    ChangeTo(varsPtr, CPP_UUID);
	} else {
	    ChangeTo(varsPtr, CPP_IDENTIFIER);
	}
    } else if (ch == '/' && chNext == '*') {
	ChangeTo(varsPtr, (TkTextLexMatch(varsPtr, "/**")
		|| TkTextLexMatch(varsPtr, "/*!")) ? CPP_COMMENTDOC : CPP_COMMENT);
	CppForward(contextPtr);
    } else if (ch == '/' && chNext == '/') {
	ChangeTo(varsPtr, (TkTextLexMatch(varsPtr, "///")
		|| TkTextLexMatch(varsPtr, "//!")) ? CPP_COMMENTLINEDOC
		: CPP_COMMENTLINE);
    } else if (ch == '/' && IsOneOf(statePtr->chPrevNonWhite, "(=,")) {
	ChangeTo(varsPtr, CPP_REGEX);
    } else if (ch == '"') {
	ChangeTo(varsPtr, CPP_STRING);
    } else if (ch == '\'') {
	ChangeTo(varsPtr, CPP_CHARACTER);
    } else if (ch == '#' && statePtr->visibleChars == 0) {
	ChangeTo(varsPtr, CPP_PREPROCESSOR);
	do {
	    CppForward(contextPtr);
	} while (varsPtr->linePtr != nullptr && IsBlank(varsPtr->ch));
	if (varsPtr->atLineEnd) {
	    ChangeTo(varsPtr, CPP_DEFAULT);
	}
    } else if (IsOperatorByte(ch)) {
	ChangeTo(varsPtr, CPP_OPERATOR);
    }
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
    CppLineState state = {' ', 0, false};

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->atLineStart) {
	    if (varsPtr->style == CPP_STRINGEOL) {
		varsPtr->style = CPP_DEFAULT;
	    }
	    state.lastWordWasUUID = false;
	    state.chPrevNonWhite = ' ';
	    state.visibleChars = 0;
	}

	/* A continued line's first byte is passed over in the old state. */
	if (varsPtr->ch == '\\') {
	    int skip = (varsPtr->chNext == '\n') ? 3
		    : TkTextLexMatch(varsPtr, "\\\r\n") ? 4 : 0;
	    if (skip > 0) {
		while (skip-- > 0 && varsPtr->linePtr != nullptr) {
		    CppForward(contextPtr);
		}
		continue;
	    }
	}

	CppExitState(contextPtr, &state);
	if (varsPtr->atLineEnd) {
	    TkTextLexForward(varsPtr);
	    continue;
	}
	if (varsPtr->style == CPP_DEFAULT) {
	    CppEnterState(contextPtr, &state);
	}
	if (!IsSpace(varsPtr->ch)) {
	    state.visibleChars++;
	    state.chPrevNonWhite = varsPtr->ch;
	}
	TkTextLexForward(varsPtr);
    }
}

/*
 * CppFold --
 *	The folder: levels rise at "{" operators, at the start of block
 *	comments and "//{" markers, and at #if and #region; they fall at the
 *	matching ends. A line is a header when the level after it is above
 *	its own.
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
    int levelMin = levelCurrent, levelNext = levelCurrent;
    int visibleChars = 0;

    while (varsPtr->linePtr != nullptr) {
	int style = varsPtr->style;
	int ch = varsPtr->ch;

	if (cppPtr->foldComment) {
	    if (IsStreamComment(style) && !IsStreamComment(varsPtr->stylePrev)) {
		levelNext++;
	    } else if (IsStreamComment(style)
		    && IsStreamComment(varsPtr->stylePrev)
		    && !IsStreamComment(varsPtr->styleNext)
		    && !varsPtr->atLineEnd) {
		levelNext--;
	    }
	    if (style == CPP_COMMENTLINE && TkTextLexMatch(varsPtr, "//")) {
		int after = varsPtr->pos + 2;
		if (after < varsPtr->lineLength) {
		    if (varsPtr->text[after] == '{') {
			levelNext++;
		    } else if (varsPtr->text[after] == '}') {
			levelNext--;
		    }
		}
	    }
	}
	if (cppPtr->foldPreprocessor && style == CPP_PREPROCESSOR && ch == '#') {
	    int j = varsPtr->pos + 1;
	    while (j < varsPtr->lineLength && IsBlank(varsPtr->text[j])) {
		j++;
	    }
	    if (TkTextLexMatchAt(varsPtr, j, "region")
		    || TkTextLexMatchAt(varsPtr, j, "if")) {
		levelNext++;
	    } else if (TkTextLexMatchAt(varsPtr, j, "end")) {
		levelNext--;
	    }
	}
	if (style == CPP_OPERATOR) {
	    if (ch == '{') {
		levelMin = std::min(levelMin, levelNext);
		levelNext++;
	    } else if (ch == '}') {
		levelNext--;
	    }
	}
	if (varsPtr->atLineEnd) {
	    int levelUse = cppPtr->foldAtElse ? levelMin : levelCurrent;
	    int flags = static_cast<int>(static_cast<uint32_t>(
		    levelNext & 0xFFFF) << 16);
	    if (cppPtr->foldCompact && visibleChars == 0) {
		flags |= FOLD_WHITE;
	    }
	    if (levelUse < levelNext) {
		flags |= FOLD_HEADER;
	    }
	    TkTextLineSetFoldLevel(contextPtr->sharedTextPtr, varsPtr->linePtr,
		    levelUse, flags);
	    levelCurrent = levelMin = levelNext;
	    visibleChars = 0;
	}
	if (!IsSpace(ch)) {
	    visibleChars++;
	}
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
