/*
 * tkTextLexMakefile.cpp --
 *
 *	The "makefile" lexer: colours makefiles line by line and folds each
 *	rule with its recipe, continued variable assignments and, optionally,
 *	runs of comment lines. A line's first token decides what it is: a
 *	comment, a "!" directive, an assignment or a rule. The colouriser
 *	writes into every line's state word what kind of line it was; the
 *	folder works from those words alone and keeps in each fold word the
 *	level for the next line and which blocks are open there.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

#include <cstdint>

enum MakeLexStyle {
    MAKE_DEFAULT, MAKE_WHITESPACE,
    MAKE_KEYWORD1, MAKE_KEYWORD2, MAKE_KEYWORD3, MAKE_KEYWORD4, MAKE_KEYWORD5,
    MAKE_KEYWORD6, MAKE_KEYWORD7, MAKE_KEYWORD8, MAKE_KEYWORD9,
    MAKE_COMMENT, MAKE_PREPROCESSOR, MAKE_VARIABLE, MAKE_OPERATOR,
    MAKE_TARGET, MAKE_IDEOL, MAKE_SUBSTITUTION, MAKE_CHARACTER, MAKE_STRING,
    MAKE_STRINGEOL,
    MAKE_NUM_STYLES
};

static const char *const makeStyleNames[] = {
    "default", "whitespace",
    "keyword1", "keyword2", "keyword3", "keyword4", "keyword5",
    "keyword6", "keyword7", "keyword8", "keyword9",
    "comment", "preprocessor", "variable", "operator",
    "target", "ideol", "substitution", "character", "string",
    "stringeol",
    nullptr
};
static_assert(sizeof(makeStyleNames) / sizeof(makeStyleNames[0])
	== MAKE_NUM_STYLES + 1, "makeStyleNames lists every MakeLexStyle, in order");
static_assert(static_cast<int>(MAKE_KEYWORD1) == TEXT_STYLE_KEYWORD1,
	"keyword styles follow the common ones");

/* Bits of a line's state word. */
enum : int {
    MAKE_LINE_CONTINUED = 0x01,	/* Ends in an unescaped backslash. */
    MAKE_LINE_BLANK = 0x02,	/* Nothing but leading blanks. */
    MAKE_LINE_COMMENT = 0x04,	/* Ends in comment style. */
    MAKE_LINE_RECIPE = 0x08,	/* Starts with a tab. */
    MAKE_LINE_RULE = 0x10,	/* Its first byte is a target. */
    MAKE_LINE_ASSIGN = 0x20	/* Its first byte is a variable name. */
};

/* Bits of a line's fold word above the common ones: a rule block and a
 * continued assignment are open after the line; the level for the next
 * line (signed) from bit 18 up. */
constexpr int MAKE_FOLD_RULE_OPEN = 0x10000;
constexpr int MAKE_FOLD_CONT_OPEN = 0x20000;
constexpr int MAKE_FOLD_NEXT_SHIFT = 18;

/* The instance record of a "makefile" lexer. */
struct MakeLexer {
    TkTextLexer lexer;		/* Common part; must come first. */
    int foldComment;		/* "-foldcomment": two or more comment lines
				 * in a row fold. */
};

static const Tk_OptionSpec makeOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-foldcomment", nullptr, nullptr, "1", -1,
	    offsetof(MakeLexer, foldComment), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
	    tkTextLexerCommonOptionSpecs, 0}
};

/*
 * The bytes each state leaves alone, so that a run of them is passed at
 * once; no row holds a line end.
 */

static constexpr bool
MakePasses(int style, int ch)
{
    if (ch == '\n' || ch == '\r') {
	return false;
    }
    switch (style) {
    case MAKE_WHITESPACE:
	return TkTextLexIsBlank(ch);
    case MAKE_COMMENT:
    case MAKE_PREPROCESSOR:
	return true;
    case MAKE_SUBSTITUTION:
	return ch != ')' && ch != '}';
    case MAKE_CHARACTER:
	return ch != '\'';
    case MAKE_STRING:
	return ch != '"';
    default:
	return false;
    }
}

