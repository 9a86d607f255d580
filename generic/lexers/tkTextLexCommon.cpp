/*
 * tkTextLexCommon.cpp --
 *
 *	Helpers that lexers share on top of the accessor operations of the
 *	engine.
 */

#include "orloInt.h"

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
    int lineIndex = varsPtr->lineIndex;
    TkTextLexForward(varsPtr);
    if (varsPtr->linePtr == nullptr
	    && lineIndex + 1 < varsPtr->linesInDocument) {
	TkTextLexStart(contextPtr, lineIndex + 1, lineIndex + 1);
    }
}

/*
 * TkTextLineStyleAt --
 *	The stored style of byte byteIndex of a line's characters (an index
 *	past them: of the last one), sign-extended as TkTextStyleAt answers;
 *	-1 for a line without characters. Unlike TkTextStyleAt it needs no
 *	search for the line by its number, which a folder walking line by
 *	line would repeat for every line.
 */

int
TkTextLineStyleAt(TkTextLine *linePtr, int byteIndex)
{
    int style = -1;
    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr != &tkTextCharType || segPtr->size == 0) {
	    continue;
	}
	const unsigned char *styles = TkTextSegStyles(segPtr);
	if (byteIndex < segPtr->size) {
	    return static_cast<signed char>(styles[byteIndex]);
	}
	byteIndex -= segPtr->size;
	style = static_cast<signed char>(styles[segPtr->size - 1]);
    }
    return style;
}
