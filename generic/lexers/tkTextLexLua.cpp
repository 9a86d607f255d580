/*
 * tkTextLexLua.cpp --
 *
 *	The "lua" lexer: colours Lua source and folds it on block keywords,
 *	braces and parentheses, and on the brackets of long strings and
 *	comments. A line that ends inside a long string or comment keeps the
 *	level of its opening bracket and the nesting of "[[" pairs in its
 *	state word; a quoted string continued by a backslash is handed on by
 *	the style of the newline. The folder keeps plain levels and gives the
 *	line after the last one it folds the level that line starts with.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

#include <algorithm>
#include <cstdint>

enum LuaLexStyle {
    LUA_DEFAULT, LUA_WHITESPACE,
    LUA_KEYWORD1, LUA_KEYWORD2, LUA_KEYWORD3, LUA_KEYWORD4, LUA_KEYWORD5,
    LUA_KEYWORD6, LUA_KEYWORD7, LUA_KEYWORD8, LUA_KEYWORD9,
    LUA_COMMENT, LUA_COMMENTLINE, LUA_COMMENTDOC, LUA_NUMBER, LUA_STRING,
    LUA_CHARACTER, LUA_LITERALSTRING, LUA_PREPROCESSOR, LUA_OPERATOR,
    LUA_IDENTIFIER, LUA_STRINGEOL, LUA_FUNCTION,
    LUA_NUM_STYLES
};

static const char *const luaStyleNames[] = {
    "default", "whitespace",
    "keyword1", "keyword2", "keyword3", "keyword4", "keyword5",
    "keyword6", "keyword7", "keyword8", "keyword9",
    "comment", "commentline", "commentdoc", "number", "string",
    "character", "literalstring", "preprocessor", "operator",
    "identifier", "stringeol", "function",
    nullptr
};
static_assert(sizeof(luaStyleNames) / sizeof(luaStyleNames[0])
	== LUA_NUM_STYLES + 1, "luaStyleNames lists every LuaLexStyle, in order");
static_assert(static_cast<int>(LUA_KEYWORD1) == TEXT_STYLE_KEYWORD1,
	"keyword styles follow the common ones");

/* Words are classified by at most this many bytes. */
constexpr int LUA_MAX_WORD = 100;

/* A level bracket counts at most this many "=". */
constexpr int LUA_MAX_EQUALS = 254;

/* The folder reads at most this many bytes of a block keyword. */
constexpr int LUA_MAX_FOLD_WORD = 8;

/* The instance record of a "lua" lexer. */
struct LuaLexer {
    TkTextLexer lexer;		/* Common part; must come first. */
    int foldCompact;		/* "-foldcompact": blank lines are white. */
};

static const Tk_OptionSpec luaOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-foldcompact", nullptr, nullptr, "1", -1,
	    offsetof(LuaLexer, foldCompact), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
	    tkTextLexerCommonOptionSpecs, 0}
};

