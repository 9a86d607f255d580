/*
 * tkTextLexTcl.cpp --
 *
 *	The "tcl" lexer: colours Tcl scripts and folds them on operator
 *	braces and, optionally, on runs of comment lines. A keyword is only
 *	recognised where a command word may stand. Everything one line hands
 *	to the next is in the line's state word: what continues (a comment
 *	after a backslash, a string, a box comment, a "${" name), whether the
 *	line ends in a comment, is blank, or ends in a backslash. Both
 *	procedures start one line before the range, so that the line above an
 *	edit is looked at again with it.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

#include <cstdint>

enum TclLexStyle {
    TCL_DEFAULT, TCL_WHITESPACE,
    TCL_KEYWORD1, TCL_KEYWORD2, TCL_KEYWORD3, TCL_KEYWORD4, TCL_KEYWORD5,
    TCL_KEYWORD6, TCL_KEYWORD7, TCL_KEYWORD8, TCL_KEYWORD9,
    TCL_COMMENT, TCL_COMMENTLINE, TCL_NUMBER, TCL_WORD_IN_QUOTE, TCL_STRING,
    TCL_OPERATOR, TCL_IDENTIFIER, TCL_SUBSTITUTION, TCL_SUB_BRACE,
    TCL_MODIFIER, TCL_EXPAND, TCL_COMMENT_BOX, TCL_COMMENT_BLOCK,
    TCL_NUM_STYLES
};

static const char *const tclStyleNames[] = {
    "default", "whitespace",
    "keyword1", "keyword2", "keyword3", "keyword4", "keyword5",
    "keyword6", "keyword7", "keyword8", "keyword9",
    "comment", "commentline", "number", "word_in_quote", "string",
    "operator", "identifier", "substitution", "sub_brace",
    "modifier", "expand", "comment_box", "comment_block",
    nullptr
};
static_assert(sizeof(tclStyleNames) / sizeof(tclStyleNames[0])
	== TCL_NUM_STYLES + 1, "tclStyleNames lists every TclLexStyle, in order");
static_assert(static_cast<int>(TCL_KEYWORD1) == TEXT_STYLE_KEYWORD1,
	"keyword styles follow the common ones");

/* Bits of a line's state word. */
enum : int {
    TCL_CARRY_COMMENTLINE = 0x01,	/* A comment continued by a backslash. */
    TCL_CARRY_STRING = 0x02,	/* A string left open. */
    TCL_CARRY_COMMENT_BOX = 0x04,	/* A box comment; goes on if the next
				 * line starts with "#". */
    TCL_CARRY_SUB_BRACE = 0x08,	/* A "${" name left open. */
    TCL_CARRY_MASK = 0x0F,
    TCL_LINE_COMMENT = 0x20,	/* Ends in a whole-line comment style. */
    TCL_LINE_BLANK = 0x40,	/* Nothing but blanks. */
    TCL_LINE_CONTINUED = 0x80	/* Ends in an unescaped backslash. */
};

/* Bits of a line's fold word above the common ones: a comment block is
 * open, and the level for the next line (signed) from bit 17 up. */
constexpr int TCL_FOLD_COMMENT_OPEN = 0x10000;
constexpr int TCL_FOLD_NEXT_SHIFT = 17;

/* A comment block only opens while the level is at most this. */
constexpr int TCL_MAX_COMMENT_FOLD_LEVEL = 100;

/* Words are classified by at most this many bytes. */
constexpr int TCL_MAX_WORD = 100;

/* The instance record of a "tcl" lexer. */
struct TclLexer {
    TkTextLexer lexer;		/* Common part; must come first. */
    int foldComment;		/* "-foldcomment": two or more whole-line
				 * comments in a row fold. */
};

static const Tk_OptionSpec tclOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-foldcomment", nullptr, nullptr, "1", -1,
	    offsetof(TclLexer, foldComment), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
	    tkTextLexerCommonOptionSpecs, 0}
};

/* Byte classes; bytes from 0x80 up are parts of words. */

