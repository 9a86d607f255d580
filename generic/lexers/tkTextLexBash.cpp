/*
 * tkTextLexBash.cpp --
 *
 *	The "bash" lexer: colours shell scripts and folds them on operator
 *	braces and, optionally, on runs of comment lines. The colouriser
 *	keeps no line state: a line hands the next one the style its newline
 *	ends in. Constructs that span lines also carry counts the styles do
 *	not show (nested brackets of a substitution, a here-document's
 *	delimiter), so a scan that starts inside one steps back to its
 *	beginning first, unless it goes on from where the last pass stopped
 *	with that pass's state, and a scan inside one is not ended by the
 *	engine at a line that merely ends as before. The folder keeps plain
 *	levels.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

#include <algorithm>

enum BashLexStyle {
    SH_DEFAULT, SH_WHITESPACE,
    SH_KEYWORD1, SH_KEYWORD2, SH_KEYWORD3, SH_KEYWORD4, SH_KEYWORD5,
    SH_KEYWORD6, SH_KEYWORD7, SH_KEYWORD8, SH_KEYWORD9,
    SH_ERROR, SH_COMMENTLINE, SH_NUMBER, SH_STRING, SH_CHARACTER,
    SH_OPERATOR, SH_IDENTIFIER, SH_SCALAR, SH_PARAM, SH_BACKTICKS,
    SH_HERE_DELIM, SH_HERE_Q,
    SH_NUM_STYLES
};

static const char *const bashStyleNames[] = {
    "default", "whitespace",
    "keyword1", "keyword2", "keyword3", "keyword4", "keyword5",
    "keyword6", "keyword7", "keyword8", "keyword9",
    "error", "commentline", "number", "string", "character",
    "operator", "identifier", "scalar", "param", "backticks",
    "here_delim", "here_q",
    nullptr
};
static_assert(sizeof(bashStyleNames) / sizeof(bashStyleNames[0])
	== SH_NUM_STYLES + 1, "bashStyleNames lists every BashLexStyle, in order");
static_assert(static_cast<int>(SH_KEYWORD1) == TEXT_STYLE_KEYWORD1,
	"keyword styles follow the common ones");

/* Words are classified by at most this many bytes. */
constexpr int SH_MAX_WORD = 100;

/* A here-document delimiter has at most this many bytes. */
constexpr int SH_MAX_DELIMITER = 254;

/* The kinds of number; an explicit base ("16#ff") is the base itself. */
enum : int {
    SH_BASE_DECIMAL = -1, SH_BASE_HEX = -2, SH_BASE_OCTAL = -3,
    SH_BASE_BAD_OCTAL = -4, SH_BASE_ERROR = -5
};

/* The letters of the test operators "-f", "-d", ... */
static constexpr TkTextLexByteSet shTestLetters =
	TkTextLexMakeByteSet("rwxoRWXOezsfdlpSbctugkTBMACahGLNn");

/* The bytes that are operators by themselves. */
static constexpr TkTextLexByteSet shOperators =
	TkTextLexMakeByteSet("^&\\%()-+=|{}[]:;>,/<?!.~@");

/* Value of a digit in a number of any base up to 64; -1 for none. */
static inline int
DigitValue(int ch)
{
    if (TkTextLexIsDigit(ch)) {
	return ch - '0';
    }
    if (ch >= 'a' && ch <= 'z') {
	return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'Z') {
	return ch - 'A' + 36;
    }
    return (ch == '@') ? 62 : (ch == '_') ? 63 : -1;
}

/* A substitution nests at most this deep; deeper openers go uncounted. */
constexpr int SH_MAX_NEST = 32;

/*
 * The open quoted construct. A quote or backquote closes at the next byte
 * equal to its opener (the count of openers met first). A substitution
 * opened by "$(" or "${" keeps one frame per construct open inside it,
 * each the byte that closes it: a bracket, a quote or a backquote, so
 * that brackets inside its strings do not count.
 */
struct BashQuote {
    int rep;			/* Sections still to close. */
    int count;			/* Nesting of the opening byte. */
    int up, down;		/* Opening and closing byte. */
    int depth;			/* Frames open in a substitution; 0 for a
				 * quote or backquote. */
    char frames[SH_MAX_NEST];	/* The closing byte of each frame. */
};

/* The here-document being read. */
struct BashHere {
    int state;			/* 0 none, 1 its delimiter is on this line,
				 * 2 inside its body. */
    int quoteChar;		/* The byte after "<<". */
    bool quoted;		/* The delimiter is in quotes. */
    bool indented;		/* "<<-": the closing line may be indented. */
    bool overflow;		/* The delimiter grew too long. */
    int length;			/* Bytes of delimiter. */
    char delimiter[SH_MAX_DELIMITER];
};