static constexpr bool
IsHexLetter(int ch)
{
    return (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

/* The bytes that are operators by themselves. */
static constexpr TkTextLexByteSet luaOperators =
	TkTextLexMakeByteSet("*/-+()={}~[]>,.^%#:;<");

/* The first bytes of the block keywords the folder counts. */
static constexpr TkTextLexByteSet luaFoldStarts = TkTextLexMakeByteSet("idferu");

/* The bytes the folder looks at: those and the brackets. */
static constexpr TkTextLexByteSet luaFoldBytes = TkTextLexMakeByteSet("idferu{}()[]");

/* The styles it looks at them in. */
static constexpr TkTextLexByteSet
MakeLuaFoldStyles()
{
    TkTextLexByteSet set = {};
    set.has[LUA_KEYWORD1] = set.has[LUA_OPERATOR] = true;
    set.has[LUA_LITERALSTRING] = set.has[LUA_COMMENT] = true;
    return set;
}

static constexpr TkTextLexByteSet luaFoldStyles = MakeLuaFoldStyles();

/*
 * BracketLevel --
 *	The level of the bracket at offset pos of the line ("[" or "]"): one
 *	more than the "=" after it when the same bracket follows them, 0 when
 *	it is no level bracket.
 */

static int
BracketLevel(const TkTextLexVars *varsPtr, int pos)
{
    char bracket = varsPtr->text[pos];
    int k = 0;
    while (k < LUA_MAX_EQUALS && pos + 1 + k < varsPtr->lineLength
	    && varsPtr->text[pos + 1 + k] == '=') {
	k++;
    }
    int after = pos + 1 + k;
    return (after < varsPtr->lineLength && varsPtr->text[after] == bracket)
	    ? k + 1 : 0;
}

/*
 * The bytes each state leaves alone, so that a run of them is passed at
 * once; no row holds a line end.
 */

static constexpr bool
LuaPasses(int style, int ch)
{
    if (ch == '\n' || ch == '\r') {
	return false;
    }
    switch (style) {
    case LUA_WHITESPACE:
	return TkTextLexIsBlank(ch);
    case LUA_IDENTIFIER:
	return TkTextLexIsAsciiAlnum(ch) || ch == '_';
    case LUA_NUMBER:
	return TkTextLexIsDigit(ch) || IsHexLetter(ch) || ch == 'E' || ch == 'e'
		|| ch == '-' || ch == '.' || ch == '+';
    case LUA_COMMENTLINE:
    case LUA_PREPROCESSOR:
	return true;
    case LUA_STRING:
	return ch != '\\' && ch != '"';
    case LUA_CHARACTER:
	return ch != '\\' && ch != '\'';
    case LUA_LITERALSTRING:
    case LUA_COMMENT:
	return ch != '[' && ch != ']';
    default:
	return false;
    }
}

static constexpr TkTextLexPassTable<LUA_NUM_STYLES> luaPassTable =
	TkTextLexMakePassTable<LUA_NUM_STYLES>(LuaPasses);

/* Colouriser state of a long string or comment. */
struct LuaScan {
    int sepCount;		/* Level of its opening bracket. */
    int nestLevel;		/* Open "[[" pairs, at level 1 only. */
    TkTextKeywordFilter filter;	/* Of the lexer's keyword lists. */
};

/*
 * LuaExitState --
 *	Apply the rule that may end the current state at the current byte;
 *	the rule may move on over bytes that belong to the state.
 */

static void
LuaExitState(LuaScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    switch (varsPtr->style) {
    case LUA_WHITESPACE:
	if (!TkTextLexIsBlank(ch)) {
	    TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	}
	break;
    case LUA_OPERATOR:
	TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	break;
    case LUA_NUMBER:
	if (!TkTextLexIsDigit(ch) && !TkTextLexIsOneOf(ch, "Ee-.+abcdefABCDEF")) {
	    TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	}
	break;
    case LUA_IDENTIFIER:
	if (!TkTextLexIsAsciiAlnum(ch) && ch != '_') {
	    if (TkTextLexCurrentMayBeKeyword(&scanPtr->filter, varsPtr)) {
		char word[LUA_MAX_WORD + 1];
		TkTextLexGetCurrent(varsPtr, word, LUA_MAX_WORD);
		int k;
		if (TkTextFindKeyword(varsPtr, word, &k)) {
		    varsPtr->style = LUA_KEYWORD1 + k;
		}
	    }
	    TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	}
	break;
    case LUA_COMMENTLINE:
    case LUA_PREPROCESSOR:
	if (varsPtr->atLineEnd) {
	    TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	}
	break;
    case LUA_STRING:
    case LUA_CHARACTER:
	if (ch == '\\' && TkTextLexIsOneOf(chNext, "\"'\\")) {
	    TkTextLexForward(varsPtr);
	} else if (ch == (varsPtr->style == LUA_STRING ? '"' : '\'')) {
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	} else if (varsPtr->atLineEnd) {
	    int pos = varsPtr->pos;
	    bool continued = pos > 0 && pos <= varsPtr->lineLength
		    && varsPtr->text[pos - 1] == '\\'
		    && !TkTextLexIsEscaped(varsPtr, -1);
	    if (!continued) {
		varsPtr->style = LUA_STRINGEOL;
	    }
	}
	break;
    case LUA_LITERALSTRING:
    case LUA_COMMENT:
	if (ch == '[' && scanPtr->sepCount == 1
		&& BracketLevel(varsPtr, varsPtr->pos) == 1) {
	    scanPtr->nestLevel++;
	    TkTextLexForward(varsPtr);
	} else if (ch == ']') {
	    int level = BracketLevel(varsPtr, varsPtr->pos);
	    if (level == 1 && scanPtr->sepCount == 1) {
		TkTextLexForward(varsPtr);
		if (--scanPtr->nestLevel <= 0) {
		    TkTextLexForward(varsPtr);
		    TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
		}
	    } else if (level > 1 && level == scanPtr->sepCount) {
		TkTextLexForwardN(varsPtr, level + 1);
		TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	    }
	}
	break;
    default:
	break;
    }
}

/*
 * LuaOpenLong --
 *	At the last "[" of a long bracket opening of the given level: the
 *	long string or comment starts, and the scan moves past the bracket.
 */

static void
LuaOpenLong(LuaScan *scanPtr, TkTextLexVars *varsPtr, int level)
{
    TkTextLexForwardN(varsPtr, level);
    scanPtr->sepCount = level;
    scanPtr->nestLevel = 1;
    TkTextLexForward(varsPtr);
}

/*
 * LuaEnterState --
 *	In the default state: start whatever the current byte begins, and
 *	move on.
 */

static void
LuaEnterState(LuaScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    if (TkTextLexIsBlank(ch)) {
	TkTextLexChangeTo(varsPtr, LUA_WHITESPACE);
    } else if (TkTextLexIsDigit(ch) || (ch == '.' && TkTextLexIsDigit(chNext))) {
	TkTextLexChangeTo(varsPtr, LUA_NUMBER);
	if (ch == '0' && (chNext == 'x' || chNext == 'X')) {
	    TkTextLexForward(varsPtr);
	}
    } else if (TkTextLexIsAsciiAlnum(ch) || ch == '_') {
	TkTextLexChangeTo(varsPtr, LUA_IDENTIFIER);
    } else if (ch == '"') {
	TkTextLexChangeTo(varsPtr, LUA_STRING);
    } else if (ch == '\'') {
	TkTextLexChangeTo(varsPtr, LUA_CHARACTER);
    } else if (ch == '[') {
	int level = BracketLevel(varsPtr, varsPtr->pos);
	scanPtr->sepCount = level;
	if (level > 0) {
	    TkTextLexChangeTo(varsPtr, LUA_LITERALSTRING);
	    LuaOpenLong(scanPtr, varsPtr, level);
	    return;
	}
	TkTextLexChangeTo(varsPtr, LUA_OPERATOR);
    } else if (ch == '-' && chNext == '-') {
	TkTextLexChangeTo(varsPtr, LUA_COMMENTLINE);
	bool bracket = TkTextLexMatch(varsPtr, "--[");
	TkTextLexForwardN(varsPtr, 2);
	if (bracket) {
	    int level = BracketLevel(varsPtr, varsPtr->pos);
	    scanPtr->sepCount = level;
	    if (level > 0) {
		varsPtr->style = LUA_COMMENT;
		LuaOpenLong(scanPtr, varsPtr, level);
		return;
	    }
	    TkTextLexForward(varsPtr);
	}
	return;
    } else if (ch == '$' && varsPtr->atLineStart) {
	TkTextLexChangeTo(varsPtr, LUA_PREPROCESSOR);
    } else if (luaOperators.has[ch]) {
	TkTextLexChangeTo(varsPtr, LUA_OPERATOR);
    }
    TkTextLexForward(varsPtr);
}

/*
 * LuaColourise --
 *	The colouriser. A long string or comment carried in takes its
 *	bracket level and nesting from the previous line's state word.
 */

static void
LuaColourise(TkTextLexContext *contextPtr) noexcept
{
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr,
	    contextPtr->startLine, contextPtr->endLine);
    LuaScan scan;
    scan.sepCount = 1;
    scan.nestLevel = 0;
    TkTextLexKeywordFilterInit(&scan.filter, varsPtr->keywords);

    switch (varsPtr->style) {
    case LUA_LITERALSTRING:
    case LUA_COMMENT: {
	uint32_t state = static_cast<uint32_t>(
		TkTextLineGetState(varsPtr->linePrevPtr));
	scan.sepCount = static_cast<int>(state & 0xFF);
	scan.nestLevel = static_cast<int>(state >> 8);
	break;
    }
    case LUA_STRING:
    case LUA_CHARACTER:
	break;
    default:
	varsPtr->style = LUA_DEFAULT;
	break;
    }

    /* A "#!" line opening the document is a comment. */
    if (varsPtr->lineIndex == 0 && varsPtr->ch == '#') {
	TkTextLexChangeTo(varsPtr, LUA_COMMENTLINE);
    }

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->atLineStart) {
	    if (varsPtr->style == LUA_STRINGEOL) {
		TkTextLexChangeTo(varsPtr, LUA_DEFAULT);
	    }
	} else if (varsPtr->style != LUA_DEFAULT && TkTextLexPassRun(varsPtr,
		luaPassTable.rows[varsPtr->style]) > 0) {
	    continue;
	}
	if (varsPtr->style != LUA_DEFAULT) {
	    LuaExitState(&scan, varsPtr);
	}
	if (varsPtr->atLineEnd) {
	    int state = 0;
	    if (varsPtr->style == LUA_COMMENT
		    || varsPtr->style == LUA_LITERALSTRING) {
		state = static_cast<int>((static_cast<uint32_t>(scan.sepCount)
			& 0xFF) | (static_cast<uint32_t>(scan.nestLevel) << 8));
	    }
	    TkTextLineSetState(varsPtr->linePtr, state);
	    TkTextLexForward(varsPtr);
	} else if (varsPtr->style != LUA_DEFAULT) {
	    TkTextLexForward(varsPtr);
	} else {
	    LuaEnterState(&scan, varsPtr);
	}
    }
}