static constexpr bool
IsHexDigit(int ch)
{
    return TkTextLexIsDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

static constexpr bool
IsWordStart(int ch)
{
    return TkTextLexIsAsciiLetter(ch) || ch == '_' || ch >= 0x80;
}

static constexpr bool
IsWordByte(int ch)
{
    return IsWordStart(ch) || TkTextLexIsDigit(ch) || ch == ':' || ch == '.';
}

/* The bytes that are operators by themselves. */
static constexpr TkTextLexByteSet tclOperators =
	TkTextLexMakeByteSet("%^&*()-+=|{}[]:;<>,/?!.~");

static inline bool
IsCommentStyle(int style)
{
    return style == TCL_COMMENT || style == TCL_COMMENTLINE
	    || style == TCL_COMMENT_BOX || style == TCL_COMMENT_BLOCK;
}

/*
 * The bytes each state leaves alone, so that a run of them is passed at
 * once; no row holds a line end.
 */

static constexpr bool
TclPasses(int style, int ch)
{
    if (ch == '\n' || ch == '\r') {
	return false;
    }
    switch (style) {
    case TCL_WHITESPACE:
	return TkTextLexIsBlank(ch);
    case TCL_SUB_BRACE:
	return ch != '}';
    case TCL_NUMBER:
	return IsHexDigit(ch) || ch == '-' || ch == '.' || ch == '+';
    case TCL_STRING:
	return ch != '"' && ch != '[' && ch != ']' && ch != '$';
    case TCL_SUBSTITUTION:
	return IsWordByte(ch) || ch == '$';
    case TCL_COMMENT:
    case TCL_COMMENTLINE:
    case TCL_COMMENT_BOX:
    case TCL_COMMENT_BLOCK:
	return ch != '{' && ch != '}';
    case TCL_IDENTIFIER:
    case TCL_MODIFIER:
	return IsWordByte(ch);
    default:
	return false;
    }
}

static constexpr TkTextLexPassTable<TCL_NUM_STYLES> tclPassTable =
	TkTextLexMakePassTable<TCL_NUM_STYLES>(TclPasses);

/* Advance, but never past the line end: the line-end step must see it. */
static inline void
ForwardInLine(TkTextLexVars *varsPtr)
{
    if (!varsPtr->atLineEnd) {
	TkTextLexForward(varsPtr);
    }
}

/* Colouriser state; none of it outlives a line but what the state word
 * keeps. */
struct TclScan {
    bool expected;		/* A command word may start here. */
    bool inParens;		/* Inside an array substitution's "()". */
    int braceDepth;		/* Braces opened inside a comment. */
    int firstNonBlank;		/* Offset of the line's first non-blank. */
    TkTextKeywordFilter filter;	/* Of the lexer's keyword lists. */
};

/*
 * TclLineStart --
 *	At the first byte of a line: take up what the previous line left
 *	open, decide whether a command may start, and pass the leading blanks.
 */

static void
TclLineStart(TclScan *scanPtr, TkTextLexVars *varsPtr)
{
    int prevState = (varsPtr->linePrevPtr != nullptr)
	    ? TkTextLineGetState(varsPtr->linePrevPtr) : 0;
    int carried = prevState & TCL_CARRY_MASK;
    bool continued = (prevState & TCL_LINE_CONTINUED) != 0;

    scanPtr->expected = false;
    if (carried == TCL_CARRY_COMMENTLINE) {
	TkTextLexChangeTo(varsPtr, TCL_COMMENTLINE);
    } else if (carried == TCL_CARRY_STRING) {
	TkTextLexChangeTo(varsPtr, TCL_STRING);
    } else if (carried == TCL_CARRY_SUB_BRACE) {
	TkTextLexChangeTo(varsPtr, TCL_SUB_BRACE);
    } else if (carried == TCL_CARRY_COMMENT_BOX && (varsPtr->ch == '#'
	    || (TkTextLexIsBlank(varsPtr->ch) && varsPtr->chNext == '#'))) {
	TkTextLexChangeTo(varsPtr, TCL_COMMENT_BOX);
    } else {
	TkTextLexChangeTo(varsPtr, TkTextLexIsBlank(varsPtr->ch) ? TCL_WHITESPACE : TCL_DEFAULT);
	if (!continued) {
	    scanPtr->expected = IsWordStart(varsPtr->ch)
		    || TkTextLexIsBlank(varsPtr->ch);
	}
    }
    while (TkTextLexIsBlank(varsPtr->ch) && !varsPtr->atLineEnd) {
	TkTextLexForward(varsPtr);
    }
    scanPtr->firstNonBlank = varsPtr->pos;
    scanPtr->braceDepth = 0;
}

/*
 * TclClassify --
 *	End the identifier or option word just scanned: in command position a
 *	word of a keyword list (leading "::" ignored) takes that list's style.
 *	No command may start after it.
 */

static void
TclClassify(TclScan *scanPtr, TkTextLexVars *varsPtr)
{
    if (scanPtr->expected) {
	char word[TCL_MAX_WORD + 1];
	int length = TkTextLexGetCurrent(varsPtr, word, TCL_MAX_WORD);
	if (length > 0 && word[length - 1] == '\r') {
	    word[length - 1] = '\0';
	}
	const char *name = word;
	while (*name == ':') {
	    name++;
	}
	int k;
	if (*name != '\0' && TkTextLexMayBeKeyword(&scanPtr->filter, name)
		&& TkTextFindKeyword(varsPtr, name, &k)) {
	    varsPtr->style = TCL_KEYWORD1 + k;
	}
    }
    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
    scanPtr->expected = false;
}

/*
 * TclExitState --
 *	Apply the rule that may end the current state at the current byte.
 *	Answers true when the rule has moved on by itself: the byte it stops
 *	at is examined afresh.
 */

static bool
TclExitState(TclScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch;

    switch (varsPtr->style) {
    case TCL_WHITESPACE:
	if (!TkTextLexIsBlank(ch)) {
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	}
	return false;
    case TCL_SUB_BRACE:
	if (ch == '}') {
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	    return true;
	}
	return false;
    case TCL_NUMBER:
	if (!IsHexDigit(ch) && ch != '-' && ch != '.' && ch != '+') {
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	}
	return false;
    case TCL_STRING:
	if (TkTextLexIsEscaped(varsPtr, 0)) {
	    return false;
	}
	if (ch == '"') {
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	    return true;
	}
	if (ch == '[' || ch == ']' || ch == '$') {
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    scanPtr->expected = (ch == '[');
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, TCL_STRING);
	    return true;
	}
	return false;
    case TCL_OPERATOR:
	TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	return false;
    case TCL_SUBSTITUTION:
	/*
	 * Each step here is the whole advance for the byte: in "$a(i,j)"
	 * the bytes "(", "," and ")" are all examined and become operators,
	 * the index parts after them substitution.
	 */

	if (ch == '(') {
	    scanPtr->inParens = true;
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, TCL_SUBSTITUTION);
	    ForwardInLine(varsPtr);
	    return true;
	}
	if (ch == ')') {
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    scanPtr->inParens = false;
	    TkTextLexForward(varsPtr);
	    return true;
	}
	if (ch == ',') {
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    TkTextLexForward(varsPtr);
	    if (scanPtr->inParens) {
		TkTextLexChangeTo(varsPtr, TCL_SUBSTITUTION);
		ForwardInLine(varsPtr);
	    }
	    return true;
	}
	if (ch != '$' && !IsWordByte(ch)) {
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	    scanPtr->inParens = false;
	}
	return false;
    case TCL_COMMENT:
    case TCL_COMMENTLINE:
    case TCL_COMMENT_BOX:
    case TCL_COMMENT_BLOCK:
	if (ch == '{' && !TkTextLexIsEscaped(varsPtr, 0)) {
	    scanPtr->braceDepth++;
	} else if (ch == '}' && !TkTextLexIsEscaped(varsPtr, 0)
		&& --scanPtr->braceDepth < 0) {
	    /* The brace closes the command the comment stands in. */
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	    return true;
	}
	return false;
    default:
	if (IsWordByte(ch)) {
	    return false;
	}
	if ((varsPtr->style == TCL_IDENTIFIER && scanPtr->expected)
		|| varsPtr->style == TCL_MODIFIER) {
	    TclClassify(scanPtr, varsPtr);
	} else if (varsPtr->style == TCL_IDENTIFIER) {
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	}
	return false;
    }
}