static constexpr TkTextLexPassTable<MAKE_NUM_STYLES> makePassTable =
	TkTextLexMakePassTable<MAKE_NUM_STYLES>(MakePasses);

/* Whether the byte before the current one (the line end) is a backslash
 * that is not itself escaped. */
static bool
EndsInBackslash(const TkTextLexVars *varsPtr)
{
    int pos = varsPtr->pos;
    return pos > 0 && pos <= varsPtr->lineLength
	    && varsPtr->text[pos - 1] == '\\'
	    && !TkTextLexIsEscaped(varsPtr, -1);
}

/* Colouriser state kept within a line. */
struct MakeScan {
    bool firstToken;		/* The current byte may still be part of the
				 * line's first token. */
    int lineStart;		/* Offset of the line's first non-blank. */
};

/*
 * MakeLineStart --
 *	At the first byte of a line: pass the leading blanks; a comment or
 *	directive line that is not the continuation of the line before is
 *	passed to its end at once.
 */

static void
MakeLineStart(MakeScan *scanPtr, TkTextLexVars *varsPtr)
{
    bool continued = varsPtr->linePrevPtr != nullptr
	    && (TkTextLineGetState(varsPtr->linePrevPtr) & MAKE_LINE_CONTINUED);

    /* Only a continued line goes on in the style its predecessor ended in:
     * a comment or a string. */
    if (!continued || varsPtr->style == MAKE_STRINGEOL) {
	TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
    }
    bool skipped = false;
    if (TkTextLexIsBlank(varsPtr->ch)) {
	if (varsPtr->style == MAKE_DEFAULT) {
	    TkTextLexChangeTo(varsPtr, MAKE_WHITESPACE);
	}
	while (TkTextLexIsBlank(varsPtr->ch) && !varsPtr->atLineEnd) {
	    TkTextLexForward(varsPtr);
	    skipped = true;
	}
	if (varsPtr->style == MAKE_WHITESPACE) {
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	}
    }
    scanPtr->firstToken = !skipped && !continued;
    scanPtr->lineStart = varsPtr->pos;
    if (!continued && !varsPtr->atLineEnd) {
	if (varsPtr->ch == '#') {
	    TkTextLexChangeTo(varsPtr, MAKE_COMMENT);
	    TkTextLexToLineEnd(varsPtr);
	} else if (varsPtr->ch == '!') {
	    TkTextLexChangeTo(varsPtr, MAKE_PREPROCESSOR);
	    TkTextLexToLineEnd(varsPtr);
	}
    }
}

/*
 * MakeExitState --
 *	Apply the rule that may end the current state at the current byte.
 */

static void
MakeExitState(TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch;

    switch (varsPtr->style) {
    case MAKE_WHITESPACE:
	if (!TkTextLexIsBlank(ch)) {
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	}
	break;
    case MAKE_COMMENT:
	if (varsPtr->atLineEnd && !EndsInBackslash(varsPtr)) {
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	}
	break;
    case MAKE_PREPROCESSOR:
	if (varsPtr->atLineEnd) {
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	}
	break;
    case MAKE_OPERATOR:
	TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	break;
    case MAKE_SUBSTITUTION:
	if (varsPtr->atLineEnd) {
	    /* Left open: what it took of the line shows that, the next line
	     * starts afresh. */
	    varsPtr->style = MAKE_IDEOL;
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	} else if (ch == ')' || ch == '}') {
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	}
	break;
    case MAKE_CHARACTER:
    case MAKE_STRING:
	if (varsPtr->atLineEnd) {
	    if (!EndsInBackslash(varsPtr)) {
		TkTextLexChangeTo(varsPtr, MAKE_STRINGEOL);
	    }
	} else if (ch == (varsPtr->style == MAKE_STRING ? '"' : '\'')
		&& !TkTextLexIsEscaped(varsPtr, 0)) {
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	}
	break;
    default:
	break;
    }
}