/* Colouriser state. */
struct BashScan {
    TkTextLexContext *contextPtr;
    TkTextLexVars *varsPtr;
    BashQuote quote;
    BashHere here;
    int numBase;		/* SH_BASE_... or an explicit base. */
    TkTextKeywordFilter filter;	/* Of the lexer's keyword lists. */
};

/*
 * Where the last colouriser pass stopped at a slice's bound: the state its
 * scan carried into the next line, which depends on the lines up to the
 * one it stopped after alone. Every pass forgets it; the next one, when it
 * begins on the line after (as one after a slice does, and no edit at or
 * before that line allows), goes on in this state instead of stepping back
 * to the start of a long here-document or string.
 */
struct BashResume {
    int nextLine;		/* Line the pass stopped before, 0: none. */
    int style;			/* Style carried into the next line. */
    BashQuote quote;		/* The rest as the scan's fields of the same
				 * names. */
    BashHere here;
    int numBase;
};

/* The instance record of a "bash" lexer. */
struct BashLexer {
    TkTextLexer lexer;		/* Common part; must come first. */
    int foldComment;		/* "-foldcomment": two or more comment lines
				 * in a row fold. */
    int foldCompact;		/* "-foldcompact": blank lines are white. */
    BashResume resume;		/* Where the last colouriser pass stopped. */
};

static const Tk_OptionSpec bashOptionSpecs[] = {
    {TK_OPTION_BOOLEAN, "-foldcomment", nullptr, nullptr, "1", -1,
	    offsetof(BashLexer, foldComment), 0, nullptr, 0},
    {TK_OPTION_BOOLEAN, "-foldcompact", nullptr, nullptr, "1", -1,
	    offsetof(BashLexer, foldCompact), 0, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
	    tkTextLexerCommonOptionSpecs, 0}
};

/* Start a new quoted construct opened by the byte up. */
static void
QuoteOpen(BashQuote *quotePtr, int up)
{
    quotePtr->rep = 1;
    quotePtr->count = 1;
    quotePtr->up = up;
    quotePtr->down = (up == '(') ? ')' : (up == '[') ? ']'
	    : (up == '{') ? '}' : (up == '<') ? '>' : up;
    quotePtr->depth = 0;
    if (up == '(' || up == '{') {
	quotePtr->frames[quotePtr->depth++] = static_cast<char>(quotePtr->down);
    }
}

/* Open a frame inside a substitution. */
static void
QuotePush(BashQuote *quotePtr, int close)
{
    if (quotePtr->depth < SH_MAX_NEST) {
	quotePtr->frames[quotePtr->depth++] = static_cast<char>(close);
    }
}

/*
 * The bytes each state leaves alone, so that a run of them is passed at
 * once: a row per state, and per kind of frame inside a substitution. No
 * row holds a line end.
 */

enum BashPassRow {
    SH_PASS_BLANKS, SH_PASS_IDENTIFIER, SH_PASS_COMMENT, SH_PASS_SCALAR,
    SH_PASS_BODY, SH_PASS_DQUOTE, SH_PASS_SQUOTE, SH_PASS_BACKQUOTE,
    SH_PASS_IN_SQUOTE, SH_PASS_IN_DQUOTE, SH_PASS_IN_PARENS, SH_PASS_IN_BRACES,
    SH_NUM_PASS_ROWS
};

static constexpr bool
BashPasses(int row, int ch)
{
    if (ch == '\n' || ch == '\r') {
	return false;
    }
    bool special = ch == '\\' || ch == '$' || ch == '"' || ch == '\''
	    || ch == '`';
    switch (row) {
    case SH_PASS_BLANKS:
	return TkTextLexIsBlank(ch);
    case SH_PASS_IDENTIFIER:
	return TkTextLexIsAsciiAlnum(ch) || ch == '.' || ch == '_' || ch == '+'
		|| ch == '-';
    case SH_PASS_COMMENT:
	return ch != '\\';
    case SH_PASS_SCALAR:
	return TkTextLexIsAsciiAlnum(ch) || ch == '$' || ch == '_';
    case SH_PASS_BODY:
	return true;
    case SH_PASS_DQUOTE:
	return ch != '\\' && ch != '"';
    case SH_PASS_SQUOTE:
	return ch != '\\' && ch != '\'';
    case SH_PASS_BACKQUOTE:
	return ch != '\\' && ch != '`';
    case SH_PASS_IN_SQUOTE:
	return ch != '\'';
    case SH_PASS_IN_DQUOTE:
	return !special;
    case SH_PASS_IN_PARENS:
	return !special && ch != '(' && ch != ')';
    case SH_PASS_IN_BRACES:
	return !special && ch != '}';
    default:
	return false;
    }
}

static constexpr TkTextLexPassTable<SH_NUM_PASS_ROWS> bashPassTable =
	TkTextLexMakePassTable<SH_NUM_PASS_ROWS>(BashPasses);