/*
 * TclLineEnd --
 *	At the line end: record in the line's state word what goes on into
 *	the next line, then step over the line end.
 */

static void
TclLineEnd(const TclScan *scanPtr, TkTextLexVars *varsPtr)
{
    int pos = varsPtr->pos;
    int style = varsPtr->style;
    int flags = 0, state = 0;
    bool continued = pos > 0 && pos <= varsPtr->lineLength
	    && varsPtr->text[pos - 1] == '\\'
	    && !TkTextLexIsEscaped(varsPtr, -1);

    if (continued) {
	flags = TCL_LINE_CONTINUED;
    }
    if (style == TCL_STRING) {
	state = TCL_CARRY_STRING;
    } else if (style == TCL_SUB_BRACE) {
	state = TCL_CARRY_SUB_BRACE;
    } else if (continued && IsCommentStyle(style)) {
	state = TCL_CARRY_COMMENTLINE;
    } else if (style == TCL_COMMENT_BOX) {
	state = TCL_CARRY_COMMENT_BOX;
    }
    if (style == TCL_COMMENTLINE || style == TCL_COMMENT_BOX
	    || style == TCL_COMMENT_BLOCK) {
	flags |= TCL_LINE_COMMENT;
    }
    if (pos == scanPtr->firstNonBlank) {
	flags |= TCL_LINE_BLANK;
    }
    TkTextLineSetState(varsPtr->linePtr, flags | state);
    if (state == TCL_CARRY_COMMENTLINE || state == 0) {
	TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
    }
    TkTextLexForward(varsPtr);
}