/*
 * MakeLineEnd --
 *	At the line end: record in the line's state word what kind of line
 *	it was, then step over the line end.
 */

static void
MakeLineEnd(const MakeScan *scanPtr, TkTextLexVars *varsPtr)
{
    int flags = 0;

    /* An empty line has no byte before its end; at its start stylePrev
     * still tells of the line before. */
    if (varsPtr->pos > 0 && varsPtr->stylePrev == MAKE_COMMENT) {
	flags |= MAKE_LINE_COMMENT;
    }
    if (varsPtr->pos == scanPtr->lineStart) {
	flags |= MAKE_LINE_BLANK;
    }
    if (varsPtr->lineLength > 0 && varsPtr->text[0] == '\t') {
	flags |= MAKE_LINE_RECIPE;
    }

    /* Byte 0 still pending takes the current style with the line end. */
    int firstStyle = (varsPtr->styleStart > 0) ? varsPtr->styles[0]
	    : varsPtr->style;
    if (firstStyle == MAKE_TARGET) {
	flags |= MAKE_LINE_RULE;
    } else if (firstStyle == MAKE_VARIABLE) {
	flags |= MAKE_LINE_ASSIGN;
    }
    if (EndsInBackslash(varsPtr)) {
	flags |= MAKE_LINE_CONTINUED;
    }
    TkTextLineSetState(varsPtr->linePtr, flags);
    TkTextLexForward(varsPtr);
}

/*
 * MakeFirstToken --
 *	While the first token of the line may go on: an "=", ":=" or "?="
 *	makes the line an assignment, a ":" a rule; the bytes before the
 *	operator (blanks after them excepted) become the variable or the
 *	targets. Answers true when it found one (and moved past it).
 */

static bool
MakeFirstToken(MakeScan *scanPtr, TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch;
    bool assign = ch == '=' || ((ch == ':' || ch == '?')
	    && varsPtr->chNext == '=');

    if (!assign && ch != ':') {
	return false;
    }
    int j = varsPtr->pos - 1;
    while (j > 0 && TkTextLexIsBlank(varsPtr->text[j])) {
	j--;
    }
    if (j < 0) {
	j = 0;
    }
    TkTextLexFlushStyle(varsPtr);
    varsPtr->style = MAKE_OPERATOR;
    if (assign && ch != '=') {
	TkTextLexForward(varsPtr);
    }
    memset(varsPtr->styles, assign ? MAKE_VARIABLE : MAKE_TARGET,
	    static_cast<std::size_t>(j + 1));
    scanPtr->firstToken = false;
    TkTextLexForward(varsPtr);
    return true;
}

/*
 * MakeEnterState --
 *	In the default state: start a substitution, a blank run or a quoted
 *	string, and move on.
 */

static void
MakeEnterState(TkTextLexVars *varsPtr)
{
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    if (ch == '$' && (chNext == '(' || chNext == '{')) {
	TkTextLexChangeTo(varsPtr, MAKE_SUBSTITUTION);
    } else if (TkTextLexIsBlank(ch)) {
	TkTextLexChangeTo(varsPtr, MAKE_WHITESPACE);
    } else if (ch == '"') {
	TkTextLexChangeTo(varsPtr, MAKE_STRING);
    } else if (ch == '\'') {
	TkTextLexChangeTo(varsPtr, MAKE_CHARACTER);
    } else if (ch == '\\' && chNext == '"' && !TkTextLexIsEscaped(varsPtr, 0)) {
	/* An escaped quote opens nothing. */
	TkTextLexChangeTo(varsPtr, MAKE_STRING);
	TkTextLexForwardN(varsPtr, 2);
	TkTextLexChangeTo(varsPtr, MAKE_DEFAULT);
	return;
    }
    TkTextLexForward(varsPtr);
}