/*
 * BashForward --
 *	Advance one byte. Inside a construct whose state no stored line data
 *	shows, the scan is not ended at a line end that looks as before: it
 *	starts again on the next line in the state it has. A slice may end
 *	there, since the next pass goes on from the state kept.
 */

static void
BashForward(BashScan *scanPtr)
{
    TkTextLexVars *varsPtr = scanPtr->varsPtr;
    int style = varsPtr->style;

    if (varsPtr->linePtr != nullptr && varsPtr->atLineEnd
	    && (scanPtr->here.state != 0 || style == SH_STRING
	    || style == SH_CHARACTER || style == SH_BACKTICKS
	    || style == SH_PARAM)) {
	int lineIndex = varsPtr->lineIndex;
	TkTextLexForward(varsPtr);
	if (varsPtr->linePtr == nullptr && !varsPtr->sliced
		&& lineIndex + 1 < varsPtr->linesInDocument) {
	    TkTextLexStart(scanPtr->contextPtr, lineIndex + 1, lineIndex + 1);
	}
    } else {
	TkTextLexForward(varsPtr);
    }
}

/*
 * BashRestart --
 *	Find where a scan beginning at the current line must really begin:
 *	inside a here-document body, at the start of the line that introduced
 *	it, so that its delimiter is read again; inside a string, substitution
 *	or comment carried over from earlier lines, at the start of the line
 *	it began on, since the bytes before it there may name here-documents
 *	that follow it. Such a line is begun in the state the line before it
 *	hands on, which may send the search further back.
 */

static void
BashRestart(TkTextLexVars *varsPtr)
{
    for (;;) {
	int inherited = varsPtr->style;

	if (inherited == SH_HERE_Q) {
	    /* The body's bytes lie between here and the introducing line. */
	    do {
		if (varsPtr->lineIndex == 0 && varsPtr->pos == 0) {
		    break;
		}
		TkTextLexBack(varsPtr);
	    } while (varsPtr->style == SH_HERE_Q);
	} else if (inherited == SH_STRING || inherited == SH_BACKTICKS
		|| inherited == SH_CHARACTER || inherited == SH_NUMBER
		|| inherited == SH_IDENTIFIER || inherited == SH_COMMENTLINE
		|| inherited == SH_PARAM) {
	    while (!(varsPtr->lineIndex == 0 && varsPtr->pos == 0)
		    && varsPtr->stylePrev == inherited) {
		TkTextLexBack(varsPtr);
	    }
	} else {
	    varsPtr->style = SH_DEFAULT;
	    return;
	}
	while (varsPtr->pos > 0) {
	    TkTextLexBack(varsPtr);
	}
	int before = varsPtr->stylePrev;
	varsPtr->style = (before > 0 && before < SH_NUM_STYLES
		&& varsPtr->lineIndex > 0) ? before : SH_DEFAULT;
	if (varsPtr->style == SH_DEFAULT) {
	    return;
	}
    }
}

/* Add a byte to the here-document delimiter. */
static void
HereAppend(BashHere *herePtr, int ch)
{
    if (herePtr->length >= SH_MAX_DELIMITER) {
	herePtr->overflow = true;
	return;
    }
    herePtr->delimiter[herePtr->length++] = static_cast<char>(ch);
}

/*
 * BashNumberEnd --
 *	The number ends before the current byte; a bad digit or base shows.
 */

static void
BashNumberEnd(BashScan *scanPtr)
{
    if (scanPtr->numBase == SH_BASE_ERROR
	    || scanPtr->numBase == SH_BASE_BAD_OCTAL) {
	scanPtr->varsPtr->style = SH_ERROR;
    }
    TkTextLexChangeTo(scanPtr->varsPtr, SH_DEFAULT);
}

/*
 * BashNumberStep --
 *	The current byte in a number. Answers true when it belongs to the
 *	number (the scan has moved past it), false when the number ended.
 */