/*
 * TclEnterState --
 *	In the default state: start whatever the current byte begins, and
 *	move on.
 */

static void
TclEnterState(TclScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch, chNext = varsPtr->chNext, chPrev = varsPtr->chPrev;

    if (IsWordStart(ch)) {
	TkTextLexChangeTo(varsPtr, TCL_IDENTIFIER);
	TkTextLexForward(varsPtr);
	return;
    }
    if (TkTextLexIsDigit(ch) && !IsWordByte(chPrev)) {
	TkTextLexChangeTo(varsPtr, TCL_NUMBER);
	if (ch == '0' && chNext == 'x'
		&& IsHexDigit(TkTextLexByteAt(varsPtr, varsPtr->pos + 2))) {
	    TkTextLexForward(varsPtr);	/* The digit after "0x" is then */
	}				/* examined as part of the number. */
	TkTextLexForward(varsPtr);
	return;
    }

    switch (ch) {
    case ' ':
    case '\t':
	TkTextLexChangeTo(varsPtr, TCL_WHITESPACE);
	break;
    case '"':
	/* An escaped quote (\") opens no string, as an escaped brace opens
	 * no block. */
	TkTextLexChangeTo(varsPtr, TkTextLexIsEscaped(varsPtr, 0) ? TCL_IDENTIFIER
		: TCL_STRING);
	break;
    case '#':
	if (scanPtr->expected && varsPtr->pos > scanPtr->firstNonBlank) {
	    TkTextLexChangeTo(varsPtr, TCL_COMMENT);
	} else if (varsPtr->pos == scanPtr->firstNonBlank) {
	    if (chNext == '~') {
		TkTextLexChangeTo(varsPtr, TCL_COMMENT_BLOCK);
	    } else if (varsPtr->pos == 0 && (chNext == '#' || chNext == '-')) {
		TkTextLexChangeTo(varsPtr, TCL_COMMENT_BOX);
	    } else {
		TkTextLexChangeTo(varsPtr, TCL_COMMENTLINE);
	    }
	} else if ((TkTextLexIsBlank(chPrev) || chPrev == '\\'
		|| tclOperators.has[chPrev]) && IsHexDigit(chNext)) {
	    TkTextLexChangeTo(varsPtr, TCL_NUMBER);
	} else {
	    TkTextLexChangeTo(varsPtr, TCL_IDENTIFIER);
	}
	break;
    case '$':
	scanPtr->inParens = false;
	if (chNext == '{') {
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	    TkTextLexForward(varsPtr);
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, TCL_SUB_BRACE);
	    ForwardInLine(varsPtr);
	    return;
	}
	TkTextLexChangeTo(varsPtr, TCL_SUBSTITUTION);
	break;
    case '(':
    case ')':
    case '\\':
    case ']':
	TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	break;
    case '[':
    case ';':
	scanPtr->expected = true;
	TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	break;
    case '-':
	/*
	 * An option word such as "-nonewline" follows a blank, which the
	 * scan gives the whitespace style; a "-" glued to a word (a-b) goes
	 * on as part of it. At a line start no byte of the line precedes
	 * (stylePrev still tells of the line before).
	 */

	if (varsPtr->pos > 0 && varsPtr->stylePrev != TCL_DEFAULT
		&& varsPtr->stylePrev != TCL_WHITESPACE) {
	    TkTextLexChangeTo(varsPtr, TCL_IDENTIFIER);
	} else if (TkTextLexIsDigit(chNext)) {
	    TkTextLexChangeTo(varsPtr, TCL_NUMBER);
	} else {
	    TkTextLexChangeTo(varsPtr, TCL_MODIFIER);
	}
	break;
    case '{':
	if (TkTextLexIsEscaped(varsPtr, 0)) {
	    TkTextLexChangeTo(varsPtr, TCL_IDENTIFIER);
	} else if (TkTextLexMatch(varsPtr, "{*}")
		&& varsPtr->pos + 3 < varsPtr->lineLength
		&& (varsPtr->text[varsPtr->pos + 3] == '{'
		    || varsPtr->text[varsPtr->pos + 3] == '$'
		    || varsPtr->text[varsPtr->pos + 3] == '[')) {
	    TkTextLexChangeTo(varsPtr, TCL_EXPAND);
	    TkTextLexForwardN(varsPtr, 3);
	    TkTextLexChangeTo(varsPtr, TCL_DEFAULT);
	    return;
	} else {
	    scanPtr->expected = true;
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	}
	break;
    case '}':
	TkTextLexChangeTo(varsPtr, TkTextLexIsEscaped(varsPtr, 0) ? TCL_IDENTIFIER
		: TCL_OPERATOR);
	break;
    default:
	if (!TkTextLexIsDigit(ch) && tclOperators.has[ch]) {
	    TkTextLexChangeTo(varsPtr, TCL_OPERATOR);
	}
	break;
    }
    TkTextLexForward(varsPtr);
}