/*
 * MakeColourise --
 *	The colouriser.
 */

static void
MakeColourise(TkTextLexContext *contextPtr) noexcept
{
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr,
	    contextPtr->startLine, contextPtr->endLine);
    MakeScan scan = {false, 0};
    int lineStarted = -1;

    while (varsPtr->linePtr != nullptr) {
	if (varsPtr->lineIndex != lineStarted) {
	    lineStarted = varsPtr->lineIndex;
	    MakeLineStart(&scan, varsPtr);
	} else if (TkTextLexPassRun(varsPtr,
		makePassTable.rows[varsPtr->style]) > 0) {
	    continue;
	}
	MakeExitState(varsPtr);
	if (varsPtr->atLineEnd) {
	    MakeLineEnd(&scan, varsPtr);
	    continue;
	}

	/*
	 * Only a byte outside substitutions and strings can be the
	 * operator of the line: "$(SRC:.c=.o): x" is a rule.
	 */

	if (scan.firstToken && varsPtr->style == MAKE_DEFAULT
		&& MakeFirstToken(&scan, varsPtr)) {
	    continue;
	}
	if (varsPtr->style == MAKE_DEFAULT) {
	    MakeEnterState(varsPtr);
	} else {
	    TkTextLexForward(varsPtr);
	}
    }
}

/* A line's state word, 0 for no line. */
static inline int
LineState(TkTextLine *linePtr)
{
    return (linePtr != nullptr) ? TkTextLineGetState(linePtr) : 0;
}

/*
 * MakeSetRuleBlock --
 *	Set the blank and comment lines right before linePtr, and the rule
 *	above them, as a rule block ended (close) or carried on (not close)
 *	there. Closing: those lines leave the block and a rule with nothing
 *	but such lines after it is no header. Reopening, when a recipe line
 *	follows them: they go back to their levels inside the block and the
 *	rule is a header again, which undoes an earlier close; lines that
 *	stayed inside the block do not change. Each line is set from its own
 *	carried level (less one when it opened a comment block), not from its
 *	present level, so that folding them again, as every later edit does
 *	that starts below them, changes nothing.
 */

static void
MakeSetRuleBlock(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	bool close)
{
    for (TkTextLine *prevPtr = TkBTreePreviousLine(nullptr, linePtr);
	    prevPtr != nullptr;
	    prevPtr = TkBTreePreviousLine(nullptr, prevPtr)) {
	int state = TkTextLineGetState(prevPtr);
	int word = TkTextLineGetFoldWord(prevPtr);
	if (state & MAKE_LINE_RULE) {
	    if (close) {
		TkTextLineSetFoldLevel(sharedTextPtr, prevPtr, 0,
			word & ~(FOLD_LEVEL_MASK | FOLD_HEADER));
	    } else {
		TkTextLineSetFoldLevel(sharedTextPtr, prevPtr,
			word & FOLD_LEVEL_MASK, word | FOLD_HEADER);
	    }
	    return;
	}
	if (!(state & (MAKE_LINE_BLANK | MAKE_LINE_COMMENT))) {
	    return;
	}
	int level = (word >> MAKE_FOLD_NEXT_SHIFT)
		- ((word & FOLD_HEADER) ? 1 : 0);
	TkTextLineSetFoldLevel(sharedTextPtr, prevPtr,
		close ? level - 1 : level, word & ~FOLD_LEVEL_MASK);
    }
}

/*
 * MakeFold --
 *	The folder, from the line before the range on.
 */