static bool
BashNumberStep(BashScan *scanPtr)
{
    TkTextLexVars *varsPtr = scanPtr->varsPtr;
    int ch = varsPtr->ch;
    int value = DigitValue(ch);
    bool stay;

    switch (scanPtr->numBase) {
    case SH_BASE_DECIMAL:
	if (ch == '#') {
	    int numDigits = varsPtr->pos - varsPtr->styleStart;
	    int base = 0;
	    for (int i = 0; i < numDigits && i < 3; i++) {
		base = base * 10 + (varsPtr->text[varsPtr->styleStart + i] - '0');
	    }

	    /*
	     * A base that is too big makes the whole word an error: the "#"
	     * and the digits after it stay in the number (65#1).
	     */

	    scanPtr->numBase = (numDigits > 2 || base > 64) ? SH_BASE_ERROR
		    : base;
	    stay = true;
	} else {
	    stay = TkTextLexIsDigit(ch);
	}
	break;
    case SH_BASE_HEX:
	stay = (value >= 0 && value <= 15) || (ch >= 'A' && ch <= 'F');
	break;
    case SH_BASE_OCTAL:
    case SH_BASE_BAD_OCTAL:
	if (value == 8 || value == 9) {
	    scanPtr->numBase = SH_BASE_BAD_OCTAL;
	}
	stay = value >= 0 && value <= 9;
	break;
    case SH_BASE_ERROR:
	stay = value >= 0 && value <= 9;
	break;
    default:
	if (value < 0) {
	    stay = false;
	    break;
	}
	if (scanPtr->numBase <= 36 && ch >= 'A' && ch <= 'Z') {
	    value -= 26;
	}
	if (value < scanPtr->numBase) {
	    stay = true;
	} else if (value <= 9) {
	    scanPtr->numBase = SH_BASE_ERROR;
	    stay = true;
	} else {
	    stay = false;
	}
	break;
    }
    if (!stay) {
	BashNumberEnd(scanPtr);
	return false;
    }
    TkTextLexForward(varsPtr);
    return true;
}

/*
 * BashHereDelimStep --
 *	The current byte in "<<" and the delimiter word after it. Answers
 *	true when the scan has moved on, false when the token ended before
 *	the byte (default state; the byte is examined again).
 */

static bool
BashHereDelimStep(BashScan *scanPtr)
{
    TkTextLexVars *varsPtr = scanPtr->varsPtr;
    BashHere *herePtr = &scanPtr->here;
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    if (herePtr->state == 0) {
	/* At the second "<" or a blank after it: what follows decides. */
	if (varsPtr->atLineEnd) {
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    return false;
	}
	herePtr->length = 0;
	herePtr->quoted = false;
	herePtr->overflow = false;
	herePtr->quoteChar = chNext;
	if (chNext == '\'' || chNext == '"') {
	    herePtr->state = 1;
	    herePtr->quoted = true;
	    TkTextLexForwardN(varsPtr, 2);	/* Over the opening quote. */
	} else if (!herePtr->indented && chNext == '-') {
	    herePtr->indented = true;
	    TkTextLexForward(varsPtr);
	} else if (TkTextLexIsAsciiLetter(chNext) || TkTextLexIsOneOf(chNext, "_\\-+!")) {
	    herePtr->state = 1;
	    TkTextLexForward(varsPtr);
	} else if (chNext == '<') {
	    /* "<<<" gives no here-document: a here-string follows. */
	    TkTextLexForward(varsPtr);
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	} else if (TkTextLexIsSpace(chNext)) {
	    TkTextLexForward(varsPtr);
	} else if (TkTextLexIsDigit(chNext) || chNext == '=' || chNext == '$') {
	    varsPtr->style = SH_OPERATOR;
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    return false;
	} else {
	    herePtr->state = 1;
	    TkTextLexForward(varsPtr);
	}
	return true;
    }

    if (herePtr->quoted) {
	if (ch == herePtr->quoteChar) {
	    /* The closing quote ends the token, not the delimiter. */
	    TkTextLexForward(varsPtr);
	    if (herePtr->overflow) {
		varsPtr->style = SH_ERROR;
		herePtr->state = 0;
	    }
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	} else if (ch == '\\' && chNext == herePtr->quoteChar) {
	    TkTextLexForward(varsPtr);
	    HereAppend(herePtr, varsPtr->ch);
	    TkTextLexForward(varsPtr);
	} else {
	    HereAppend(herePtr, ch);
	    TkTextLexForward(varsPtr);
	}
	return true;
    }
    if (TkTextLexIsAsciiAlnum(ch) || TkTextLexIsOneOf(ch, "_-+!")) {
	HereAppend(herePtr, ch);
	TkTextLexForward(varsPtr);
	return true;
    }
    if (ch == '\\') {
	TkTextLexForward(varsPtr);
	return true;
    }
    if (herePtr->overflow) {
	varsPtr->style = SH_ERROR;
	herePtr->state = 0;
    }
    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
    return false;
}

/*
 * BashBodyEnds --
 *	At the start of a line of a here-document body: whether the line is
 *	the delimiter (after blanks with "<<-") and nothing else. Sets *endPtr
 *	to the offset after the delimiter.
 */