/*
 * LuaFoldWord --
 *	How a keyword1 word starting at offset pos of the line changes the
 *	level: its first bytes (ASCII letters, digits, "." and "_", at most 8)
 *	are "if", "do", "function" or "repeat" (+1), "end", "elseif" or
 *	"until" (-1).
 */

static int
LuaFoldWord(const TkTextLexVars *varsPtr, int pos)
{
    const char *word = varsPtr->text + pos;
    int n = 0;
    while (n < LUA_MAX_FOLD_WORD && pos + n < varsPtr->lineLength) {
	int c = static_cast<unsigned char>(word[n]);
	if (!TkTextLexIsAsciiAlnum(c) && c != '.' && c != '_') {
	    break;
	}
	n++;
    }
    switch (word[0]) {
    case 'i':
	return (n == 2 && word[1] == 'f') ? 1 : 0;
    case 'd':
	return (n == 2 && word[1] == 'o') ? 1 : 0;
    case 'f':
	return (n == 8 && memcmp(word, "function", 8) == 0) ? 1 : 0;
    case 'r':
	return (n == 6 && memcmp(word, "repeat", 6) == 0) ? 1 : 0;
    case 'e':
	return ((n == 3 && memcmp(word, "end", 3) == 0)
		|| (n == 6 && memcmp(word, "elseif", 6) == 0)) ? -1 : 0;
    case 'u':
	return (n == 5 && memcmp(word, "until", 5) == 0) ? -1 : 0;
    default:
	return 0;
    }
}