static void
MakeFold(TkTextLexContext *contextPtr) noexcept
{
    const MakeLexer *makePtr = reinterpret_cast<const MakeLexer *>(
	    contextPtr->lexerPtr);
    const bool foldComment = makePtr->foldComment != 0;
    int first = (contextPtr->startLine > 0) ? contextPtr->startLine - 1 : 0;
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, first,
	    contextPtr->endLine);
    int levelNext = 0;
    bool ruleOpen = false, contOpen = false, commentOpen = false;

    if (varsPtr->linePrevPtr != nullptr) {
	TkTextLine *prevPtr = varsPtr->linePrevPtr;
	int word = TkTextLineGetFoldWord(prevPtr);
	levelNext = word >> MAKE_FOLD_NEXT_SHIFT;
	ruleOpen = (word & MAKE_FOLD_RULE_OPEN) != 0;
	contOpen = (word & MAKE_FOLD_CONT_OPEN) != 0;

	/*
	 * A comment block is open after a comment line of a run of two or
	 * more, which the lines on either side of it tell.
	 */

	commentOpen = foldComment
		&& (TkTextLineGetState(prevPtr) & MAKE_LINE_COMMENT)
		&& ((LineState(TkBTreePreviousLine(nullptr, prevPtr))
			& MAKE_LINE_COMMENT)
		    || (TkTextLineGetState(varsPtr->linePtr)
			& MAKE_LINE_COMMENT));
    }
    int levelCurrent = levelNext;

    while (varsPtr->linePtr != nullptr) {
	if (!varsPtr->atLineEnd) {
	    TkTextLexToLineEnd(varsPtr);
	}
	TkTextLine *linePtr = varsPtr->linePtr;
	int state = TkTextLineGetState(linePtr);

	if (foldComment) {
	    if (state & MAKE_LINE_COMMENT) {
		if (!commentOpen && varsPtr->lineNextPtr != nullptr
			&& varsPtr->lineIndex + 1 < varsPtr->linesInDocument
			&& (TkTextLineGetState(varsPtr->lineNextPtr)
				& MAKE_LINE_COMMENT)) {
		    commentOpen = true;
		    levelNext++;
		}
	    } else if (commentOpen) {
		commentOpen = false;
		levelNext--;
		levelCurrent--;
	    }
	}
	if (contOpen && varsPtr->linePrevPtr != nullptr
		&& !(TkTextLineGetState(varsPtr->linePrevPtr)
			& MAKE_LINE_CONTINUED)) {
	    contOpen = false;
	    levelNext--;
	    levelCurrent--;
	}
	if ((state & MAKE_LINE_ASSIGN) && (state & MAKE_LINE_CONTINUED)) {
	    contOpen = true;
	    levelNext++;
	}
	if (ruleOpen && !(state & (MAKE_LINE_BLANK | MAKE_LINE_COMMENT
		| MAKE_LINE_RECIPE))) {
	    ruleOpen = false;
	    levelNext--;
	    levelCurrent--;
	    MakeSetRuleBlock(contextPtr->sharedTextPtr, linePtr, true);
	}
	if (ruleOpen && (state & MAKE_LINE_RECIPE)) {
	    MakeSetRuleBlock(contextPtr->sharedTextPtr, linePtr, false);
	}
	if (state & MAKE_LINE_RULE) {
	    ruleOpen = true;
	    levelNext++;
	}

	int flags = static_cast<int>(static_cast<uint32_t>(levelNext)
		<< MAKE_FOLD_NEXT_SHIFT);
	if (levelNext > levelCurrent) {
	    flags |= FOLD_HEADER;
	}
	if (ruleOpen) {
	    flags |= MAKE_FOLD_RULE_OPEN;
	}
	if (contOpen) {
	    flags |= MAKE_FOLD_CONT_OPEN;
	}
	TkTextLineSetFoldLevel(contextPtr->sharedTextPtr, linePtr,
		levelCurrent, flags);
	levelCurrent = levelNext;
	TkTextLexForward(varsPtr);
    }
}

const TkTextLexerType tkTextMakefileLexerType = {
    "makefile",			/* name */
    sizeof(MakeLexer),		/* size */
    makeStyleNames,		/* styleNames */
    MakeColourise,		/* lexProc */
    MakeFold,			/* foldProc */
    makeOptionSpecs,		/* optionSpecs */
    nullptr,			/* optionTable */
    nullptr			/* nextPtr */
};