static bool
BashBodyEnds(const BashScan *scanPtr, int *endPtr)
{
    const TkTextLexVars *varsPtr = scanPtr->varsPtr;
    const BashHere *herePtr = &scanPtr->here;
    int p = 0;

    if (herePtr->indented) {
	while (p < varsPtr->lineLength && TkTextLexIsBlank(varsPtr->text[p])) {
	    p++;
	}
    }
    int end = p + herePtr->length;
    if (end > varsPtr->lineLength
	    || memcmp(varsPtr->text + p, herePtr->delimiter,
		    static_cast<std::size_t>(herePtr->length)) != 0) {
	return false;
    }
    if (end < varsPtr->lineLength) {
	int c = static_cast<unsigned char>(varsPtr->text[end]);
	if (c != '\n' && !(c == '\r' && TkTextLexByteAt(varsPtr, end + 1) != '\n')) {
	    return false;
	}
    }
    *endPtr = end;
    return true;
}

/*
 * BashSubstitutionStep --
 *	The current byte inside a substitution opened by "$(" or "${": move
 *	past it, and past the byte it escapes. Answers true, without moving,
 *	at the byte that closes the substitution.
 */

static bool
BashSubstitutionStep(BashScan *scanPtr)
{
    TkTextLexVars *varsPtr = scanPtr->varsPtr;
    BashQuote *quotePtr = &scanPtr->quote;
    int ch = varsPtr->ch, chNext = varsPtr->chNext;
    int close = static_cast<unsigned char>(quotePtr->frames[quotePtr->depth - 1]);
    bool code = (close == ')' || close == '}');

    if (close == '\'') {
	/* Nothing is special in single quotes but their end. */
	if (ch == '\'' && --quotePtr->depth == 0) {
	    return true;
	}
	BashForward(scanPtr);
	return false;
    }
    if (ch == '\\') {
	BashForward(scanPtr);
    } else if (ch == close) {
	if (--quotePtr->depth == 0) {
	    return true;
	}
    } else if (close != '`' && ch == '$' && (chNext == '(' || chNext == '{')) {
	QuotePush(quotePtr, chNext == '(' ? ')' : '}');
	BashForward(scanPtr);
    } else if (close == ')' && ch == '(') {
	/* Parentheses nest; a brace of "${" does not: its first "}"
	 * outside quotes and inner substitutions closes it. */
	QuotePush(quotePtr, close);
    } else if (close != '`' && (ch == '`' || (code && (ch == '"'
	    || ch == '\'')))) {
	QuotePush(quotePtr, ch);
    }
    BashForward(scanPtr);
    return false;
}

/*
 * BashEnterState --
 *	In the default state: start whatever the current byte begins, and
 *	move on.
 */

static void
BashEnterState(BashScan *scanPtr)
{
    TkTextLexVars *varsPtr = scanPtr->varsPtr;
    int ch = varsPtr->ch, chNext = varsPtr->chNext;
    int chNextNext = TkTextLexByteAt(varsPtr, varsPtr->pos + 2);

    if (TkTextLexIsBlank(ch)) {
	TkTextLexChangeTo(varsPtr, SH_WHITESPACE);
    } else if (ch == '\\') {
	/* The escaped byte goes with the backslash: \" opens no string. */
	varsPtr->style = SH_IDENTIFIER;
	TkTextLexForward(varsPtr);
	if (!varsPtr->atLineEnd) {
	    TkTextLexForward(varsPtr);
	}
	return;
    } else if (TkTextLexIsDigit(ch)) {
	TkTextLexChangeTo(varsPtr, SH_NUMBER);
	scanPtr->numBase = SH_BASE_DECIMAL;
	if (ch == '0' && (chNext == 'x' || chNext == 'X')) {
	    scanPtr->numBase = SH_BASE_HEX;
	    TkTextLexForward(varsPtr);
	} else if (ch == '0' && TkTextLexIsDigit(chNext)) {
	    scanPtr->numBase = SH_BASE_OCTAL;
	}
    } else if (TkTextLexIsAsciiLetter(ch) || ch == '_') {
	TkTextLexChangeTo(varsPtr, SH_IDENTIFIER);
    } else if (ch == '#') {
	TkTextLexChangeTo(varsPtr, SH_COMMENTLINE);
    } else if (ch == '"' || ch == '\'' || ch == '`') {
	TkTextLexChangeTo(varsPtr, (ch == '"') ? SH_STRING
		: (ch == '\'') ? SH_CHARACTER : SH_BACKTICKS);
	QuoteOpen(&scanPtr->quote, ch);
    } else if (ch == '$') {
	/*
	 * Every "$" form opens its construct afresh, so that a second quoted
	 * word of a line closes as the first did.
	 */

	if (chNext == '{') {
	    TkTextLexChangeTo(varsPtr, SH_PARAM);
	    QuoteOpen(&scanPtr->quote, chNext);
	} else if (chNext == '\'') {
	    TkTextLexChangeTo(varsPtr, SH_CHARACTER);
	    QuoteOpen(&scanPtr->quote, chNext);
	} else if (chNext == '"') {
	    TkTextLexChangeTo(varsPtr, SH_STRING);
	    QuoteOpen(&scanPtr->quote, chNext);
	} else if (chNext == '(' && chNextNext == '(') {
	    /* An arithmetic expansion: "$(" stays default. */
	} else if (chNext == '(' || chNext == '`') {
	    TkTextLexChangeTo(varsPtr, SH_BACKTICKS);
	    QuoteOpen(&scanPtr->quote, chNext);
	} else {
	    TkTextLexChangeTo(varsPtr, SH_SCALAR);
	}
	TkTextLexForward(varsPtr);
	if (!varsPtr->atLineEnd) {
	    TkTextLexForward(varsPtr);
	}
	return;
    } else if (ch == '*') {
	if (chNext == '*') {
	    TkTextLexForward(varsPtr);
	}
	TkTextLexChangeTo(varsPtr, SH_OPERATOR);
    } else if (ch == '<' && chNext == '<') {
	TkTextLexChangeTo(varsPtr, SH_HERE_DELIM);
	scanPtr->here.state = 0;
	scanPtr->here.indented = false;
    } else if (ch == '-' && shTestLetters.has[chNext]
	    && !TkTextLexIsAsciiAlnum(chNextNext)) {
	/*
	 * The byte after the operator is examined like any other: a quote
	 * passed over unseen there (-n"$x") would turn every later string of
	 * the document inside out.
	 */

	varsPtr->style = SH_KEYWORD1;
	TkTextLexForwardN(varsPtr, 2);
	TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	return;
    } else if (shOperators.has[ch]) {
	TkTextLexChangeTo(varsPtr, SH_OPERATOR);
    }
    TkTextLexForward(varsPtr);
}