/*
 * LuaFold --
 *	The folder: block keywords (at each of their bytes that may begin
 *	one), braces, parentheses and the brackets of long strings and
 *	comments raise and lower the level. The level carried from line to
 *	line is the next line's stored level, so it stays within what a
 *	stored level can hold.
 */

static void
LuaFold(TkTextLexContext *contextPtr) noexcept
{
    const LuaLexer *luaPtr = reinterpret_cast<const LuaLexer *>(
	    contextPtr->lexerPtr);
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr,
	    contextPtr->startLine, contextPtr->endLine);
    int levelPrev = (varsPtr->lineIndex > 0)
	    ? TkTextLineGetFoldLevel(varsPtr->linePtr) : 0;
    int levelCurrent = levelPrev;
    int visibleChars = 0;

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->atLineEnd) {
	    int flags = 0;
	    if (luaPtr->foldCompact && visibleChars == 0) {
		flags |= FOLD_WHITE;
	    }
	    if (levelCurrent > levelPrev && visibleChars > 0) {
		flags |= FOLD_HEADER;
	    }
	    TkTextLineSetFoldLevel(contextPtr->sharedTextPtr,
		    varsPtr->linePtr, levelPrev, flags);
	    levelPrev = levelCurrent = std::max(0, std::min(levelCurrent,
		    static_cast<int>(FOLD_LEVEL_MASK)));
	    visibleChars = 0;
	    TkTextLexForward(varsPtr);
	    continue;
	}

	/* The line up to its end at once. */
	const unsigned char *text =
		reinterpret_cast<const unsigned char *>(varsPtr->text);
	int pos = varsPtr->pos;
	int end = TkTextLexLineEnd(varsPtr);
	for (int i = pos; i < end; i++) {
	    if (!TkTextLexIsSpace(text[i])) {
		visibleChars++;
		break;
	    }
	}
	const unsigned char *styles = varsPtr->styles;
	for (int i = pos; i < end; i++) {
	    /* Runs of styles the folder ignores pass quickly. */
	    while (i < end && !luaFoldStyles.has[styles[i]]) {
		i++;
	    }
	    if (i >= end) {
		break;
	    }
	    int ch = text[i];
	    int style = styles[i];
	    if (!luaFoldBytes.has[ch]) {
		continue;
	    }
	    if (style == LUA_KEYWORD1 && luaFoldStarts.has[ch]) {
		levelCurrent += LuaFoldWord(varsPtr, i);
	    } else if (style == LUA_OPERATOR) {
		if (ch == '{' || ch == '(') {
		    levelCurrent++;
		} else if (ch == '}' || ch == ')') {
		    levelCurrent--;
		}
	    } else if (style == LUA_LITERALSTRING || style == LUA_COMMENT) {
		if (ch == '[') {
		    levelCurrent++;
		} else if (ch == ']') {
		    levelCurrent--;
		}
	    }
	}
	TkTextLexForwardInLine(varsPtr, end - pos);
    }

    TkTextLine *afterPtr = TkBTreeFindLine(contextPtr->sharedTextPtr->tree,
	    nullptr, varsPtr->lineIndex + 1);
    if (afterPtr != nullptr) {
	TkTextLineSetFoldLevel(contextPtr->sharedTextPtr, afterPtr, levelPrev,
		TkTextLineGetFoldWord(afterPtr) & ~FOLD_LEVEL_MASK);
    }
}

const TkTextLexerType tkTextLuaLexerType = {
    "lua",			/* name */
    sizeof(LuaLexer),		/* size */
    luaStyleNames,		/* styleNames */
    LuaColourise,		/* lexProc */
    LuaFold,			/* foldProc */
    luaOptionSpecs,		/* optionSpecs */
    nullptr,			/* optionTable */
    nullptr			/* nextPtr */
};