/*
 * TclColourise --
 *	The colouriser, from the line before the range on.
 */

static void
TclColourise(TkTextLexContext *contextPtr) noexcept
{
    int first = (contextPtr->startLine > 0) ? contextPtr->startLine - 1 : 0;
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, first,
	    contextPtr->endLine);
    TclScan scan;
    scan.expected = scan.inParens = false;
    scan.braceDepth = scan.firstNonBlank = 0;
    TkTextLexKeywordFilterInit(&scan.filter, varsPtr->keywords);
    int lineStarted = -1;

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->lineIndex != lineStarted) {
	    lineStarted = varsPtr->lineIndex;
	    TclLineStart(&scan, varsPtr);
	} else if (TkTextLexPassRun(varsPtr,
		tclPassTable.rows[varsPtr->style]) > 0) {
	    continue;
	}
	if (TclExitState(&scan, varsPtr)) {
	    continue;
	}
	if (varsPtr->atLineEnd) {
	    TclLineEnd(&scan, varsPtr);
	} else if (varsPtr->style == TCL_DEFAULT) {
	    TclEnterState(&scan, varsPtr);
	} else {
	    TkTextLexForward(varsPtr);
	}
    }
}

/*
 * TclFold --
 *	The folder, from the line before the range on: operator braces raise
 *	and lower the level; with "-foldcomment" a run of two or more
 *	whole-line comments folds under its first line. A line's fold word
 *	carries the level for the next line and whether a comment block is
 *	open.
 */