/*
 * BashStep --
 *	One step of the colouriser at the current byte: the state's rule,
 *	then, in the default state, the entry rules.
 */

static void
BashStep(BashScan *scanPtr)
{
    TkTextLexVars *varsPtr = scanPtr->varsPtr;
    int ch = varsPtr->ch, chNext = varsPtr->chNext;

    if (varsPtr->atLineEnd && scanPtr->here.state == 1) {
	if (scanPtr->here.overflow) {
	    if (varsPtr->style == SH_HERE_DELIM) {
		varsPtr->style = SH_ERROR;
	    }
	    scanPtr->here.state = 0;
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	} else {
	    scanPtr->here.state = 2;
	    if (scanPtr->here.quoted && varsPtr->style == SH_HERE_DELIM) {
		varsPtr->style = SH_ERROR;	/* The closing quote is missing. */
	    }
	    TkTextLexChangeTo(varsPtr, SH_HERE_Q);
	    BashForward(scanPtr);
	    return;
	}
    }
    if (ch == '\n' && varsPtr->chPrev == '\r') {
	BashForward(scanPtr);
	return;
    }

    switch (varsPtr->style) {
    case SH_DEFAULT:
	break;
    case SH_WHITESPACE:
	if (TkTextLexIsBlank(ch)) {
	    BashForward(scanPtr);
	    return;
	}
	TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	break;
    case SH_OPERATOR:
	TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	break;
    case SH_IDENTIFIER:
	if (TkTextLexIsAsciiAlnum(ch) || TkTextLexIsOneOf(ch, "._+-")) {
	    BashForward(scanPtr);
	    return;
	} else {
	    if (TkTextLexCurrentMayBeKeyword(&scanPtr->filter, varsPtr)) {
		char word[SH_MAX_WORD + 1];
		TkTextLexGetCurrent(varsPtr, word, SH_MAX_WORD);
		int k;
		if (TkTextFindKeyword(varsPtr, word, &k)) {
		    varsPtr->style = SH_KEYWORD1 + k;
		}
	    }
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	}
	break;
    case SH_COMMENTLINE:
	if (ch == '\\' && (chNext == '\n' || chNext == '\r')) {
	    /* The comment goes on over the line end. */
	    int n = (chNext == '\r'
		    && TkTextLexByteAt(varsPtr, varsPtr->pos + 2) == '\n') ? 3 : 2;
	    while (n-- > 0 && varsPtr->linePtr != nullptr) {
		BashForward(scanPtr);
	    }
	    return;
	}
	if (ch == '\r' || ch == '\n') {
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    break;
	}
	BashForward(scanPtr);
	return;
    case SH_SCALAR:
	if (TkTextLexIsAsciiAlnum(ch) || ch == '$' || ch == '_') {
	    BashForward(scanPtr);
	    return;
	}
	if (varsPtr->pos - varsPtr->styleStart == 1
		&& varsPtr->text[varsPtr->styleStart] == '$') {
	    BashForward(scanPtr);
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    return;
	}
	TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	break;
    case SH_STRING:
    case SH_CHARACTER:
    case SH_BACKTICKS:
    case SH_PARAM: {
	BashQuote *quotePtr = &scanPtr->quote;
	if (quotePtr->depth > 0) {
	    if (BashSubstitutionStep(scanPtr)) {
		BashForward(scanPtr);
		TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    }
	    return;
	}
	if (ch == '\\' && quotePtr->up != '\\') {
	    BashForward(scanPtr);	/* The escaped byte goes with it. */
	} else if (ch == quotePtr->down) {
	    if (--quotePtr->count <= 0 && --quotePtr->rep <= 0) {
		BashForward(scanPtr);
		TkTextLexChangeTo(varsPtr, SH_DEFAULT);
		return;
	    }
	} else if (ch == quotePtr->up) {
	    quotePtr->count++;
	}
	BashForward(scanPtr);
	return;
    }
    case SH_NUMBER:
	if (BashNumberStep(scanPtr)) {
	    return;
	}
	break;
    case SH_HERE_DELIM:
	if (BashHereDelimStep(scanPtr)) {
	    return;
	}
	break;
    case SH_HERE_Q: {
	int end;
	if (scanPtr->here.state != 2) {
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    break;
	}
	if (varsPtr->atLineStart && BashBodyEnds(scanPtr, &end)) {
	    while (varsPtr->pos < end && !varsPtr->atLineEnd) {
		TkTextLexForward(varsPtr);
	    }
	    TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	    scanPtr->here.state = 0;
	    break;
	}
	BashForward(scanPtr);
	return;
    }
    default:
	TkTextLexChangeTo(varsPtr, SH_DEFAULT);
	break;
    }
    BashEnterState(scanPtr);
}

