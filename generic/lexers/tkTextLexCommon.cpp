/*
 * tkTextLexCommon.cpp --
 *
 *	Helpers that lexers share on top of the accessor operations of the
 *	engine.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "../tkTextLex.h"

#include <algorithm>

/*
 * TkTextLexForwardThrough --
 *	Advance one byte like TkTextLexForward, but do not let the scan end
 *	at a line end crossed here. The engine ends a scan past the range at
 *	the first line that ends as it did before; a lexer inside a construct
 *	whose state the next line needs and no stored line data shows (a
 *	nesting count, a here-document's delimiter) calls this instead, and
 *	the scan starts again on the next line, going on past it as usual.
 */

void
TkTextLexForwardThrough(TkTextLexContext *contextPtr)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;

    if (varsPtr->linePtr == nullptr || !varsPtr->atLineEnd) {
	TkTextLexForward(varsPtr);
	return;
    }
    /* A scan resumed inside the construct would have to read it again
     * from its start: a slice never ends here. */
    int lineIndex = varsPtr->lineIndex;
    varsPtr->sliceHold = 1;
    TkTextLexForward(varsPtr);
    varsPtr->sliceHold = 0;
    if (varsPtr->linePtr == nullptr
	    && lineIndex + 1 < varsPtr->linesInDocument) {
	TkTextLexStart(contextPtr, lineIndex + 1, lineIndex + 1);
    }
}

/*
 * TkTextLexLineEnd --
 *	The offset of the current line's end from pos on, where a scan by
 *	TkTextLexForward stops: its newline, a carriage return without a
 *	newline after it, or the end of its bytes. Folders that look at a
 *	whole line at once find where it stops with it.
 */

int
TkTextLexLineEnd(const TkTextLexVars *varsPtr)
{
    const char *text = varsPtr->text;
    int length = varsPtr->lineLength;
    int pos = std::min(std::max(varsPtr->pos, 0), length);
    const char *newline = static_cast<const char *>(memchr(text + pos, '\n',
	    static_cast<std::size_t>(length - pos)));
    int end = (newline != nullptr) ? static_cast<int>(newline - text) : length;
    const char *cr = static_cast<const char *>(memchr(text + pos, '\r',
	    static_cast<std::size_t>(end - pos)));
    while (cr != nullptr) {
	int at = static_cast<int>(cr - text);
	if (at + 1 >= length || text[at + 1] != '\n') {
	    return at;
	}
	cr = static_cast<const char *>(memchr(cr + 1, '\r',
		static_cast<std::size_t>(end - at - 1)));
    }
    return end;
}

/* Mark the pair of first bytes b0, b1 in a keyword filter. */
static inline void
FilterMark(TkTextKeywordFilter *filterPtr, unsigned b0, unsigned b1)
{
    unsigned index = (b0 << 8) | b1;
    filterPtr->bits[index >> 3] |= static_cast<unsigned char>(1u << (index & 7));
}

/*
 * TkTextLexKeywordFilterInit --
 *	Fill a keyword filter from the nine lists. A prefix word "^text"
 *	marks every pair that a word starting with text can have.
 */

void
TkTextLexKeywordFilterInit(TkTextKeywordFilter *filterPtr,
	TkTextKeywordList *const *keywords)
{
    memset(filterPtr->bits, 0, sizeof(filterPtr->bits));
    for (int k = 0; k < TEXT_NUM_KEYWORD_LISTS; k++) {
	const TkTextKeywordList *listPtr = keywords[k];
	if (listPtr == nullptr || listPtr->words == nullptr) {
	    continue;
	}
	for (int i = 0; i < listPtr->numWords; i++) {
	    const unsigned char *word =
		    reinterpret_cast<const unsigned char *>(listPtr->words[i]);
	    if (word[0] != '^') {
		FilterMark(filterPtr, word[0], (word[0] != 0) ? word[1] : 0);
	    } else if (word[1] == 0) {
		memset(filterPtr->bits, 0xFF, sizeof(filterPtr->bits));
		return;
	    } else if (word[2] == 0) {
		for (unsigned b1 = 0; b1 < 256; b1++) {
		    FilterMark(filterPtr, word[1], b1);
		}
	    } else {
		FilterMark(filterPtr, word[1], word[2]);
	    }
	}
    }
}