static void
TclFold(TkTextLexContext *contextPtr) noexcept
{
    const TclLexer *tclPtr = reinterpret_cast<const TclLexer *>(
	    contextPtr->lexerPtr);
    int first = (contextPtr->startLine > 0) ? contextPtr->startLine - 1 : 0;
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, first,
	    contextPtr->endLine);
    int levelCurrent = 0;
    bool commentOpen = false;

    if (varsPtr->linePrevPtr != nullptr) {
	int word = TkTextLineGetFoldWord(varsPtr->linePrevPtr);
	levelCurrent = word >> TCL_FOLD_NEXT_SHIFT;
	commentOpen = (word & TCL_FOLD_COMMENT_OPEN) != 0;
    }
    int levelNext = levelCurrent;

    while (varsPtr->linePtr != nullptr) {
	int state = TkTextLineGetState(varsPtr->linePtr);

	if (varsPtr->atLineStart && (state & TCL_LINE_BLANK)) {
	    TkTextLexToLineEnd(varsPtr);
	}
	if (!varsPtr->atLineEnd) {
	    /* The operator braces of the line up to its end at once. */
	    const char *text = varsPtr->text;
	    int pos = varsPtr->pos;
	    int end = TkTextLexLineEnd(varsPtr);
	    for (int i = pos; i < end; i++) {
		const char *p = static_cast<const char *>(memchr(text + i, '{',
			static_cast<std::size_t>(end - i)));
		const char *q = static_cast<const char *>(memchr(text + i, '}',
			static_cast<std::size_t>(end - i)));
		if (p == nullptr && q == nullptr) {
		    break;
		}
		i = static_cast<int>(((p == nullptr || (q != nullptr && q < p))
			? q : p) - text);
		if (varsPtr->styles[i] == TCL_OPERATOR) {
		    levelNext += (text[i] == '{') ? 1 : -1;
		}
	    }
	    TkTextLexForwardInLine(varsPtr, end - pos);
	    continue;
	}

	if (tclPtr->foldComment) {
	    if (!(state & TCL_LINE_COMMENT) && commentOpen) {
		commentOpen = false;
		levelCurrent--;
		levelNext--;
	    } else if ((state & TCL_LINE_COMMENT) && !commentOpen
		    && levelNext <= TCL_MAX_COMMENT_FOLD_LEVEL
		    && varsPtr->lineIndex + 1 < varsPtr->linesInDocument
		    && varsPtr->lineNextPtr != nullptr
		    && (TkTextLineGetState(varsPtr->lineNextPtr)
			    & TCL_LINE_COMMENT)) {
		commentOpen = true;
		levelNext++;
	    }
	}
	int flags = static_cast<int>(static_cast<uint32_t>(levelNext)
		<< TCL_FOLD_NEXT_SHIFT);
	if (levelNext > levelCurrent) {
	    flags |= FOLD_HEADER;
	} else if (state & TCL_LINE_BLANK) {
	    flags |= FOLD_WHITE;
	}
	if (commentOpen) {
	    flags |= TCL_FOLD_COMMENT_OPEN;
	}
	TkTextLineSetFoldLevel(contextPtr->sharedTextPtr, varsPtr->linePtr,
		levelCurrent, flags);
	levelCurrent = levelNext;
	TkTextLexForward(varsPtr);
    }
}

const TkTextLexerType tkTextTclLexerType = {
    "tcl",			/* name */
    sizeof(TclLexer),		/* size */
    tclStyleNames,		/* styleNames */
    TclColourise,		/* lexProc */
    TclFold,			/* foldProc */
    tclOptionSpecs,		/* optionSpecs */
    nullptr,			/* optionTable */
    nullptr			/* nextPtr */
};