/*
 * BashPassRowOf --
 *	The row of bashPassTable for the current state, NULL for a state
 *	that looks at every byte.
 */

static const bool *
BashPassRowOf(const BashScan *scanPtr)
{
    const BashQuote *quotePtr = &scanPtr->quote;
    int row;

    switch (scanPtr->varsPtr->style) {
    case SH_WHITESPACE:
	row = SH_PASS_BLANKS;
	break;
    case SH_IDENTIFIER:
	row = SH_PASS_IDENTIFIER;
	break;
    case SH_COMMENTLINE:
	row = SH_PASS_COMMENT;
	break;
    case SH_SCALAR:
	row = SH_PASS_SCALAR;
	break;
    case SH_HERE_Q:
	if (scanPtr->here.state != 2) {
	    return nullptr;
	}
	row = SH_PASS_BODY;
	break;
    case SH_STRING:
    case SH_CHARACTER:
    case SH_BACKTICKS:
    case SH_PARAM:
	if (quotePtr->depth == 0) {
	    if (quotePtr->up == '"') {
		row = SH_PASS_DQUOTE;
	    } else if (quotePtr->up == '\'') {
		row = SH_PASS_SQUOTE;
	    } else if (quotePtr->up == '`') {
		row = SH_PASS_BACKQUOTE;
	    } else {
		return nullptr;
	    }
	    break;
	}
	switch (quotePtr->frames[quotePtr->depth - 1]) {
	case '\'':
	    row = SH_PASS_IN_SQUOTE;
	    break;
	case '"':
	    row = SH_PASS_IN_DQUOTE;
	    break;
	case ')':
	    row = SH_PASS_IN_PARENS;
	    break;
	case '}':
	    row = SH_PASS_IN_BRACES;
	    break;
	default:
	    row = SH_PASS_BACKQUOTE;
	    break;
	}
	break;
    default:
	return nullptr;
    }
    return bashPassTable.rows[row];
}

/*
 * BashColourise --
 *	The colouriser, from where the line before the range leaves off.
 */

static void
BashColourise(TkTextLexContext *contextPtr) noexcept
{
    BashResume &resume = reinterpret_cast<BashLexer *>(
	    contextPtr->lexerPtr)->resume;
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr,
	    contextPtr->startLine, contextPtr->endLine);
    BashScan scan;
    memset(&scan, 0, sizeof(scan));
    scan.contextPtr = contextPtr;
    scan.varsPtr = varsPtr;
    scan.numBase = SH_BASE_DECIMAL;
    TkTextLexKeywordFilterInit(&scan.filter, varsPtr->keywords);

    if (resume.nextLine != 0 && resume.nextLine == varsPtr->lineIndex
	    && resume.style == varsPtr->style) {
	scan.quote = resume.quote;
	scan.here = resume.here;
	scan.numBase = resume.numBase;
    } else {
	BashRestart(varsPtr);
    }
    resume.nextLine = 0;
    while (varsPtr->linePtr != nullptr) {
	/* A here-document's body ends at a line start: those are stepped. */
	if (!varsPtr->atLineStart) {
	    const bool *passes = BashPassRowOf(&scan);
	    if (passes != nullptr && TkTextLexPassRun(varsPtr, passes) > 0) {
		continue;
	    }
	}
	BashStep(&scan);
    }
    if (varsPtr->sliced) {
	resume = {varsPtr->lineIndex + 1, varsPtr->style, scan.quote,
		scan.here, scan.numBase};
    }
}

/* Whether the line's first byte that is neither blank nor tab is "#". */
static bool
IsCommentLine(TkTextLine *linePtr)
{
    return TkTextLineFirstNonBlank(linePtr) == '#';
}

/*
 * BashFold --
 *	The folder, from the line before the range on, since whether a line
 *	opens or closes a run of comment lines depends on the line after it:
 *	operator braces raise and lower the level, a run of comment lines
 *	folds under its first line. A brace is a group's only
 *	as a word of its own: "{" before a blank or the line end, "}" after a
 *	blank, ";" or the line start; braces inside words (a case pattern
 *	"{)", "{a,b}") do not fold. The level carried from line to line is the
 *	next line's stored level, so it stays within what a stored level can
 *	hold.
 */

static void
BashFold(TkTextLexContext *contextPtr) noexcept
{
    const BashLexer *bashPtr = reinterpret_cast<const BashLexer *>(
	    contextPtr->lexerPtr);
    int first = (contextPtr->startLine > 0) ? contextPtr->startLine - 1 : 0;
    TkTextLexVars *varsPtr = TkTextLexStart(contextPtr, first,
	    contextPtr->endLine);
    int levelPrev = (varsPtr->lineIndex > 0)
	    ? TkTextLineGetFoldLevel(varsPtr->linePtr) : 0;
    int levelCurrent = levelPrev;
    bool prevComment = bashPtr->foldComment && varsPtr->linePrevPtr != nullptr
	    && IsCommentLine(varsPtr->linePrevPtr);

    while (varsPtr->linePtr != nullptr) {
	/* The line up to its end at once; the scan is at its start. */
	const char *text = varsPtr->text;
	int pos = varsPtr->pos;
	int end = TkTextLexLineEnd(varsPtr);
	int i = pos;
	while (i < end && TkTextLexIsBlank(text[i])) {
	    i++;
	}
	int firstNonBlank = (i < end) ? static_cast<unsigned char>(text[i]) : -1;
	while (i < end && TkTextLexIsSpace(static_cast<unsigned char>(text[i]))) {
	    i++;
	}
	bool visible = (i < end);
	for (const char *p = static_cast<const char *>(memchr(text + i, '{',
		end - i)); p != nullptr; p = static_cast<const char *>(
		memchr(p + 1, '{', end - (p + 1 - text)))) {
	    int at = p - text;
	    if (varsPtr->styles[at] == SH_OPERATOR
		    && (at + 1 >= end || TkTextLexIsSpace(static_cast<unsigned char>(
			    text[at + 1])))) {
		levelCurrent++;
	    }
	}
	for (const char *p = static_cast<const char *>(memchr(text + i, '}',
		end - i)); p != nullptr; p = static_cast<const char *>(
		memchr(p + 1, '}', end - (p + 1 - text)))) {
	    int at = p - text;
	    if (varsPtr->styles[at] == SH_OPERATOR && (at == 0
		    || TkTextLexIsSpace(static_cast<unsigned char>(text[at - 1]))
		    || text[at - 1] == ';')) {
		levelCurrent--;
	    }
	}
	TkTextLexForwardInLine(varsPtr, end - pos);

	bool comment = (firstNonBlank == '#');
	if (bashPtr->foldComment && comment) {
	    bool nextComment = varsPtr->lineNextPtr != nullptr
		    && varsPtr->lineIndex + 1 < varsPtr->linesInDocument
		    && IsCommentLine(varsPtr->lineNextPtr);
	    if (!prevComment && nextComment) {
		levelCurrent++;
	    } else if (prevComment && !nextComment) {
		levelCurrent--;
	    }
	}
	prevComment = comment;
	int flags = 0;
	if (bashPtr->foldCompact && !visible) {
	    flags |= FOLD_WHITE;
	}
	if (levelCurrent > levelPrev && visible) {
	    flags |= FOLD_HEADER;
	}
	TkTextLineSetFoldLevel(contextPtr->sharedTextPtr, varsPtr->linePtr,
		levelPrev, flags);
	levelPrev = levelCurrent = std::max(0, std::min(levelCurrent,
		static_cast<int>(FOLD_LEVEL_MASK)));
	TkTextLexForward(varsPtr);
    }
}

const TkTextLexerType tkTextBashLexerType = {
    "bash",			/* name */
    sizeof(BashLexer),		/* size */
    bashStyleNames,		/* styleNames */
    BashColourise,		/* lexProc */
    BashFold,			/* foldProc */
    bashOptionSpecs,		/* optionSpecs */
    nullptr,			/* optionTable */
    nullptr			/* nextPtr */
};
